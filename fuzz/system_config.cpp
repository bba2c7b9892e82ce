// Restores the system from a system folder whose "cfg.dat" is arbitrary
// bytes (class UID, settings with sealed or clear secrets, sealed or clear
// password field), through the loader the engine runs at start-up, with the
// host's system running as it does in the application. A damaged file must
// be set aside before the running system is touched; a sound one must give
// a system of the running system's class (the start puts it in place of the
// running one) that has a name and whose password is whatever the field
// unseals to, and never crash or hang.
#include "engine/assembly/RegisterLib.h"
#include "engine/host/RavikSystem.h"
#include "engine/system/Driver.h"
#include "engine/system/PasswordProtection.h"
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

std::filesystem::path saveFolder;

bool namedBy(PNewValue& settings, char const* part)
{
    return settings.contains(part) && settings[part].Type() == V_STRING &&
           !static_cast<std::string>(settings[part]).empty();
}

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

    auto system = std::make_shared<RavikSystem>();
    System::sys = system;
    auto loaded = std::dynamic_pointer_cast<System>(Driver::loadFromFile("sys.drv", 0));
    if (loaded) {
        // Only a folder written by the running system's class restores a
        // system, and an engine never goes without a name.
        PNewValue settings = loaded->member("cfg");
        if (loaded->getUID() != system->getUID() || !namedBy(settings, "user") || !namedBy(settings, "project") ||
            !namedBy(settings, "device"))
            std::abort();
        if (loaded->getPwd().size() > size)
            std::abort();
    } else if (std::filesystem::exists(saveFolder / "sys.drv")) {
        // Whatever does not restore the system is set aside.
        std::abort();
    }
    // The host's system gives way to a restored one and is never touched.
    if (system->member("cfg").Size() != 0)
        std::abort();
    qvtest::stopAllRuns();
    qvtest::forgetNotificationsAndResults();
    System::sys.reset();
    System::globalVals = PNewValue(V_MAP);
    return 0;
}
