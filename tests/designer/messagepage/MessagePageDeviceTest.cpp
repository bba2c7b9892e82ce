// The Message page end to end: the application started offline with the
// device double linked on loopback; installs, loads, renames, deletes and
// tests are checked at both ends.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/valuetools/QVBrowser.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/Screenshot.h"

#include <QFileInfo>

#include <algorithm>

// Runs the Message page against a device double linked to the started application, and checks each
// action at both ends: the double's calls, values and files on one side, the page, its status line
// and the local mirror on the other. Replies arrive later, so a step presses a control and then
// polls with endToEndUntil until its effect shows. loadDouble must succeed before the other
// helpers are used, because they read `device` and the status text it hooks up. Dialog answers are
// queued before the action that asks for them.
class MessagePageDeviceTest : public AppWithDeviceDouble {
protected:
    // Starts the double, selects it and waits until the Message page shows it.
    bool loadDouble()
    {
        if (!startDouble())
            return false;
        devices().SelectedRowIndex(deviceRow());
        // The handler is added before the wait, so status lines from the page are kept from here
        // on. It captures the fixture, which holds pageStatus.
        page().StatusText.AddHandler([this](QString const& text) { pageStatus = text; });
        return endToEndUntil([&] { return page().deviceName().toStdString() == device->deviceKey(); });
    }
    Ctrl_Messages& page() { return control<Ctrl_Messages>("CtrlMessages"); }
    // The page's last status line: a late scan answer may have put the
    // present user on the window's status line since.
    QString status() { return pageStatus; }
    QString pageStatus;
    QString key() const { return QString::fromStdString(device->deviceKey()); }

