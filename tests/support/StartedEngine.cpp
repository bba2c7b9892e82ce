#include "tests/support/StartedEngine.h"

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
    System::ioHandler.stop();
    endEngine();
}

PNewValue StartedEngine::global(std::string const& path)
{
    return System::globalVals[path];
}

} // namespace qvtest
