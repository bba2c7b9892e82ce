// The Macro page over an engine in this process: layout, Init and Reset,
// the enabling rules, the requests each command sends (names as fields),
// the commands on the application's own engine, the replies, the clipboard,
// the unsaved-changes question and the context menu.

#include "designer/macropage/Ctrl_Macros.h"

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/macropage/MacroPaths.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/script/Macro2.h"
#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "designer/core/UIHelpers.h"
#include "tests/designer/mainwindow/LinkedDouble.h"
#include "tests/designer/macropage/MacroTestSupport.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/support/ResultText.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>

namespace {

using ravik::Dialogs;
using ravik::DesktopWindow;
using namespace macrotest;

} // namespace

// Runs the Macro page in a plain window over an engine in this process, with messages recorded
// instead of sent to a device. The constructor sets up two places: the driver "lamp" with the
// macro "blink" on the own engine, and the mirror of "lab_esp", whose drivers "led" and "fan" hold
// that same macro object. A command for the own engine takes effect at once. One for "lab_esp"
// leaves a message in root->sent, and the test plays the device by passing a reply with that
// message's id to Event_MessageReceived(). Answers to dialogs are queued before the command that
// asks.
class MacroPaneTest : public PaneSideTest {
protected:
    MacroPaneTest()
    {
        // Embedded at exactly the design size, so that the layout test can compare the design
        // rectangles before it lets the pane grow.
        pane->EmbedWithin(*window, 0, 0, Ctrl_Macros::DesignWidth, Ctrl_Macros::DesignHeight);
        lamp = engine.addDriver("lamp");
        engine.addDriver("bell");
        // The drivers' folders, where their macros' files go.
        for (char const* folder : {"lamp.drv", "bell.drv"})
            QDir().mkpath(QString::fromStdString(engine.saveFolder.path()) + "/" + folder);
        // A macro on the device's mirror, with source kept there.
        install("lamp", "blink", "func(a,b){return(a+b);}", true);
        // Creates the driver "led" in the mirror; "level" is the entry the test of the editor's
        // menu looks for later.
        mirror("lab_esp", {"drv", "led", "level"}, 1LL);
        mirroredDriver("lab_esp", "fan", 8194, true, true);
        // Comes after the install and both mirror lines, because share() needs the macro at its
        // path and the driver's folder in place. One object then has two names, "blink" on "led"
        // and "spin" on "fan".
        share(":drv.lamp.blink", ":dev.lab_esp.drv.led", "blink");
        share(":drv.lamp.blink", ":dev.lab_esp.drv.fan", "spin");
        // Paste works from the clipboard's mark together with this dictionary. Both are global, so
        // leftovers of an earlier test would add "Paste Macro" to the menu and spoil the check for
        // an empty dictionary.
        Globals_lib::dictHelp = std::make_shared<ravik::Dictionary>();
        QApplication::clipboard()->clear();
    }
    // One test lowers this static timeout to 50; it is set back here even when that test ends
    // early.
    ~MacroPaneTest() override { Ctrl_Macros::SaveAllTimeoutMs = 10000; }

    // Installs through a script and not through the pane, so a test can start with macros in
    // place. For "blink" it runs :out = drv.lamp.addMacro("func(a,b){return(a+b);}", "blink",
    // false, true). The code is put between double quotes as it is and so must contain none
    // itself.
    static void install(char const* driver, std::string const& name, std::string const& code, bool keepOriginal)
    {
        qv2core::PNewValue const result =
            qvtest::runScript(std::string(":out = drv.") + driver + ".addMacro(\"" + code + "\", \"" + name + "\", false, "
                              + (keepOriginal ? "true" : "false") + ")");
        ASSERT_NE(result.Type(), qv2core::V_ERROR) << qvtest::resultText(result);
    }

    // The macro object at the path, shared into a folder under a key, as a
    // mirror holds the macros of a device.
    static void share(QString const& path, QString const& folder, char const* key)
    {
        std::shared_ptr<RI20::Value> const macro = MacroPaths::entryAt(path);
        ASSERT_TRUE(macro && macro->isA("RI20.Macro"));
        MacroPaths::entryAt(folder)->Subscript(rvk::Variant(key), macro);
    }

    QString code() { return pane->fldCode()->GetCurrentText(QString()); }
    // The tags are full paths in row order, so comparing the whole list checks the order as well.
    QStringList listRows()
    {
        QStringList rows;
        for (int row = 0; row < pane->BoxMacros()->RowCount(); ++row)
            rows << pane->BoxMacros()->RowTagAt(row).StringValue();
        return rows;
    }
    // -1 when no row has the tag.
    int rowOf(QString const& tag) { return listRows().indexOf(tag); }
    // Selects the row as a plain click would, without the load that follows.
    void pick(QString const& tag)
    {
        int const row = rowOf(tag);
        ASSERT_GE(row, 0) << tag.toStdString();
        // Setting the selection already makes the pane act: for a macro of "lab_esp" a MacroLoad
        // is in root->sent afterwards. Tests that count messages clear the list after this or
        // allow for it.
        pane->BoxMacros()->SelectedRowIndex(row);
    }
    // Fills an empty base item through the pane's handler and returns the texts from top to
    // bottom; separators appear as "-".
    QStringList menuOf()
    {
        auto base = std::make_shared<ravik::DesktopMenuItem>();
        EXPECT_TRUE(pane->BoxMacros_ConstructContextualMenu(*base));
        QStringList texts;
        for (int i = 0; i < base->Count(); ++i)
            texts << base->MenuAt(i)->Text();
        return texts;
    }
    // The handler goes by the item's text, so a new item with that text stands for the menu's own.
    // It is expected to return false even for an entry it carries out.
    void choose(QString const& text)
    {
        ravik::DesktopMenuItem item(text);
        EXPECT_FALSE(pane->BoxMacros_ContextualMenuItemSelected(item));
    }
    // at() throws when fewer messages were sent, where plain indexing would read past the end.
    std::shared_ptr<RI20::Value> const& sent(std::size_t i) { return root->sent.at(i).copy; }
    // Gives the script of a message field in its printed form. The spacing there is the printer's,
    // so most callers remove the blanks before they compare.
    QString scriptOf(RI20::Value& message, char const* key)
    {
        return QString::fromStdString(message.Subscript(rvk::Variant(key))->toText());
    }
    // Message boxes alone, oldest first, so back() is the latest. Questions and other windows are
    // left out.
    QStringList messageBoxes()
    {
        QStringList texts;
        for (auto const& request : Dialogs::Requests())
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        return texts;
    }
    // The source of a macro as the engine keeps it, without the header.
    void edit(QString const& text)
    {
        pane->fldCode()->SetCurrentText(text);
        // Set by hand so that the text counts as typed and unsaved; Check_Saved() and the checks
        // after an install depend on this mark.
        pane->fldCode()->currentEdit->isChanged = true;
    }

