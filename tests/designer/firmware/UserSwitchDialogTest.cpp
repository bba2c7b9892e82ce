// The user switch dialog in the running application: for its own engine,
// and for a mirrored device whose request a capturing engine root keeps.

#include "designer/app/CAccountStore.h"
#include "designer/app/Commands.h"
#include "designer/app/AppGlobals.h"
#include "designer/core/Globals_lib.h"
#include "designer/firmware/winUserSwitch.h"
#include "engine/system/System.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/Screenshot.h"
#include "ravik/ui/Dialogs.h"

#include <QWidget>

using ravik::DesktopWindow;
using ravik::Dialogs;

namespace {

// Gathers the texts of the recorded requests of kind Message, in the order they were made.
// Questions with choices are of kind MessageDialog and are left out, so the warning about a new
// user never appears here. The record is only read, not cleared, so a caller that presses several
// times has to compare just the tail.
QStringList plainMessages()
{
    QStringList texts;
    for (ravik::DialogRequest const& request : Dialogs::Requests()) {
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts << request.text;
    }
    return texts;
}

// A null value gives an empty string, so an entry missing from a message shows up as a failed
// comparison instead of a null dereference.
std::string text(std::shared_ptr<RI20::Value> const& value)
{
    return value ? static_cast<std::string>(value->value()) : std::string();
}

} // namespace

// Tests either leave the engine root alone and work on the designer's own engine, or call
// mirrorDevice() first, which swaps Globals::qvSys for a root that keeps requests. The swap is
// global state, so it has to be undone before the next test runs.
class UserSwitchDialogTest : public StartedAppTest {
protected:
    // A non-null capture means that the swap is still in force. The root goes back here and not at
    // the end of a test, because a failed ASSERT leaves the test body early. The windows are
    // closed afterwards, so code that runs on closing finds the running root again.
    ~UserSwitchDialogTest() override
    {
        if (capture)
            Globals::qvSys = running;
        qvtest::closeAllWindows();
    }

    std::shared_ptr<winUserSwitch> dialog() { return DesktopWindow::Implicit<winUserSwitch>(); }
    // Reads one entry of the configuration as text; own("user"), for instance, reads
    // drv.sys.cfg.user.
    QString own(char const* name)
    {
        return Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", QLatin1String(name)}));
    }

    // A mirrored device "lab_esp2" of user "ann" whose requests the
    // capturing root keeps.
    void mirrorDevice()
    {
        // The running root must be saved before the assignment two lines down overwrites the
        // global, or the destructor would have nothing to put back.
        running = Globals::qvSys;
        capture = std::make_shared<CapturingRoot>();
        Globals::qvSys = capture;
        // The path ends in the same drv.sys.cfg that own() reads, but lies under dev and the
        // device key. The three values written here are what the dialog's fields are later
        // expected to show.
        qv2core::PNewValue cfg = qv2core::System::globalVals["dev"][std::string("lab_esp2")]["drv"]["sys"]["cfg"];
        cfg["user"] = std::string("ann");
        cfg["project"] = std::string("lab");
        cfg["device"] = std::string("esp2");
    }
    // Opens the dialog under the key that mirrorDevice() filled, so that has to be called first.
    // The false leaves out the offer to restore; the test for restoring calls Init itself with
    // true.
    std::shared_ptr<winUserSwitch> deviceDialog()
    {
        auto const window = dialog();
        window->Init("lab_esp2", false);
        return window;
    }
    // The user data script of the only request sent, as its receive script
    // runs it.
    std::string sentScript()
    {
        // With no request, or more than one, the result is a text such as "(2 requests)". The
        // comparison then fails with the count in its message, and sent[0] is never read from an
        // empty list.
        if (!capture || capture->sent.size() != 1)
            return "(" + std::to_string(capture ? capture->sent.size() : 0) + " requests)";
        return text(capture->sent[0].copy->Subscript(rvk::Variant("onReceive")));
    }

    // The root that mirrorDevice() replaced; it is null until that has been called.
    std::shared_ptr<ROZirira> running;
    // Holds the requests sent and also serves as the mark that the swap is in force. Whoever
    // restores the root by hand must reset it.
    std::shared_ptr<CapturingRoot> capture;
};

