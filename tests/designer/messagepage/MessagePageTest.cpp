// The Message page over an engine in this process: its controls, Init and
// Reset, selectors, menus, documents, the home store, the requests it sends
// to a device and its handling of their replies.

#include "tests/designer/messagepage/MessagePageFixture.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopMenuItem.h"

namespace {

// Runs a menu builder on a fresh base item and returns the captions it added, in order. A
// separator counts as a caption, "-", so the tests compare grouping as well as entries. The
// builder's bool result is dropped.
QStringList menuOf(std::function<bool(ravik::DesktopMenuItem&)> const& fill)
{
    auto base = std::make_shared<ravik::DesktopMenuItem>();
    fill(*base);
    QStringList captions;
    for (int i = 0; i < base->Count(); ++i)
        captions << base->MenuAt(i)->Text();
    return captions;
}

// Hands the page's handler an item that carries a caption and nothing else: no parent, no Tag. The
// choice must therefore be recognised by its caption, and what it acts on comes from the pane's
// own state, such as the selected row or the last copy.
bool pickListItem(Ctrl_Messages& pane, QString const& caption)
{
    auto item = std::make_shared<ravik::DesktopMenuItem>(caption);
    return pane.BoxMessages_ContextualMenuItemSelected(*item);
}

} // namespace

TEST_F(MessagePageTest, ANewPaneShowsItsControlsAsDesigned)
{
    // Before Init only New can be pressed; the other three buttons wait for a message to act on.
    EXPECT_TRUE(pane->btnNew()->Enabled());
    for (auto const& button : {pane->btnInstall(), pane->btnSave(), pane->btnTest()})
        EXPECT_FALSE(button->Enabled()) << button->Caption().toStdString();
    // The Test button is the only way to the test command: it is shown.
    EXPECT_TRUE(pane->btnTest()->Visible());
    EXPECT_TRUE(pane->fldKeepOriginal()->Value());
    EXPECT_FALSE(pane->fldKeepMem()->Value());
    EXPECT_EQ(popupRows(*pane->popLocation()), (QStringList{"Home", "System"}));
    // The location popup has its two rows from the start but none is selected, whereas both device
    // popups start without rows.
    EXPECT_EQ(pane->popLocation()->SelectedRowIndex(), -1);
    EXPECT_EQ(pane->popDeviceOnline()->RowCount(), 0);
    EXPECT_EQ(pane->popDeviceReceiver()->RowCount(), 0);
    EXPECT_EQ(pane->BoxMessages()->ColumnCount(), 1);
    EXPECT_TRUE(pane->fldCode()->MultiFile);
}

// Resizes the pane once and compares whole rectangles, so a control that moves where it should
// stretch, or the other way round, fails on Left or Width and on Top or Height.
TEST_F(MessagePageTest, ControlsFollowTheirEdgesWhenThePaneGrows)
{
    pane->SetBounds(0, 0, 784, 722);
    struct Case {
        std::shared_ptr<ravik::DesktopUIControl> control;
        int left, top, width, height;
    };
    // The numbers fit together at 784 by 722. Save ends at 693 + 80 = 773, as GroupBox4 does at
    // 272 + 501. Both tall boxes end at 694 (0 + 694 and 208 + 486), 4 above the buttons at 698.
    // The code field ends 9 inside its box on both sides: 281 + 483 = 764 and 236 + 449 = 685.
    // Positions count from the pane, also for controls that lie within a box.
    Case const cases[] = {
        {pane->btnInstall(), 586, 698, 80, 20},  {pane->btnSave(), 693, 698, 80, 20},
        {pane->btnNew(), 10, 698, 80, 20},       {pane->btnTest(), 118, 698, 80, 20},
        {pane->GroupBox4(), 272, 208, 501, 486}, {pane->fldCode(), 281, 236, 483, 449},
        {pane->BoxMessages(), 20, 57, 232, 628}, {pane->GroupBox1(), 10, 0, 250, 694},
        {pane->GroupBox2(), 272, 0, 501, 140},   {pane->GroupBox3(), 272, 146, 501, 56},
        {pane->popDeviceReceiver(), 332, 174, 194, 20},
    };
    for (Case const& c : cases) {
        // The four checks read the same for each control, so the trace is what names the one that
        // failed.
        SCOPED_TRACE(c.control->Name().toStdString());
        EXPECT_EQ(c.control->Left(), c.left);
        EXPECT_EQ(c.control->Top(), c.top);
        EXPECT_EQ(c.control->Width(), c.width);
        EXPECT_EQ(c.control->Height(), c.height);
    }
}