    std::shared_ptr<Ctrl_Macros> pane = std::make_shared<Ctrl_Macros>();
    std::shared_ptr<qvtest::TestDriver> lamp;
};

TEST_F(MacroPaneTest, TheControlsFollowTheirAnchorsWhenThePaneGrows)
{
    struct Place {
        std::shared_ptr<ravik::DesktopUIControl> control;
        QRect design;
        QRect grown;
    };
    // Children of a group box in the group's coordinates.
    std::vector<Place> const places = {
        {pane->GroupBox1(), {10, 0, 250, 462}, {10, 0, 250, 662}},
        {pane->BoxMacros(), {10, 57, 230, 396}, {10, 57, 230, 596}},
        {pane->GroupBox2(), {272, 0, 266, 168}, {272, 0, 266, 168}},
        {pane->fldMacroName(), {59, 79, 194, 22}, {59, 79, 194, 22}},
        {pane->GroupBox3(), {272, 180, 706, 282}, {272, 180, 1006, 482}},
        {pane->fldCode(), {9, 27, 689, 244}, {9, 27, 989, 444}},
        {pane->btnSave(), {889, 466, 80, 20}, {1189, 666, 80, 20}},
        {pane->btnInstall(), {789, 466, 80, 20}, {1089, 666, 80, 20}},
        {pane->btnTest(), {120, 466, 80, 20}, {120, 666, 80, 20}},
        {pane->btnNew(), {20, 466, 80, 20}, {20, 666, 80, 20}},
    };
    auto rect = [](ravik::DesktopUIControl& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); };
    for (Place const& place : places)
        EXPECT_EQ(rect(*place.control), place.design) << place.control->Name().toStdString();
    // The pane grows by 300 and 200. The code field takes both (689 to 989 wide, 244 to 444 high),
    // the list box on the left takes the height alone, Save and Install move right and down, and
    // New and Test only down.
    pane->SetBounds(0, 0, Ctrl_Macros::DesignWidth + 300, Ctrl_Macros::DesignHeight + 200);
    for (Place const& place : places)
        EXPECT_EQ(rect(*place.control), place.grown) << place.control->Name().toStdString();
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Open macro from"));
    EXPECT_TRUE(pane->fldKeepOriginal()->Value());
    EXPECT_FALSE(pane->fldKeepMem()->Value());
    // Before any Init() there is no device to work with, so even New is disabled.
    for (auto const& button : {pane->btnNew(), pane->btnTest(), pane->btnInstall(), pane->btnSave()})
        EXPECT_FALSE(button->Enabled());
}

TEST_F(MacroPaneTest, InitChoosesTheLocationDeviceAndDriverItFinds)
{
    struct Case {
        char const* device;
        char const* driver;
        QStringList locations;
        char const* location;
        char const* caption;
        QStringList list;
        char const* deviceShown;
        char const* driverShown;
    };
    // A driver becomes the location when it is listed there, and "lamp" is listed because it holds
    // a macro while "bell" is not. "sys" is not listed for either device, so both its cases fall
    // back to "home", though the driver popup still shows "sys". Letter case does not matter for
    // finding the entries, and the caption repeats the device's name as it was given.
    Case const cases[] = {
        // The own engine with a macro in "lamp".
        {"home_desktop", "sys", {"lamp", "", "home"}, "home", "Macros stored in home.mcr", {}, "home_desktop", "sys"},
        {"HOME_DESKTOP", "LAMP", {"lamp", "", "home"}, "lamp", "Macros for HOME_DESKTOP", {":drv.lamp.blink"}, "home_desktop", "lamp"},
        {"lab_esp", "led", {"fan", "led", "", "home"}, "led", "Macros for lab_esp", {":dev.lab_esp.drv.led.blink"}, "lab_esp", "led"},
        {"lab_esp", "sys", {"fan", "led", "", "home"}, "home", "Macros stored in home.mcr", {}, "lab_esp", "sys"},
    };
    // The same pane goes through all cases, so each Init() also has to replace what the case
    // before left in the popups and the list.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.device + std::string(" ") + c.driver);
        pane->Init(c.device, c.driver);
        EXPECT_EQ(popupRows(*pane->popLocation()), c.locations);
        EXPECT_EQ(selected(*pane->popLocation()), QString::fromLatin1(c.location));
        EXPECT_EQ(pane->GroupBox1()->Caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(listRows(), c.list);
        EXPECT_EQ(popupRows(*pane->popDeviceOnline()), (QStringList{"home_desktop", "lab_esp"}));
        EXPECT_EQ(selected(*pane->popDeviceOnline()), QString::fromLatin1(c.deviceShown));
        EXPECT_EQ(selected(*pane->popDeviceDriver()), QString::fromLatin1(c.driverShown));
        EXPECT_TRUE(pane->btnNew()->Enabled());
        // Init() leaves the macro's name empty, and Install needs one.
        EXPECT_FALSE(pane->btnInstall()->Enabled());
        EXPECT_FALSE(pane->GroupBox2()->Enabled());
    }
    EXPECT_EQ(popupRows(*pane->popDeviceDriver()), (QStringList{"fan", "led", "sys"}));
}