TEST_F(UserSwitchDialogTest, ForTheOwnEngineItOffersTheAccountsAndSwitchesOnlyToAKnownOne)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(Globals::accountStore->AddAccount("anna", "pw"));
    ASSERT_TRUE(Globals::accountStore->AddAccount("bob", "pw"));
    QString const key = Globals::deviceDefault();
    QString const before = Globals::accountStore->CurrentUser();
    auto window = dialog();
    // The engine's own key brings up the form for switching accounts: only the user can be
    // changed, while project and device are shown but disabled.
    window->Init(key, false);
    EXPECT_EQ(window->GroupBox1()->Caption(), "Switch user for " + key);
    EXPECT_EQ(window->fldUser()->Text(), own("user"));
    EXPECT_EQ(window->fldProject()->Text(), own("project"));
    EXPECT_EQ(window->fldDevice()->Text(), own("device"));
    EXPECT_TRUE(window->fldUser()->Enabled());
    EXPECT_FALSE(window->fldProject()->Enabled());
    EXPECT_FALSE(window->fldDevice()->Enabled());
    EXPECT_FALSE(window->btnRestore()->Visible());
    EXPECT_EQ(window->oldUser, own("user"));
    QStringList rows;
    for (int row = 0; row < window->fldUser()->RowCount(); ++row)
        rows << window->fldUser()->RowTextAt(row);
    // The lists are compared whole, so number and order of the rows must match the account store.
    // The next check makes sure that the two new accounts are really among them.
    EXPECT_EQ(rows, Globals::accountStore->UserNames());
    EXPECT_TRUE(rows.contains("anna") && rows.contains("bob"));
    qvtest::screenshot(window->widget(), QStringLiteral("user-switch-own-engine"));

    // A name of no account here: said so, nothing switched, still open.
    Globals_lib::dState = "before";
    window->fldUser()->Text("zed");
    window->btnSave()->Press();
    EXPECT_EQ(plainMessages(),
              QStringList{"There is no account for the user \"zed\" on this computer. Log in with it first."});
    EXPECT_FALSE(window->IsClosed());
    // The marker set before the press is still there, so a refused save writes no answer for the
    // caller.
    EXPECT_EQ(Globals_lib::dState, "before");
    EXPECT_EQ(Globals::accountStore->CurrentUser(), before);

    // The account is named "anna". The typed "Anna" finds it in spite of the capital, and the
    // current user becomes the account's own spelling, not the typed one.
    window->fldUser()->Text("Anna");
    window->btnSave()->Press();
    EXPECT_EQ(Globals_lib::dState, "Ok");
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(Globals::accountStore->CurrentUser(), "anna");
    EXPECT_EQ(own("user"), "anna");
}

TEST_F(UserSwitchDialogTest, ThePasswordRowsShowAtTheOpeningSizeAndStayClearOfTheButtons)
{
    ASSERT_TRUE(started);
    mirrorDevice();
    auto const window = deviceDialog();
    window->Show();
    EXPECT_EQ(window->Width(), 307);
    EXPECT_EQ(window->Height(), winUserSwitch::OpeningHeight);
    // Shown, and drawn wholly on the window's content.
    auto inView = [&](ravik::DesktopUIControl const& control) {
        // Qt reports a widget as visible only when its parents are shown too, hence the Show()
        // above. The geometry test rejects a row cut off by its parent. The window is captured by
        // reference, so after resizing the last test uses the new height.
        QWidget const* const widget = control.widget();
        return widget->isVisible() && widget->parentWidget()->rect().contains(widget->geometry())
               && control.Top() + control.Height() <= window->Height();
    };
    for (auto const& row : {window->fldPasswordOld(), window->fldPasswordNew()}) {
        EXPECT_TRUE(inView(*row)) << row->Name().toStdString();
        EXPECT_TRUE(row->Password()) << row->Name().toStdString();
        EXPECT_TRUE(row->Enabled()) << row->Name().toStdString();
    }
    EXPECT_TRUE(inView(*window->btnSave()));

    window->Height(400);
    EXPECT_TRUE(inView(*window->fldPasswordNew()));
    // In the taller window the buttons must still end at or above the top of the old password row.
    EXPECT_LE(window->btnSave()->Top() + window->btnSave()->Height(), window->fldPasswordOld()->Top());
    // The lower password row keeps a distance of 10 from the bottom edge, so at height 400 it ends
    // at 390.
    EXPECT_EQ(window->fldPasswordNew()->Top() + window->fldPasswordNew()->Height(), 400 - 10);
    EXPECT_EQ(window->MinimumHeight(), winUserSwitch::OpeningHeight);
}