// Calls Init three times on one pane: for the own engine, for a device, and for a name that is
// refused. Each call has to replace the rows, selections and captions that the one before it left.
TEST_F(MessagePageTest, InitOnTheOwnEngineFillsThePopupsAndOpensTheThreeTemplates)
{
    // The message is stored first because Init is what reads the list of messages.
    homeMessage(":home.msg.hello", "{\n}");
    pane->Init("home_desktop", "sys");

    // The comparison minds letter case: this "home" is another row than the "Home" the pane starts
    // with.
    EXPECT_EQ(popupRows(*pane->popLocation()).last(), QStringLiteral("home"));
    EXPECT_EQ(pane->popLocation()->RowTextAt(pane->popLocation()->SelectedRowIndex()), QStringLiteral("home"));
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Messages stored in home.msg"));
    EXPECT_EQ(listRows(), QStringList{"hello"});
    EXPECT_EQ(popupRows(*pane->popDeviceOnline()), (QStringList{"home_desktop", "lab_esp"}));
    EXPECT_EQ(pane->popDeviceOnline()->SelectedRowIndex(), 0);
    // For the own engine the test asks only that sys is among the drivers; for lab_esp below it
    // compares the whole list.
    EXPECT_TRUE(popupRows(*pane->popDeviceDriver()).contains(QStringLiteral("sys")));
    EXPECT_EQ(pane->popDeviceDriver()->RowTextAt(pane->popDeviceDriver()->SelectedRowIndex()), QStringLiteral("sys"));
    // The three patterns come first, from the widest to the narrowest, and then the devices. That
    // puts home_desktop, the device given to Init, at index 3, after the patterns at 0 to 2.
    EXPECT_EQ(popupRows(*pane->popDeviceReceiver()),
              (QStringList{"*.*.*", "anna.*.*", "anna.home.*", "home_desktop", "lab_esp"}));
    EXPECT_EQ(pane->popDeviceReceiver()->SelectedRowIndex(), 3);
    EXPECT_TRUE(pane->btnNew()->Enabled());
    EXPECT_FALSE(pane->btnSave()->Enabled());
    EXPECT_FALSE(pane->fldCode()->Enabled());
    for (char const* key : {"onSend", "onReceive", "onResponse"})
        EXPECT_EQ(document(key), QStringLiteral("{\n}")) << key;
    // The document opened last is the one shown, so Init ends on onResponse. Choosing a message or
    // pressing New ends on onSend instead.
    EXPECT_EQ(currentDocument(), QStringLiteral("onResponse"));

    // A second Init leaves nothing of the first.
    mirroredMessage("led", "blink");
    pane->Init("lab_esp", "led");
    // For a device the location row carries the driver's name, where the own engine shows "home".
    EXPECT_EQ(pane->popLocation()->RowTextAt(pane->popLocation()->SelectedRowIndex()), QStringLiteral("led"));
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Messages from device lab_esp"));
    EXPECT_EQ(listRows(), QStringList{"blink"});
    EXPECT_EQ(popupRows(*pane->popDeviceDriver()), (QStringList{"led", "sys"}));
    EXPECT_EQ(pane->popDeviceDriver()->RowTextAt(pane->popDeviceDriver()->SelectedRowIndex()), QStringLiteral("led"));
    EXPECT_EQ(pane->popDeviceReceiver()->RowTextAt(pane->popDeviceReceiver()->SelectedRowIndex()), QStringLiteral("lab_esp"));

    // Names that are no plain names would become tree paths.
    pane->Init("lab.x", "led");
    // The dot in "lab.x" would part the name into two steps of a path. Init then keeps no device
    // name, and the rows of the previous Init are gone too.
    EXPECT_EQ(pane->deviceName(), QString());
    EXPECT_EQ(pane->popDeviceOnline()->RowCount(), 0);
}

// Deselecting the row is what resets the pane here. It clears the message name and disables
// Install, but leaves the scripts, the list and the flag alone.
TEST_F(MessagePageTest, ResetKeepsOpenScriptsAndTheKeepFlags)
{
    homeMessage(":home.msg.hello", "{\nx = 1;\n}", "{\ny = 2;\n}");
    pane->Init("home_desktop", "sys");
    // The flag is false on a new pane, so only true can show that a reset left it alone.
    pane->fldKeepMem()->Value(true);
    pane->BoxMessages()->SelectedRowIndex(listRow("hello"));
    EXPECT_EQ(pane->fldMessageName()->Text(), QStringLiteral("hello"));
    EXPECT_EQ(document("onSend"), QStringLiteral("{\nx = 1;\n}"));
    EXPECT_EQ(document("onReceive"), QStringLiteral("{\ny = 2;\n}"));
    // The message was stored with two scripts, and the one it lacks shows the empty template.
    EXPECT_EQ(document("onResponse"), QStringLiteral("{\n}"));
    EXPECT_EQ(currentDocument(), QStringLiteral("onSend"));
    EXPECT_TRUE(pane->btnInstall()->Enabled());
    // A home message is read in this process, so selecting it sends nothing. A device message
    // needs a MessageLoad request.
    EXPECT_TRUE(root->sent.empty());

    pane->BoxMessages()->SelectedRowIndex(-1);
    EXPECT_EQ(pane->fldMessageName()->Text(), QString());
    EXPECT_EQ(document("onSend"), QStringLiteral("{\nx = 1;\n}"));
    EXPECT_FALSE(pane->btnInstall()->Enabled());
    EXPECT_EQ(listRows(), QStringList{"hello"});
    EXPECT_TRUE(pane->fldKeepMem()->Value());
}

