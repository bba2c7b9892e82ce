#include "engine/binding/ObjFunction2.h"
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv2core;
using namespace qvtest;

namespace {

// A driver with a method that writes into the caller's variable.
class FillingDriver : public TestDriver {
public:
    void init(IOCon* config) override
    {
        Driver::init(config);
        ObjFunction2<FillingDriver>::Create(&FillingDriver::fill, std::dynamic_pointer_cast<FillingDriver>(self()),
                                            "*str,count", "fill");
    }
    PNewValue fill(PNewValue& params)
    {
        params["str"] = "filled " + text(params["count"]);
        return PNewValue(Error::OK);
    }
};

TEST(SystemScripts, TheNamespaceAsScriptsSeeIt)
{
    TestEngine engine;
    EXPECT_EQ(text(runScript(":out = drv.sys.cfg.project")), "morvi");
    EXPECT_EQ(text(runScript(":out = drv.sys.env")), "_");
    runScript(":drv.sys.cfg.user = \"anna\"");
    EXPECT_EQ(text((*engine.system)[":cfg.user"]), "anna");
    runScript(":drv.sys.invented = 1");
    EXPECT_FALSE(engine.system->contains("invented"));
    runScript(":lib.invented = 1");
    EXPECT_FALSE(engine.global("lib").contains("invented"));
}

TEST(SystemScripts, DriversSwitchAndUpdateThroughScripts)
{
    TestEngine engine;
    auto driver = engine.addDriver("unit");
    EXPECT_EQ(runScript(":out = drv.unit.enabled(true)").Type(), V_OK);
    EXPECT_TRUE(driver->getEnabled());
    EXPECT_TRUE(static_cast<bool>((*driver)[":var.enabled"]));

    runScript(":drv.unit.update().seen = 7");
    EXPECT_EQ(static_cast<int>((*driver)[":var.seen"]), 7);

    EXPECT_EQ(runScript(":out = drv.unit.enabled(false)").Type(), V_OK);
    EXPECT_FALSE(driver->getEnabled());
    EXPECT_FALSE(driver->contains(":var.seen"));

    EXPECT_EQ(runScript(":out = drv.unit.setConfig(5)").Type(), V_ERROR);
    runScript(":{c = drv.unit.cfg; c.rate = 3; drv.unit.setConfig(c)}");
    EXPECT_EQ(static_cast<int>((*driver)[":cfg.rate"]), 3);
}

TEST(SystemScripts, AByReferenceParameterChangesTheScriptsVariable)
{
    TestEngine engine;
    engine.addDriver<FillingDriver>("unit");
    EXPECT_EQ(text(runScript(":{s = \"empty\"; drv.unit.fill(s, 2); out = s}")), "filled 2");
    EXPECT_EQ(text(runScript(":{s = \"empty\"; drv.unit.fill(s); out = s}")), "filled NIL");
    EXPECT_EQ(runScript(":{s = 1; out = drv.unit.fill(s, 2, 3)}").Type(), V_ERROR);
}

TEST(SystemScripts, IdentityChangesThroughScripts)
{
    TestEngine engine;
    EXPECT_EQ(runScript(":out = drv.sys.setUserData(\"anna\", \"garden\", \"pump\", \"\", \"pw\")").Type(), V_OK);
    EXPECT_EQ(engine.system->getOwnAddress(), "anna.garden.pump");
    PNewValue refused = runScript(":out = drv.sys.setUserData(\"eve\", \"x\", \"y\", \"pW\", \"mine\")");
    EXPECT_EQ(printed(refused), "ErrorCode:3(Wrong Pwd)");
    EXPECT_EQ(engine.system->getOwnAddress(), "anna.garden.pump");
}

TEST(SystemScripts, ScheduledCodeRunsFromTheMainTask)
{
    ManualClock clock;
    TestEngine engine;
    runScript(":home.count = 0");
    PNewValue code(":home.count = home.count + 1");
    PNewValue entry(V_MAP);
    entry["toExecute"] = code.toExecCode(nullptr, false);
    ASSERT_EQ(entry["toExecute"].Type(), V_BINEXEC);
    ASSERT_TRUE(engine.system->scheduleHelper(entry, 100));
    engine.system->mainTask();
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 0);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(engine.system->getSheduledExec(), -1);
    ASSERT_EQ(engine.system->getScheduledRuns().size(), 1u); // queued with its handle
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 0);
    for (int pass = 0; pass < 100 && !engine.system->getScheduledRuns().empty(); ++pass)
        engine.system->mainTask();
    EXPECT_TRUE(engine.system->getScheduledRuns().empty()); // collected once it finished
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 1);
}

TEST(SystemScripts, ScriptsScheduleThroughDrvSys)
{
    ManualClock clock;
    TestEngine engine;
    EXPECT_EQ(runScript(":out = drv.sys.schedule(5, 0)").Type(), V_ERROR);
    EXPECT_EQ(runScript(":out = drv.sys.schedule(lib.log, 0)").Type(), V_OK);
    EXPECT_EQ(engine.system->getSheduledExec(), -1); // started and gone
}

} // namespace
