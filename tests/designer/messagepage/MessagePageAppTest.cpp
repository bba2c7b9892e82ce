// The Message page in the started application: messages of a driver of the
// application's own engine, and the designer home across a restart.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/mainwindow/winQVDesigner.h"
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
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/Eventually.h"

// Drives the Message page of the started application through its buttons, fields and menu handler,
// and checks the outcome in the page's controls, in the engine's tree read through Commands, and
// in the boxes and status line. An answer to a dialog has to be queued before the action that
// opens it, since it applies to the next window shown. A test first puts the page on a device and
// driver with Init, then starts a message, names it, types its scripts and presses a button. The
// application's own engine plays the device, so most results can be checked right after the call.
class MessagePageAppTest : public StartedAppTest {
protected:
    // Takes the first control of that name that also casts to Ctrl_Messages; a failed cast leaves
    // `found` null and the search goes on. The reference does not own the page, so it is valid
    // while the window keeps the control. Throwing on a miss ends the test with a reason instead
    // of dereferencing null.
    Ctrl_Messages& page()
    {
        std::shared_ptr<Ctrl_Messages> found;
        ravik::DesktopWindow::Implicit<winQVDesigner>()->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (!found && each.Name() == QLatin1String("CtrlMessages"))
                found = std::dynamic_pointer_cast<Ctrl_Messages>(each.shared_from_this());
        });
        if (!found)
            throw std::runtime_error("no Message page");
        return *found;
    }
    static void answerBox(QString const& press) { answerMessageBox(press); }
    // Cmd_Open must leave an editor in currentEdit, which is used here without a check. The text
    // goes in as an edit, not through SetCurrentText, and the install test relies on the document
    // then counting as changed.
    void type(char const* document, QString const& text)
    {
        Ctrl_CodeFinal& code = *page().fldCode();
        code.Cmd_Open(QString::fromLatin1(document), QString(), nullptr, true, false);
        code.SetCurrentText(QString());
        code.currentEdit->insertText(text);
    }
    // Exact match on the first column. The result -1 means absent, which the tests use to prove
    // that a message is gone.
    int listRow(QString const& name)
    {
        for (int row = 0; row < page().BoxMessages()->RowCount(); ++row) {
            if (page().BoxMessages()->CellTextAt(row, 0) == name)
                return row;
        }
        return -1;
    }
    // Calls the page's handler with a fresh item that carries just the caption, so no menu is
    // opened. The row the command is meant for has to be selected beforehand.
    void menu(char const* caption)
    {
        auto item = std::make_shared<ravik::DesktopMenuItem>(QString::fromLatin1(caption));
        page().BoxMessages_ContextualMenuItemSelected(*item);
    }
    QStringList boxes()
    {
        QStringList texts;
        for (auto const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }
    static QString statusLine() { return ravik::DesktopWindow::Implicit<winQVDesigner>()->lblInfo()->Text(); }
    // Reads the engine's tree, not the page's list, so it shows what is really stored under
    // :home.msg.
    QStringList homeKeys(QStringList const& below = {})
    {
        return Commands::KeysOf(Commands::TreeValue(QStringList{"home", "msg"} + below));
    }
};

TEST_F(MessagePageAppTest, ADriverOfTheOwnEngineInstallsLoadsAndDeletesAtOnce)
{
    ASSERT_TRUE(started);
    Ctrl_Messages& p = page();
    p.Init(Globals::deviceDefault(), QStringLiteral("sys"));
    p.Cmd_MessageNew();
    p.fldMessageName()->Text(QStringLiteral("local1"));
    type("onReceive", QStringLiteral("{\nhome.got = 1;\n}"));

    // A name the driver refuses: the error is shown and nothing marked saved.
    p.fldMessageName()->Text(QStringLiteral("bad name"));
    answerBox(QStringLiteral("OK"));
    p.btnInstall()->Press();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().contains(QStringLiteral("Invalid name"))) << boxes().first().toStdString();
    // The typed script must still count as unsaved after the refusal, or the user could lose it
    // without notice.
    EXPECT_TRUE(p.fldCode()->isChanged(QStringLiteral("onReceive")));

    p.fldMessageName()->Text(QStringLiteral("local1"));
    answerBox(QStringLiteral("OK"));
    p.btnInstall()->Press();
    // Still the one box of the refused attempt: the requests are not cleared between the steps, so
    // another error would make it 2.
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(Commands::TreeValue({"drv", "sys", "msg"}).contains("local1"));
    EXPECT_FALSE(p.fldCode()->isChanged(QStringLiteral("onReceive")));
    EXPECT_EQ(statusLine(), QStringLiteral("Message local1 installed successfully on device ") + Globals::deviceDefault());

    // The driver has a location row now, chosen as opening the page on it
    // again would choose it; its message loads at once.
    ASSERT_GE(p.popLocation()->SelectedRowIndex(), 0);
    EXPECT_EQ(p.popLocation()->RowTextAt(p.popLocation()->SelectedRowIndex()), QStringLiteral("sys"));
    EXPECT_EQ(p.GroupBox1()->Caption(), QStringLiteral("Messages from device ") + Globals::deviceDefault());
    ASSERT_GE(listRow(QStringLiteral("local1")), 0);
    // Selecting the row is what loads the message into the editor and the name field.
    p.BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("local1")));
    EXPECT_TRUE(p.fldCode()->GetCurrentText(QStringLiteral("onReceive")).contains(QStringLiteral("home.got = 1;")))
        << p.fldCode()->GetCurrentText(QStringLiteral("onReceive")).toStdString();
    EXPECT_EQ(p.fldMessageName()->Text(), QStringLiteral("local1"));

    answerBox(QStringLiteral("OK"));
    menu("Delete Message");
    EXPECT_FALSE(Commands::TreeValue({"drv", "sys", "msg"}).contains("local1"));
    EXPECT_EQ(listRow(QStringLiteral("local1")), -1);
    EXPECT_EQ(boxes().size(), 1);
}