TEST_F(MacroPaneTest, ResetOpensTheTemplateAndEmptiesThePopupsOnlyWhenAskedTo)
{
    pane->Init("lab_esp", "led");
    pane->fldMacroName()->Text("x");
    pane->fldParams()->Text("a");
    pane->fldKeepOriginal()->Value(false);
    // With false the editor, the name and the parameters start afresh, while the popups, the list,
    // the chosen device and the keep-original box stay as they were.
    pane->Reset(false);
    EXPECT_EQ(code(), QStringLiteral("{\n}"));
    EXPECT_EQ(pane->fldMacroName()->Text(), QString());
    EXPECT_EQ(pane->fldParams()->Text(), QString());
    EXPECT_FALSE(pane->fldKeepOriginal()->Value());
    // The four rows are "fan", "led", the separator and "home"; the one row of the list is the
    // macro on "led".
    EXPECT_EQ(popupRows(*pane->popLocation()).size(), 4);
    EXPECT_EQ(listRows().size(), 1);
    EXPECT_EQ(selected(*pane->popDeviceOnline()), QStringLiteral("lab_esp"));
    pane->Reset(true);
    EXPECT_EQ(pane->popLocation()->RowCount(), 0);
    EXPECT_EQ(pane->BoxMacros()->RowCount(), 0);
    EXPECT_EQ(pane->popDeviceOnline()->RowCount(), 0);
    EXPECT_EQ(pane->popDeviceDriver()->RowCount(), 0);
    // Even the full reset keeps the device's name, although the popup that showed it is now empty.
    EXPECT_EQ(pane->deviceName, QStringLiteral("lab_esp"));
    EXPECT_FALSE(pane->fldCode()->Enabled());
    // The completion list belongs to the last device.
    EXPECT_TRUE(pane->fldCode()->getAutoDict(QString())->HasKey(ravik::Variant(QStringLiteral("drv"))));

    // New leaves the list without a selection and keeps the parameters.
    pane->Init("home_desktop", "lamp");
    pick(":drv.lamp.blink");
    EXPECT_EQ(pane->fldParams()->Text(), QStringLiteral("a,b"));
    pane->Cmd_MacroNew();
    EXPECT_EQ(pane->BoxMacros()->SelectedRowIndex(), -1);
    EXPECT_EQ(pane->fldParams()->Text(), QStringLiteral("a,b"));
    EXPECT_EQ(pane->fldMacroName()->Text(), QString());
    EXPECT_EQ(code(), QStringLiteral("{\n}"));
    EXPECT_TRUE(pane->GroupBox2()->Enabled());
}

TEST_F(MacroPaneTest, InstallSaveAndTestNeedANameAndADeviceButNoDriver)
{
    pane->Init("lab_esp", "nothing");
    EXPECT_EQ(selected(*pane->popDeviceDriver()), QStringLiteral("<none>"));
    auto buttons = [&] {
        // Packs the three states into one number: 1 for Install, 2 for Save and 4 for Test, so 7
        // means all enabled and 0 none.
        return pane->btnInstall()->Enabled() + 2 * pane->btnSave()->Enabled() + 4 * pane->btnTest()->Enabled();
    };
    EXPECT_EQ(buttons(), 0);
    pane->fldMacroName()->Text("m");
    EXPECT_EQ(buttons(), 7);
    pane->popDeviceOnline()->SelectedRowIndex(-1);
    // Called by hand because the selection was changed from code; setting the name's text above
    // updated the buttons by itself.
    pane->Enable_ButtonSave();
    EXPECT_EQ(buttons(), 0);
}

TEST_F(MacroPaneTest, ARemoteInstallCarriesEveryNameAsAFieldAndIsSavedWhenTheDeviceAnswers)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_MacroNew();
    // The quote would end a string early if the name were written into a script. It has to arrive
    // unchanged in the field macroName, and the check further down makes sure that the script
    // holds no part of it.
    pane->fldMacroName()->Text("say\"x");
    pane->fldParams()->Text("a,b");
    pane->fldKeepMem()->Value(true);
    edit("{return(a+b);}");
    ASSERT_TRUE(pane->fldCode()->isChanged(QString()));
    answerMsg("OK");
    pane->Cmd_MacroInstall();
    ASSERT_EQ(root->sent.size(), 1u);
    RI20::Value& msg = *sent(0);
    EXPECT_EQ(sentText(msg, "cmd"), QStringLiteral("MacroInstall"));
    EXPECT_EQ(sentText(msg, "macroName"), QStringLiteral("say\"x"));
    EXPECT_EQ(sentText(msg, "driverName"), QStringLiteral("led"));
    EXPECT_EQ(sentText(msg, "devKey"), QStringLiteral("lab_esp"));
    EXPECT_EQ(sentText(msg, "keep"), QStringLiteral("true"));
    EXPECT_EQ(sentText(msg, "keepMem"), QStringLiteral("true"));
    // The receiver is addressed as "esp", while devKey carries the whole key "lab_esp", which the
    // response script needs to find the device's mirror.
    EXPECT_EQ(sentText(msg, ":receiver.device"), QStringLiteral("esp"));
    EXPECT_TRUE(scriptOf(msg, "onReceive").remove(' ').contains("drv[me.driverName].addMacro(me.macro,me.macroName,me.keepMem,me.keep)"))
        << scriptOf(msg, "onReceive").toStdString();
    // The two scripts belong to two sides: onReceive calls addMacro on the device, and onResponse
    // writes the result into the mirror here. Both read the names from the message's fields
    // through "me".
    EXPECT_TRUE(scriptOf(msg, "onResponse").remove(' ').contains("dev[me.devKey].drv[me.driverName][me.macroName]=me.result"))
        << scriptOf(msg, "onResponse").toStdString();
    EXPECT_FALSE(scriptOf(msg, "onReceive").contains("say"));
    // The macro travels as a compiled program and not as its source text.
    EXPECT_TRUE(msg.Subscript(rvk::Variant("macro"))->IsExecutable());
    EXPECT_EQ(Dialogs::Requests().back().text, QStringLiteral("Install Macro"));
    // Saved only on the device's word.
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));
    // The reply carries the id of the message it answers. An error as its result shows a message
    // box and leaves the text marked as changed.
    root->Event_MessageReceived(reply(root->sent[0].id, "MacroInstall", {{"result", RI20::Value::Error(3, "Could not create file")}}));
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));
    EXPECT_EQ(messageBoxes().back(), QStringLiteral("Device lab_esp answered MacroInstall with an error:\rCould not create file"));

    // Without the original the device keeps no source, so the editor stays changed even after a
    // good answer. The third install keeps it, and its answer clears the mark.
    pane->fldKeepOriginal()->Value(false);
    answerMsg("OK");
    pane->Cmd_MacroInstall();
    root->Event_MessageReceived(reply(root->sent[1].id, "MacroInstall", {{"result", value(1)}}));
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));
    pane->fldKeepOriginal()->Value(true);
    answerMsg("OK");
    pane->Cmd_MacroInstall();
    root->Event_MessageReceived(reply(root->sent[2].id, "MacroInstall", {{"result", value(1)}}));
    EXPECT_FALSE(pane->fldCode()->isChanged(QString()));
    EXPECT_EQ(sentText(*sent(1), "keep"), QStringLiteral("false"));
}

