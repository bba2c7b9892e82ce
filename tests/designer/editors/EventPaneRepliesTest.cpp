// The Event page's device messages and the replies that come back through
// the application's reply dispatch: the mirror, the status line, the list
// and the code editor.

#include "tests/designer/editors/EventPaneFixture.h"

#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopListBox.h"

// Follows the Event page's commands out to a device and the replies back in. A command adds a
// message to root->sent and leaves the mirrored event in place; answer() then hands the
// application a reply carrying the last message's id, so a test has to send something first. The
// cmd in the reply, not the one sent, decides what happens: the mirror is updated, then the status
// line, the list or the code editor. An error result brings up a message box instead.
class EventRepliesTest : public EventPaneTest {
protected:
    // Opens led before each test, so blink is row 0 of the installed list and nothing has been
    // sent yet.
    EventRepliesTest() { pane->Init("lab_esp", "led"); }

    // Delivers the device's answer to the last message sent.
    void answer(char const* cmd, std::initializer_list<std::pair<char const*, std::shared_ptr<RI20::Value>>> entries)
    {
        // Calling back() on an empty container is undefined, so the check comes first. A failed
        // assertion leaves just this helper, not the test that called it.
        ASSERT_FALSE(root->sent.empty());
        root->Event_MessageReceived(reply(root->sent.back().id, cmd, entries));
    }
    std::shared_ptr<RI20::Value> mirrored(char const* path) { return Globals::qvGlobals->Subscript(rvk::Variant(path)); }
    static std::shared_ptr<RI20::Value> ok() { return RI20::Value::OK(); }
};

TEST_F(EventRepliesTest, DeviceCommandsSendTheirMembersAndScriptsWithNamesOnlyAsMembers)
{
    pane->BoxEvents()->SelectedRowIndex(0);
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("EventLoad"));
    EXPECT_EQ(lastMember("name"), QStringLiteral("blink"));
    EXPECT_EQ(lastMember("driverName"), QStringLiteral("led"));
    EXPECT_EQ(lastMember("path"), QStringLiteral(":dev.lab_esp.drv.led.evt.blink"));
    EXPECT_EQ(lastMember("devKey"), QStringLiteral("lab_esp"));
    // The form fills from the mirror before a reply has come: type 3 is the Above row, and 2.5 is
    // shown with three decimals.
    EXPECT_EQ(form(), QStringLiteral("blink|level|Above|2.500|on"));

    pane->BoxEvents_CellAction(0, 1);
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("EventEnable"));
    EXPECT_EQ(lastMember("driverName"), QStringLiteral("led"));
    EXPECT_EQ(lastMember("eventName"), QStringLiteral("blink"));
    EXPECT_EQ(lastMember("onSend"), QStringLiteral("<none>"));

    pane->Cmd_EventTest();
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("EventTest"));
    EXPECT_EQ(lastMember("eventName"), QStringLiteral("blink"));

    // Passing true makes the delete ask first, so the answer has to be waiting before the call.
    answerBox("OK");
    pane->Cmd_EventDelete(true);
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("EventDelete"));
    EXPECT_EQ(lastMember("eventName"), QStringLiteral("blink"));
    EXPECT_EQ(lastMember("driverName"), QStringLiteral("led"));

    pane->Cmd_EventRename(0, QStringLiteral("blink"), QStringLiteral("flash"));
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("EventRename"));
    EXPECT_EQ(lastMember("oldName"), QStringLiteral("blink"));
    EXPECT_EQ(lastMember("newName"), QStringLiteral("flash"));
    // Rename gives its driver as driver, where enable and delete use driverName. The replies keep
    // the same difference.
    EXPECT_EQ(lastMember("driver"), QStringLiteral("led"));
    EXPECT_EQ(lastMember("wasEnabled"), QStringLiteral("true"));
    EXPECT_EQ(lastMember("onSend"), QStringLiteral("<none>"));
    EXPECT_EQ(root->sent.size(), 5u);
    // Nothing changes in the mirror until the replies come.
    EXPECT_TRUE(mirrored(":dev.lab_esp.drv.led.evt.blink")->isA("RI20.QVEvent"));
}

