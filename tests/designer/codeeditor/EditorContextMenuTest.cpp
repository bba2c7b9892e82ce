// The editor control's context menu: the host's menu by default, and the
// control's own document menu with SimpleContextualMenu: its entries and
// their enabled states, its file dialogs through scripted answers, saving,
// building and the completion sources from the engine running in this
// process.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "engine/system/System.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/HostEngine.h"
#include "tests/support/qt/QtTest.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>

#include <gtest/gtest.h>

using namespace editortest;
using editstate::dictText;

namespace {

// A menu entry as the tests compare it. The defaulted equality lets whole menus be compared as
// vectors.
struct Entry {
    QString caption;
    bool enabled;
    friend bool operator==(Entry const&, Entry const&) = default;
    // GoogleTest prints the entries of a failed comparison with this, for example "Redo (off)".
    friend std::ostream& operator<<(std::ostream& out, Entry const& e)
    {
        return out << e.caption.toStdString() << (e.enabled ? "" : " (off)");
    }
};

// Takes the top level in menu order; submenus are not entered.
std::vector<Entry> entriesOf(ravik::DesktopMenuItem const& menu)
{
    std::vector<Entry> entries;
    for (int i = 0; i < menu.Count(); ++i)
        entries.push_back({menu.MenuAt(i)->Text(), menu.MenuAt(i)->Enabled()});
    return entries;
}

// For menus where the enabled state doesn't matter; also used on the submenu of "Select Device".
QStringList captionsOf(ravik::DesktopMenuItem const& menu)
{
    QStringList captions;
    for (int i = 0; i < menu.Count(); ++i)
        captions << menu.MenuAt(i)->Text();
    return captions;
}

// An editor with its own menu switched on and a host that writes down what it is asked to do.
// Tests build the menu or choose an entry by its caption, then look at the document, the events
// and the dialog requests.
class EditorContextMenuTest : public qvtest::HostEngineFixture<ravik::QtHost> {
protected:
    static void SetUpTestSuite() { qvtest::qtApp(); }

    // The handlers are attached before the editor opens. They capture this fixture, whose members
    // are all initialised by the time the constructor's body runs.
    EditorContextMenuTest()
    {
        window = openEditor(EditorSetup().beforeOpening([this](Ctrl_CodeFinal& e) {
            e.SimpleContextualMenu = true;
            // Answers with storeAnswer, so a test can play a host that fails to save by setting it
            // to false.
            e.Data_Store.AddHandler([this](std::shared_ptr<CEditData> d) {
                events << "store " + d->getText();
                return storeAnswer;
            });
            e.Data_Build.AddHandler([this](std::shared_ptr<CEditData> d) {
                events << "build " + d->getText();
                return QStringLiteral("ignored");
            });
            // Answers 1 without noting an event, so closing a document leaves no trace in the
            // lists the tests compare.
            e.Data_Close.AddHandler([](std::shared_ptr<CEditData>) { return std::int64_t(1); });
        }));
        editor = window->editor.get();
    }
    // Closes the windows while the members that the handlers write to are still alive.
    ~EditorContextMenuTest() override { qvtest::closeAllWindows(); }

    // Builds the menu as a right click does; its answer in `answer`.
    std::shared_ptr<ravik::DesktopMenuItem> menu(bool* answer = nullptr)
    {
        auto base = std::make_shared<ravik::DesktopMenuItem>();
        // Calls the event directly, so no menu pops up. The fixed position 10,10 is what a host's
        // handler receives.
        bool const built = editor->Event_ConstructContextualMenu(*base, 10, 10);
        if (answer)
            *answer = built;
        return base;
    }

    // Chooses the entry of that caption (at any depth) of a freshly built
    // menu.
    bool choose(QString const& caption)
    {
        // Built anew for each choice, so the entries match the document's present state.
        auto const base = menu();
        std::shared_ptr<ravik::DesktopMenuItem> item;
        // Looks at the entries and their direct children; the first match ends both loops.
        for (int i = 0; i < base->Count() && !item; ++i) {
            if (base->MenuAt(i)->Text() == caption)
                item = base->MenuAt(i);
            for (int j = 0; j < base->MenuAt(i)->Count() && !item; ++j) {
                if (base->MenuAt(i)->MenuAt(j)->Text() == caption)
                    item = base->MenuAt(i)->MenuAt(j);
            }
        }
        // A caption the menu doesn't offer is sent as a bare item, which lets a test choose a
        // device that doesn't exist. The enabled state isn't looked at either, so an entry that is
        // off would be sent as well.
        if (!item)
            item = std::make_shared<ravik::DesktopMenuItem>(caption);
        return editor->Event_ContextualMenuItemSelected(*item);
    }

