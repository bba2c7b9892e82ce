// Restores the system from a system folder whose "cfg.dat" is arbitrary
// bytes (class UID, settings, sealed or clear password field), through the
// loader the engine runs at start-up. A damaged file must be set aside
// before the running system is touched; a sound one must leave a system
// whose password is whatever the field unseals to, never crash or hang.
#include "engine/system/Driver.h"
#include "engine/system/PasswordProtection.h"
#include "engine/system/RegisterLib.h"
#include "engine/system/System.h"
#include "engine/value/DirHelper.h"
#include "fuzz/support/SaveFolder.h"

#include "tests/support/MachineReset.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

using namespace qv2core;

namespace {

class FuzzSystem : public System {
public:
    void initStdSystem() override {}
};

std::filesystem::path saveFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    std::cerr.setstate(std::ios::failbit);
    std::clog.setstate(std::ios::failbit);
    saveFolder = fuzzsupport::makeSaveFolder("qv-system-config");
    // A fixed key, so that sealed fields of the seeds open.
    std::ofstream(saveFolder / PasswordProtection::KeyFile, std::ios::binary) << std::string(32, 'K');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzsupport::emptySaveFolder(PasswordProtection::KeyFile);
    std::filesystem::create_directory(saveFolder / "sys.drv");
    std::ofstream(saveFolder / "sys.drv" / "cfg.dat", std::ios::binary)
        .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));

    auto system = std::make_shared<FuzzSystem>();
    System::sys = system;
    std::shared_ptr<Driver> loaded = Driver::loadFromFile("sys.drv", 0);
    // Only a folder written by this system class restores it.
    if (loaded && loaded != system)
        std::abort();
    if (loaded && system->getPwd().size() > size)
        std::abort();
    qvtest::stopAllRuns();
    qvtest::forgetNotificationsAndResults();
    System::sys.reset();
    System::globalVals = PNewValue(V_MAP);
    return 0;
}