TEST_F(MessagePageTest, AResetKeepsEveryScriptAndShowsTheLastOneWhateverWasOpen)
{
    // Open documents with texts of a message, and then none open at all.
    homeMessage(":home.msg.hello", "{\nx = 1;\n}", "{\ny = 2;\n}");
    pane->Init("home_desktop", "sys");
    pane->BoxMessages()->SelectedRowIndex(listRow("hello"));
    ASSERT_EQ(currentDocument(), QStringLiteral("onSend"));
    // Called directly, Reset keeps the three texts as they are but moves the view from onSend to
    // onResponse.
    pane->Reset(true);
    EXPECT_EQ(document("onSend"), QStringLiteral("{\nx = 1;\n}"));
    EXPECT_EQ(document("onReceive"), QStringLiteral("{\ny = 2;\n}"));
    EXPECT_EQ(document("onResponse"), QStringLiteral("{\n}"));
    EXPECT_EQ(currentDocument(), QStringLiteral("onResponse"));

    for (char const* key : {"onSend", "onReceive", "onResponse"})
        pane->fldCode()->Cmd_Close(QString::fromLatin1(key));
    // An assertion that ends the test: if the documents were still open, the checks after the next
    // Reset would prove nothing.
    ASSERT_FALSE(pane->fldCode()->isOpen(QStringLiteral("onSend")));
    pane->Reset(true);
    for (char const* key : {"onSend", "onReceive", "onResponse"}) {
        EXPECT_TRUE(pane->fldCode()->isOpen(QString::fromLatin1(key))) << key;
        // With no open text left to keep, Reset opens each document with the template, not with
        // the scripts of hello.
        EXPECT_EQ(document(key), QStringLiteral("{\n}")) << key;
    }
    EXPECT_EQ(currentDocument(), QStringLiteral("onResponse"));
}

// The dictionary entry "me" stands for the chosen driver. The test shows onReceive, chooses a
// driver, and then looks at the dictionary of each document in turn.
TEST_F(MessagePageTest, ChoosingADriverGivesOnlyTheShownDocumentItsMe)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_MessageNew();
    // Must come before the choice, because only the document shown at that moment gets its "me".
    pane->fldCode()->Cmd_Open(QStringLiteral("onReceive"), QString(), nullptr, true, false);
    // Init already selected led, so choosing led is a change only after going to sys first.
    choose(*pane->popDeviceDriver(), "sys");
    choose(*pane->popDeviceDriver(), "led");
    // Opening a document makes it current, and currentEdit follows, so the lambda changes what the
    // pane shows. Opening alone adds no "me": onSend and onResponse are opened after the choice
    // and still have none.
    auto dictOf = [&](char const* key) {
        pane->fldCode()->Cmd_Open(QString::fromLatin1(key), QString(), nullptr, true, false);
        return pane->fldCode()->currentEdit->AutoDict;
    };
    ASSERT_TRUE(dictOf("onReceive"));
    ravik::Variant const me = dictOf("onReceive")->Value(ravik::Variant(QStringLiteral("me")));
    ASSERT_TRUE(me.IsA<ravik::Dictionary>());
    EXPECT_TRUE(me.ObjectValue<ravik::Dictionary>()->HasKey(ravik::Variant(QStringLiteral("var"))));
    EXPECT_FALSE(dictOf("onSend")->HasKey(ravik::Variant(QStringLiteral("me"))));
    EXPECT_FALSE(dictOf("onResponse")->HasKey(ravik::Variant(QStringLiteral("me"))));
}

TEST_F(MessagePageTest, TheListMenuFollowsTheSelectedRowAndTheCopy)
{
    homeMessage(":home.msg.hello", "{\n}");
    // The longer path makes "folder" a row that holds an entry and is no message itself, so it
    // gets a menu of its own.
    Globals::qvGlobals->Subscript(rvk::Variant(":home.msg.folder.inner"), text("{\n}"));
    pane->Init("home_desktop", "sys");
    // Builds the menu anew at each call, so the result reflects the selection and the copy of that
    // moment.
    auto menu = [&] { return menuOf([&](ravik::DesktopMenuItem& base) { return pane->BoxMessages_ConstructContextualMenu(base); }); };

    // Init leaves no row selected, and nothing has been copied yet.
    EXPECT_EQ(menu(), QStringList{"New Message"});
    pane->BoxMessages()->SelectedRowIndex(listRow("hello"));
    EXPECT_EQ(menu(), (QStringList{"New Message", "-", "Copy Message", "Cut Message", "-", "Delete Message", "Rename Message"}));
    pane->BoxMessages()->SelectedRowIndex(listRow("folder"));
    EXPECT_EQ(menu(), (QStringList{"New Message", "-", "Delete Folder"}));

    pane->BoxMessages()->SelectedRowIndex(listRow("hello"));
    ASSERT_TRUE(pane->Cmd_MessageCopy());
    EXPECT_EQ(ravik::Clipboard().Text(), QStringLiteral("hello"));
    // After a copy, Paste Message joins Copy and Cut on a message row. Without a selected row, as
    // checked next, it forms a group of its own.
    EXPECT_EQ(menu(), (QStringList{"New Message", "-", "Copy Message", "Cut Message", "Paste Message", "-",
                                   "Delete Message", "Rename Message"}));
    pane->BoxMessages()->SelectedRowIndex(-1);
    EXPECT_EQ(menu(), (QStringList{"New Message", "-", "Paste Message"}));

    // A device folder offers no folder deletion.
    mirroredMessage("led", "blink");
    pane->Init("lab_esp", "led");
    EXPECT_EQ(listRows(), QStringList{"blink"});
    pane->BoxMessages()->SelectedRowIndex(-1);
    // The copy outlives Init: what was copied from the home is still offered on another device.
    EXPECT_EQ(menu(), (QStringList{"New Message", "-", "Paste Message"}));
}