    QString file(QString const& name) const { return home.file(name); }

    // Writes to the engine's process-wide tree, under "dev". The menu lists these keys as devices
    // the next time it is built.
    static void addDevice(char const* key, qv2core::PNewValue value)
    {
        qv2core::System::globalVals["dev"][key] = value;
    }

    qvtest::TempHome home;
    qvtest::ScriptedDialogs dialogs;
    std::shared_ptr<EditorWindow> window;
    Ctrl_CodeFinal* editor = nullptr;
    // What the host was asked to do, each with the text of the document concerned.
    QStringList events;
    bool storeAnswer = true;
};

TEST_F(EditorContextMenuTest, WithoutTheOwnMenuTheHostBuildsAndHandlesIt)
{
    editor->SimpleContextualMenu = false;
    editor->Cmd_Open(QString(), QStringLiteral("x"), nullptr, true, false);
    // Starts as true so that the false checked below must come from the call.
    bool answer = true;
    EXPECT_EQ(menu(&answer)->Count(), 0);
    EXPECT_FALSE(answer);
    ravik::DesktopMenuItem picked(QStringLiteral("Copy"));
    EXPECT_FALSE(editor->Event_ContextualMenuItemSelected(picked));

    // Puts the position into the caption, which proves that the coordinates reach the host
    // unchanged.
    editor->ConstructContextualMenu.AddHandler([](ravik::DesktopMenuItem& base, int x, int y) {
        base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Host %1,%2").arg(x).arg(y)));
        return true;
    });
    QStringList chosen;
    editor->ContextualMenuItemSelected.AddHandler([&chosen](ravik::DesktopMenuItem& item) {
        chosen << item.Text();
        return true;
    });
    auto const built = menu(&answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(captionsOf(*built), QStringList({"Host 10,10"}));
    // With the own menu off, the chosen item goes to the host's handler, and its true is passed
    // back.
    EXPECT_TRUE(editor->Event_ContextualMenuItemSelected(*built->MenuAt(0)));
    EXPECT_EQ(chosen, QStringList({"Host 10,10"}));
}

TEST_F(EditorContextMenuTest, TheOwnMenuEnablesByTheDocumentsState)
{
    // No document is open yet, so the commands that need one are absent, and without AllowNew so
    // is "New".
    editor->AllowNew = false;
    bool answer = false;
    EXPECT_EQ(captionsOf(*menu(&answer)), QStringList({"Open File"}));
    EXPECT_TRUE(answer);

    editor->AllowNew = true;
    // Leaves no text to paste, so "Paste" has to be off.
    ravik::Clipboard().Clear();
    editor->Cmd_Open(QString(), QStringLiteral("text"), nullptr, true, false);
    auto const fresh = menu(&answer);
    EXPECT_FALSE(answer);
    // "Undo" is on even for a document that was just opened, while "Redo" needs a step that was
    // undone.
    EXPECT_EQ(entriesOf(*fresh), (std::vector<Entry>{{"New", true},
                                                     {"Open File", true},
                                                     {"Undo", true},
                                                     {"Redo", false},
                                                     {"Copy", false},
                                                     {"Cut", false},
                                                     {"Paste", false},
                                                     {"Save", true},
                                                     {"Save as", true},
                                                     {"Select Device", true},
                                                     {"Build", true}}));
    // Entry 9 is "Select Device"; "Home" is there without any known device.
    EXPECT_EQ(captionsOf(*fresh->MenuAt(9)), QStringList({"Home"}));

    // A selection, text on the clipboard, a step undone, known devices.
    editor->currentEdit->SelLine = 0;
    editor->currentEdit->SelPosition = 0;
    editor->currentEdit->EditPosition = 2;
    ravik::Clipboard().Text(QStringLiteral("clip"));
    editor->SetCurrentText(QStringLiteral("second"));
    // One step back makes "Redo" available. The selection made before the text change still
    // counts, so "Copy" and "Cut" are on.
    editor->currentEdit->undo();
    addDevice("lab_esp1", qv2core::PNewValue(qv2core::V_MAP));
    addDevice("lab_esp2", qv2core::PNewValue(qv2core::V_MAP));
    auto const later = menu();
    EXPECT_EQ(entriesOf(*later)[3], (Entry{"Redo", true}));
    EXPECT_EQ(entriesOf(*later)[4], (Entry{"Copy", true}));
    EXPECT_EQ(entriesOf(*later)[5], (Entry{"Cut", true}));
    EXPECT_EQ(entriesOf(*later)[6], (Entry{"Paste", true}));
    // Devices follow "Home" by their keys in "dev".
    EXPECT_EQ(captionsOf(*later->MenuAt(9)), QStringList({"Home", "lab_esp1", "lab_esp2"}));
}

TEST_F(EditorContextMenuTest, CommandsActOnTheCurrentDocument)
{
    editor->Cmd_Open(QString(), QStringLiteral("one"), nullptr, true, false);
    editor->SetCurrentText(QStringLiteral("two"));
    EXPECT_TRUE(choose("Undo"));
    EXPECT_EQ(editor->GetCurrentText(QString()), "one");
    EXPECT_TRUE(choose("Redo"));
    EXPECT_EQ(editor->GetCurrentText(QString()), "two");
    // Selects "wo" in "two". Cutting leaves "t", and since pasting doesn't use up the clipboard,
    // two pastes give "twowo".
    editor->currentEdit->SelLine = 0;
    editor->currentEdit->SelPosition = 1;
    editor->currentEdit->EditPosition = 3;
    EXPECT_TRUE(choose("Cut"));
    EXPECT_EQ(ravik::Clipboard().Text(), "wo");
    EXPECT_TRUE(choose("Paste"));
    EXPECT_TRUE(choose("Paste"));
    EXPECT_EQ(editor->GetCurrentText(QString()), "twowo");
    EXPECT_TRUE(choose("Build"));
    EXPECT_EQ(events, QStringList({"build twowo"}));

    // Saving is the host's: without success the user is told.
    events.clear();
    EXPECT_TRUE(choose("Save"));
    EXPECT_EQ(events, QStringList({"store twowo"}));
    // A successful save shows no message.
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
    storeAnswer = false;
    EXPECT_TRUE(choose("Save"));
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_EQ(ravik::Dialogs::Requests()[0].text, "Saving failed");
    // A failed save must leave the document marked as changed, or the user's edits would pass for
    // stored.
    EXPECT_TRUE(editor->currentEdit->isChanged);

    EXPECT_TRUE(choose("New"));
    EXPECT_EQ(editor->GetCurrentText(QString()), "");
}

TEST_F(EditorContextMenuTest, OpenFileAndSaveAsGoThroughTheFileDialogs)
{
    editor->Cmd_Open(QString(), QStringLiteral("kept"), nullptr, true, false);
    // Cancelled: nothing happens.
    ravik::Dialogs::QueueFileAnswer(nullptr);
    EXPECT_TRUE(choose("Open File"));
    EXPECT_EQ(editor->GetCurrentText(QString()), "kept");

    // The two bytes \xc3\xa4 are one character in UTF-8, so the check below also covers decoding.
    qvtest::writeFile(file("script.txt"), QByteArray("a = 1;\nb = \xc3\xa4;"));
    // The answer has to be queued before the command, which asks for the file while it runs.
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(file("script.txt")));
    EXPECT_TRUE(choose("Open File"));
    EXPECT_EQ(editor->GetCurrentText(QString()), QString::fromUtf8("a = 1;\nb = \xc3\xa4;"));
    // The document keeps the path with the platform's separators, whereas Qt paths use forward
    // slashes.
    EXPECT_EQ(editor->currentEdit->path, QDir::toNativeSeparators(file("script.txt")));
    EXPECT_FALSE(editor->currentEdit->isCode);

    // Save as replaces a longer file whole with exactly the text.
    editor->SetCurrentText(QStringLiteral("short\nlines"));
    // 500 bytes against the 11 of the new text: writing over the start without truncating would
    // leave the rest of the old content behind.
    qvtest::writeFile(file("out.txt"), QByteArray(500, 'x'));
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(file("out.txt")));
    EXPECT_TRUE(choose("Save as"));
    EXPECT_EQ(qvtest::readFile(file("out.txt")), "short\nlines");
    ravik::Dialogs::QueueFileAnswer(nullptr);
    EXPECT_TRUE(choose("Save as"));
    EXPECT_EQ(qvtest::readFile(file("out.txt")), "short\nlines");
    // No queued answer is left over, so each of the four commands really opened its dialog, the
    // cancelled ones included.
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(EditorContextMenuTest, CompletionSourcesComeFromTheEngineTree)
{
    // Opened without a dictionary, so what is found afterwards comes from choosing a source.
    editor->Cmd_Open(QString(), QStringLiteral("mine = 1"), nullptr, false, false);
    EXPECT_TRUE(choose("Home"));
    auto const home = editor->currentEdit->AutoDict;
    ASSERT_NE(home, nullptr);
    // Stops the test if "drv" is no level, because the next line dereferences it.
    ASSERT_TRUE(home->Value("drv").IsA<ravik::Dictionary>());
    EXPECT_TRUE(home->Value("drv").ObjectValue<ravik::Dictionary>()->HasKey("sys"));
    // A name gathered from the document's own text is filed with "*" as its value, beside the
    // names from the engine.
    EXPECT_EQ(home->Value("mine").StringValue(), "*");
    EXPECT_TRUE(home->HasKey("foreach"));
    EXPECT_TRUE(editor->currentEdit->isCode);

    // A device: the tree filed under its key in "dev".
    qv2core::PNewValue device(qv2core::V_MAP);
    // Indexing creates the levels on the way. The number itself doesn't reach the completion
    // dictionary, where "pin" has an empty text.
    device["drv"]["led"]["cfg"]["pin"] = qv2core::PNewValue(std::int64_t(4));
    // The key contains a dot and must be looked up as one name, not as a path through two levels.
    addDevice("lab.esp1", device);
    addDevice("plain", qv2core::PNewValue(std::int64_t(3)));
    // Cleared so that the check after the choice proves that choosing a device sets it.
    editor->currentEdit->isCode = false;
    EXPECT_TRUE(choose("lab.esp1"));
    EXPECT_EQ(dictText(editor->currentEdit->AutoDict->Value("drv").ObjectValue<ravik::Dictionary>()),
              R"J({"led":{"cfg":{"pin":""}}})J");
    EXPECT_TRUE(editor->currentEdit->isCode);
    // A missing device, or one that is no map: the keywords alone.
    std::shared_ptr<ravik::Dictionary> const keywords = CEditData::createAutoDict(nullptr, true);
    // "plain" exists but holds a number, "ghost" isn't in the tree, and the last one spells a
    // device as a path.
    for (QString const& device : {QStringLiteral("plain"), QStringLiteral("ghost"), QStringLiteral(":dev.plain")}) {
        EXPECT_TRUE(choose(device));
        auto const got = editor->currentEdit->AutoDict;
        // The document's text adds this name to whatever dictionary it gets; without it the
        // keywords can be compared exactly.
        got->Remove("mine");
        EXPECT_EQ(dictText(got), dictText(keywords)) << device.toStdString();
    }
}

TEST_F(EditorContextMenuTest, ARightClickOnTheTextShowsTheMenu)
{
    editor->Cmd_Open(QString(), QStringLiteral("build me"), nullptr, true, false);
    // Queued first because sendEvent returns only after the menu has been shown and answered.
    ravik::Dialogs::QueueChoice(QStringLiteral("Build"));
    QPoint const at(100, 30);
    // The event carries the position twice, relative to the widget and on the screen.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, editor->CnvText()->widget()->mapToGlobal(at));
    QApplication::sendEvent(editor->CnvText()->widget(), &click);
    EXPECT_EQ(events, QStringList({"build build me"}));
    ASSERT_FALSE(ravik::Dialogs::Requests().empty());
    EXPECT_EQ(ravik::Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::PopupMenu);
    // The popup's choices include the entry that opens the submenu.
    EXPECT_TRUE(ravik::Dialogs::Requests().back().choices.contains("Select Device"));
}

} // namespace
