// The editor control's keys: the formatting aids, the Command shortcuts,
// the field and parameter jumps, Escape, the keys that change nothing, the
// arrows with and without Shift, the scrolling that follows the cursor, and
// the same keys as real key events on the focused control.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Keyboard.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace editortest;
using editstate::Cursor;
using editstate::EditState;
using editstate::NoSelection;

namespace {

QString const Cmd = QStringLiteral("cmd");

// Wraps one character code in a one-character string, the form in which Ev_KeyDown takes its keys.
// Here 8 is Backspace, 9 Tab, 13 Return, 27 Escape, 28 to 31 Left, Right, Up and Down, and 127
// Delete.
QString code(int c)
{
    return QString(QChar(char16_t(c)));
}

// Gives each test its own editor window with one open document. The tests set the control's and
// the document's fields directly, press a key and compare the whole state, so a key that moves the
// cursor by accident shows up as well as a wrong text.
class EditorKeysTest : public qvtest::QtTest {
protected:
    EditorKeysTest()
        : window(openEditor())
        , editor(*window->editor)
    {
        // document() dereferences currentEdit, so a document has to be open before a test body
        // runs.
        editor.Cmd_Open(QString(), QString(), nullptr, true, false);
    }

    // Valid only while a document is open: after Cmd_Close currentEdit is null.
    CEditData& document() { return *editor.currentEdit; }

    // Sends a key straight to the handler, without focus or Qt events, and returns what the
    // handler returns. Ev_KeyDown has no parameter for the modifiers, so they are put into the
    // keyboard state around the call.
    bool press(QString const& key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The scope needs a name: an unnamed temporary would end with this statement, before the
        // handler asks for the modifiers.
        ravik::Keyboard::EventScope const held(modifiers);
        return editor.Ev_KeyDown(key);
    }

