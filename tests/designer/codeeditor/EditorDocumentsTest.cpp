// The editor control's documents: opening, creating, switching and closing
// them by key in both modes, the unsaved-changes question, the queries and
// the clipboard commands.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/qt/QtTest.h"

#include <gtest/gtest.h>

#include <optional>

using namespace editortest;

namespace {

// What the host saw: one word per event, with the document's text.
class HostLog {
public:
    // Data_Close and Data_Store get a handler only when their answer holds a value, so
    // std::nullopt stands for a host that never registered one; the open and new events are logged
    // in either case. The handlers keep a pointer to this log, so a test declares its HostLog
    // before the window, which is then destroyed first.
    void attach(Ctrl_CodeFinal& editor, std::optional<std::int64_t> closeAnswer, std::optional<bool> storeAnswer)
    {
        // The answer is captured by value because the handler runs long after attach has returned.
        // Reading it there without a check is fine, since the handler exists only if the optional
        // was filled.
        if (closeAnswer)
            editor.Data_Close.AddHandler([this, closeAnswer](std::shared_ptr<CEditData> d) {
                events << "close " + d->getText();
                return *closeAnswer;
            });
        if (storeAnswer)
            editor.Data_Store.AddHandler([this, storeAnswer](std::shared_ptr<CEditData> d) {
                events << "store " + d->getText();
                return *storeAnswer;
            });
        editor.Data_Open.AddHandler([this](std::shared_ptr<CEditData> d) { events << "open " + d->getText(); });
        editor.Data_New.AddHandler([this](std::shared_ptr<CEditData> d) { events << "new " + d->getText(); });
    }