TEST_F(MessagePageTest, PasteOpensTheCopyAsANewUnsavedMessage)
{
    homeMessage(":home.msg.hello", "{\nx = 1;\n}", "{\ny = 2;\n}");
    pane->Init("home_desktop", "sys");
    pane->BoxMessages()->SelectedRowIndex(listRow("hello"));
    ASSERT_TRUE(pane->Cmd_MessageCopy());
    // New puts the templates back, so the scripts seen after the paste can only come from the
    // copy.
    pane->Cmd_MessageNew();
    EXPECT_EQ(document("onSend"), QStringLiteral("{\n}"));

    pickListItem(*pane, QStringLiteral("Paste Message"));
    EXPECT_EQ(pane->fldMessageName()->Text(), QStringLiteral("hello"));
    EXPECT_EQ(document("onSend"), QStringLiteral("{\nx = 1;\n}"));
    EXPECT_EQ(document("onReceive"), QStringLiteral("{\ny = 2;\n}"));
    // Nothing stored: the home holds the one message.
    EXPECT_EQ(Commands::KeysOf(Commands::TreeValue({"home", "msg"})), QStringList{"hello"});
}

// Saves the same message name once for each kind of receiver row and reads the stored message back
// from the tree.
TEST_F(MessagePageTest, SavingStoresTheScriptsAndTheReceiverOfItsRowKind)
{
    struct Case {
        char const* row;
        char const* user;
        char const* project;
        char const* device;
    };
    // A pattern row is taken apart at its dots: "anna.home.*" gives anna, home and *. A device row
    // is project and device parted by an underscore, with the user filled in: "lab_esp" gives
    // anna, lab and esp.
    Case const cases[] = {
        {"*.*.*", "*", "*", "*"},
        {"anna.*.*", "anna", "*", "*"},
        {"anna.home.*", "anna", "home", "*"},
        {"home_desktop", "anna", "home", "desktop"},
        {"lab_esp", "anna", "lab", "esp"},
    };
    pane->Init("home_desktop", "sys");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.row);
        pane->Cmd_MessageNew();
        pane->fldMessageName()->Text(QStringLiteral("greet"));
        // The text goes into the document being shown. Only onReceive is changed, so onSend must
        // be stored as the template.
        pane->fldCode()->Cmd_Open(QStringLiteral("onReceive"), QString(), nullptr, true, false);
        type(QStringLiteral("{\nout = 5;\n}"));
        choose(*pane->popDeviceReceiver(), QString::fromLatin1(c.row));
        // The answer has to be queued before the press, because the save dialog is run and
        // answered within Press.
        answerSave();
        pane->btnSave()->Press();
        ASSERT_TRUE(ravik::Dialogs::AllAnswered());
        std::shared_ptr<RI20::Value> const stored = Globals::qvGlobals->Subscript(rvk::Variant(":home.msg.greet"));
        ASSERT_TRUE(stored->isA("RI20.Message"));
        EXPECT_EQ(member(*stored, "name"), QStringLiteral("greet"));
        EXPECT_EQ(member(*stored, "onReceive"), QStringLiteral("{\nout = 5;\n}"));
        EXPECT_EQ(member(*stored, "onSend"), QStringLiteral("{\n}"));
        EXPECT_EQ(member(*stored, ":receiver.user"), QString::fromLatin1(c.user));
        EXPECT_EQ(member(*stored, ":receiver.project"), QString::fromLatin1(c.project));
        EXPECT_EQ(member(*stored, ":receiver.device"), QString::fromLatin1(c.device));
        EXPECT_FALSE(pane->fldCode()->isChanged(QStringLiteral("onReceive")));
    }
    // No message box came up in five saves, although from the second round on greet already
    // existed and was replaced.
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