TEST_F(MacroPaneTest, InstallListsErrorsOfTheCodeAndOfItsParameterHeaderAndSendsNothing)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_MacroNew();
    pane->fldMacroName()->Text("m");
    struct Case {
        char const* params;
        char const* code;
        bool sent;
    };
    // An error in the body, an error in the parameters, which are compiled as the header, and a
    // good macro. The good one comes last, so it also shows that the error list is hidden again.
    Case const cases[] = {{"", "{x = ;}", false}, {"a,(", "{return(1);}", false}, {"a", "{return(a);}", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.params);
        pane->fldParams()->Text(c.params);
        edit(c.code);
        std::size_t const before = root->sent.size();
        // The question comes before the compile, so the two failing cases need an answer as well.
        answerMsg("OK");
        pane->Cmd_MacroInstall();
        EXPECT_EQ(root->sent.size() > before, c.sent);
        EXPECT_EQ(pane->fldCode()->LBErrors()->Visible(), !c.sent);
    }
    // Cancel compiles and sends nothing; no name asks nothing.
    answerMsg("Cancel");
    pane->Cmd_MacroInstall();
    pane->fldMacroName()->Text("");
    pane->Cmd_MacroInstall();
    // The one message is that of the third case; neither the cancelled install nor the one without
    // a name added another.
    EXPECT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(messageBoxes().back(), QStringLiteral(" Please select macro name, device, and driver to install."));
}

TEST_F(MacroPaneTest, OnTheOwnEngineInstallLoadRenameAndDeleteCallTheDriverAndShowItsFailures)
{
    pane->Init("home_desktop", "bell");
    pane->Cmd_MacroNew();
    pane->fldMacroName()->Text("add");
    pane->fldParams()->Text("a,b");
    edit("{return(a+b);}");
    Pop_Select(pane->popDeviceDriver().get(), "bell");
    answerMsg("OK");
    pane->Cmd_MacroInstall();
    EXPECT_TRUE(root->sent.empty());
    // There is no reply to wait for on the own engine, so the mark is cleared by the time the
    // command returns.
    EXPECT_FALSE(pane->fldCode()->isChanged(QString()));
    auto const macro = std::dynamic_pointer_cast<RI20::Macro>(MacroPaths::entryAt(":drv.bell.add"));
    ASSERT_TRUE(macro);
    EXPECT_TRUE(macro->hasOriginal());
    EXPECT_EQ(macro->Parameters(), "a,b");

    // Load back: the source comes from the driver at once, its header split off.
    pane->fldParams()->Text("");
    pane->Cmd_MacroLoad(":drv.bell.add");
    EXPECT_EQ(pane->fldParams()->Text(), QStringLiteral("a,b"));
    // Typed as "return(a+b)", it comes back with blanks, the printed form of the program. That
    // shows the text is the driver's and not what was left in the editor.
    EXPECT_TRUE(code().contains("return(a + b)"));
    EXPECT_FALSE(code().startsWith("func"));
    EXPECT_EQ(pane->shownMacro(), QStringLiteral(":drv.bell.add"));

    // A name the driver refuses is shown.
    pane->fldMacroName()->Text("bad name");
    answerMsg("OK");
    pane->Cmd_MacroInstall();
    // The last part is the driver's own error text; the pane puts the macro, the driver and the
    // device in front of it.
    EXPECT_EQ(messageBoxes().back(),
              QStringLiteral("Installing macro bad name on driver bell failed on device home_desktop:\rInvalid name"));

    // At the first Init() "bell" held no macro and could not be a location. Now it can, and its
    // row is there to be picked.
    pane->Init("home_desktop", "bell");
    pick(":drv.bell.add");
    pane->Cmd_MacroRename(rowOf(":drv.bell.add"), "add", "plus");
    EXPECT_TRUE(MacroPaths::isMacroAt(":drv.bell.plus"));
    EXPECT_EQ(listRows(), QStringList{":drv.bell.plus"});
    // Row 0 is now "plus", but the old name passed in is "add", which no longer exists. The driver
    // refuses it, and its answer becomes the message.
    pane->Cmd_MacroRename(0, "add", "gone");
    EXPECT_EQ(messageBoxes().back(), QStringLiteral("Renaming macro add of driver bell failed on device home_desktop:\rnot a macro"));
    pick(":drv.bell.plus");
    answerMsg("OK");
    pane->Cmd_MacroDelete(true);
    EXPECT_FALSE(MacroPaths::entryAt(":drv.bell.plus"));
    EXPECT_EQ(listRows(), QStringList{});
    EXPECT_TRUE(root->sent.empty());
}