TEST_F(EventRepliesTest, RepliesUpdateTheMirrorStatusAndListAndMatchTheCommandExactly)
{
    auto glow = std::make_shared<RI20::QVEvent>();
    glow->Subscript(rvk::Variant("enabled"), value(rvk::Variant(true)));
    // Replies go by the id of a request the pane sent.
    pane->BoxEvents()->SelectedRowIndex(0);
    // The id used here belongs to the load that selecting blink sent, yet the reply is handled as
    // an install.
    answer("EventInstall", {{"driverName", text("led")}, {"eventName", text("glow")}, {"event", glow}, {"result", ok()}});
    EXPECT_TRUE(mirrored(":dev.lab_esp.drv.led.evt.glow")->isA("RI20.QVEvent"));
    EXPECT_EQ(status, QStringLiteral("Event glow installed successfully on device lab_esp"));
    EXPECT_EQ(listRows(), (QStringList{"blink [x]", "glow [x]"}));

    // Another letter case, "EventEnable" and other commands change nothing.
    for (char const* cmd : {"eventdelete", "EVENTRENAME", "EventEnable", "Scan"}) {
        SCOPED_TRACE(cmd);
        status.clear();
        // Carries the members of both a delete and a rename, so a comparison that ignored case
        // would have what it needs to change glow.
        answer(cmd, {{"driverName", text("led")}, {"eventName", text("glow")}, {"driver", text("led")},
                     {"oldName", text("glow")}, {"newName", text("shine")}, {"result", ok()}});
        EXPECT_EQ(status, QString());
        EXPECT_EQ(listRows(), (QStringList{"blink [x]", "glow [x]"}));
    }

    answer("EventRename", {{"driver", text("led")}, {"oldName", text("glow")}, {"newName", text("shine")}, {"result", ok()}});
    EXPECT_FALSE(holds(":dev.lab_esp.drv.led.evt.glow"));
    EXPECT_EQ(listRows(), (QStringList{"blink [x]", "shine [x]"}));
    // The same event object under the new name.
    EXPECT_EQ(RI20::gClassData<qv2core::Event>(mirrored(":dev.lab_esp.drv.led.evt.shine").get()),
              RI20::gClassData<qv2core::Event>(glow.get()));

    answer("EventTest", {{"eventName", text("shine")}, {"result", ok()}});
    EXPECT_EQ(status, QStringLiteral("Event shine tested successfully on device lab_esp"));

    // A delete reply erases from the driver it names.
    mirror("lab_esp", {"drv", "other", "driverID"}, 8194LL);
    // A second driver holds an event of the same name, so erasing by event name alone would be
    // noticed.
    put(":dev.lab_esp.drv.other.evt.shine", std::make_shared<RI20::QVEvent>());
    answer("EventDelete", {{"driverName", text("led")}, {"eventName", text("shine")}, {"result", ok()}});
    EXPECT_FALSE(holds(":dev.lab_esp.drv.led.evt.shine"));
    EXPECT_TRUE(holds(":dev.lab_esp.drv.other.evt.shine"));
    EXPECT_EQ(status, QStringLiteral("Event shine deleted successfully on device lab_esp"));
    EXPECT_EQ(listRows(), QStringList{"blink [x]"});
    EXPECT_EQ(shownBoxes(), QStringList());
}

TEST_F(EventRepliesTest, AnErrorReplyShowsOneBoxAndChangesNothing)
{
    pane->BoxEvents()->SelectedRowIndex(0);
    pane->Cmd_EventTest();
    status = QStringLiteral("before");
    // Answers the test request as a delete of blink. Were the error result ignored, blink would
    // vanish from the mirror.
    answer("EventDelete", {{"driverName", text("led")}, {"eventName", text("blink")},
                           {"result", RI20::Value::Error(2, "Event not found")}});
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_TRUE(shownBoxes().first().contains(QStringLiteral("Event not found")));
    EXPECT_TRUE(holds(":dev.lab_esp.drv.led.evt.blink"));
    EXPECT_EQ(status, QStringLiteral("before"));
}

