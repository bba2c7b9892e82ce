#pragma once

// A test engine entered as the plug-in of a host (the plain host or
// QtHost), with ravik.* in the script library as the host system puts them
// there and the host's introspection handed to RI20.RavikObject.

#include "engine/host/HostObjects.h"
#include "engine/host/Putils.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/rvk/Host.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace qvtest {

// The type each named entry of a framework-object wrapper reports.
struct EntryType {
    char const* name;
    qv2core::vtype type;
};

inline void expectEntryTypes(qv2core::PNewValue wrapper, std::initializer_list<EntryType> entries)
{
    for (EntryType const& e : entries) {
        auto held = wrapper[e.name].heldObject();
        ASSERT_NE(held, nullptr) << e.name;
        EXPECT_EQ(held->Type(), e.type) << e.name;
    }
}

template <class Host>
class HostEngineFixture : public ::testing::Test {
public:
    HostEngineFixture()
    {
        RVKPluginMain(&host);
        qv2core::RavikObject::tinfo = &rvk::Host::currentTypeOf;
        startEngine();
    }
    ~HostEngineFixture() override { qv2core::RavikObject::tinfo = nullptr; }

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

    // Puts a value under home.<name> of the global tree.
    static void place(std::string const& name, std::shared_ptr<qv2core::RI20::Value> const& v)
    {
        qv2core::RI20::GlobalData()->Subscript(rvk::Variant("home"))->Subscript(rvk::Variant(name), v);
    }

    // Makes home.<name> the engine value of a framework Variant (an object
    // becomes a wrapper there).
    static void publish(std::string const& name, rvk::Variant const& v)
    {
        qv2core::RI20::GlobalData()->Subscript(rvk::Variant("home"))->Subscript(rvk::Variant(name))->Val(v);
    }

    Host host;
    std::unique_ptr<TestEngine> engine;
};

} // namespace qvtest