TEST_F(MacroPaneTest, ADeviceLoadAsksWithTheAbsolutePathAndOnlyTheAwaitedReplyChangesTheEditor)
{
    pane->Init("lab_esp", "led");
    pick(":dev.lab_esp.drv.led.blink");
    ASSERT_EQ(root->sent.size(), 1u);
    RI20::Value& msg = *sent(0);
    EXPECT_EQ(sentText(msg, "cmd"), QStringLiteral("MacroLoad"));
    EXPECT_EQ(sentText(msg, "macroName"), QStringLiteral("blink"));
    EXPECT_EQ(sentText(msg, "driverName"), QStringLiteral("led"));
    // The path goes out with the request and comes back in the reply, which is how the pane can
    // tell whether a reply is the one it waits for.
    EXPECT_EQ(sentText(msg, "absPath"), QStringLiteral(":dev.lab_esp.drv.led.blink"));
    EXPECT_TRUE(scriptOf(msg, "onReceive").remove(' ').contains("drv[me.driverName].loadMacro(me.macroName,false)"));
    EXPECT_FALSE(msg.Contains(rvk::Variant("onSend")));
    EXPECT_EQ(pane->fldMacroName()->Text(), QStringLiteral("blink"));
    EXPECT_EQ(pane->fldParams()->Text(), QStringLiteral("a,b"));

    auto loadReply = [&](std::uint32_t id, char const* path, char const* source) {
        return reply(id, "MacroLoad", {{"result", text(source)}, {"absPath", text(path)}, {"macroName", text("blink")},
                                       {"driverName", text("led")}});
    };
    // A reply the pane does not wait for changes nothing.
    root->Event_MessageReceived(loadReply(root->sent[0].id, ":dev.lab_esp.drv.led.other", "func (x){other}"));
    // This reply had the right id but another path, so the path alone keeps it out of the editor.
    EXPECT_NE(code(), QStringLiteral("{other}"));
    root->Event_MessageReceived(loadReply(root->sent[0].id, ":dev.lab_esp.drv.led.blink", "FUNC (p,q) {return(p+q);}"));
    EXPECT_EQ(pane->fldParams()->Text(), QStringLiteral("p,q"));
    // The header is recognised in capitals too. Just "FUNC (p,q)" is cut off, so the blank that
    // stood before the brace stays in the editor.
    EXPECT_EQ(code(), QStringLiteral(" {return(p+q);}"));
    EXPECT_EQ(selected(*pane->popDeviceDriver()), QStringLiteral("led"));
    EXPECT_TRUE(pane->fldCode()->Enabled());
    // Once answered, the same reply again changes nothing.
    edit("{mine}");
    // Marked as saved so that no question about unsaved changes gets in the way: the text must
    // survive because the pane no longer waits for this path.
    pane->fldCode()->SetSaved(true, QString());
    root->Event_MessageReceived(loadReply(root->sent[0].id, ":dev.lab_esp.drv.led.blink", "{theirs}"));
    EXPECT_EQ(code(), QStringLiteral("{mine}"));

    // A macro without source shows its mark and asks nothing.
    install("lamp", "hidden", "{return(1);}", false);
    pane->Init("home_desktop", "lamp");
    pick(":drv.lamp.hidden");
    EXPECT_EQ(code(), QStringLiteral("#Compiled_to_binary_code"));
    EXPECT_EQ(root->sent.size(), 1u);
}

