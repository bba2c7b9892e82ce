#pragma once

// The host system started as the application starts it: the plug-in entered
// into a plain host, a QVSys on a temporary save folder, the pump run by the
// host's timers.

#include "engine/host/QVSys.h"
#include "engine/host/RavikSystem.h"
#include "engine/host/pmain.h"
#include "engine/system/System.h"
#include "ravik/rvk/PlainHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace qvtest {

// The plain host, counting the wake-ups posted to it.
class CountingHost : public rvk::PlainHost {
public:
    bool post(std::function<void()> action) override
    {
        ++posts;
        return PlainHost::post(std::move(action));
    }
    std::atomic<int> posts{0};
};

class HostSystemFixture : public ::testing::Test {
public:
    HostSystemFixture()
    {
        RVKPluginMain(&host);
        qv2core::System::netInfo = std::make_shared<FixedNetInfo>(
            std::vector<qv2core::InterfaceAddress>{{htonl(INADDR_LOOPBACK), htonl(0xFF000000u)}});
        qv2core::System::startNetworkGates = false;
    }
    ~HostSystemFixture() override
    {
        if (hostSystem && qv2core::System::sys)
            hostSystem->ShutDown();
        hostSystem.reset();
        endEngine();
    }

    // A new host system on `folder` (the fixture's folder when empty),
    // started.
    std::shared_ptr<qv2core::RI20::QVSys> start(std::string const& folder = {})
    {
        hostSystem = std::make_shared<qv2core::RI20::QVSys>();
        prepare(*hostSystem);
        hostSystem->DataLocation(std::make_shared<rvk::PlainFolderItem>(folder.empty() ? saveFolder.path() : folder));
        hostSystem->Init();
        return hostSystem;
    }
    // Sets event handlers before Init.
    std::function<void(qv2core::RI20::QVSys&)> prepare = [](qv2core::RI20::QVSys&) {};

    // Runs the host's loop until `done` holds (at most some seconds).
    bool pumpUntil(std::function<bool()> const& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
            host.runFor(std::chrono::milliseconds(5));
        return done();
    }

    static qv2core::PNewValue global(std::string const& path)
    {
        return qv2core::System::globalVals.contains(path) ? qv2core::System::globalVals[path] : qv2core::PNewValue();
    }

    CountingHost host;
    TempDir saveFolder;
    std::shared_ptr<qv2core::RI20::QVSys> hostSystem;
};

} // namespace qvtest