// Presses New twice over the same unsaved draft: once with a save that is cancelled, once with the
// changes refused.
TEST_F(MessagePageTest, ASaveThatDidNotHappenKeepsTheScriptsAndStopsTheCaller)
{
    pane->Init("home_desktop", "sys");
    pane->Cmd_MessageNew();
    pane->fldMessageName()->Text(QStringLiteral("draft"));
    type(QStringLiteral("{\nkeep = 1;\n}"));
    ASSERT_TRUE(pane->fldCode()->isChanged(QString()));

    // OK, then the save dialog cancelled: New stops, the changes stay.
    answerBox(QStringLiteral("OK"));
    // The answers are queued in the order of the questions, first the box and then the save
    // dialog, which false cancels.
    answerSave(false);
    pane->btnNew()->Press();
    // Both answers must be used up. Otherwise New could have stopped at the box without reaching
    // the save dialog.
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(document("onSend"), QStringLiteral("{\nkeep = 1;\n}"));
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));
    EXPECT_EQ(pane->fldMessageName()->Text(), QStringLiteral("draft"));

    // No: the changes go and New goes on.
    answerBox(QStringLiteral("No"));
    pane->btnNew()->Press();
    EXPECT_EQ(document("onSend"), QStringLiteral("{\n}"));
    EXPECT_EQ(pane->fldMessageName()->Text(), QString());
    EXPECT_EQ(currentDocument(), QStringLiteral("onSend"));
}

// Works through two refused renames, one that succeeds, then a delete refused and a delete
// confirmed, all on the selected row.
TEST_F(MessagePageTest, HomeRenameRefusesAnExistingNameAndDeleteSavesTheHome)
{
    homeMessage(":home.msg.hello", "{\n}");
    homeMessage(":home.msg.other", "{\n}");
    pane->Init("home_desktop", "sys");
    pane->BoxMessages()->SelectedRowIndex(listRow("hello"));

    answerAsk(QStringLiteral("other"));
    pickListItem(*pane, QStringLiteral("Rename Message"));
    EXPECT_EQ(boxes(), QStringList{"Name allready exists"});

    // A dot would part the name into path steps, so the name is refused like a duplicate. The
    // recorded boxes add up, hence the size of 2.
    answerAsk(QStringLiteral("bad.name"));
    pickListItem(*pane, QStringLiteral("Rename Message"));
    EXPECT_EQ(boxes().size(), 2);

    answerAsk(QStringLiteral("renamed"));
    pickListItem(*pane, QStringLiteral("Rename Message"));
    // The rename moves the entry: hello is gone from the tree, not kept beside the new name.
    EXPECT_EQ(Commands::KeysOf(Commands::TreeValue({"home", "msg"})), (QStringList{"other", "renamed"}));
    EXPECT_EQ(listRows(), (QStringList{"other", "renamed"}));

    // Delete asks; only OK deletes, and the home is written.
    pane->BoxMessages()->SelectedRowIndex(listRow("other"));
    QString question;
    answerBox(QStringLiteral("No"), &question);
    pickListItem(*pane, QStringLiteral("Delete Message"));
    EXPECT_EQ(question, QStringLiteral("Do you want to delete message other on device home_desktop"));
    EXPECT_EQ(listRows(), (QStringList{"other", "renamed"}));
    answerBox(QStringLiteral("OK"));
    pickListItem(*pane, QStringLiteral("Delete Message"));
    EXPECT_EQ(Commands::KeysOf(Commands::TreeValue({"home", "msg"})), QStringList{"renamed"});
    EXPECT_EQ(listRows(), QStringList{"renamed"});
}