TEST_F(MacroPaneTest, TestBuildsTheCallFromTheDialogAndSendsItToTheDeviceChosenInThePopup)
{
    pane->Init("home_desktop", "lamp");
    pane->fldMacroName()->Text("blink");
    // The pane was opened on the own engine, but the test run has to follow the two popups, which
    // now name "lab_esp" and "led".
    Pop_Select(pane->popDeviceOnline().get(), "lab_esp");
    Pop_Select(pane->popDeviceDriver().get(), "led");
    pane->fldParams()->Text("a,b");
    Dialogs::QueueWindowAnswer([](DesktopWindow& w) {
        auto& dialog = static_cast<winMessageParams&>(w);
        dialog.BoxParam()->CellTextAt(0, 1, "2");
        // Arguments go into the call as they are typed. The quotes make this one a string, so the
        // call reads drv.led.blink(2,"x").
        dialog.BoxParam()->CellTextAt(1, 1, "\"x\"");
        dialog.btnOK()->Press();
    });
    pane->Cmd_MacroTest();
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(sentText(*sent(0), "cmd"), QStringLiteral("MacroRun"));
    EXPECT_EQ(sentText(*sent(0), "macroName"), QStringLiteral("blink"));
    EXPECT_EQ(sentText(*sent(0), ":receiver.device"), QStringLiteral("esp"));
    EXPECT_TRUE(scriptOf(*sent(0), "onReceive").contains("drv.led.blink(2,\"x\")")) << scriptOf(*sent(0), "onReceive").toStdString();

    // Without parameters no dialog; Cancel sends nothing.
    pane->fldParams()->Text("");
    pane->Cmd_MacroTest();
    ASSERT_EQ(root->sent.size(), 2u);
    EXPECT_TRUE(scriptOf(*sent(1), "onReceive").contains("drv.led.blink()"));
    pane->fldParams()->Text("a");
    Dialogs::QueueWindowAnswer([](DesktopWindow& w) { static_cast<winMessageParams&>(w).btnCancel()->Press(); });
    pane->Cmd_MacroTest();
    // Names that are no plain names never reach the call.
    pane->fldMacroName()->Text("blink;drv.sys.reset");
    // Here the name becomes part of the script's text, unlike in an install, and the semicolon
    // would start a second statement. It is refused, so the count stays at 2, as it did after
    // Cancel.
    pane->Cmd_MacroTest();
    EXPECT_EQ(root->sent.size(), 2u);
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(MacroPaneTest, RemoteDeleteAndRenameTakeTheDriverFromTheRowAndTheRepliesMoveTheMirror)
{
    pane->Init("lab_esp", "fan");
    // The driver popup shows another driver than the row's.
    Pop_Select(pane->popDeviceDriver().get(), "led");
    pick(":dev.lab_esp.drv.fan.spin");
    // Picking the row has sent a MacroLoad; with it gone, the rename is message 0.
    root->sent.clear();
    pane->Cmd_MacroRename(rowOf(":dev.lab_esp.drv.fan.spin"), "spin", "whirl");
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(sentText(*sent(0), "cmd"), QStringLiteral("MacroRename"));
    EXPECT_EQ(sentText(*sent(0), "driver"), QStringLiteral("fan"));
    EXPECT_EQ(sentText(*sent(0), "oldName"), QStringLiteral("spin"));
    EXPECT_EQ(sentText(*sent(0), "newName"), QStringLiteral("whirl"));
    // The mirror keeps the old name until the device has answered.
    EXPECT_TRUE(MacroPaths::isMacroAt(":dev.lab_esp.drv.fan.spin"));
    // The reply brings the driver and both names back, and these say which entry moves. The driver
    // is "fan" although the popup shows "led".
    root->Event_MessageReceived(reply(root->sent[0].id, "MacroRename",
                                      {{"result", RI20::Value::OK()}, {"driver", text("fan")}, {"oldName", text("spin")}, {"newName", text("whirl")}}));
    EXPECT_FALSE(MacroPaths::entryAt(":dev.lab_esp.drv.fan.spin"));
    EXPECT_TRUE(MacroPaths::isMacroAt(":dev.lab_esp.drv.fan.whirl"));
    EXPECT_EQ(listRows(), QStringList{":dev.lab_esp.drv.fan.whirl"});

    pick(":dev.lab_esp.drv.fan.whirl");
    root->sent.clear();
    answerMsg("OK");
    pane->Cmd_MacroDelete(true);
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(sentText(*sent(0), "cmd"), QStringLiteral("MacroDelete"));
    EXPECT_EQ(sentText(*sent(0), "name"), QStringLiteral("whirl"));
    EXPECT_EQ(sentText(*sent(0), "driverName"), QStringLiteral("fan"));
    EXPECT_TRUE(scriptOf(*sent(0), "onReceive").remove(' ').contains("drv[me.driverName].removeMacro(me.name)"));
    // A reply whose command differs in letter case changes nothing.
    root->Event_MessageReceived(reply(root->sent[0].id, "macrodelete", {{"result", RI20::Value::OK()}, {"driverName", text("fan")}, {"name", text("whirl")}}));
    EXPECT_TRUE(MacroPaths::isMacroAt(":dev.lab_esp.drv.fan.whirl"));
    root->Event_MessageReceived(reply(root->sent[0].id, "MacroDelete", {{"result", RI20::Value::OK()}, {"driverName", text("fan")}, {"name", text("whirl")}}));
    EXPECT_FALSE(MacroPaths::entryAt(":dev.lab_esp.drv.fan.whirl"));
    // Both drivers held the same macro object. Deleting on "fan" takes away that entry alone, and
    // the one on "led" stays.
    EXPECT_TRUE(MacroPaths::isMacroAt(":dev.lab_esp.drv.led.blink"));
    // A name already taken is refused before anything is sent.
    pane->Init("lab_esp", "led");
    // Its own present name counts as taken too.
    pane->Cmd_MacroRename(rowOf(":dev.lab_esp.drv.led.blink"), "blink", "blink");
    EXPECT_EQ(messageBoxes().back(), QStringLiteral("Name allready exists"));
}

TEST_F(MacroPaneTest, HomeMacrosAreSavedFromTheEditorListedOpenedAndDeleted)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_MacroNew();
    pane->fldMacroName()->Text("sum");
    pane->fldParams()->Text("a,b");
    edit("{x=a+b;}");
    // The device path maps into the home tree.
    EXPECT_TRUE(pane->Cmd_MacroSave(":dev.lab_esp.drv.led.sum"));
    // The home path leaves out "drv", and the parameters are put in front of the editor's text as
    // "func (a,b)". The text is stored as typed, without the blanks of a printed program.
    EXPECT_EQ(QString::fromStdString(static_cast<std::string>(MacroPaths::entryAt(":home.mcr.lab_esp.led.sum")->value())),
              QStringLiteral("func (a,b){x=a+b;}"));
    EXPECT_FALSE(pane->fldCode()->isChanged(QString()));
    pane->fldParams()->Text("");
    EXPECT_TRUE(pane->Cmd_MacroSave(":home.mcr.plain"));
    // With the parameters empty no header is written.
    EXPECT_EQ(QString::fromStdString(static_cast<std::string>(MacroPaths::entryAt(":home.mcr.plain")->value())), QStringLiteral("{x=a+b;}"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(engine.saveFolder.path()) + "/data.dat"));

    // Through the dialog; a cancelled one stores nothing.
    answerSave("");
    // An empty answer cancels the dialog, and the command then returns false.
    EXPECT_FALSE(pane->Cmd_MacroSave(""));
    answerSave("viaDialog");
    EXPECT_TRUE(pane->Cmd_MacroSave(""));
    EXPECT_TRUE(MacroPaths::entryAt(":home.mcr.viaDialog"));

    pane->BoxMacros_Show(":home.mcr");
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Macros stored in home.mcr"));
    pane->fldParams()->Text("kept");
    pick(":home.mcr.lab_esp");
    EXPECT_EQ(menuOf(), (QStringList{"New Macro", "-", "Delete Folder", "-", "Save All"}));
    // Opened from the outside in, with the row looked up again each time: the row of "led" exists
    // only after "lab_esp" is expanded.
    pane->BoxMacros()->RowExpandedAt(rowOf(":home.mcr.lab_esp"), true);
    pane->BoxMacros()->RowExpandedAt(rowOf(":home.mcr.lab_esp.led"), true);
    pick(":home.mcr.lab_esp.led.sum");
    // A macro opened from the home tree is shown with its header, and the parameters field keeps
    // what it held. A load from a driver splits the two.
    EXPECT_EQ(code(), QStringLiteral("func (a,b){x=a+b;}"));
    EXPECT_EQ(pane->fldParams()->Text(), QStringLiteral("kept"));
    EXPECT_EQ(selected(*pane->popDeviceDriver()), QStringLiteral("led"));
    answerMsg("OK");
    pane->Cmd_MacroDelete(true);
    EXPECT_FALSE(MacroPaths::entryAt(":home.mcr.lab_esp.led.sum"));
    EXPECT_EQ(rowOf(":home.mcr.lab_esp.led.sum"), -1);
    EXPECT_TRUE(root->sent.empty());
    pick(":home.mcr.plain");
    choose("Delete Folder");
    // This entry works on a single macro as well as on a folder, and it deletes with no answer
    // queued.
    EXPECT_FALSE(MacroPaths::entryAt(":home.mcr.plain"));
    EXPECT_EQ(rowOf(":home.mcr.plain"), -1);
}