    // Picks the first row with exactly this text. Without a match the selection is cleared, so a
    // test does not carry on with whatever row was chosen before.
    static void choose(ravik::DesktopPopupMenu& popup, QString const& text)
    {
        for (int row = 0; row < popup.RowCount(); ++row) {
            if (popup.RowTextAt(row) == text) {
                popup.SelectedRowIndex(row);
                return;
            }
        }
        popup.SelectedRowIndex(-1);
    }
    static void answerBox(QString const& press) { answerMessageBox(press); }
    // Replaces the document's text by way of its editor, as typing would, so the page sees a
    // changed document. Cmd_Open has to come first, since it makes the named document the current
    // one.
    void type(char const* document, QString const& text)
    {
        Ctrl_CodeFinal& code = *page().fldCode();
        code.Cmd_Open(QString::fromLatin1(document), QString(), nullptr, true, false);
        code.SetCurrentText(QString());
        code.currentEdit->insertText(text);
    }
    // A new message on the driver "led" of the double, installed with the
    // keep flags; true once the device's reply reached the status line.
    bool install(QString const& name, bool keepOriginal, bool keepMem, QString const& onReceive)
    {
        Ctrl_Messages& p = page();
        p.fldCode()->SetSaved(true, QString());
        p.Cmd_MessageNew();
        p.fldMessageName()->Text(name);
        choose(*p.popDeviceDriver(), QStringLiteral("led"));
        p.fldKeepOriginal()->Value(keepOriginal);
        p.fldKeepMem()->Value(keepMem);
        type("onReceive", onReceive);
        answerBox(QStringLiteral("OK"));
        p.btnInstall()->Press();
        return endToEndUntil([&] {
            return status() == QStringLiteral("Message ") + name + QStringLiteral(" installed successfully on device ") + key();
        });
    }
    // Compares the first column and gives -1 when the name is not listed. Rows shift when the list
    // changes, so callers look the row up again before each selection.
    int listRow(QString const& name)
    {
        for (int row = 0; row < page().BoxMessages()->RowCount(); ++row) {
            if (page().BoxMessages()->CellTextAt(row, 0) == name)
                return row;
        }
        return -1;
    }
    // Where the double keeps the files of the driver "led"; the tests look here for a message's
    // .bms and .oms files.
    std::string folder() const { return device->saveFolder() + "/led.drv/"; }
    // Searches the whole list of calls on every poll, so a call made earlier in the test counts
    // too. The text has to be one that just the step under test can produce.
    bool called(std::string const& call)
    {
        return endToEndUntil([&] {
            std::vector<std::string> const calls = device->callTexts();
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
    }
    // Collects requests of the Message kind from the whole test so far, so a count also covers the
    // boxes of earlier steps.
    QStringList boxes()
    {
        QStringList texts;
        for (auto const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }
};

TEST_F(MessagePageDeviceTest, InstallWithEachKeepFlagPairReachesTheDeviceAndTheMirror)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    struct Case {
        char const* name;
        bool keepOriginal;
        bool keepMem;
    };
    // The four pairs of flags. The name tells what is kept: "memory" is {false, true}, so its .bms
    // file must exist and its .oms file must not.
    Case const cases[] = {{"both", true, true}, {"source", true, false}, {"memory", false, true}, {"bare", false, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString const name = QString::fromLatin1(c.name);
        ASSERT_TRUE(install(name, c.keepOriginal, c.keepMem, QStringLiteral("{\nx = 1;\n}"))) << status().toStdString();
        EXPECT_TRUE(called("led.addMessage(" + std::string(c.name) + ")"));
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder() + c.name + ".bms")));
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(folder() + c.name + ".oms")), c.keepOriginal);
        // "none" is never installed, so its value is what the device gives for a missing message;
        // a different value means the message exists there.
        EXPECT_NE(device->get(std::string(":drv.led.msg.") + c.name), device->get(":drv.led.msg.none"));
        EXPECT_TRUE(Commands::MirrorValue(key(), {"drv", "led", "msg"}).contains(c.name));
        EXPECT_GE(listRow(name), 0);
        EXPECT_FALSE(page().fldCode()->isChanged(QStringLiteral("onReceive")));
        // The driver had no messages when the page opened: it is the
        // location chosen now, as reopening the page would choose it.
        ravik::DesktopPopupMenu const& location = *page().popLocation();
        ASSERT_GE(location.SelectedRowIndex(), 0);
        EXPECT_EQ(location.RowTextAt(location.SelectedRowIndex()), QStringLiteral("led"));
        EXPECT_EQ(page().fldMessageName()->Text(), name);
    }
    EXPECT_EQ(page().GroupBox1()->Caption(), QStringLiteral("Messages from device ") + key());

    // After a power cycle the device loads the kept source back.
    ASSERT_TRUE(device->restart());
    // The documents are marked saved so that selecting another message is not held up by unsaved
    // text.
    page().fldCode()->SetSaved(true, QString());
    // A request sent before the link is back is lost: select again until
    // one arrives (a loaded host may take a while to link the double again).
    bool loaded = false;
    // At most 20 attempts of 3 seconds each, so about a minute before the test gives up.
    for (int attempt = 0; attempt < 20 && !loaded; ++attempt) {
        // Clearing the selection first makes every attempt a real change of row; choosing the row
        // that is already selected might send no new request.
        page().BoxMessages()->SelectedRowIndex(-1);
        page().BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("source")));
        loaded = endToEndUntil(
            [&] {
                std::vector<std::string> const calls = device->callTexts();
                return std::find(calls.begin(), calls.end(), "led.loadMessage(source,false)") != calls.end();
            },
            std::chrono::seconds(3));
    }
    ASSERT_TRUE(loaded);
    // The engine gives the source back as it prints code.
    ASSERT_TRUE(endToEndUntil([&] {
        return page().fldCode()->GetCurrentText(QStringLiteral("onReceive")).contains(QStringLiteral("x = 1;"));
    })) << page().fldCode()->GetCurrentText(QStringLiteral("onReceive")).toStdString();
    // Kept to compare with later: the failed load below must leave exactly this text in the
    // editor.
    QString const shown = page().fldCode()->GetCurrentText(QStringLiteral("onReceive"));
    EXPECT_EQ(page().fldMessageName()->Text(), QStringLiteral("source"));
    main->_ViewMessage_Action();
    qvtest::screenshot(main->widget(), QStringLiteral("message-page-device-message"));

    // Without the source there is nothing to load: one box, the documents as they were.
    page().BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("bare")));
    // Waiting for a non-empty list works because no plain message box was shown earlier in this
    // test; the count of 1 then confirms it.
    ASSERT_TRUE(endToEndUntil([&] { return !boxes().isEmpty(); }));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().contains(QStringLiteral("Non binary not found"))) << boxes().first().toStdString();
    EXPECT_EQ(page().fldCode()->GetCurrentText(QStringLiteral("onReceive")), shown);
}