TEST_F(UserSwitchDialogTest, ForAnotherDeviceItShowsTheMirrorAndSendsTheDataAsLiterals)
{
    ASSERT_TRUE(started);
    mirrorDevice();
    // True means that the warning is turned off. The user is changed below, which would otherwise
    // bring up a question that has no queued answer.
    Globals::Prefs->SetBoolean("Reminder1", true);
    auto const window = deviceDialog();
    EXPECT_EQ(window->GroupBox1()->Caption(), "Change user and device data");
    EXPECT_EQ(window->fldUser()->Text(), "ann");
    EXPECT_EQ(window->fldProject()->Text(), "lab");
    EXPECT_EQ(window->fldDevice()->Text(), "esp2");
    EXPECT_TRUE(window->fldProject()->Enabled() && window->fldDevice()->Enabled());
    qvtest::screenshot(window->widget(), QStringLiteral("user-switch-device"));

    window->fldUser()->Text("a\"b\\c");
    window->fldProject()->Text("lab2");
    // Put into the script as it stands, this text would end the literal and the call and begin
    // another call. It must arrive as part of the fourth argument, its quote written with a
    // backslash.
    window->fldPasswordOld()->Text("old\"); drv.sys.x(");
    // A single backslash at the end would escape the closing quote of the literal, so it has to
    // come out doubled.
    window->fldPasswordNew()->Text("new\\");
    window->btnSave()->Press();
    EXPECT_EQ(Globals_lib::dState, "Ok");
    EXPECT_TRUE(window->IsClosed());
    ASSERT_EQ(capture->sent.size(), 1u);
    // Compiled, the script is the two calls, each value one literal.
    EXPECT_EQ(sentScript(), "me.result = {\n\tdrv.sys.setUserData(\"a\\\"b\\\\c\",\"lab2\",\"esp2\","
                            "\"old\\\"); drv.sys.x(\",\"new\\\\\");\n\tdrv.sys.reset();\n}");
    EXPECT_EQ(text(capture->sent[0].copy->Subscript(rvk::Variant("cmd"))), "SetUserData");
    // The receiver is the device name esp2, not the key lab_esp2 that the dialog was opened with.
    EXPECT_EQ(text(capture->sent[0].copy->Subscript(rvk::Variant(":receiver.device"))), "esp2");
}