TEST_F(MacroPaneTest, ACancelledSaveAfterOkKeepsTheChangesAndStopsTheLoad)
{
    pane->Init("home_desktop", "lamp");
    pane->Cmd_MacroNew();
    edit("{precious}");
    answerMsg("OK");
    answerSave("");
    // OK means to save first, and the save dialog is then cancelled. The check must fail, or the
    // caller would go on and replace text that was stored nowhere.
    EXPECT_FALSE(pane->Check_Saved());
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));
    answerMsg("OK");
    answerSave("");
    // The same two answers, now asked for by the load that follows the selection. The load is
    // dropped, so the editor keeps its text although the row has changed.
    pick(":drv.lamp.blink");
    EXPECT_EQ(code(), QStringLiteral("{precious}"));
    answerMsg("No");
    EXPECT_TRUE(pane->Check_Saved());
    EXPECT_FALSE(pane->fldCode()->isChanged(QString()));
    // "No" gave the changes up and cleared the mark, so this second check passes without asking
    // and needs no answer.
    EXPECT_TRUE(pane->Check_Saved());
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(MacroPaneTest, CopyCutAndPasteCarryTheMacroOfTheSelectedRow)
{
    pane->Init("home_desktop", "lamp");
    // Nothing to paste: no mark, or a mark without a copy.
    EXPECT_EQ(menuOf(), QStringList{"New Macro"});
    ravik::Clipboard().AddRawData("dictHelp", "MCR");
    pane->fldMacroName()->Text("keep");
    // The clipboard has the mark but the dictionary is still empty, so nothing is pasted and the
    // name stays.
    pane->Cmd_MacroPaste();
    EXPECT_EQ(pane->fldMacroName()->Text(), QStringLiteral("keep"));

    // The editor shows another macro than the row: the row's is loaded first.
    install("lamp", "other", "func(q){return(q);}", true);
    pane->Init("home_desktop", "lamp");
    pick(":drv.lamp.other");
    pick(":drv.lamp.blink");
    // Loading by path leaves the selection alone: the row is now "blink" while the editor shows
    // "other".
    pane->Cmd_MacroLoad(":drv.lamp.other");
    ASSERT_EQ(pane->shownMacro(), QStringLiteral(":drv.lamp.other"));
    EXPECT_EQ(menuOf(), (QStringList{"New Macro", "-", "Copy Macro", "Cut Macro", "Paste Macro", "-", "Delete Macro",
                                     "Rename Macro", "-", "Save All"}));
    choose("Cut Macro");
    EXPECT_EQ(ravik::Clipboard().Text(), QStringLiteral("blink"));
    // "a,b" belongs to "blink", the selected row. Taking the editor's content instead would have
    // given the "q" of "other".
    EXPECT_EQ(Globals_lib::dictHelp->Value(ravik::Variant(QStringLiteral("params"))).StringValue(), QStringLiteral("a,b"));
    EXPECT_TRUE(Globals_lib::dictHelp->Value(ravik::Variant(QStringLiteral("code"))).StringValue().contains("return(a + b)"));
    EXPECT_FALSE(MacroPaths::entryAt(":drv.lamp.blink"));

    choose("Paste Macro");
    EXPECT_EQ(pane->fldMacroName()->Text(), QStringLiteral("blink"));
    EXPECT_EQ(pane->fldParams()->Text(), QStringLiteral("a,b"));
    EXPECT_TRUE(code().contains("return(a + b)"));
    EXPECT_TRUE(pane->GroupBox2()->Enabled());
    // Pasting opens the copy as a new macro that belongs to no row yet; it is not installed by
    // this.
    EXPECT_EQ(pane->BoxMacros()->SelectedRowIndex(), -1);
    EXPECT_TRUE(root->sent.empty());
}

TEST_F(MacroPaneTest, CopyOfARemoteRowNotShownWaitsForItsLoad)
{
    pane->Init("lab_esp", "led");
    pick(":dev.lab_esp.drv.led.blink");
    choose("Copy Macro");
    // The first message comes from the selection and the second from Copy. The first is still
    // unanswered, so the editor does not show the macro and Copy has to load it itself.
    ASSERT_EQ(sentCommands(), (QStringList{"MacroLoad", "MacroLoad"}));
    // Nothing is copied before the source is there; a paste at this point would find the
    // dictionary empty.
    EXPECT_EQ(Globals_lib::dictHelp->KeyCount(), 0);
    root->Event_MessageReceived(reply(root->sent[1].id, "MacroLoad",
                                      {{"result", text("func (a,b){return(a+b);}")}, {"absPath", text(":dev.lab_esp.drv.led.blink")},
                                       {"macroName", text("blink")}, {"driverName", text("led")}}));
    EXPECT_EQ(ravik::Clipboard().Text(), QStringLiteral("blink"));
    // The header was split off before copying, so the code is stored without it.
    EXPECT_EQ(Globals_lib::dictHelp->Value(ravik::Variant(QStringLiteral("code"))).StringValue(), QStringLiteral("{return(a+b);}"));
}

TEST_F(MacroPaneTest, SaveAllStopsWithAMessageWhenTheDeviceIsSilentAndTheNextRunCompletes)
{
    Ctrl_Macros::SaveAllTimeoutMs = 50;
    pane->Init("lab_esp", "led");
    pane->fldParams()->Text("");
    pane->Cmd_MacroSaveAll();
    // "led" holds a single macro, so one load is the whole run.
    ASSERT_EQ(sentCommands(), QStringList{"MacroLoad"});
    EXPECT_TRUE(pane->isSaveAll);
    EXPECT_TRUE(appEventually([&] { return !pane->isSaveAll; }));
    EXPECT_TRUE(messageBoxes().back().contains(":dev.lab_esp.drv.led.blink")) << messageBoxes().back().toStdString();
    // No macro of the stopped run may stay in the queue for the next one.
    EXPECT_TRUE(pane->arraySaveAll.isEmpty());
    // The late answer changes nothing.
    root->Event_MessageReceived(reply(root->sent[0].id, "MacroLoad",
                                      {{"result", text("{late}")}, {"absPath", text(":dev.lab_esp.drv.led.blink")},
                                       {"macroName", text("blink")}, {"driverName", text("led")}}));
    // The answer came after the run had ended, so its text must not reach the home tree.
    EXPECT_FALSE(MacroPaths::entryAt(":home.mcr.lab_esp.led.blink"));

    pane->Cmd_MacroSaveAll();
    ASSERT_EQ(root->sent.size(), 2u);
    root->Event_MessageReceived(reply(root->sent[1].id, "MacroLoad",
                                      {{"result", text("func (a,b){return(a+b);}")}, {"absPath", text(":dev.lab_esp.drv.led.blink")},
                                       {"macroName", text("blink")}, {"driverName", text("led")}}));
    // Read without waiting: the reply to the last load ends the run while it is being handled.
    EXPECT_FALSE(pane->isSaveAll);
    EXPECT_EQ(QString::fromStdString(static_cast<std::string>(MacroPaths::entryAt(":home.mcr.lab_esp.led.blink")->value())),
              QStringLiteral("func (a,b){return(a+b);}"));
}