TEST_F(MessagePageTest, InstallOnADeviceCarriesNamesAsMembersAndTheKeepFlags)
{
    // The two flags are opposite in each round and each takes both values, so a request that
    // swapped them would fail.
    for (auto const& [keepOriginal, keepMem] : {std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(keepOriginal);
        // Empties the record each round, so that the request checked below is this round's and the
        // only one.
        root->sent.clear();
        pane->Init("lab_esp", "led");
        pane->Cmd_MessageNew();
        for (char const* key : {"onResponse", "onReceive", "onSend"}) {
            pane->fldCode()->Cmd_Open(QString::fromLatin1(key), QString(), nullptr, true, false);
            type(QStringLiteral("{\nx = 1;\n}"));
        }
        // The name closes a string and goes on with a call. Built into code text it would run on
        // the device; as a member it must arrive letter for letter.
        QString const name = QStringLiteral("say\"); drv.sys.reset(); (\"");
        pane->fldMessageName()->Text(name);
        pane->fldKeepOriginal()->Value(keepOriginal);
        pane->fldKeepMem()->Value(keepMem);
        choose(*pane->popDeviceReceiver(), QStringLiteral("*.*.*"));
        QString question;
        answerBox(QStringLiteral("OK"), &question);
        pane->btnInstall()->Press();
        EXPECT_EQ(question, QStringLiteral("Installing message ") + name + QStringLiteral(" to device lab_esp?"));
        ASSERT_EQ(sentCommands(), QStringList{"MessageInstall"});
        RI20::Value& request = *root->sent.back().copy;
        EXPECT_EQ(member(request, "name"), name);
        EXPECT_EQ(member(request, "driverName"), QStringLiteral("led"));
        // The popup's choice travels as destination, while the receiver is the device installed
        // on: "*.*.*" here, but esp in :receiver.device.
        EXPECT_EQ(member(request, "destination"), QStringLiteral("*.*.*"));
        EXPECT_EQ(member(request, "keepOriginal"), keepOriginal ? QStringLiteral("true") : QStringLiteral("false"));
        EXPECT_EQ(member(request, "keepMem"), keepMem ? QStringLiteral("true") : QStringLiteral("false"));
        EXPECT_EQ(member(request, ":receiver.device"), QStringLiteral("esp"));
        // The request carries compiled scripts under these keys beside the source texts, and each
        // must arrive as an executable value.
        for (char const* key : {"oS", "oR", "oResp"})
            EXPECT_TRUE(request.Subscript(rvk::Variant(key))->IsExecutable())
                << key << " " << request.Subscript(rvk::Variant(key))->TypeString();
        // The script must hold nothing of the message name, whose text contains "reset".
        EXPECT_FALSE(member(request, "onReceive").contains(QStringLiteral("reset")));
    }
}

TEST_F(MessagePageTest, ACompileErrorOrACancelSendsNothing)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_MessageNew();
    pane->fldMessageName()->Text(QStringLiteral("broken"));
    pane->fldCode()->Cmd_Open(QStringLiteral("onReceive"), QString(), nullptr, true, false);
    // The doubled equals sign does not parse, so compiling this script has to fail.
    type(QStringLiteral("{\nx = = ;\n}"));

    answerBox(QStringLiteral("Cancel"));
    pane->btnInstall()->Press();
    EXPECT_TRUE(root->sent.empty());
    // After Cancel not even the compile errors are shown: the script is just as broken, but the
    // install ended at the question.
    EXPECT_FALSE(pane->fldCode()->LBErrors()->Visible());
    EXPECT_TRUE(pane->fldCode()->isChanged(QStringLiteral("onReceive")));

    answerBox(QStringLiteral("OK"));
    pane->btnInstall()->Press();
    EXPECT_TRUE(root->sent.empty());
    // The error list appears only once the install was confirmed; the failed compile then stops it
    // before anything is sent.
    EXPECT_TRUE(pane->fldCode()->LBErrors()->Visible());
    EXPECT_GT(pane->fldCode()->LBErrors()->RowCount(), 0);
    // A failed install marks nothing saved.
    EXPECT_TRUE(pane->fldCode()->isChanged(QStringLiteral("onReceive")));

    // Test meets the same compile error and sends nothing either.
    pane->btnTest()->Press();
    EXPECT_TRUE(root->sent.empty());

    // Without a receiver nothing is asked.
    pane->popDeviceReceiver()->SelectedRowIndex(-1);
    pane->btnInstall()->Press();
    // The text is compared exactly, with its leading blank.
    EXPECT_EQ(boxes().last(), QStringLiteral(" Please select message name and device to install."));
}

TEST_F(MessagePageTest, TheTestRequestCarriesTheMessageForTheChosenReceiver)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_MessageNew();
    pane->fldMessageName()->Text(QStringLiteral("probe"));
    // The chosen receiver differs from the pane's device, lab_esp. The members anna, home and
    // desktop can thus only come from the popup, unlike an install, where the receiver is the
    // pane's device.
    choose(*pane->popDeviceReceiver(), QStringLiteral("home_desktop"));
    pane->btnTest()->Press();
    ASSERT_EQ(sentCommands(), QStringList{"MessageTest"});
    RI20::Value& request = *root->sent.back().copy;
    std::shared_ptr<RI20::Value> const carried = request.Subscript(rvk::Variant("qvm"));
    ASSERT_TRUE(carried->isA("RI20.Message"));
    EXPECT_EQ(member(*carried, ":receiver.user"), QStringLiteral("anna"));
    EXPECT_EQ(member(*carried, ":receiver.project"), QStringLiteral("home"));
    EXPECT_EQ(member(*carried, ":receiver.device"), QStringLiteral("desktop"));
    EXPECT_EQ(member(*carried, "name"), QStringLiteral("<none>"));
}