TEST_F(MessagePageDeviceTest, RenameAndDeleteFollowTheDevicesReplies)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    // Installed with its source kept, so that selecting the row later finds something to load.
    ASSERT_TRUE(install(QStringLiteral("first"), true, false, QStringLiteral("{\nx = 1;\n}")));

    page().fldCode()->SetSaved(true, QString());
    page().BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("first")));
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& w) {
        auto& ask = static_cast<winAsk&>(w);
        ask.fldAnswer()->Text(QStringLiteral("second"));
        ask.btnOK()->Press();
    });
    auto rename = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Rename Message"));
    page().BoxMessages_ContextualMenuItemSelected(*rename);
    ASSERT_TRUE(called("led.renameMessage(first,second)"));
    // The call reaching the device is not enough: the page changes its list when the reply
    // arrives, so the new name needs a wait of its own. The old name can then be checked at once.
    ASSERT_TRUE(endToEndUntil([&] { return listRow(QStringLiteral("second")) >= 0; }));
    EXPECT_EQ(listRow(QStringLiteral("first")), -1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder() + "second.bms")));

    page().BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("second")));
    answerBox(QStringLiteral("OK"));
    auto remove = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Delete Message"));
    page().BoxMessages_ContextualMenuItemSelected(*remove);
    ASSERT_TRUE(called("led.removeMessage(second)"));
    // The status line reports the device's reply, so the list, the mirror, the device's value and
    // the file are checked after it.
    ASSERT_TRUE(endToEndUntil([&] {
        return status() == QStringLiteral("Message second deleted successfully on device ") + key();
    }));
    EXPECT_EQ(listRow(QStringLiteral("second")), -1);
    EXPECT_FALSE(Commands::MirrorValue(key(), {"drv", "led", "msg"}).contains("second"));
    // Equal to the value of a name that was never installed, which means that the message is gone
    // from the device.
    EXPECT_EQ(device->get(":drv.led.msg.second"), device->get(":drv.led.msg.none"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder() + "second.bms")));
}

TEST_F(MessagePageDeviceTest, TheMessageUnderTestComesBackToTheApplicationsOwnEngine)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    Ctrl_Messages& p = page();
    p.fldCode()->SetSaved(true, QString());
    p.Cmd_MessageNew();
    p.fldMessageName()->Text(QStringLiteral("probe"));
    // The receiver is the application itself while the page stays on the double, so the message
    // goes out to the device and has to come back over the link.
    choose(*p.popDeviceReceiver(), Globals::deviceDefault());
    type("onReceive", QStringLiteral("{\nhome.roundTrip = 42;\n}"));
    p.btnTest()->Press();
    // The address of the application's own engine, read from its configuration and joined with
    // dots as user.project.device. With "a", "b" and "c" the expected call is
    // sys.sendMessage(a.b.c).
    std::string const own = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString() + "."
                            + Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "project"})).toStdString() + "."
                            + Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "device"})).toStdString();
    ASSERT_TRUE(called("sys.sendMessage(" + own + ")"));
    // The value exists once onReceive has run in the local engine, so its type changing from
    // V_NONE marks the end of the round trip.
    ASSERT_TRUE(endToEndUntil([&] { return Commands::TreeValue({"home", "roundTrip"}).Type() != qv2core::V_NONE; }));
    EXPECT_EQ(Commands::TextOf(Commands::TreeValue({"home", "roundTrip"})), QStringLiteral("42"));
}