    // Entries stand in the order the events arrived. Tests clear the list after their setup, so
    // that what follows is the work of the step under test.
    QStringList events;
};

class EditorDocumentsTest : public qvtest::QtTest {};

// Runs every operation against every answer, 5 times 7 pairs, each in a window of its own so that
// no document or handler carries over to the next pair.
TEST_F(EditorDocumentsTest, AChangedDocumentGoesOnlyWhenTheHostLetsItGo)
{
    // The host's answers: no handler, 0, 1, or 2 with a store that
    // succeeds, fails or is not handled.
    struct Answer {
        char const* name;
        std::optional<std::int64_t> close;
        // std::nullopt attaches no store handler at all, which differs from false, a handler that
        // reports failure.
        std::optional<bool> store;
        bool drops;
        // The close and store entries expected in the log, joined by commas in their order; empty
        // when no question may reach the host.
        char const* events;
    };
    // The rows for 0 and 1 attach a store that would succeed, so a store call that should not
    // happen shows up as an extra entry in the log. The row for 7 pins down that an answer other
    // than 0 and 2 lets the document go just as 1 does.
    Answer const answers[] = {
        {"no handler", std::nullopt, std::nullopt, false, ""},
        {"0", 0, true, false, "close old"},
        {"1", 1, true, true, "close old"},
        {"7", 7, std::nullopt, true, "close old"},
        {"2, stored", 2, true, true, "close old,store old"},
        // A store that fails, or that nobody makes, keeps the changes.
        {"2, store failed", 2, false, false, "close old,store old"},
        {"2, no store handler", 2, std::nullopt, false, "close old"},
    };
    // The operations that drop a document, and whether it is gone after.
    struct Operation {
        char const* name;
        bool multi;
        std::function<void(Ctrl_CodeFinal&)> run;
        // Judges by what is left: the text "new" in place of the old one, no current document, or
        // the key "old" gone while "other" is current.
        std::function<bool(Ctrl_CodeFinal&)> dropped;
    };
    // The single-document operations replace or close the one document. The other two need the
    // second document "other", which the loop below opens for them, and ":old" also shows that
    // closing accepts the colon.
    Operation const operations[] = {
        {"Cmd_Open single", false, [](Ctrl_CodeFinal& e) { e.Cmd_Open(QString(), "new", nullptr, true, false); },
         [](Ctrl_CodeFinal& e) { return e.GetCurrentText(QString()) == "new"; }},
        {"Cmd_New single", false, [](Ctrl_CodeFinal& e) { e.Cmd_New(nullptr, "n", "new"); },
         [](Ctrl_CodeFinal& e) { return e.GetCurrentText(QString()) == "new"; }},
        {"Cmd_Close single", false, [](Ctrl_CodeFinal& e) { e.Cmd_Close(QString()); },
         [](Ctrl_CodeFinal& e) { return e.currentEdit == nullptr; }},
        {"Cmd_Close current", true, [](Ctrl_CodeFinal& e) { e.Cmd_Close(":old"); },
         [](Ctrl_CodeFinal& e) { return !e.isOpen("old") && e.GetCurrentText(QString()) == "other"; }},
        {"Cmd_Close other", true,
         [](Ctrl_CodeFinal& e) {
             // Opening a key that is already open just switches to it, so "old" stays open but is
             // no longer current when it is closed. The empty text passed here is ignored, which
             // is why "other" still reads "other" afterwards.
             e.Cmd_Open("other", QString(), nullptr, true, false);
             e.Cmd_Close("old");
         },
         [](Ctrl_CodeFinal& e) { return !e.isOpen("old") && e.GetCurrentText(QString()) == "other"; }},
    };
    for (Operation const& operation : operations) {
        for (Answer const& answer : answers) {
            SCOPED_TRACE(testing::Message() << operation.name << ", answer " << answer.name);
            HostLog host;
            auto window = openEditor(EditorSetup().multiDocument(operation.multi).beforeOpening(
                [&](Ctrl_CodeFinal& e) { host.attach(e, answer.close, answer.store); }));
            Ctrl_CodeFinal& editor = *window->editor;
            // "other" has to be opened before "old": the last one opened is current, and the
            // changed flag set below must land on "old".
            if (operation.multi)
                editor.Cmd_Open("other", "other", nullptr, true, false);
            editor.Cmd_Open("old", "old", nullptr, true, false);
            editor.currentEdit->isChanged = true;
            host.events.clear();
            operation.run(editor);
            // The operations also log open and new events, for example "open new", and these
            // depend on the operation rather than on the answer. Dropping them lets one expected
            // text per answer serve all operations.
            host.events.removeIf([](QString const& e) { return !e.startsWith("close") && !e.startsWith("store"); });
            EXPECT_EQ(host.events.join(','), answer.events);
            EXPECT_EQ(operation.dropped(editor), answer.drops);
            // A refused operation must leave the old document open too. In multi-document mode it
            // is asked for by its key, in single-document mode by the empty key.
            if (!answer.drops) {
                EXPECT_TRUE(editor.isOpen(operation.multi ? "old" : QString()));
            }
        }
    }
}

// The host would answer 0 and so refuse, which means a question asked by mistake would show twice:
// as a "close" entry and as a document that stayed.
TEST_F(EditorDocumentsTest, AnUnchangedDocumentGoesWithoutAQuestion)
{
    HostLog host;
    auto window = openEditor(EditorSetup().beforeOpening([&](Ctrl_CodeFinal& e) { host.attach(e, 0, true); }));
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_New(nullptr, "n", "first");
    editor.Cmd_Open(QString(), "second", nullptr, false, false);
    editor.Cmd_Close(QString());
    EXPECT_EQ(host.events, QStringList({"new first", "open second"}));
    EXPECT_EQ(editor.currentEdit, nullptr);
}

TEST_F(EditorDocumentsTest, KeysNameDocumentsWithOrWithoutALeadingColon)
{
    HostLog host;
    auto window = openEditor(EditorSetup().multiDocument().beforeOpening([&](Ctrl_CodeFinal& e) { host.attach(e, 1, true); }));
    Ctrl_CodeFinal& editor = *window->editor;
    auto dictionary = std::make_shared<ravik::Dictionary>();
    editor.Cmd_Open(":onSend", "send", dictionary, true, false);
    EXPECT_EQ(editor.currentEdit->path, "onSend");
    EXPECT_EQ(editor.currentEdit->AutoDict, dictionary);
    // The fourth argument ends up in isCode, and a null dictionary is kept as null rather than
    // taken over from the document opened before.
    editor.Cmd_Open("onReceive", "receive", nullptr, false, false);
    EXPECT_EQ(editor.currentEdit->AutoDict, nullptr);
    EXPECT_FALSE(editor.currentEdit->isCode);

    // Opening an open key switches to it; its text and dictionary stay
    // unless the text is to be replaced.
    host.events.clear();
    // "onSend" was opened with true and is now opened with false: isCode follows the new call
    // although text and dictionary do not, and the host still gets an open event, carrying the
    // kept text.
    editor.Cmd_Open("onSend", "ignored", std::make_shared<ravik::Dictionary>(), false, false);
    EXPECT_EQ(editor.GetCurrentText(QString()), "send");
    EXPECT_EQ(editor.currentEdit->AutoDict, dictionary);
    EXPECT_FALSE(editor.currentEdit->isCode);
    EXPECT_EQ(host.events, QStringList({"open send"}));
    editor.currentEdit->isChanged = true;
    // The last argument asks for the text to be replaced. This happens within the open document,
    // so its changed flag survives and its place among the keys stays the same.
    editor.Cmd_Open(":onSend", "replaced", nullptr, true, true);
    EXPECT_EQ(editor.GetCurrentText(QString()), "replaced");
    EXPECT_TRUE(editor.currentEdit->isChanged);
    EXPECT_EQ(keysOf(editor), QStringList({"onSend", "onReceive"}));

    // The empty key is a key like any other; ":" alone names it.
    editor.Cmd_Open(QString(), "nameless", nullptr, true, false);
    EXPECT_EQ(keysOf(editor), QStringList({"onSend", "onReceive", ""}));
    EXPECT_EQ(editor.GetCurrentText(":"), "nameless");
    // One leading colon is taken off, no more. ":" therefore becomes the empty key, while "::"
    // becomes the key ":", which names no document here.
    EXPECT_EQ(editor.GetCurrentText("::"), "");
}

TEST_F(EditorDocumentsTest, NewDocumentsTakeTheFirstFreeNumberedName)
{
    HostLog host;
    auto window = openEditor(EditorSetup().multiDocument().beforeOpening([&](Ctrl_CodeFinal& e) { host.attach(e, 1, true); }));
    Ctrl_CodeFinal& editor = *window->editor;
    // The first document takes the bare name; the number starts at 1 with the second, giving
    // "Untitled", "Untitled_1" and "Untitled_2".
    for (int i = 0; i < 3; ++i)
        editor.Cmd_New(nullptr, "Untitled", QStringLiteral("t%1").arg(i));
    EXPECT_EQ(keysOf(editor), QStringList({"Untitled", "Untitled_1", "Untitled_2"}));
    // The made-up name serves as key only: the path stays empty.
    EXPECT_EQ(editor.currentEdit->path, "");
    EXPECT_FALSE(editor.currentEdit->isChanged);
    EXPECT_EQ(host.events.last(), "new t2");
    // Closing the middle document frees its number. The next new one takes "Untitled_1" again
    // instead of counting on to 3, and is added at the end of the keys, not in the old place.
    editor.Cmd_Close("Untitled_1");
    editor.Cmd_New(nullptr, "Untitled", "again");
    EXPECT_EQ(keysOf(editor), QStringList({"Untitled", "Untitled_2", "Untitled_1"}));
    // The name is taken as a whole, without reading the number in it: "Untitled_2" is in use, so
    // the result is "Untitled_2_1" and not "Untitled_3".
    editor.Cmd_New(nullptr, "Untitled_2", "x");
    // A leading ":" stays part of a new document's name.
    editor.Cmd_New(nullptr, ":lead", "y");
    EXPECT_EQ(keysOf(editor), QStringList({"Untitled", "Untitled_2", "Untitled_1", "Untitled_2_1", ":lead"}));
    // The query takes one colon off, so a key that itself begins with a colon has to be asked for
    // with two.
    EXPECT_EQ(editor.GetCurrentText("::lead"), "y");
}

TEST_F(EditorDocumentsTest, ClosingPicksTheNextCurrentDocument)
{
    auto window = openEditor(EditorSetup().multiDocument());
    Ctrl_CodeFinal& editor = *window->editor;
    for (char const* key : {"a", "b", "c"})
        editor.Cmd_Open(key, key, nullptr, true, false);
    // A document that is not current goes alone.
    editor.Cmd_Close("a");
    EXPECT_EQ(editor.GetCurrentText(QString()), "c");
    // The current one hands over to the first remaining key.
    editor.Cmd_Close("c");
    EXPECT_EQ(editor.GetCurrentText(QString()), "b");
    // A key that names nothing changes nothing.
    editor.Cmd_Close("missing");
    EXPECT_EQ(keysOf(editor), QStringList({"b"}));
    // The empty key only stops the current document being current.
    editor.Cmd_Close(QString());
    EXPECT_EQ(editor.currentEdit, nullptr);
    EXPECT_EQ(keysOf(editor), QStringList({"b"}));
    // The document is still open but not current. Opening its key makes it current again, so the
    // next close is that of the last current document.
    editor.Cmd_Open("b", QString(), nullptr, true, false);
    editor.Cmd_Close("b");
    EXPECT_EQ(editor.currentEdit, nullptr);
    EXPECT_EQ(editor.multiDictionary->KeyCount(), 0);
    // The view is cleared.
    EXPECT_EQ(pixel(*editor.imgNext, 100, 30).Alpha(), 255);
}

TEST_F(EditorDocumentsTest, QueriesAnswerForTheDocumentTheKeyNames)
{
    struct Case {
        bool multi;
        char const* key;
        char const* text;
        char const* code;
        bool open;
        bool changed;
    };
    // The current document is "cur" holding "a // c", changed; in
    // multi-document mode "other" holds "b" and is not changed.
    for (Case const& c : {Case{false, "", "a // c", ":a ", true, true}, Case{false, "other", "", "", true, true},
                          Case{true, "", "a // c", ":a ", true, true}, Case{true, ":cur", "a // c", ":a ", true, true},
                          Case{true, "other", "b", ":b", true, false}, Case{true, "missing", "", "", false, false}}) {
        SCOPED_TRACE(testing::Message() << (c.multi ? "multi " : "single ") << '"' << c.key << '"');
        auto window = openEditor(EditorSetup().multiDocument(c.multi));
        Ctrl_CodeFinal& editor = *window->editor;
        if (c.multi)
            editor.Cmd_Open("other", "b", nullptr, true, false);
        editor.Cmd_Open("cur", "a // c", nullptr, true, false);
        editor.currentEdit->isChanged = true;
        EXPECT_EQ(editor.GetCurrentText(c.key), c.text);
        // The code is the text behind a ":" with the comment cut. The blank before the comment
        // remains, so "a // c" gives ":a ".
        EXPECT_EQ(editor.GetCurrentCode(c.key), c.code);
        // In single-document mode isOpen and isChanged answer for the one document whatever the
        // key, so "other" gives true twice there although both text queries come back empty.
        EXPECT_EQ(editor.isOpen(c.key), c.open);
        EXPECT_EQ(editor.isChanged(c.key), c.changed);
        // SetSaved turns the flag of the document the text query names.
        editor.SetSaved(false, c.key);
        // The flag was true before, so it ends up false only if this call reached the current
        // document. For "other" and "missing" it must still be true.
        editor.SetSaved(true, c.key);
        bool const named = QString(c.text) == "a // c";
        EXPECT_EQ(editor.currentEdit->isChanged, !named);
    }
    // Without a document the queries answer empty.
    auto window = openEditor();
    EXPECT_EQ(window->editor->GetCurrentText(QString()), "");
    EXPECT_EQ(window->editor->GetCurrentCode(QString()), "");
    EXPECT_FALSE(window->editor->isOpen(QString()));
    EXPECT_FALSE(window->editor->isChanged(QString()));
    window->editor->SetSaved(false, QString());
    window->editor->SetCurrentText("ignored");
    EXPECT_EQ(window->editor->currentEdit, nullptr);
}

TEST_F(EditorDocumentsTest, OpeningCreatingAndClosingHideTheErrorList)
{
    auto window = openEditor(EditorSetup().multiDocument());
    Ctrl_CodeFinal& editor = *window->editor;
    // The steps build on one another: the last closes the "n" that the second created. The list is
    // shown again before each, so that each has something to hide.
    std::vector<std::function<void()>> const steps = {
        [&] { editor.Cmd_Open("a", "x", nullptr, true, false); },
        [&] { editor.Cmd_New(nullptr, "n", "y"); },
        [&] { editor.Cmd_Close("n"); },
    };
    for (auto const& step : steps) {
        editor.Cmd_SetErrorBox(true);
        step();
        EXPECT_FALSE(editor.LBErrors()->Visible());
        EXPECT_EQ(editor.CnvText()->Height(), 173);
    }
}

TEST_F(EditorDocumentsTest, ClipboardCommandsActOnTheSelection)
{
    auto window = openEditor();
    Ctrl_CodeFinal& editor = *window->editor;
    ravik::Clipboard clipboard;
    // Without a document nothing happens.
    clipboard.Text("kept");
    editor.Cmd_Cut();
    editor.Cmd_Paste();
    EXPECT_EQ(clipboard.Text(), "kept");

    editor.Cmd_Open(QString(), "one\ntwo\nthree", nullptr, true, false);
    CEditData& document = *editor.currentEdit;
    editstate::load(document, {{"one", "two", "three"}, {2, 2}, {0, 1}});
    editor.Cmd_Copy();
    EXPECT_EQ(clipboard.Text(), "ne\ntwo\nth");
    EXPECT_EQ(document.getText(), "one\ntwo\nthree");
    editor.Cmd_Cut();
    // What is left of the first and last line is joined, "o" and "ree", and the cursor stands at
    // the joint.
    EXPECT_EQ(editstate::stateOf(document), (editstate::EditState{{"oree"}, {0, 1}, editstate::NoSelection}));
    EXPECT_TRUE(document.isChanged);

    // Nothing selected: the clipboard gets the empty text.
    document.isChanged = false;
    // Even a cut that removes nothing overwrites the clipboard and marks the document as changed,
    // which is why the flag was reset just before.
    editor.Cmd_Cut();
    EXPECT_EQ(clipboard.Text(), "");
    EXPECT_EQ(document.getText(), "oree");
    EXPECT_TRUE(document.isChanged);

    clipboard.Text("A\nB");
    editor.Cmd_Paste();
    // The pasted line break splits "oree" at column 1: "A" ends the first line, "B" begins the
    // second, and the cursor stands behind the "B".
    EXPECT_EQ(editstate::stateOf(document), (editstate::EditState{{"oA", "Bree"}, {1, 1}, editstate::NoSelection}));
    // A clipboard without text leaves the document alone.
    clipboard.Clear();
    editor.Cmd_Paste();
    EXPECT_EQ(document.getText(), "oA\nBree");
}

} // namespace
