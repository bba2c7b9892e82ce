/*
 * Runs the Commands functions against an engine root that only captures, and reads each request
 * back from the copy taken at its send. The fixture installs that root as Globals::qvSys, puts the
 * message templates under :home.smsg and mirrors one remote device. A command then looks up the
 * device key, fills a template and hands it to the root, while a request for the local device,
 * home_desktop, must send nothing. Commands write into the mirror and the stored templates, so the
 * order of calls within a test matters.
 */
#include "designer/app/Commands.h"

#include "designer/app/AppGlobals.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/shell/AppConnections.h"
#include "engine/host/pmain.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopPopupMenu.h"

#include <QApplication>
#include <QTest>

using qv2core::PNewValue;
using qv2core::System;

namespace {

// The device mirror entry of a remote device, as a scan leaves it.
void mirrorDevice(std::string const& key, std::string const& user, std::string const& project, std::string const& device)
{
    // PNewValue works as a handle here: what is written through cfg lands in System::globalVals,
    // and subscripting a key that is not there yet creates it.
    PNewValue entry = System::globalVals["dev"][key];
    PNewValue cfg = entry["drv"]["sys"]["cfg"];
    cfg["user"] = user;
    cfg["project"] = project;
    cfg["device"] = device;
}

std::string sentText(RI20::Value& message, char const* key)
{
    if (!message.Contains(rvk::Variant(key)))
        return "<none>";
    return static_cast<std::string>(message.Subscript(rvk::Variant(key))->value());
}

} // namespace

class CommandsTest : public qvtest::QtTest {
protected:
    CommandsTest()
    {
        connectApplication();
        qv2core::PNewValue& sys = *System::sys;
        sys["cfg"]["project"] = std::string("home");
        sys["cfg"]["device"] = std::string("desktop");
        Globals::qvGlobals = RI20::GlobalData();
        Globals::qvSys = root;
        // dev gets a fresh empty map before mirrorDevice runs, so that lab_esp1 is the one entry a
        // test starts with; a later test counts on that size.
        auto dev = std::make_shared<RI20::Value>();
        dev->Reset(qv2core::V_MAP);
        Globals::qvGlobals->Subscript(rvk::Variant("dev"), dev);
        Globals::qvGlobals->Subscript(rvk::Variant(":home.smsg"), RI20::RestoreSmsg());
        mirrorDevice("lab_esp1", "anna", "lab", "esp1");
    }
    ~CommandsTest() override
    {
        // This body runs before the members are destroyed, so the globals let go of the root while
        // the engine still exists.
        Globals::qvSys.reset();
        Globals::qvGlobals.reset();
    }

    // Declared first, so it is built before the root and the handler and destroyed after them.
    qvtest::TestEngine engine;
    std::shared_ptr<CapturingRoot> root = std::make_shared<CapturingRoot>();
    // The root's HandlerDict refers to handlers weakly, so this member keeps the handler alive
    // through a test.
    std::shared_ptr<NotingHandler> handler = std::make_shared<NotingHandler>();
};