TEST_F(MessagePageDeviceTest, FaultsOfTheDeviceLeaveTheMirrorAndListAsTheyWere)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    ASSERT_TRUE(install(QStringLiteral("kept"), true, false, QStringLiteral("{\nx = 1;\n}")));
    // Taken while "kept" is the installed message; the failed install and the unanswered delete
    // must both leave these keys as they are.
    QStringList const mirrored = Commands::KeysOf(Commands::MirrorValue(key(), {"drv", "led", "msg"}));
    // Looks for a recorded request that carries both the command and the fault, which proves that
    // the fault really hit this command and not that the request was still on its way.
    auto requestSeen = [&](char const* cmd, char const* fault) {
        return endToEndUntil([&] {
            for (qvtest::RecordedRequest const& request : device->requests()) {
                if (request.cmd == cmd && request.fault == fault)
                    return true;
            }
            return false;
        });
    };

    // An error answer: one box with its text, nothing else changes.
    ASSERT_TRUE(device->setFault({"error", "MessageInstall", 0, 1, "Disk full"}));
    // A refused install must not report success, so the status line is compared with this text
    // once the box has appeared.
    QString const before = status();
    page().fldCode()->SetSaved(true, QString());
    page().Cmd_MessageNew();
    page().fldMessageName()->Text(QStringLiteral("refused"));
    choose(*page().popDeviceDriver(), QStringLiteral("led"));
    answerBox(QStringLiteral("OK"));
    page().btnInstall()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return !boxes().isEmpty(); }));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().contains(QStringLiteral("Disk full"))) << boxes().first().toStdString();
    EXPECT_EQ(status(), before);
    EXPECT_EQ(Commands::KeysOf(Commands::MirrorValue(key(), {"drv", "led", "msg"})), mirrored);

    // No answer: the delete changes nothing here.
    ASSERT_TRUE(device->setFault({"silent", "MessageDelete", 0, 1, ""}));
    // Puts the list back on the device's messages, read from the mirror under :dev, so that "kept"
    // can be selected.
    page().BoxMessages_Show(QStringLiteral(":dev.") + key() + QStringLiteral(".drv.led.msg"));
    page().BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("kept")));
    answerBox(QStringLiteral("OK"));
    auto remove = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Delete Message"));
    page().BoxMessages_ContextualMenuItemSelected(*remove);
    // With no reply there is nothing on the page to wait for. The test waits until the device has
    // recorded the request, and then checks that the list and the mirror did not move.
    ASSERT_TRUE(requestSeen("MessageDelete", "silent"));
    EXPECT_GE(listRow(QStringLiteral("kept")), 0);
    EXPECT_EQ(Commands::KeysOf(Commands::MirrorValue(key(), {"drv", "led", "msg"})), mirrored);

    // A response under an id nobody used, with a command of the page, does
    // not reach it; the real answer does.
    ASSERT_TRUE(device->setFault({"unsolicited", "MessageDelete", 0, 1, "MessageDelete"}));
    page().BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("kept")));
    answerBox(QStringLiteral("OK"));
    page().BoxMessages_ContextualMenuItemSelected(*remove);
    // The list must lose "kept" through the real answer, so the wait is for the success line that
    // names the message and the device.
    ASSERT_TRUE(endToEndUntil([&] {
        return status() == QStringLiteral("Message kept deleted successfully on device ") + key();
    }));
    EXPECT_EQ(listRow(QStringLiteral("kept")), -1);
    // The one box is still "Disk full" from the refused install; neither the missing answer nor
    // the stray response may add another.
    EXPECT_EQ(boxes().size(), 1);
}