TEST_F(UserSwitchDialogTest, ANewUserIsWarnedAboutUnlessTheWarningWasTurnedOff)
{
    ASSERT_TRUE(started);
    mirrorDevice();
    QString const me = own("user");
    auto window = deviceDialog();
    window->fldUser()->Text("carol");

    // Cancel: nothing sent, the dialog stays.
    Dialogs::QueueChoice("Cancel");
    // The choice is queued before the press because the question is answered while the press is
    // still being handled.
    window->btnSave()->Press();
    ASSERT_FALSE(Dialogs::Requests().empty());
    // The newest request is the one of interest. The assertion before it keeps back() from being
    // called on an empty list.
    ravik::DialogRequest const warning = Dialogs::Requests().back();
    EXPECT_EQ(warning.kind, ravik::DialogRequest::Kind::MessageDialog);
    EXPECT_EQ(warning.text, "Alert: User change");
    EXPECT_EQ(warning.prompt, "Changing the user makes the device invisible to present user ann. Switch user in the "
                              "designer to \"carol\" to see the device. ");
    EXPECT_EQ(warning.choices, QStringList({"OK", "Don't show me again", "Cancel"}));
    EXPECT_TRUE(capture->sent.empty());
    EXPECT_FALSE(window->IsClosed());

    // "Don't show me again" counts as OK and turns the warning off.
    Dialogs::QueueChoice("Don't show me again");
    window->btnSave()->Press();
    EXPECT_EQ(capture->sent.size(), 1u);
    EXPECT_TRUE(Globals::Prefs->GetBoolean("Reminder1", false));
    // Remembers how many requests there are by now. The count staying the same later on proves
    // that no further question was asked.
    std::size_t const asked = Dialogs::Requests().size();
    window = deviceDialog();
    window->fldUser()->Text("dave");
    window->btnSave()->Press();
    EXPECT_EQ(capture->sent.size(), 2u);
    EXPECT_EQ(Dialogs::Requests().size(), asked);

    // The designer's own user, in any letter case, needs no warning.
    Globals::Prefs->SetBoolean("Reminder1", false);
    window = deviceDialog();
    window->fldUser()->Text(me.toUpper());
    window->btnSave()->Press();
    EXPECT_EQ(capture->sent.size(), 3u);
    EXPECT_EQ(Dialogs::Requests().size(), asked);

    // All fields empty: the warning first, then five empty literals.
    window = deviceDialog();
    for (auto const& field : {window->fldProject(), window->fldDevice()})
        field->Text("");
    window->fldUser()->Text("");
    Dialogs::QueueChoice("OK");
    window->btnSave()->Press();
    ASSERT_EQ(capture->sent.size(), 4u);
    // sentScript() accepts exactly one request, so the fourth is read directly; the assertion on
    // the count guards the index.
    EXPECT_EQ(text(capture->sent[3].copy->Subscript(rvk::Variant("onReceive"))),
              "me.result = {\n\tdrv.sys.setUserData(\"\",\"\",\"\",\"\",\"\");\n\tdrv.sys.reset();\n}");
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(UserSwitchDialogTest, TheWordDefaultIsRefusedInEveryField)
{
    ASSERT_TRUE(started);
    mirrorDevice();
    Globals::Prefs->SetBoolean("Reminder1", true);
    using Field = std::function<void(winUserSwitch&, QString const&)>;
    // One setter for each field lets the loop treat them alike. The index printed on failure
    // follows this order, from 0 for the user to 4 for the new password.
    Field const fields[] = {
        [](winUserSwitch& w, QString const& v) { w.fldUser()->Text(v); },
        [](winUserSwitch& w, QString const& v) { w.fldProject()->Text(v); },
        [](winUserSwitch& w, QString const& v) { w.fldDevice()->Text(v); },
        [](winUserSwitch& w, QString const& v) { w.fldPasswordOld()->Text(v); },
        [](winUserSwitch& w, QString const& v) { w.fldPasswordNew()->Text(v); },
    };
    int field = 0;
    for (Field const& set : fields) {
        // The three values show that letter case does not matter and that the word is also found
        // inside a longer one, as in "myDefaults1".
        for (char const* value : {"default", "DEFAULT", "myDefaults1"}) {
            auto const window = deviceDialog();
            set(*window, value);
            // Messages pile up over the passes, so only those after this position belong to the
            // coming press.
            qsizetype const before = plainMessages().size();
            window->btnSave()->Press();
            EXPECT_EQ(plainMessages().mid(before),
                      QStringList{"The word default cannot be used. Please change it to another."})
                << field << " " << value;
            EXPECT_FALSE(window->IsClosed()) << field << " " << value;
            // A refused dialog stays open. It is closed and its events are handled here, so that
            // the next pass does not start on a window with the refused text.
            window->Close();
            qvtest::flushEvents();
        }
        ++field;
    }
    EXPECT_TRUE(capture->sent.empty());

    // For the own engine there is no such check: an account of that name
    // is switched to.
    Globals::qvSys = running;
    // The root was put back by hand just above, so the destructor must not do it again.
    capture.reset();
    ASSERT_TRUE(Globals::accountStore->AddAccount("default", "pw"));
    // This local hides the fixture's own() for the rest of the test.
    auto const own = dialog();
    own->Init(Globals::deviceDefault(), false);
    own->fldUser()->Text("default");
    own->btnSave()->Press();
    EXPECT_TRUE(own->IsClosed());
    EXPECT_EQ(Globals::accountStore->CurrentUser(), "default");
}

TEST_F(UserSwitchDialogTest, RestoreCancelAndClosingAnswerTheCaller)
{
    ASSERT_TRUE(started);
    mirrorDevice();
    auto window = dialog();
    window->Init("lab_esp2", true);
    EXPECT_TRUE(window->btnRestore()->Visible());
    window->btnRestore()->Press();
    EXPECT_EQ(Globals_lib::dState, "Restore");
    EXPECT_TRUE(window->IsClosed());

    window = deviceDialog();
    window->btnCancel()->Press();
    // The answer was "Restore" before, so cancelling does write an empty one.
    EXPECT_EQ(Globals_lib::dState, "");
    EXPECT_TRUE(window->IsClosed());

    Globals_lib::dState = "OK";
    window = deviceDialog();
    EXPECT_FALSE(window->MenuAction("FileClose"));
    EXPECT_TRUE(window->IsClosed());
    // The text set before opening has survived, so neither Init nor closing through the menu
    // touches the answer. A caller has to set it beforehand to recognise this case.
    EXPECT_EQ(Globals_lib::dState, "OK");
    EXPECT_TRUE(capture->sent.empty());

    // Only the reply to a saved user data closes the dialog.
    window = deviceDialog();
    // SetUserData is the command the dialog sends, yet a reply of that name leaves it open;
    // SaveUserData closes it. The same message object serves both times, with its command
    // overwritten in between.
    auto reply = std::make_shared<RI20::Message>();
    reply->Subscript(rvk::Variant(":cmd"), std::make_shared<RI20::Value>(rvk::Variant(std::string("SetUserData"))));
    window->MessageReceived(reply);
    EXPECT_FALSE(window->IsClosed());
    EXPECT_FALSE(window->MessageError(reply));
    reply->Subscript(rvk::Variant(":cmd"), std::make_shared<RI20::Value>(rvk::Variant(std::string("SaveUserData"))));
    window->MessageReceived(reply);
    EXPECT_TRUE(window->IsClosed());
}
