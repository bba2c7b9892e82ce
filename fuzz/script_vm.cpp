// Runs arbitrary bytes as a byte-code unit: a unit the verifier refuses must
// run as the error value; any other must run as a virtual thread without
// reading or writing out of bounds. Each run is stopped after a short while
// (loops and waits may never end), and the machine is left empty.
#include "engine/script/ByteCodeVerifier.h"
#include "engine/script/IExec.h"
#include "engine/script/MathLib.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include "tests/support/MachineReset.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

using namespace qv2core;
using namespace std::chrono_literals;

namespace {

// Globals a unit can bind by name: a map holding an array, a closed map (the
// library, with the math functions) and a number; "f" is added per unit.
void freshGlobals()
{
    System::globalVals = PNewValue(V_MAP);
    PNewValue g(&System::globalVals.SMap()["g"]);
    g["list"][2] = 7;
    g["name"] = "text";
    PNewValue lib(&System::globalVals.SMap()["lib"]);
    lib.CMap(); // a constant map with a library of functions, as the system's
    lib["x"] = 1;
    PNewValue unused;
    lib["math"] = MathLib::initMathLib(unused);
    lib.Indirect(true).setClosed(true);
    System::globalVals.SMap()["n"].data.i = 3;
    System::globalVals.SMap()["n"].tag = K_INT;
}

bool machineEmpty()
{
    std::lock_guard lock(IExec::execAccess);
    return IExec::virtThreads.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    std::string unit(reinterpret_cast<char const*>(data), size);
    IExec::sliceLength = 1ms;
    // A critical block holds the engine thread up to this bound, whatever
    // asks it to stop: at the default of 10 s one unit could take the run's
    // whole time.
    IExec::criticalLimit = 20ms;
    freshGlobals();

    UnitLayout layout;
    if (!ByteCodeVerifier::verify(unit, layout).empty()) {
        PNewValue program(new IExec(unit));
        PNewValue args(V_LIST);
        if (static_cast<std::string>(program.execute(true, PNewValue(), args)) != "ErrorCode:2(Invalid byte code)")
            std::abort();
        return 0;
    }

    PNewValue program(new IExec(unit));
    auto* thread = dynamic_cast<IExec*>(program.Indirect(false).data.exec);
    // The same code as a function the unit calls by the name "f": its calls
    // run as callees, recursion included.
    PNewValue(&System::globalVals.SMap()["f"]) = PNewValue(new IExec(unit));
    PNewValue args(V_LIST);
    args.push_back(PNewValue(1));
    args.push_back(std::string("arg"));
    PNewValue(&program).execute(false, PNewValue("me"), args);

    // A critical section can keep a slice busy for ever: a watchdog stops
    // the run from outside, as another engine thread would.
    std::mutex mutex;
    std::condition_variable finished;
    bool over = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, 30ms, [&] { return over; }))
            thread->killCode();
    });
    for (int slice = 0; slice < 10 && !machineEmpty(); ++slice)
        IExec::executeCode(nullptr);
    {
        std::lock_guard lock(mutex);
        over = true;
    }
    finished.notify_one();
    watchdog.join();
    qvtest::stopAllRuns();
    qvtest::forgetNotificationsAndResults();
    return 0;
}