TEST_F(CommandsTest, RequestsAsSentToARemoteDeviceAndSkippedForTheLocalOne)
{
    struct Case {
        char const* name;
        std::function<void(QString const&)> request;
        char const* cmd;
        // Null where the driver entry is not checked.
        char const* driver;
        bool withoutSendScript;
    };
    // "scan()" has no parameters, so no dialog answer is queued for it, and the cmd expected is
    // the name before the bracket.
    std::vector<Case> const cases = {
        {"ReadAll", [&](QString const& d) { Commands::Cmd_ReadAll(d, handler); }, "ReadAll", nullptr, false},
        {"Read", [&](QString const& d) { Commands::Cmd_Read(d, "rtc", handler); }, "Read", "rtc", false},
        {"GetEvents", [&](QString const& d) { Commands::Cmd_GetEvents(d, handler); }, "GetEvents", nullptr, true},
        {"GetLib", [&](QString const& d) { Commands::Cmd_GetLib(d, false, handler); }, "GetLib", nullptr, true},
        {"GetMessages", [&](QString const& d) { Commands::Cmd_GetMessages(d, handler); }, "GetMessages", nullptr, true},
        {"GetMacros", [&](QString const& d) { Commands::Cmd_GetMacros(d, handler); }, "GetMacros", nullptr, true},
        {"SimpleMessage", [&](QString const& d) { Commands::Cmd_SimpleMessage(d, "rtc", "scan()", handler, "result"); }, "scan", nullptr, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        root->sent.clear();
        c.request("HOME_Desktop"); // the local device, other letter case
        EXPECT_TRUE(root->sent.empty());

        c.request("lab_esp1");
        ASSERT_EQ(root->sent.size(), 1u);
        // The copy is read because the message handed over may be a stored template that a later
        // command fills again.
        RI20::Value& sent = *root->sent[0].copy;
        EXPECT_EQ(sentText(sent, "cmd"), c.cmd);
        EXPECT_EQ(sentText(sent, ":receiver.user"), "anna");
        EXPECT_EQ(sentText(sent, ":receiver.project"), "lab");
        EXPECT_EQ(sentText(sent, ":receiver.device"), "esp1");
        if (c.driver) {
            EXPECT_EQ(sentText(sent, "driver"), c.driver);
        }
        // The handler is filed under the id that sendToEngine returned. nextId starts at 100 and
        // is raised before use, so ReadAll gets 101 and Read 102; clearing the list does not
        // restart the count.
        EXPECT_EQ(root->HandlerDict.at(root->sent[0].id).lock(), handler);
        if (c.withoutSendScript) {
            EXPECT_FALSE(sent.Contains(rvk::Variant("onSend")));
            // Scripts built here compile.
            EXPECT_TRUE(sent.Subscript(rvk::Variant("onReceive"))->IsExecutable());
            EXPECT_TRUE(sent.Subscript(rvk::Variant("onResponse"))->IsExecutable());
        }
    }
}

TEST_F(CommandsTest, UnknownDeviceKeysAreAddressedEmptyAndLeaveNoMirrorEntry)
{
    // A key that is merely unknown, a path that leads to a real device, and a key with a dot in
    // it: the request still goes out, but with an empty receiver.
    for (char const* key : {"nobody_here", ":dev.lab_esp1", "a.b_c"}) {
        SCOPED_TRACE(key);
        root->sent.clear();
        Commands::Cmd_GetEvents(key, handler);
        ASSERT_EQ(root->sent.size(), 1u);
        EXPECT_EQ(sentText(*root->sent[0].copy, ":receiver.user"), "");
        EXPECT_EQ(sentText(*root->sent[0].copy, ":receiver.device"), "");
        EXPECT_FALSE(System::globalVals["dev"].contains(std::string(key).starts_with(":") ? std::string("x") : std::string(key)));
    }
    // A plain subscript would have created entries for the keys looked up; only lab_esp1 may be
    // there.
    EXPECT_EQ(System::globalVals["dev"].Size(), 1u);
}

TEST_F(CommandsTest, StoredTemplatesAreSharedAndRefreshChangesOnlyACopy)
{
    mirrorDevice("lab_esp2", "ben", "lab", "esp2");
    Commands::Cmd_Read("lab_esp1", "rtc", handler);
    Commands::Cmd_Read("lab_esp2", "adc", handler);
    // Both commands fill the same template, so only the copies made at each send can still tell
    // rtc from adc.
    ASSERT_EQ(root->sent.size(), 2u);
    EXPECT_EQ(sentText(*root->sent[0].copy, "driver"), "rtc");
    EXPECT_EQ(sentText(*root->sent[1].copy, "driver"), "adc");
    EXPECT_EQ(root->sent[0].message->classData, root->sent[1].message->classData); // the stored template itself

    Commands::Cmd_RefreshDriver("lab_esp1", "rtc", handler);
    // With an empty device key the template is fetched without a new address, so what the refresh
    // left in it can be seen.
    auto stored = Commands::GetQVM({}, ":home.smsg.GetConfig");
    EXPECT_EQ(sentText(*root->sent.back().copy, "cmd"), "RefreshDriver");
    EXPECT_EQ(sentText(*stored, "cmd"), "GetConfig");
    // The stored GetConfig does take the receiver of the refresh; the changed cmd is what stays in
    // the copy.
    EXPECT_EQ(sentText(*stored, ":receiver.device"), "esp1");

    EXPECT_EQ(Commands::GetQVM({}, ":home.smsg.ReadAll")->classData, Commands::GetQVM({}, ":home.smsg.ReadAll")->classData);
    // Without a path each call builds a message of its own, addressed to newDevice, while a path
    // gives the shared template and an unknown path gives null.
    EXPECT_NE(Commands::GetQVM({}, {})->classData, Commands::GetQVM({}, {})->classData);
    EXPECT_EQ(Commands::GetQVM("lab_esp1", ":home.smsg.Nothing"), nullptr);
    EXPECT_EQ(sentText(*Commands::GetQVM({}, {}), ":receiver.device"), "newDevice");
}

// A transfer's request gets its numbers and its piece set in the message
// itself, in entries it holds, lacks, or holds as another kind, and in a
// copy of the stored template without touching the template.
TEST_F(CommandsTest, ARequestsFieldsAreSetInTheMessageWhetherHeldLackingOrOfAnotherKind)
{
    auto stored = Commands::Template(QStringLiteral(":home.smsg.Restore"));
    ASSERT_NE(stored, nullptr);
    auto msg = Commands::CopyOf(*stored);
    msg->value()["held"] = 3LL;
    msg->value()["text"] = std::string("three");
    // Each key goes from its first state to integer, text and integer again, so the kind changes
    // in both directions.
    for (char const* key : {"held", "text", "lacking", "sB"}) {
        SCOPED_TRACE(key);
        Commands::SetInteger(*msg, key, 4096);
        EXPECT_EQ(static_cast<long long>(msg->value()[key]), 4096);
        // TextIn gives a reference to the text inside the message, so assigning to it changes the
        // entry without a further store.
        Commands::TextIn(*msg, key).assign("piece");
        EXPECT_EQ(sentText(*msg, key), "piece");
        Commands::SetInteger(*msg, key, -7);
        EXPECT_EQ(static_cast<long long>(msg->value()[key]), -7);
    }
    EXPECT_EQ(sentText(*stored, "held"), "<none>");
    EXPECT_NE(static_cast<long long>(stored->value()["sB"]), -7);
}

TEST_F(CommandsTest, GetLibSendsOnlyUntilTheLibrariesAreMirroredUnlessForced)
{
    EXPECT_TRUE(Commands::Cmd_GetLib("lab_esp1", false, handler));
    // Any entry under lib counts as mirrored here, even a plain text.
    System::globalVals["dev"]["lab_esp1"]["lib"] = std::string("arrived");
    EXPECT_FALSE(Commands::Cmd_GetLib("lab_esp1", false, handler));
    EXPECT_TRUE(Commands::Cmd_GetLib("lab_esp1", true, handler));
    EXPECT_FALSE(Commands::Cmd_GetLib("home_desktop", true, handler));
    // Only the first call and the forced one for lab_esp1 were sent; forcing does not make the
    // local device a receiver.
    EXPECT_EQ(root->sent.size(), 2u);
}

TEST_F(CommandsTest, DeviceKeysInScriptsStandForThemselves)
{
    struct Case {
        char const* key;
    };
    // The last key would end the subscript early and run as statements of its own if it were not
    // quoted as a literal.
    for (Case const c : {Case{"plain_key"}, Case{"qu\"ote_x"}, Case{"back\\slash_\\\""}, Case{"x\"]=1; out=99; dev[\"y"}}) {
        SCOPED_TRACE(c.key);
        std::string const script = ":{dev[" + ScriptText::Literal(QString::fromUtf8(c.key)).toStdString() + "] = 7; out = 1;}";
        // out = 1 is the last statement, so this shows that the script compiled and ran to its
        // end; the lookups below show that the key stayed whole.
        EXPECT_EQ(qvtest::printed(qvtest::runScript(script)), "1");
        EXPECT_TRUE(System::globalVals["dev"].contains(std::string(c.key)));
        EXPECT_EQ(static_cast<long long>(System::globalVals["dev"][std::string(c.key)]), 7);
    }
}

TEST_F(CommandsTest, SimpleMessageTakesTheDialogsValuesAsTypedAndNothingOnCancel)
{
    // The answer is queued before the command, which shows the dialog and sends only once it is
    // answered. Rows are the parameters in order and column 1 holds the value, so speed gets 12
    // and dir gets x.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& window) {
        auto& dialog = static_cast<winMessageParams&>(window);
        dialog.BoxParam()->CellTextAt(0, 1, "12");
        dialog.BoxParam()->CellTextAt(1, 1, "x");
        dialog.btnOK()->Press();
    });
    Commands::Cmd_SimpleMessage("lab_esp1", "motor", "move(speed,dir)", handler, "result");
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(sentText(*root->sent[0].copy, "cmd"), "move");
    EXPECT_NE(root->sent[0].copy->Subscript(rvk::Variant("onReceive"))->toText().find("drv.motor.move(12,x)"), std::string::npos)
        << root->sent[0].copy->Subscript(rvk::Variant("onReceive"))->toText();

    // Closing the window without pressing OK is the cancel, so the count stays at the one message
    // sent above.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& window) { window.Close(); });
    Commands::Cmd_SimpleMessage("lab_esp1", "motor", "move(speed,dir)", handler, "result");
    EXPECT_EQ(root->sent.size(), 1u);

    // Names from the mirror that are not plain names never become script.
    Commands::Cmd_SimpleMessage("lab_esp1", "motor;lib.x=1", "stop()", handler, "result");
    Commands::Cmd_SimpleMessage("lab_esp1", "motor", "stop;lib.x=1", handler, "result");
    EXPECT_EQ(root->sent.size(), 1u);
}