TEST_F(EventRepliesTest, ALoadReplyOpensItsCodeOnlyWhileTheFormShowsThatEvent)
{
    pane->BoxEvents()->SelectedRowIndex(0);
    // Kept because answer() takes the last message sent, while the late reply must carry the id of
    // this load.
    std::uint32_t const firstLoad = root->sent.back().id;
    // The user moves on to a home event before the reply.
    put(":home.evt.dawn", homeEvent("level", 3, rvk::Variant(std::int64_t(1)), "{x = 3;}"));
    pane->Cmd_EventLoad(":home.evt.dawn");
    auto code = std::make_shared<RI20::Value>();
    code->setText("{y = 9;}");
    // The reply for blink arrives while the form shows dawn. Its code goes into the mirror but not
    // the editor, where it would put one event's script under another's name.
    root->Event_MessageReceived(reply(firstLoad, "EventLoad",
                                      {{"driverName", text("led")}, {"name", text("blink")},
                                       {"path", text(":dev.lab_esp.drv.led.evt.blink")}, {"result", code}}));
    // The local value named code hides the fixture's method, hence this->.
    EXPECT_EQ(this->code(), QStringLiteral("{x = 3;}"));
    // The mirror keeps the code, so the next load needs no request.
    EXPECT_EQ(QString::fromStdString(mirrored(":dev.lab_esp.drv.led.evt.blink.code")->toText()),
              QStringLiteral("{y = 9;}"));
    std::size_t const sent = root->sent.size();
    pane->Cmd_EventLoad(":dev.lab_esp.drv.led.evt.blink");
    EXPECT_EQ(root->sent.size(), sent);
    EXPECT_EQ(this->code(), QStringLiteral("{y = 9;}"));

    // While the form still shows it, the reply opens its code with the
    // device's tree and the driver's under "me".
    Globals::qvGlobals->Erase(rvk::Variant(":dev.lab_esp.drv.led.evt.blink.code"));
    pane->Cmd_EventLoad(":dev.lab_esp.drv.led.evt.blink");
    answer("EventLoad", {{"driverName", text("led")}, {"name", text("blink")},
                         {"path", text(":dev.lab_esp.drv.led.evt.blink")}, {"result", code}});
    EXPECT_EQ(this->code(), QStringLiteral("{y = 9;}"));
    ASSERT_TRUE(pane->fldCode()->currentEdit);
    std::shared_ptr<ravik::Dictionary> const completion = pane->fldCode()->currentEdit->AutoDict;
    EXPECT_TRUE(completion->HasKey(QStringLiteral("drv")));
    EXPECT_TRUE(completion->HasKey(QStringLiteral("me")));
    EXPECT_EQ(pane->BoxVariables()->rootPath, QStringLiteral(":dev.lab_esp.drv.led.var"));

    // A failed load is not kept as the code.
    Globals::qvGlobals->Erase(rvk::Variant(":dev.lab_esp.drv.led.evt.blink.code"));
    // Moves the form away and back. With no stored code, the return to blink sends a fresh request
    // to answer.
    pane->Cmd_EventLoad(":home.evt.dawn");
    pane->Cmd_EventLoad(":dev.lab_esp.drv.led.evt.blink");
    // Places the error where the code belongs before the reply is handled. The handler has to
    // remove it, or a later load could take the entry for stored code.
    put(":dev.lab_esp.drv.led.evt.blink.code", RI20::Value::Error(2, "Event not found"));
    answer("EventLoad", {{"driverName", text("led")}, {"name", text("blink")},
                         {"path", text(":dev.lab_esp.drv.led.evt.blink")}, {"result", RI20::Value::Error(2, "Event not found")}});
    EXPECT_FALSE(holds(":dev.lab_esp.drv.led.evt.blink.code"));
    EXPECT_EQ(shownBoxes().size(), 1);
}

TEST_F(EventRepliesTest, CutOfADeviceEventWaitsForItsCodeThenDeletes)
{
    pane->BoxEvents()->SelectedRowIndex(0);
    std::size_t const before = root->sent.size();
    pane->Cmd_EventCut();
    // One new message, and it is a load: the delete waits, because deleting before the code has
    // arrived would lose it.
    ASSERT_EQ(root->sent.size(), before + 1);
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("EventLoad"));
    auto code = std::make_shared<RI20::Value>();
    code->setText("{z = 1;}");
    answer("EventLoad", {{"driverName", text("led")}, {"name", text("blink")},
                         {"path", text(":dev.lab_esp.drv.led.evt.blink")}, {"result", code}});
    EXPECT_EQ(Globals_lib::dictHelp->Value(QStringLiteral("code")).StringValue(), QStringLiteral("{z = 1;}"));
    // The reply brought just the code; var is taken from the event already in the mirror.
    EXPECT_EQ(Globals_lib::dictHelp->Value(QStringLiteral("var")).StringValue(), QStringLiteral("level"));
    // No dialog answer was queued: the delete that ends a cut goes out without the question
    // Cmd_EventDelete(true) asks.
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("EventDelete"));
    EXPECT_EQ(lastMember("eventName"), QStringLiteral("blink"));

    // A refresh reply merges completions; without a document it does nothing.
    answer("RefreshDriver", {{"driver", text("led")}, {"result", ok()}});
    // The refresh reply borrowed the delete's id. The driver's entry under "me" has to survive the
    // merge.
    EXPECT_TRUE(pane->fldCode()->currentEdit->AutoDict->HasKey(QStringLiteral("me")));
}
