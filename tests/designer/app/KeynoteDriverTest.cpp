/*
 * Exercises the Keynote driver from both sides: scripts that load and call it in the started
 * application's engine, and a CKeynoteDriver object called directly. Both paths are judged by the
 * message boxes ravik::Dialogs has gathered, since a launch greets its argument in one.
 */
#include "designer/app/CKeynoteDriver.h"

#include "designer/shell/App.h"
#include "designer/app/AppSettings.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/QtTest.h"
#include "ravik/ui/Dialogs.h"

namespace {

// Runs the call in the application's engine; calls into the application
// finish in the following pump runs.
void keynoteRun(std::string const& call)
{
    std::make_shared<RI20::Value>(rvk::Variant(":" + call))->Execute(true, {});
    for (int run = 0; run < 5; ++run)
        Globals::qvSys->PerformAction();
}

QStringList keynoteBoxes()
{
    // Nothing is cleared here, so the list grows over a test and later checks must count earlier
    // boxes too.
    QStringList boxes;
    for (auto const& request : ravik::Dialogs::Requests())
        if (request.kind == ravik::DialogRequest::Kind::Message)
            boxes.append(request.text);
    return boxes;
}

} // namespace

class KeynoteDriverTest : public StartedAppTest {
protected:
    KeynoteDriverTest()
    {
        // With no host class of that name keynoteUid stays 0, which the test's lower bound of 4352
        // turns into a failure before any script runs.
        for (auto const& [uid, name] : RI20::hostDriverClasses())
            if (name == "Keynote")
                keynoteUid = uid;
    }

    std::uint64_t keynoteUid = 0;
};

TEST_F(KeynoteDriverTest, ScriptsLoadTheDriverAndOnlyItsLaunchFunctionActs)
{
    ASSERT_TRUE(started);
    ASSERT_GE(keynoteUid, 4352u);
    keynoteRun("drv.sys.loadDriver(\"\"," + std::to_string(keynoteUid) + ",false)");
    ASSERT_TRUE(Globals::qvGlobals->Contains(rvk::Variant(":drv.Keynote")));
    EXPECT_EQ(static_cast<std::string>(Globals::qvGlobals->Subscript(rvk::Variant(":drv.Keynote.cfg.filePath"))->value()),
              "kynote_file");

    keynoteRun("drv.Keynote.launchKeynote(\"there\")");
    keynoteRun("drv.Keynote.launchKeynote(12)");
    // The number arrives as text without decimals, so 12 gives "Hello 12".
    EXPECT_EQ(keynoteBoxes(), (QStringList{"Hello there", "Hello 12"}));

    for (char const* quiet : {"nextSlide", "prevSlide", "firstSlide", "lastSlide", "quitKeynote"})
        keynoteRun(std::string("drv.Keynote.") + quiet + "()");
    // Still the two boxes of the launches above: none of the five calls added one.
    EXPECT_EQ(keynoteBoxes().size(), 2);
}

TEST_F(KeynoteDriverTest, TheDriverObjectKeepsOneEngineDriverAndForwardsHostCalls)
{
    ASSERT_TRUE(started);
    auto keynote = std::make_shared<CKeynoteDriver>();
    // These two calls must come before getDriver: Enable throws as long as the object has no
    // engine driver, and succeeds further down once getDriver has supplied one.
    EXPECT_THROW(keynote->Enable(false), ravik::NilObjectException);
    EXPECT_THROW(keynote->Init(std::make_shared<RI20::Driver>()), ravik::IllegalCastException);
    auto driver = keynote->getDriver();
    EXPECT_EQ(keynote->getDriver(), driver);
    EXPECT_EQ(keynote->Enable(true)->Type(), qv2core::V_OK);
    EXPECT_EQ(keynote->Name(), "Keynote");
    auto params = std::make_shared<RI20::Value>();
    params->Reset(qv2core::V_MAP);
    params->Subscript(rvk::Variant("avalue"), std::make_shared<RI20::Value>(rvk::Variant("you")));
    EXPECT_EQ(keynote->Cmd_Launch(params)->Type(), qv2core::V_OK);
    EXPECT_EQ(keynoteBoxes(), QStringList{"Hello you"});

    auto bridge = std::dynamic_pointer_cast<ROZirira>(Globals::qvSys);
    // The name is matched without regard to letter case, but it must match: the same id with
    // another name gives null.
    EXPECT_NE(bridge->requestDriverInstance(4352, "KEYNOTE"), nullptr);
    EXPECT_EQ(bridge->requestDriverInstance(4352, "Other"), nullptr);
}