TEST_F(MacroPaneTest, TheEditorsMenuInsertsPathsRefreshesADriverAndItsReplyAddsTheDriverAsMe)
{
    pane->Init("lab_esp", "led");
    Pop_Select(pane->popDeviceDriver().get(), "led");
    std::shared_ptr<ravik::Dictionary> dict = pane->fldCode()->getAutoDict(QString());
    ASSERT_TRUE(dict);
    // Choosing the driver put its tree under "me".
    ASSERT_TRUE(dict->HasKey(ravik::Variant(QStringLiteral("me"))));

    auto base = std::make_shared<ravik::DesktopMenuItem>();
    EXPECT_TRUE(pane->fldCode_ConstructContextualMenu(*base));
    // Follows the texts down the menu one level at a time and returns null as soon as a level is
    // missing.
    auto find = [](std::shared_ptr<ravik::DesktopMenuItem> const& menu, QStringList const& path) {
        std::shared_ptr<ravik::DesktopMenuItem> at = menu;
        for (QString const& text : path) {
            std::shared_ptr<ravik::DesktopMenuItem> next;
            for (int i = 0; at && i < at->Count(); ++i)
                if (at->MenuAt(i)->Text() == text)
                    next = at->MenuAt(i);
            at = next;
        }
        return at;
    };
    std::shared_ptr<ravik::DesktopMenuItem> const level = find(base, {"me", "var", "level"});
    ASSERT_TRUE(level);
    pane->fldCode()->SetCurrentText("");
    // An entry that is a value puts its path into the editor and sends nothing. The driver "led",
    // chosen further down, sends RefreshDriver and leaves the text alone.
    EXPECT_TRUE(pane->fldCode_ContextualMenuItemSelected(*level));
    EXPECT_EQ(code(), QStringLiteral("me.var.level"));
    EXPECT_TRUE(root->sent.empty());

    std::shared_ptr<ravik::DesktopMenuItem> const led = find(base, {"drv", "led"});
    ASSERT_TRUE(led);
    EXPECT_TRUE(pane->fldCode_ContextualMenuItemSelected(*led));
    ASSERT_EQ(sentCommands(), QStringList{"RefreshDriver"});
    EXPECT_EQ(code(), QStringLiteral("me.var.level"));

    // The fresh driver's entries reach the completion of the open document.
    mirror("lab_esp", {"drv", "led", "var", "fresh"}, 1LL);
    root->Event_MessageReceived(reply(root->sent[0].id, "RefreshDriver", {{"result", RI20::Value::OK()}, {"driver", text("led")}}));
    // Fetched again from the open document, because the reply may have put a new dictionary in
    // place of the one read at the start.
    dict = pane->fldCode()->currentEdit->AutoDict;
    ASSERT_TRUE(dict);
    auto const me = dict->Value(ravik::Variant(QStringLiteral("me"))).ObjectValue<ravik::Dictionary>();
    ASSERT_TRUE(me);
    auto const var = me->Value(ravik::Variant(QStringLiteral("var"))).ObjectValue<ravik::Dictionary>();
    ASSERT_TRUE(var);
    EXPECT_TRUE(var->HasKey(ravik::Variant(QStringLiteral("fresh"))));
}

TEST_F(MacroPaneTest, FollowingTheListIntoAHomeFolderRebuildsTheLocationsWithoutListingTwice)
{
    pane->Init("lab_esp", "led");
    pane->fldCode()->SetSaved(true, QString());
    pane->Cmd_MacroSave(":home.mcr.tools.clock.tick");
    pane->Cmd_MacroSave(":home.mcr.tools.clock.tock");
    Pop_Select(pane->popLocation().get(), "home");
    EXPECT_EQ(listRows(), QStringList{":home.mcr.tools"});
    pane->BoxMacros()->SelectedRowIndex(0);
    // Raises the event that a double click would. The row is selected first, as a real click would
    // have done.
    pane->BoxMacros()->DoublePressed.Raise(*pane->BoxMacros(), 0);
    EXPECT_EQ(popupRows(*pane->popLocation()), (QStringList{"fan", "led", "", "tools", "home"}));
    EXPECT_EQ(selected(*pane->popLocation()), QStringLiteral("tools"));
    EXPECT_EQ(listRows(), QStringList{":home.mcr.tools.clock"});
    // A home folder named like no driver leaves the driver popup without a
    // choice and becomes the pane's driver.
    pane->BoxMacros()->SelectedRowIndex(0);
    pane->BoxMacros()->DoublePressed.Raise(*pane->BoxMacros(), 0);
    // Each folder entered is added above its parent, "clock" above "tools" above "home". Going
    // back to "tools" drops "clock" again.
    EXPECT_EQ(popupRows(*pane->popLocation()), (QStringList{"fan", "led", "", "clock", "tools", "home"}));
    Pop_Select(pane->popLocation().get(), "tools");
    EXPECT_EQ(popupRows(*pane->popLocation()), (QStringList{"fan", "led", "", "tools", "home"}));
    // A second listing during the rebuild would show this row twice.
    EXPECT_EQ(listRows(), QStringList{":home.mcr.tools.clock"});
    EXPECT_EQ(selected(*pane->popDeviceDriver()), QStringLiteral("<none>"));
    EXPECT_EQ(pane->driverName, QStringLiteral("tools"));
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Macros stored in home.mcr.tools"));
}