    // Declared before the reference because members are initialised in this order and editor is
    // taken from *window.
    std::shared_ptr<EditorWindow> window;
    Ctrl_CodeFinal& editor;
};

// One row of the table. An EditState lists the lines, then the cursor as {line, position} counted
// from 0, then the selection's start; leaving the start out means no selection. {{"abc"}, {0, 3},
// {0, 0}} is "abc" fully selected with the cursor behind the "c".
struct KeyCase {
    char const* what;
    EditState before;
    QString key;
    Qt::KeyboardModifiers modifiers;
    EditState after;
    // Becomes FormatHelper. It stands last with a default so that only the rows without the
    // formatting aids have to name it.
    bool aids = true;
};

TEST_F(EditorKeysTest, KeysEditAndFormatAsTheTableSays)
{
    QString const tab = QStringLiteral("\t");
    // Positions count characters, and a tab is one. Return at {0, 1} in "\t\tabc" leaves "\t"
    // above; the new line gets the line's full two leading tabs, then the carried "\tabc", three
    // tabs in all, with the cursor at 2 behind the inserted ones. A quote at {0, 4} in x="ab" lies
    // between "a" and "b", so a backslash goes in with it and the cursor moves on by two, to 6.
    KeyCase const cases[] = {
        {"a character goes in at the cursor", {{"ab"}, {0, 1}}, "x", {}, {{"axb"}, {0, 2}}},
        {"Return keeps the line's leading tabs, not its blanks", {{"\t\t  abc"}, {0, 7}}, code(13), {},
         {{"\t\t  abc", "\t\t"}, {1, 2}}},
        {"Return inside the leading tabs carries the rest along", {{"\t\tabc"}, {0, 1}}, code(13), {},
         {{"\t", "\t\t\tabc"}, {1, 2}}},
        {"Return without the aids is a plain line feed", {{"\tab"}, {0, 3}}, code(13), {}, {{"\tab", ""}, {1, 0}},
         false},
        {"\";\" ends the line and indents the rest", {{"\tab cd"}, {0, 3}}, ";", {}, {{"\tab;", "\t cd"}, {1, 1}}},
        {"\";\" in a string goes in plainly", {{"x=\"ab\""}, {0, 3}}, ";", {}, {{"x=\";ab\""}, {0, 4}}},
        {"a quote outside a string makes a pair", {{"ab"}, {0, 2}}, "\"", {}, {{"ab\"\""}, {0, 3}}},
        {"a quote inside a string is escaped", {{"x=\"ab\""}, {0, 4}}, "\"", {}, {{"x=\"a\\\"b\""}, {0, 6}}},
        {"a quote at a line's end is never in a string", {{"x=\"ab"}, {0, 5}}, "\"", {}, {{"x=\"ab\"\""}, {0, 6}}},
        {"a quote without the aids goes in alone", {{"ab"}, {0, 2}}, "\"", {}, {{"ab\""}, {0, 3}}, false},
        {"\"(\" wraps the selection", {{"abc"}, {0, 3}, {0, 0}}, "(", {}, {{"(abc)"}, {0, 4}}},
        {"\"(\" makes a pair around the cursor", {{"f"}, {0, 1}}, "(", {}, {{"f()"}, {0, 2}}},
        {"\")\" before a \")\" the aids did not put in goes in", {{"f(1)"}, {0, 3}}, ")", {}, {{"f(1))"}, {0, 4}}},
        {"\"[\" makes a pair", {{"x"}, {0, 1}}, "[", {}, {{"x[]"}, {0, 2}}},
        {"\"(\" in a string goes in alone", {{"\"ab\""}, {0, 2}}, "(", {}, {{"\"a(b\""}, {0, 3}}},
        {"\"{\" in a block makes a statement block one tab deeper", {{"{", "\tif (x==0) rest", "}"}, {1, 11}}, "{", {},
         {{"{", "\tif (x==0) {", "\t\t", "\t};", "rest", "}"}, {2, 2}}},
        {"\"{\" at the top level makes the script's block, without \";\"", {{""}, {0, 0}}, "{", {},
         {{"{", "\t", "}", ""}, {1, 1}}},
        {"\"{\" after a closed block is at the top level again", {{"{", "}", "if (x==0) "}, {2, 10}}, "{", {},
         {{"{", "}", "if (x==0) {", "\t", "}", ""}, {3, 1}}},
        {"braces in strings and comments open no block", {{"s = \"{\" // {", ""}, {1, 0}}, "{", {},
         {{"s = \"{\" // {", "{", "\t", "}", ""}, {2, 1}}},
        {"\"{\" without the aids goes in alone", {{"a"}, {0, 1}}, "{", {}, {{"a{"}, {0, 2}}, false},
        {"Command+7 toggles each line by itself", {{"a", "//b"}, {1, 0}, {0, 0}}, "7", Qt::ControlModifier,
         {{"//a", "b"}, {1, 0}, {0, 0}}},
        {"Command+7 keeps the cursor's numbers", {{"xyz"}, {0, 1}}, "7", Qt::ControlModifier, {{"//xyz"}, {0, 1}}},
        {"Tab on a selected field selects the next expression", {{"delay(1000);", "\tx.y = 5"}, {0, 10}, {0, 6}},
         code(9), {}, {{"delay(1000);", "\tx.y = 5"}, {1, 2}, {1, 1}}},
        {"Tab on a name's last part selects the next whole path", {{"a.bc + de.f"}, {0, 4}, {0, 2}}, code(9), {},
         {{"a.bc + de.f"}, {0, 11}, {0, 7}}},
        {"Tab on the last expression changes nothing", {{"go(1)"}, {0, 4}, {0, 3}}, code(9), {},
         {{"go(1)"}, {0, 4}, {0, 3}}},
        {"Tab indents the lines of any other selection", {{"ab", "cd"}, {1, 1}, {0, 1}}, code(9), {},
         {{"\tab", "\tcd"}, {1, 2}, {0, 2}}},
        {"Tab before a comma selects the next parameter", {{"f(a, b, c)"}, {0, 3}}, code(9), {},
         {{"f(a, b, c)"}, {0, 6}, {0, 4}}},
        {"Tab before the last comma selects up to \")\"", {{"f(a, b, c)"}, {0, 6}}, code(9), {},
         {{"f(a, b, c)"}, {0, 9}, {0, 7}}},
        {"Tab before a comma in a string is a tab", {{"\"a,b\""}, {0, 2}}, code(9), {}, {{"\"a\t,b\""}, {0, 3}}},
        {"Tab before a comma with no end is a tab", {{"a,b"}, {0, 1}}, code(9), {}, {{"a\t,b"}, {0, 2}}},
        {"Backspace joins lines", {{"ab", "cd"}, {1, 0}}, code(8), {}, {{"abcd"}, {0, 2}}},
        {"Delete removes the character after the cursor", {{"abc"}, {0, 1}}, code(127), {}, {{"ac"}, {0, 1}}},
        {"Delete at the very end changes nothing", {{"ab"}, {0, 2}}, code(127), {}, {{"ab"}, {0, 2}}},
    };
    // The rows share one editor, so the aids, the text and the changed flag are all set afresh; a
    // row must not depend on the one before it.
    for (KeyCase const& c : cases) {
        SCOPED_TRACE(c.what);
        editor.FormatHelper = c.aids;
        editstate::load(document(), c.before);
        // Cleared after loading, so that a set flag can only come from the key.
        document().isChanged = false;
        EXPECT_TRUE(press(c.key, c.modifiers));
        EXPECT_EQ(editstate::stateOf(document()), c.after);
        // Rows that only move the cursor or the selection, such as the jumps with Tab, make no
        // claim about the flag.
        if (c.after.lines != c.before.lines) {
            EXPECT_TRUE(document().isChanged);
        }
    }
}

TEST_F(EditorKeysTest, CommandSwallowsEveryKeyButItsShortcuts)
{
    // The selection runs from behind "a" to behind "c". A Return or a letter that got through
    // would replace it, Tab would indent both lines and an arrow would drop it, so each slip
    // changes the state.
    EditState const state{{"ab", "cd"}, {1, 1}, {0, 1}};
    // The capitals belong here because the shortcuts go by the small letter: "a" and "z" act with
    // Command, "A" and "Z" do not.
    for (QString const& key : {code(30), code(31), code(11), code(8), code(13), code(9), code(127), QStringLiteral("s"),
                               QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("q")}) {
        // The code is traced as a number because most of these keys have no printable character.
        SCOPED_TRACE(int(key.at(0).unicode()));
        editstate::load(document(), state);
        document().isChanged = false;
        EXPECT_TRUE(press(key, Qt::ControlModifier));
        EXPECT_EQ(editstate::stateOf(document()), state);
        EXPECT_FALSE(document().isChanged);
    }
}

TEST_F(EditorKeysTest, CommandASelectsAllAndLeavesTheClipboard)
{
    // A known text from elsewhere, so that a "select all" that also copied would be noticed.
    ravik::Clipboard().Text(QStringLiteral("copied elsewhere"));
    for (EditState const& before : {EditState{{"one", "two", "three"}, {1, 1}}, EditState{{"one", "two"}, {0, 3}, {0, 1}}}) {
        editstate::load(document(), before);
        EXPECT_TRUE(press("a", Qt::ControlModifier));
        // The cursor goes to the end of the last line and the selection starts at {0, 0}: three
        // lines ending in "three" give {2, 5}, and "one", "two" give {1, 3}. An earlier selection
        // makes no difference.
        EXPECT_EQ(editstate::stateOf(document()), (EditState{before.lines, {before.lines.size() - 1, before.lines.back().size()}, {0, 0}}));
        EXPECT_EQ(ravik::Clipboard().Text(), "copied elsewhere");
    }
    // So "select all, paste" puts the other program's text in place of the
    // script.
    EXPECT_TRUE(press("v", Qt::ControlModifier));
    // The last round of the loop left everything selected, so the paste replaces the whole text
    // and does not add to it.
    EXPECT_EQ(editor.GetCurrentText(QString()), "copied elsewhere");
}

TEST_F(EditorKeysTest, CommandZUndoesAndShiftCommandZRedoes)
{
    editor.SetCurrentText(QStringLiteral("first"));
    editor.SetCurrentText(QStringLiteral("second"));
    // Setting the texts is not what is tested here; the flag has to come from the undo itself.
    document().isChanged = false;
    EXPECT_TRUE(press("z", Qt::ControlModifier));
    EXPECT_EQ(editor.GetCurrentText(QString()), "first");
    EXPECT_TRUE(document().isChanged);
    // Redo is the same small "z" with Shift held as well; the key string does not turn into a
    // capital.
    EXPECT_TRUE(press("z", Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(editor.GetCurrentText(QString()), "second");
    // Nothing left to redo: the document still counts as changed.
    document().isChanged = false;
    EXPECT_TRUE(press("z", Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(editor.GetCurrentText(QString()), "second");
    EXPECT_TRUE(document().isChanged);
}

TEST_F(EditorKeysTest, ControlCodesNoKeyNamesChangeNothingAndShowNoBox)
{
    EditState const state{{"ab", "cd"}, {1, 1}};
    // -2 is the state in which completion is switched off, so this also shows that none of the
    // codes lifts it as a second Escape would.
    editor.autoBoxStatus = -2;
    // Code 0 gives a string holding one NUL character, not an empty string, so the handler still
    // has a character to look at.
    for (int c : {0, 2, 3, 5, 14, 26}) {
        SCOPED_TRACE(c);
        editstate::load(document(), state);
        document().isChanged = false;
        // -1 means that no undo count is running; an editing key would set it to 0.
        editor.historyTimeCounter = -1;
        EXPECT_TRUE(press(code(c)));
        EXPECT_EQ(editstate::stateOf(document()), state);
        EXPECT_FALSE(document().isChanged);
        EXPECT_EQ(editor.historyTimeCounter, -1);
        EXPECT_EQ(editor.autoBoxStatus, -2);
    }
    // Checked once after the loop, so it covers all the codes.
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(EditorKeysTest, EditingKeysStartTheUndoCountAndOthersLeaveIt)
{
    editor.SetCurrentText(QStringLiteral("ab"));
    struct Case {
        QString key;
        Qt::KeyboardModifiers modifiers;
        std::int64_t counter;
    };
    // The keys run one after another on the same document, each working on what the last one left.
    // Escape comes twice: the first press switches completion off, the second on again, and
    // neither may start the count.
    for (Case const& c : {Case{"x", {}, 0}, Case{code(8), {}, 0}, Case{code(13), {}, 0}, Case{code(9), {}, 0},
                          Case{code(28), {}, -1}, Case{"c", Qt::ControlModifier, -1}, Case{code(27), {}, -1},
                          Case{code(27), {}, -1}}) {
        // Reset before each press; otherwise the 0 from an earlier editing key would hide what
        // this key does.
        editor.historyTimeCounter = -1;
        press(c.key, c.modifiers);
        EXPECT_EQ(editor.historyTimeCounter, c.counter) << int(c.key.at(0).unicode());
    }
}

TEST_F(EditorKeysTest, EscapeSwitchesCompletionOffAndOnAgain)
{
    // autoBoxStatus holds the popup's highlighted row from 0 up, -1 when the popup is closed and
    // -2 when completion is switched off. Escape therefore starts here from the value of an open
    // popup.
    editor.autoBoxStatus = 0;
    press(code(27));
    EXPECT_EQ(editor.autoBoxStatus, -2);
    // Typing while switched off opens nothing.
    editor.setAutoDict(QString(), Ctrl_CodeFinal::CreateAutoDict(nullptr, true));
    // The letter still goes into the text, which is how the next Escape finds a word to complete.
    press("f");
    EXPECT_EQ(editor.autoBoxStatus, -2);
    EXPECT_FALSE(editor.RectAutoComp()->Visible());
    // The second Escape lifts it, and the popup opens at once for "f".
    press(code(27));
    EXPECT_EQ(editor.autoBoxStatus, 0);
    EXPECT_TRUE(editor.RectAutoComp()->Visible());
    // A blank finishes the word and closes it.
    press(" ");
    EXPECT_EQ(editor.autoBoxStatus, -1);
    EXPECT_FALSE(editor.RectAutoComp()->Visible());
}

TEST_F(EditorKeysTest, WithoutADocumentEveryKeyIsHandledAndNothingHappens)
{
    editor.Cmd_Close(QString());
    // From here on document() must not be used, so only the handler's return value is checked.
    ASSERT_EQ(editor.currentEdit, nullptr);
    for (QString const& key : {QStringLiteral("x"), code(13), code(28), code(1)}) {
        EXPECT_TRUE(press(key));
        EXPECT_TRUE(press(key, Qt::ControlModifier));
    }
}

// The arrows move the cursor, or with Shift one end of the selection.
struct ArrowCase {
    char const* what;
    EditState before;
    // Tells which end Shift and an arrow move: the start when true, the cursor's end when false.
    // EditState cannot show this, since it holds the later point as the cursor and the earlier one
    // as the start in both directions.
    bool selBackwards;
    int key;
    bool shift;
    EditState after;
    bool selBackwardsAfter;
    // The value arrowKeys returns. It does not say whether anything moved: Left at the very start
    // moves nothing and gives true, while Right at a line's end moves and gives false.
    bool repaint;
};

TEST_F(EditorKeysTest, ArrowsMoveTheCursorOrAnEndOfTheSelection)
{
    QStringList const text{"abcdefghijkl", "abc", "abcdefghijkl"};
    // Up from {2, 10} lands at {1, 3} because "abc" has only three characters, and the next Up
    // stays at 3: the earlier 10 is not remembered. With Shift+Up the moving end goes from {1, 2}
    // to {0, 2}, which lies before the anchor {1, 1}; the anchor becomes the cursor, {0, 2} the
    // start, and the selection now counts as backward. A backward flag without a selection is only
    // a leftover, and Shift+Right from there selects forwards.
    ArrowCase const cases[] = {
        {"Left at the very start moves nothing", {text, {0, 0}}, false, 28, false, {text, {0, 0}}, false, true},
        {"Right at the very end moves nothing", {text, {2, 12}}, false, 29, false, {text, {2, 12}}, false, false},
        {"Left at a line's start goes to the end above", {text, {1, 0}}, false, 28, false, {text, {0, 12}}, false, true},
        {"Right at a line's end goes to the start below", {text, {1, 3}}, false, 29, false, {text, {2, 0}}, false, false},
        {"Up onto a short line clamps", {text, {2, 10}}, false, 30, false, {text, {1, 3}}, false, false},
        {"Up onto a long line keeps the clamped position", {text, {1, 3}}, false, 30, false, {text, {0, 3}}, false, false},
        {"Shift+Left selects backwards", {text, {0, 5}}, false, 28, true, {text, {0, 5}, {0, 4}}, true, true},
        {"Shift+Right on a one-character backward selection empties it", {text, {0, 5}, {0, 4}}, true, 29, true,
         {text, {0, 5}}, true, true},
        {"Shift+Right without a selection selects forwards", {text, {0, 5}}, true, 29, true, {text, {0, 6}, {0, 5}},
         false, true},
        {"Shift+Up past the start swaps the ends", {text, {1, 2}, {1, 1}}, false, 30, true, {text, {1, 1}, {0, 2}},
         true, true},
        {"an unshifted key drops the selection and moves from its end", {text, {0, 6}, {0, 2}}, true, 28, false,
         {text, {0, 5}}, true, true},
    };
    for (ArrowCase const& c : cases) {
        SCOPED_TRACE(c.what);
        editstate::load(document(), c.before);
        document().selBackwards = c.selBackwards;
        // With the popup open, Up and Down would move its row and not the cursor.
        editor.autoBoxStatus = -1;
        // arrowKeys is called directly and not through press, so Shift has to be held here.
        ravik::Keyboard::EventScope const held(c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(editor.arrowKeys(c.key), c.repaint);
        EXPECT_EQ(editstate::stateOf(document()), c.after);
        EXPECT_EQ(document().selBackwards, c.selBackwardsAfter);
    }
}

TEST_F(EditorKeysTest, ArrowsMoveThePopupsRowWhileItIsOpen)
{
    editor.setAutoDict(QString(), Ctrl_CodeFinal::CreateAutoDict(nullptr, true));
    // The line feed leaves an empty second line, so that the "d" typed there is a word of its own.
    editor.SetCurrentText(QStringLiteral("x\n"));
    document().EditLine = 1;
    press("d");
    ASSERT_TRUE(editor.RectAutoComp()->Visible());
    ASSERT_EQ(editor.autoBoxResult.size(), 3u); // dowhile, delay, default
    // Taken after the "d", to show that moving through the popup leaves text and cursor alone.
    EditState const typed = editstate::stateOf(document());

    // The rows wrap around: with three entries Up from row 0 goes to row 2, Down from there to row
    // 0 and Down again to row 1, "delay".
    press(code(30));
    EXPECT_EQ(editor.autoBoxStatus, 2);
    press(code(31));
    EXPECT_EQ(editor.autoBoxStatus, 0);
    press(code(31));
    EXPECT_EQ(editor.autoBoxStatus, 1);
    EXPECT_EQ(editstate::stateOf(document()), typed);
    EXPECT_TRUE(editor.RectAutoComp()->Visible());
    EXPECT_EQ(editor.LbAutoComp()->SelectedRowIndex(), 1);
    // Return takes the highlighted entry.
    press(code(13));
    // The entry takes the place of the typed "d" and its argument comes selected, ready to be
    // typed over or left with Tab.
    EXPECT_EQ(editor.GetCurrentText(QString()), "x\ndelay(1000);");
    EXPECT_EQ(document().getSelectedText(), "1000");

    // Shift+Up extends a backward selection and leaves the popup open.
    editor.SetCurrentText(QStringLiteral("x\n"));
    document().EditLine = 1;
    document().EditPosition = 0;
    // A SelPosition of -1 means no selection; the "1000" selected above would otherwise be
    // replaced by the next "d".
    document().SelPosition = -1;
    press("d");
    {
        ravik::Keyboard::EventScope const held(Qt::ShiftModifier);
        editor.Ev_KeyDown(code(30));
    }
    // The cursor stays at {1, 1} as the later end, and the start goes one line up to {0, 1}, the
    // end of "x".
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"x", "d"}, {1, 1}, {0, 1}}));
    EXPECT_GE(editor.autoBoxStatus, 0);
    // Right closes it and moves the cursor.
    document().SelPosition = -1;
    press(code(29));
    EXPECT_EQ(editor.autoBoxStatus, -1);
    EXPECT_FALSE(editor.RectAutoComp()->Visible());
}

TEST_F(EditorKeysTest, TheCursorKeysScrollOneLineTowardsTheCursor)
{
    QStringList text;
    for (int i = 0; i < 40; ++i)
        text << QStringLiteral("line %1").arg(i);
    editor.SetCurrentText(text.join('\n'));
    std::int64_t const bottom = editor.bottomLine;
    // Without lines below the view there would be nothing to scroll.
    ASSERT_LT(bottom, 39);
    document().EditLine = bottom;
    press(code(31));
    // The cursor went from the bottom row to the line below it, so the view moves by exactly one.
    EXPECT_EQ(editor.ScrY()->Value(), 1);
    // Far outside the view the keys bring it one line nearer per press.
    editor.ScrY()->Value(20);
    document().EditLine = 5;
    press(code(30));
    EXPECT_EQ(editor.ScrY()->Value(), 19);
    // The start of a backward selection scrolls up, never down.
    editor.ScrY()->Value(10);
    document().EditLine = 30;
    document().EditPosition = 2;
    document().SelPosition = -1;
    {
        ravik::Keyboard::EventScope const held(Qt::ShiftModifier);
        editor.arrowKeys(28);
        EXPECT_EQ(editor.ScrY()->Value(), 10);
    }
    EXPECT_EQ(editor.ScrX()->Value(), 0);
}

TEST_F(EditorKeysTest, EditsScrollTheCursorLineIntoView)
{
    QStringList text;
    for (int i = 0; i < 40; ++i)
        text << QStringLiteral("line %1").arg(i);
    editor.SetCurrentText(text.join('\n'));
    std::int64_t const rows = editor.bottomLine + 1;
    // Typing on a line below the view brings it to the bottom row.
    document().EditLine = 30;
    document().EditPosition = 0;
    press("x");
    EXPECT_EQ(editor.ScrY()->Value(), 30 - rows + 1);
    EXPECT_EQ(editor.bottomLine, 30);
    // Typing on a line above the view brings it to the top.
    document().EditLine = 2;
    press("x");
    EXPECT_EQ(editor.ScrY()->Value(), 2);
    // Return on the last row scrolls by one.
    document().EditLine = editor.bottomLine;
    document().EditPosition = 0;
    press(code(13));
    EXPECT_EQ(editor.ScrY()->Value(), 3);
}

TEST_F(EditorKeysTest, TheViewFollowsTheCursorSidewaysBeforeEveryKey)
{
    QString const longLine = QString(200, QLatin1Char('w'));
    editor.SetCurrentText(longLine);
    // The values set below have to lie within the scrollbar's range, or it could not take the 40.
    ASSERT_GT(editor.ScrX()->MaximumValue(), 50);
    // Scrolled past the cursor's column: back to three before it, also for
    // a shortcut and for Escape.
    for (QString const& key : {code(27), QStringLiteral("c")}) {
        editor.ScrX()->Value(40);
        document().EditPosition = 30;
        // The "c" needs Command: alone it would be typed into the line. Both keys leave the text
        // as it is, so the scrolling cannot come from an edit.
        press(key, key == "c" ? Qt::ControlModifier : Qt::NoModifier);
        // The cursor's position 30 less three. That this equals Escape's code is chance.
        EXPECT_EQ(editor.ScrX()->Value(), 27);
    }
    // Beyond the right edge: the view scrolls until it fits, two further.
    editor.ScrX()->Value(0);
    document().EditPosition = 150;
    press(code(27));
    ViewMetrics const view(editor);
    // The width left for text, without the 50 pixels to the left of it.
    int const room = editor.imgNext->Width() - 50;
    int const scrolled = editor.ScrX()->Value();
    EXPECT_LT(std::trunc(view.width(QString(150 - scrolled + 2, 'w'))), room);
    // Together the two checks pin the smallest scrolling that is enough: two columns past the
    // cursor still fit, but one column less of scrolling would mean three, and those do not.
    // Measuring the "w"s keeps the test independent of the font's actual width.
    EXPECT_GE(std::trunc(view.width(QString(150 - scrolled + 3, 'w'))), room);
}

// Keys as the window system delivers them, on the focused control.
class EditorRealKeysTest : public EditorKeysTest {
protected:
    EditorRealKeysTest()
    {
        // Key events go to the focused widget of the active window, so the window is activated
        // first, then the editor focused, and the pending events handled before a test sends keys.
        // EXPECT is used because a fatal ASSERT cannot return from a constructor.
        EXPECT_TRUE(qvtest::activate(window->widget()));
        editor.SetFocus();
        qvtest::flushEvents();
    }
};

TEST_F(EditorRealKeysTest, TypingReachesTheEditorTabAndKeypadEnterIncluded)
{
    ASSERT_EQ(QApplication::focusWidget(), editor.widget());
    QTest::keyClicks(editor.widget(), QStringLiteral("ab"));
    // Qt normally uses Tab to move the focus to the next widget, so the text alone is not enough;
    // the focus is checked too.
    QTest::keyClick(editor.widget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor.widget());
    // Shift+Tab stays in the editor too, and outdents a line that has
    // indentation.
    QTest::keyClick(editor.widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor.widget());
    QTest::keyClick(editor.widget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(editor.widget(), QStringLiteral("c"));
    // Tab added "\t" after "ab". Shift+Tab found no indentation at the line's start and took
    // nothing away. Enter then broke the line without carrying the tab along, since that tab is
    // not a leading one, and "c" stands alone.
    EXPECT_EQ(editor.GetCurrentText(QString()), "ab\t\nc");
    // Home, End, Backspace and the arrows act.
    QTest::keyClick(editor.widget(), Qt::Key_Home);
    QTest::keyClick(editor.widget(), Qt::Key_End);
    QTest::keyClick(editor.widget(), Qt::Key_Left);
    QTest::keyClick(editor.widget(), Qt::Key_Backspace);
    // Home and End leave the cursor behind "c", Left puts it before it, and Backspace at position
    // 0 joins the two lines. If End or Left had not acted, a different character would be missing.
    EXPECT_EQ(editor.GetCurrentText(QString()), "ab\tc");
    // Command+A selects everything, Command+X takes it.
    QTest::keyClick(editor.widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor.widget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(editor.GetCurrentText(QString()), "");
    EXPECT_EQ(ravik::Clipboard().Text(), "ab\tc");
    QTest::keyClick(editor.widget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor.widget(), Qt::Key_7, Qt::ControlModifier);
    // The paste brings back the line that was cut, and Command+7 then puts "//" before it.
    EXPECT_EQ(editor.GetCurrentText(QString()), "//ab\tc");
    // Back to the one snapshot there is, the text as opened.
    QTest::keyClick(editor.widget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.GetCurrentText(QString()), "");
}

TEST_F(EditorRealKeysTest, TheWindowsMenuShortcutsWorkWhileTheEditorHasTheFocus)
{
    auto bar = std::make_shared<ravik::DesktopMenuBar>();
    auto file = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("File"));
    bar->AddMenu(file);
    auto save = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Save"));
    save->Name(QStringLiteral("FileSave"));
    // Written with "Cmd", while the test presses Qt's CTRL, the same modifier the editor's own
    // shortcuts use.
    save->Shortcut(QStringLiteral("Cmd+S"));
    file->AddMenu(save);
    auto copy = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Copy"));
    copy->Name(QStringLiteral("EditCopy"));
    copy->Shortcut(QStringLiteral("Cmd+C"));
    // Automatic enabling is turned off as well, so that the item really counts as disabled when
    // its keys arrive.
    copy->AutoEnabled(false);
    copy->Enabled(false);
    file->AddMenu(copy);
    // Counted and not just flagged, so that a shortcut handled twice would fail the test.
    int saved = 0;
    window->AddMenuHandler(QStringLiteral("FileSave"), [&saved] {
        ++saved;
        return true;
    });
    window->MenuBar(bar);
    EXPECT_TRUE(qvtest::activate(window->widget()));
    // The focus is set again after the menu bar has been attached and the window activated, since
    // the test is about keys pressed while the editor has it.
    editor.SetFocus();
    qvtest::flushEvents();
    editor.SetCurrentText(QStringLiteral("text"));
    // Selects the first two characters, "te", from {0, 0} to the cursor at position 2.
    document().SelLine = 0;
    document().SelPosition = 0;
    document().EditPosition = 2;
    // Emptied so that "te" can only come from the editor's own copy.
    ravik::Clipboard().Text(QString());

    qvtest::pressKeys(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(editor.GetCurrentText(QString()), "text");
    // A disabled item leaves its keys to the editor.
    qvtest::pressKeys(QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(ravik::Clipboard().Text(), "te");
    // Takes the test's menu bar off the window again before the fixture lets go of it.
    window->MenuBar(nullptr);
}

} // namespace