// Both drivers hold a message named blink, so a delete that took the wrong driver, in the request
// or in the mirror, would show.
TEST_F(MessagePageTest, RemoteDeleteTakesTheDriverFromTheRowAndTheReplyErasesFromTheDriverItNames)
{
    mirroredDriver("lab_esp", "lamp", 8194, true, true);
    mirroredMessage("led", "blink");
    mirroredMessage("lamp", "blink");
    pane->Init("lab_esp", "led");
    // The driver popup shows the other driver.
    choose(*pane->popDeviceDriver(), "lamp");
    pane->BoxMessages()->SelectedRowIndex(listRow("blink"));
    root->sent.clear();
    answerBox(QStringLiteral("OK"));
    pickListItem(*pane, QStringLiteral("Delete Message"));
    ASSERT_EQ(sentCommands(), QStringList{"MessageDelete"});
    // The row belongs to led while the popup says lamp, and the row decides.
    EXPECT_EQ(member(*root->sent.back().copy, "driverName"), QStringLiteral("led"));
    EXPECT_EQ(member(*root->sent.back().copy, "name"), QStringLiteral("blink"));

    QString status;
    pane->StatusText.AddHandler([&](QString const& text) { status = text; });
    // The reply repeats the id of the request and enters through root. The test of the replies
    // below hands its own ids straight to the pane.
    auto answer = reply(root->sent.back().id, "MessageDelete", {{"name", text("blink")}, {"driverName", text("led")}});
    root->Event_MessageReceived(answer);
    EXPECT_EQ(status, QStringLiteral("Message blink deleted successfully on device lab_esp"));
    EXPECT_FALSE(Commands::MirrorValue("lab_esp", {"drv", "led", "msg"}).contains("blink"));
    EXPECT_TRUE(Commands::MirrorValue("lab_esp", {"drv", "lamp", "msg"}).contains("blink"));
    EXPECT_EQ(listRows(), QStringList());
}

// Gives the pane one reply after another without a request before them, so the mirror can change
// only through what the replies carry.
TEST_F(MessagePageTest, RepliesUpdateTheMirrorStatusAndList)
{
    pane->Init("lab_esp", "led");
    QString status;
    pane->StatusText.AddHandler([&](QString const& text) { status = text; });

    // Install: under the replying device and the driver the request named.
    pane->MessageReceived(reply(7, "MessageInstall", {{"name", text("fresh")}, {"driverName", text("led")}}));
    EXPECT_EQ(status, QStringLiteral("Message fresh installed successfully on device lab_esp"));
    EXPECT_TRUE(Commands::MirrorValue("lab_esp", {"drv", "led", "msg"}).contains("fresh"));
    EXPECT_EQ(listRows(), QStringList{"fresh"});

    // Rename: the mirrored entry moves.
    pane->MessageReceived(reply(8, "MessageRename", {{"driver", text("led")}, {"oldName", text("fresh")}, {"newName", text("renamed")}}));
    EXPECT_EQ(listRows(), QStringList{"renamed"});

    // Another letter case, a name that is no key, and a colon path are ignored.
    status.clear();
    pane->MessageReceived(reply(9, "messageinstall", {{"name", text("x")}, {"driverName", text("led")}}));
    pane->MessageReceived(reply(10, "MessageInstall", {{"name", text(":drv.sys")}, {"driverName", text("led")}}));
    // Reads the mirror itself, so a wrong entry would be found even if the list had not been
    // refreshed.
    EXPECT_EQ(Commands::KeysOf(Commands::MirrorValue("lab_esp", {"drv", "led", "msg"})), QStringList{"renamed"});
}

// Lets the reply for blink arrive twice, first while other is selected and then while blink is.
TEST_F(MessagePageTest, ALoadIsSentForADeviceMessageAndShownOnlyWhileItIsSelected)
{
    mirroredMessage("led", "blink");
    mirroredMessage("led", "other");
    pane->Init("lab_esp", "led");
    pane->BoxMessages()->SelectedRowIndex(listRow("blink"));
    ASSERT_EQ(sentCommands(), QStringList{"MessageLoad"});
    RI20::Value& request = *root->sent.back().copy;
    EXPECT_EQ(member(request, "absPath"), QStringLiteral(":dev.lab_esp.drv.led.msg.blink"));
    // The path must travel as a string, not as the message found at that path.
    EXPECT_EQ(request.Subscript(rvk::Variant("absPath"))->Type(), qv2core::V_STRING);
    EXPECT_EQ(member(request, "driverName"), QStringLiteral("led"));
    // The name shows as soon as the row is selected, before any reply has come.
    EXPECT_EQ(pane->fldMessageName()->Text(), QStringLiteral("blink"));

    // The id is read when the lambda runs, so it is that of the newest request. What marks the
    // reply as one for blink is its name and absPath.
    auto loaded = [&](char const* path) {
        auto msg = std::make_shared<RI20::Message>();
        msg->Subscript(rvk::Variant("onSend"), text("{\nsent = 1;\n}"));
        return reply(root->sent.back().id, "MessageLoad",
                     {{"name", text("blink")}, {"absPath", text(path)}, {"result", msg}});
    };
    pane->BoxMessages()->SelectedRowIndex(listRow("other"));
    root->Event_MessageReceived(loaded(":dev.lab_esp.drv.led.msg.blink"));
    // The reply names blink while other is selected, so it is dropped and the template stays.
    EXPECT_EQ(document("onSend"), QStringLiteral("{\n}"));

    pane->BoxMessages()->SelectedRowIndex(listRow("blink"));
    root->Event_MessageReceived(loaded(":dev.lab_esp.drv.led.msg.blink"));
    EXPECT_EQ(document("onSend"), QStringLiteral("{\nsent = 1;\n}"));
    EXPECT_EQ(pane->fldMessageName()->Text(), QStringLiteral("blink"));
}

