#pragma once

// A test engine entered as the plug-in of a plain host, with ravik.* in the
// script library as the host system puts them there.

#include "engine/host/HostObjects.h"
#include "engine/host/Putils.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/rvk/PlainHost.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvtest {

class HostFixture : public ::testing::Test {
public:
    HostFixture()
    {
        RVKPluginMain(&host);
        qv2core::RavikObject::tinfo = &rvk::Host::currentTypeOf;
        startEngine();
    }
    ~HostFixture() override { qv2core::RavikObject::tinfo = nullptr; }

    void startEngine()
    {
        engine = std::make_unique<TestEngine>();
        qv2core::Register& lib = qv2core::System::globalVals["lib"].Indirect(true);
        bool const closed = lib.isClosed();
        lib.setClosed(false);
        qv2core::PNewValue libView(&lib);
        qv2core::putils::installScriptFunctions(libView);
        lib.setClosed(closed);
    }

    static std::shared_ptr<qv2core::RI20::Value> value(rvk::Variant const& v)
    {
        return std::make_shared<qv2core::RI20::Value>(v);
    }

    // Runs a script and gives what it left in "out".
    static qv2core::PNewValue run(std::string const& source) { return runScript(source); }

    rvk::PlainHost host;
    std::unique_ptr<TestEngine> engine;
};

} // namespace qvtest