TEST_F(MessagePageAppTest, TheHomeKeepsSavesRenamesAndDeletesAcrossARestart)
{
    ASSERT_TRUE(started);
    Ctrl_Messages& p = page();
    p.Init(Globals::deviceDefault(), QStringLiteral("sys"));
    for (char const* name : {"keep", "gone", "other"}) {
        // Marks the documents of the previous round as saved, so the next message does not start
        // over unsaved text.
        p.fldCode()->SetSaved(true, QString());
        p.Cmd_MessageNew();
        p.fldMessageName()->Text(QString::fromLatin1(name));
        type("onSend", QStringLiteral("{\nsent = 2;\n}"));
        ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& w) { static_cast<winSaveCode&>(w).btnSave()->Press(); });
        p.btnSave()->Press();
    }
    // The inner Subscript reads the message "other" and the outer one stores it under
    // folder.inner, which makes "folder" a key beside the messages.
    Globals::qvGlobals->Subscript(rvk::Variant(":home.msg.folder.inner"),
                                  Globals::qvGlobals->Subscript(rvk::Variant(":home.msg.other")));
    // The tree was changed behind the page's back, so the list has to be filled again before
    // "folder" can be selected.
    p.BoxMessages_Show(QStringLiteral(":home.msg"));
    EXPECT_EQ(homeKeys(), (QStringList{"folder", "gone", "keep", "other"}));

    p.BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("other")));
    // Renames "other" to "keep", a name already taken, so the page must refuse with a box and
    // leave both messages in place.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& w) {
        auto& ask = static_cast<winAsk&>(w);
        ask.fldAnswer()->Text(QStringLiteral("keep"));
        ask.btnOK()->Press();
    });
    menu("Rename Message");
    EXPECT_EQ(boxes(), QStringList{"Name allready exists"});

    p.BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("gone")));
    answerBox(QStringLiteral("OK"));
    menu("Delete Message");
    p.BoxMessages()->SelectedRowIndex(listRow(QStringLiteral("folder")));
    menu("Delete Folder");
    EXPECT_EQ(homeKeys(), (QStringList{"keep", "other"}));
    // One answer was queued for the message delete and none for the folder delete; a leftover
    // would mean that an expected dialog never came.
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());

    app.Cmd_Close();
    qvtest::closeAllWindows();
    // These globals outlive Cmd_Close. Without the resets the second start could find values still
    // in memory, and the test would not prove that the home was kept.
    Globals::qvSys.reset();
    Globals::Prefs.reset();
    App again;
    ASSERT_TRUE(again.Cmd_Open());
    EXPECT_EQ(homeKeys(), (QStringList{"keep", "other"}));
    EXPECT_EQ(Commands::TextOf(Commands::TreeValue({"home", "msg", "keep", "onSend"})), QStringLiteral("{\nsent = 2;\n}"));
    again.Cmd_Close();
}

TEST_F(MessagePageAppTest, ATestToTheOwnEngineRunsItsScriptsThereAndSaysSo)
{
    ASSERT_TRUE(started);
    Ctrl_Messages& p = page();
    p.Init(Globals::deviceDefault(), QStringLiteral("sys"));
    p.Cmd_MessageNew();
    p.fldMessageName()->Text(QStringLiteral("ping"));
    // The receiver row of the own engine is chosen with the page on it.
    ASSERT_EQ(p.popDeviceReceiver()->RowTextAt(p.popDeviceReceiver()->SelectedRowIndex()), Globals::deviceDefault());
    // The two scripts form a chain: onReceive sets pinged to 1 and onResponse stores 1 + 1 = 2.
    // The value 2 therefore shows that both ran, in that order.
    type("onReceive", QStringLiteral("{\nhome.pinged = 1;\n}"));
    type("onResponse", QStringLiteral("{\nhome.answered = home.pinged + 1;\n}"));
    p.btnTest()->Press();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(statusLine(), QStringLiteral("Message ping sent to ") + Globals::deviceDefault() + QStringLiteral(" from device ")
                                + Globals::deviceDefault());
    // Delivered to the own engine, not sent away to come back as its own
    // echo: onReceive runs there, and its answer runs onResponse.
    ASSERT_TRUE(qvtest::eventually([] {
        // Events are processed on every poll, so that a delivery waiting in the event loop can
        // run. The wait is for "answered", the last value written, so "pinged" can be read right
        // after it.
        qvtest::flushEvents();
        return Commands::TreeValue({"home", "answered"}).Type() != qv2core::V_NONE;
    }))
        << "pinged: " << Commands::TextOf(Commands::TreeValue({"home", "pinged"})).toStdString();
    EXPECT_EQ(Commands::TextOf(Commands::TreeValue({"home", "pinged"})), QStringLiteral("1"));
    EXPECT_EQ(Commands::TextOf(Commands::TreeValue({"home", "answered"})), QStringLiteral("2"));
}