TEST_F(MessagePageTest, TheCodeMenuRefreshesADriverOnlyOnADeviceAndInsertsOtherPaths)
{
    // Builds a chain of items, one for each caption, and selects the last one. Each Tag holds the
    // item above, so the handler can climb from the chosen item and gather the path: "drv", "led",
    // "var" becomes drv.led.var.
    auto pick = [&](QStringList const& captions) {
        auto base = std::make_shared<ravik::DesktopMenuItem>();
        std::shared_ptr<ravik::DesktopMenuItem> at = base;
        for (QString const& caption : captions) {
            auto item = std::make_shared<ravik::DesktopMenuItem>(caption);
            item->Tag(ravik::Variant(at));
            at->AddMenu(item);
            at = item;
        }
        return pane->fldCode_ContextualMenuItemSelected(*at);
    };
    pane->Init("lab_esp", "led");
    pane->Cmd_MessageNew();
    root->sent.clear();
    // "DRV" in capitals works like "drv". A path that ends at the driver asks the device to
    // refresh it, and the script stays untouched.
    EXPECT_TRUE(pick({"DRV", "led"}));
    ASSERT_EQ(sentCommands(), QStringList{"RefreshDriver"});
    EXPECT_EQ(document("onSend"), QStringLiteral("{\n}"));
    pick({"drv", "led", "var"});
    EXPECT_TRUE(document("onSend").contains(QStringLiteral("drv.led.var"))) << document("onSend").toStdString();

    root->sent.clear();
    // The inserted path left the script changed. Marking it saved keeps Init and New from asking
    // about it.
    pane->fldCode()->SetSaved(true, QString());
    pane->Init("home_desktop", "sys");
    pane->Cmd_MessageNew();
    pick({"drv", "sys"});
    EXPECT_TRUE(root->sent.empty());
}

// Cuts twice: first with a changed script whose save is cancelled, then with nothing unsaved.
TEST_F(MessagePageTest, CutDeletesOnlyWhenTheCopyHappened)
{
    homeMessage(":home.msg.hello", "{\n}");
    pane->Init("home_desktop", "sys");
    pane->BoxMessages()->SelectedRowIndex(listRow("hello"));
    // The change is what makes the copy ask; without it the cut would go straight on.
    type(QStringLiteral("{\nchanged = 1;\n}"));
    // The copy asks first; its save does not happen, so nothing is cut.
    answerBox(QStringLiteral("OK"));
    answerSave(false);
    pickListItem(*pane, QStringLiteral("Cut Message"));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(Commands::KeysOf(Commands::TreeValue({"home", "msg"})), QStringList{"hello"});

    pane->fldCode()->SetSaved(true, QString());
    // Neither the copy nor the delete asks now: no answer is queued, though Delete Message on its
    // own wants an OK.
    pickListItem(*pane, QStringLiteral("Cut Message"));
    EXPECT_EQ(Commands::KeysOf(Commands::TreeValue({"home", "msg"})), QStringList());
    EXPECT_EQ(ravik::Clipboard().Text(), QStringLiteral("hello"));
}

TEST_F(MessagePageTest, ClosingAChangedDocumentAsksToSaveItInTheHome)
{
    pane->Init("home_desktop", "sys");
    // Leaves the change in onReceive while onSend is shown, so New has to notice unsaved text in a
    // document that is not in view.
    auto changeReceiveThenShowSend = [&](QString const& name) {
        pane->Cmd_MessageNew();
        pane->fldMessageName()->Text(name);
        pane->fldCode()->Cmd_Open(QStringLiteral("onReceive"), QString(), nullptr, true, false);
        type(QStringLiteral("{\nlate = 1;\n}"));
        pane->fldCode()->Cmd_Open(QStringLiteral("onSend"), QString(), nullptr, true, false);
    };

    // No: the changes go, nothing is stored.
    changeReceiveThenShowSend(QStringLiteral("dropped"));
    QString question;
    answerBox(QStringLiteral("No"), &question);
    pane->Cmd_MessageNew();
    EXPECT_EQ(question, QStringLiteral("You have unsaved changes. Do you want to save this message in designer home?"));
    EXPECT_EQ(document("onReceive"), QStringLiteral("{\n}"));
    // After No not even the msg folder exists in the home, so nothing at all was written.
    EXPECT_EQ(Commands::TreeValue({"home", "msg"}).Type(), qv2core::V_NONE);

    // OK: stored in the home first.
    changeReceiveThenShowSend(QStringLiteral("kept"));
    answerBox(QStringLiteral("OK"));
    answerSave();
    pane->Cmd_MessageNew();
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    // The stored text is the one from the hidden document, so the save covers more than the script
    // in view.
    std::shared_ptr<RI20::Value> const stored = Globals::qvGlobals->Subscript(rvk::Variant(":home.msg.kept"));
    EXPECT_EQ(member(*stored, "onReceive"), QStringLiteral("{\nlate = 1;\n}"));
}
