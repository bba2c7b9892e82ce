#include "tests/support/StartedEngine.h"

#include "tests/support/MachineReset.h"

using namespace qv2core;

namespace qvtest {

StartedEngine::StartedEngine(std::string const& folder, int level)
{
    System::netInfo = std::make_shared<FixedNetInfo>(
        std::vector<InterfaceAddress>{{ipv4("127.0.0.1"), ipv4("255.0.0.0")}});
    System::startNetworkGates = false;
    System::savePath = folder;
    system = std::make_shared<TestSystem>();
    System::sys = system;
    started = System::GlobalSystemStart(level);
}

StartedEngine::~StartedEngine()
{
    stopAllRuns();
    forgetNotificationsAndResults();
    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() == V_MAP) {
        for (auto& [name, slot] : drivers.SMap()) {
            auto driver = std::dynamic_pointer_cast<Driver>(PNewValue(&slot).heldObject());
            if (driver && driver->getEnabled())
                driver->disable();
        }
    }
    System::ioHandler.stop();
    System::sys.reset();
    System::globalVals = PNewValue(V_MAP);
    System::canSave = false;
    System::savePath.clear();
    System::dh = DirHelper();
    System::netInfo = std::make_shared<NetInfo>();
    System::startNetworkGates = true;
}

PNewValue StartedEngine::global(std::string const& path)
{
    return System::globalVals[path];
}

} // namespace qvtest