TEST_F(CommandsTest, SimpleMessageKeepsEachParametersValueByPosition)
{
    struct Case {
        char const* signature;
        QStringList typed;
        char const* call;
    };
    // Names that differ only in case, repeat or are missing would collide if values were kept by
    // name; by position, move(a,,a) still gives 1,2,3.
    Case const cases[] = {
        {"move(speed, dir)", {"12", "3"}, "drv.motor.move(12,3)"},
        {"move(a,A)", {"x", "y"}, "drv.motor.move(x,y)"},
        {"move(a,,a)", {"1", "2", "3"}, "drv.motor.move(1,2,3)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.signature);
        root->sent.clear();
        // The user types each value into its row's cell and moves on with
        // Return, as in the shown dialog.
        ravik::Dialogs::QueueWindowAnswer([&c](ravik::DesktopWindow& window) {
            auto& dialog = static_cast<winMessageParams&>(window);
            // A failed assertion leaves only this lambda, so OK is not pressed and the test body
            // goes on to its own check of what was sent.
            ASSERT_TRUE(qvtest::activate(dialog.widget()));
            for (QString const& value : c.typed) {
                // The focus widget is asked for anew each time, because Return moves the focus to
                // the next row's cell.
                QTest::keyClicks(QApplication::focusWidget(), value);
                qvtest::pressKeys(QKeySequence(Qt::Key_Return));
            }
            dialog.btnOK()->Press();
        });
        Commands::Cmd_SimpleMessage("lab_esp1", "motor", c.signature, handler, "result");
        ASSERT_EQ(root->sent.size(), 1u);
        std::string const onReceive = root->sent[0].copy->Subscript(rvk::Variant("onReceive"))->toText();
        EXPECT_NE(onReceive.find(c.call), std::string::npos) << onReceive;
    }
}

TEST_F(CommandsTest, PathsOfDriversAndTheHomeMenu)
{
    EXPECT_EQ(Commands::Get_PathDriver("home_desktop", "", "cfg", "x"), ":drv");
    // An empty section ends the path at the driver, and the name "x" is dropped with it.
    EXPECT_EQ(Commands::Get_PathDriver("lab_esp1", "rtc", "", "x"), ":dev.lab_esp1.drv.rtc");
    EXPECT_EQ(Commands::Get_PathDriver("lab_esp1", "rtc", "cfg", "speed"), ":dev.lab_esp1.drv.rtc.cfg.speed");

    ravik::DesktopPopupMenu menu;
    // Rows run from the full path upwards, each tag one part shorter. The first two parts together
    // make the home row, so the four parts of a.b.c.d give three rows.
    Commands::Show_PathHome(menu, "a.b.c.d");
    ASSERT_EQ(menu.RowCount(), 3);
    EXPECT_EQ(menu.RowTextAt(0), "d");
    EXPECT_EQ(menu.RowTagAt(0).StringValue(), "a.b.c.d");
    EXPECT_EQ(menu.RowTextAt(1), "c");
    EXPECT_EQ(menu.RowTagAt(1).StringValue(), "a.b.c");
    EXPECT_EQ(menu.RowTextAt(2), "home");
    EXPECT_EQ(menu.RowTagAt(2).StringValue(), "a.b");
}
