// Key sequences typed on the focused editor as the window system delivers
// them, each with the text, cursor and selection it must leave: the cursor
// keys beyond the arrows (with Shift and Command), quotes and brackets that
// step over the partner the typing aids put in, and Tab and Shift+Tab on
// the selected lines.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace editortest;
using editstate::EditState;
using editstate::NoSelection;

namespace {

// One step of a sequence: a text typed key by key, or one key combination.
struct Step {
    // The constructors are left implicit so that a table can mix typed text, single keys and
    // combinations in one list, as in {Qt::Key_Home, "Y"}.
    Step(char const* typed)
        : text(QString::fromUtf8(typed))
    {
    }
    Step(Qt::Key key)
        : keys(key)
    {
    }
    Step(QKeyCombination combination)
        : keys(combination)
    {
    }
    QString text;
    // Empty for a typed text; if set, it decides the step and text is not looked at.
    std::optional<QKeyCombination> keys;
};

// Qt reports Tab with Shift held as the key Backtab, so a combination of Shift and Key_Tab would
// not be what the window system delivers.
QKeyCombination const ShiftTab(Qt::ShiftModifier, Qt::Key_Backtab);

struct SequenceCase {
    char const* what;
    EditState before;
    std::vector<Step> keys;
    EditState after;
    // Copied to the editor's FormatHelper for each case, so a case that turns the typing aids off
    // does not affect the next one.
    bool aids = true;
};

class EditorKeySequencesTest : public qvtest::QtTest {
protected:
    EditorKeySequencesTest()
        : window(openEditor())
        , editor(*window->editor)
    {
        // An empty document is opened at once because document() dereferences currentEdit, which
        // is null until then.
        editor.Cmd_Open(QString(), QString(), nullptr, true, false);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(qvtest::activate(window->widget()));
        editor.SetFocus();
        qvtest::flushEvents();
    }

    // Looks up the current document on each call, since start() opens a new one; a reference kept
    // across start() could point to the old document.
    CEditData& document() { return *editor.currentEdit; }

    // A fresh document of that state, as the user would find it.
    void start(EditState const& state)
    {
        // No close handler is attached here, and a changed document without one refuses to be
        // replaced. Without this reset the second case would go on with the text of the first.
        document().isChanged = false;
        editor.Cmd_Open(QString(), state.lines.join(QLatin1Char('\n')), nullptr, true, false);
        editstate::load(document(), state);
        editor.drawText(-1);
    }

    void type(std::vector<Step> const& keys)
    {
        for (Step const& step : keys) {
            // Checked before each step, since keys go to whatever widget has the focus. A failure
            // ends only this call, so runCases still compares the state afterwards.
            ASSERT_EQ(QApplication::focusWidget(), editor.widget());
            if (step.keys)
                qvtest::pressKeys(QKeySequence(*step.keys));
            else
                QTest::keyClicks(QApplication::focusWidget(), step.text);
        }
    }

    void runCases(std::vector<SequenceCase> const& cases)
    {
        for (SequenceCase const& c : cases) {
            SCOPED_TRACE(c.what);
            editor.FormatHelper = c.aids;
            start(c.before);
            type(c.keys);
            EXPECT_EQ(editstate::stateOf(document()), c.after);
        }
    }

    // Has to be declared before editor, which refers to an object the window holds; members are
    // initialised in the order of their declaration.
    std::shared_ptr<EditorWindow> window;
    Ctrl_CodeFinal& editor;
};

TEST_F(EditorKeySequencesTest, TheCursorKeysMoveAndShiftSelects)
{
    QStringList const three{"alpha", "beta", "gamma"};
    // A selection is written with its later end first, whichever side the caret is on: Shift+Home
    // from column 3 expects {0, 3} and {0, 0}. Qt::CTRL is the Command key on macOS, hence the
    // names. A word step takes a name or a run of signs together with the blanks behind it: in
    // "alpha beta(1)" the caret goes 0, 6, 10, 11, and the typed "X" leaves it at 12.
    runCases({
        {"Home goes to the line's start", {{"beta"}, {0, 4}}, {Qt::Key_Home, "Y"}, {{"Ybeta"}, {0, 1}}},
        {"End goes to the line's end", {three, {1, 1}}, {Qt::Key_End, "!"}, {{"alpha", "beta!", "gamma"}, {1, 5}}},
        {"Shift+Home selects back to the start", {{"beta"}, {0, 3}}, {Qt::SHIFT | Qt::Key_Home},
         {{"beta"}, {0, 3}, {0, 0}}},
        {"typing replaces what Shift+Home selected", {{"beta"}, {0, 3}}, {Qt::SHIFT | Qt::Key_Home, "X"},
         {{"Xa"}, {0, 1}}},
        {"Shift+End selects to the end", {{"beta"}, {0, 1}}, {Qt::SHIFT | Qt::Key_End}, {{"beta"}, {0, 4}, {0, 1}}},
        {"Shift+End after Shift+Home moves the caret's end past the other", {{"beta"}, {0, 2}},
         {Qt::SHIFT | Qt::Key_Home, Qt::SHIFT | Qt::Key_End}, {{"beta"}, {0, 4}, {0, 2}}},
        {"Home drops a selection", {three, {1, 3}, {1, 1}}, {Qt::Key_Home}, {three, {1, 0}}},
        {"Command+Home goes to the document's start", {three, {2, 3}}, {Qt::CTRL | Qt::Key_Home}, {three, {0, 0}}},
        {"Command+End goes to the document's end", {three, {0, 1}}, {Qt::CTRL | Qt::Key_End}, {three, {2, 5}}},
        {"Shift+Command+End selects to the end", {three, {0, 1}}, {Qt::CTRL | Qt::SHIFT | Qt::Key_End},
         {three, {2, 5}, {0, 1}}},
        {"Shift+Command+Home selects to the start", {three, {1, 2}}, {Qt::CTRL | Qt::SHIFT | Qt::Key_Home},
         {three, {1, 2}, {0, 0}}},
        {"Command+Right steps over a name and its blanks, then signs", {{"alpha beta(1)"}, {0, 0}},
         {Qt::CTRL | Qt::Key_Right, Qt::CTRL | Qt::Key_Right, Qt::CTRL | Qt::Key_Right, "X"},
         {{"alpha beta(X1)"}, {0, 12}}},
        {"Command+Right stops at each part of a path", {{"drv.sys = 5;"}, {0, 0}},
         {Qt::CTRL | Qt::Key_Right, Qt::CTRL | Qt::Key_Right, Qt::CTRL | Qt::Key_Right, Qt::CTRL | Qt::Key_Right},
         {{"drv.sys = 5;"}, {0, 10}}},
        {"Command+Left steps back over blanks and a name", {{"if (ab == 3)"}, {0, 9}},
         {Qt::CTRL | Qt::Key_Left, Qt::CTRL | Qt::Key_Left}, {{"if (ab == 3)"}, {0, 4}}},
        {"Command+Right at a line's end goes to the next line", {three, {0, 5}}, {Qt::CTRL | Qt::Key_Right},
         {three, {1, 0}}},
        {"Command+Left at a line's start goes to the line above's end", {three, {2, 0}}, {Qt::CTRL | Qt::Key_Left},
         {three, {1, 4}}},
        {"Shift+Command+Left selects the word before", {{"alpha beta"}, {0, 10}},
         {Qt::CTRL | Qt::SHIFT | Qt::Key_Left, "X"}, {{"alpha X"}, {0, 7}}},
        {"the arrows still move by one", {three, {1, 1}}, {Qt::Key_Down, Qt::Key_Right}, {three, {2, 2}}},
    });
}

TEST_F(EditorKeySequencesTest, PagesMoveTheCaretAndTheViewThroughALongScript)
{
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << QStringLiteral("line %1 of the script").arg(i);
    start({lines, {0, 4}});
    std::int64_t const rows = editor.bottomLine + 1;
    ASSERT_GT(rows, 3);
    auto const caretInView = [&] {
        return editor.ScrY()->Value() <= document().EditLine && document().EditLine <= editor.bottomLine;
    };

    type({Qt::Key_PageDown});
    // The caret moves by a whole page, keeps its column 4, and the view scrolls by the same
    // amount, so the caret is again on the top row.
    EXPECT_EQ(editstate::stateOf(document()).cursor, (editstate::Cursor{rows, 4}));
    EXPECT_EQ(editor.ScrY()->Value(), rows);
    EXPECT_TRUE(caretInView());
    // As many pages as the script has, and one more.
    for (std::int64_t i = 0; i <= 10000 / rows; ++i)
        type({Qt::Key_PageDown});
    EXPECT_EQ(document().EditLine, 9999);
    EXPECT_TRUE(caretInView());
    // The view stops with the last line on its bottom row and shows no blank rows beneath it.
    EXPECT_EQ(editor.ScrY()->Value(), 10000 - rows);

    type({Qt::Key_PageUp, Qt::Key_PageUp});
    EXPECT_EQ(document().EditLine, 9999 - 2 * rows);
    EXPECT_TRUE(caretInView());
    // Shift+Page Down selects a page from the caret.
    type({Qt::SHIFT | Qt::Key_PageDown});
    // The selection is anchored where the caret stood before the key, two pages above the end,
    // while the caret itself moves down one page.
    EXPECT_EQ(editstate::stateOf(document()).selection, (editstate::Cursor{9999 - 2 * rows, 4}));
    EXPECT_EQ(document().EditLine, 9999 - rows);
    // The document's ends, far outside the view, come into it.
    type({Qt::CTRL | Qt::Key_Home});
    EXPECT_EQ(editor.ScrY()->Value(), 0);
    type({Qt::CTRL | Qt::Key_End});
    EXPECT_EQ(editstate::stateOf(document()).cursor, (editstate::Cursor{9999, lines.last().size()}));
    EXPECT_TRUE(caretInView());
    type({Qt::Key_PageUp});
    EXPECT_TRUE(caretInView());
    EXPECT_EQ(document().EditLine, 9999 - rows);
}

TEST_F(EditorKeySequencesTest, EndOnALongLineScrollsItIntoViewAndHomeBack)
{
    // The caret starts on the short line, so Up reaches the long line at column 0 and End alone
    // makes the jump to column 400.
    start({{QString(400, QLatin1Char('w')), "x"}, {1, 0}});
    type({Qt::Key_Up, Qt::Key_End});
    EXPECT_GT(editor.ScrX()->Value(), 300);
    type({Qt::Key_Home});
    EXPECT_EQ(editor.ScrX()->Value(), 0);
}

TEST_F(EditorKeySequencesTest, QuotesAndBracketsStepOverThePartnerTheAidsPutIn)
{
    // After "f(" the text is already "f()" with the cursor at column 2, and a typed ")" only moves
    // it to 3. This holds as long as the cursor has not left: End and Left bring it back to column
    // 2, yet ")" is then inserted and gives "f())". The escaped quote adds two characters, the
    // backslash and the quote, so the cursor goes from 5 to 7.
    runCases({
        {"a typed string ends at its quote", {{""}, {0, 0}}, {"\"ab\""}, {{"\"ab\""}, {0, 4}}},
        {"a string as an argument", {{""}, {0, 0}}, {"f(\"a\")"}, {{"f(\"a\")"}, {0, 6}}},
        {"\")\" after \"(\"", {{""}, {0, 0}}, {"f()"}, {{"f()"}, {0, 3}}},
        {"\"]\" after \"[\"", {{""}, {0, 0}}, {"a[1]"}, {{"a[1]"}, {0, 4}}},
        {"nested pairs close one by one", {{""}, {0, 0}}, {"f((x))"}, {{"f((x))"}, {0, 6}}},
        {"typing goes on after the closed pair", {{""}, {0, 0}}, {"f(1)+g(2)"}, {{"f(1)+g(2)"}, {0, 9}}},
        {"\")\" closes a pair put around a selection", {{"abc"}, {0, 3}, {0, 0}}, {"()"}, {{"(abc)"}, {0, 5}}},
        {"a partner the cursor left behind is plain text", {{""}, {0, 0}},
         {"f(", Qt::Key_End, Qt::Key_Left, ")"}, {{"f())"}, {0, 3}}},
        {"a \")\" the user typed is not stepped over", {{"f()"}, {0, 2}}, {")"}, {{"f())"}, {0, 3}}},
        {"a quote before a closing quote the user typed is escaped", {{"x=\"ab\""}, {0, 5}}, {"\""},
         {{"x=\"ab\\\"\""}, {0, 7}}},
        {"without the aids nothing is paired or stepped over", {{""}, {0, 0}}, {"\"a\"(b)"}, {{"\"a\"(b)"}, {0, 6}},
         false},
    });
}

TEST_F(EditorKeySequencesTest, TabAndShiftTabIndentTheSelectedLines)
{
    QStringList const three{"alpha", "beta", "gamma"};
    QStringList const indented{"\talpha", "\tbeta", "\tgamma"};
    // Each end of the selection moves with the text of its line, from {0, 1} to {0, 2}, but an end
    // at column 0 stays there. When outdenting, up to four blanks count as one tab: "      beta"
    // loses four of its six and the end moves from column 8 to 4, while "  gamma" loses just its
    // two. An end on a line that loses nothing, like "delta", does not move.
    runCases({
        {"Tab indents every selected line", {three, {2, 1}, {0, 1}}, {Qt::Key_Tab}, {indented, {2, 2}, {0, 2}}},
        {"a selection from a line's start keeps its new tab", {three, {1, 2}, {0, 0}}, {Qt::Key_Tab},
         {{"\talpha", "\tbeta", "gamma"}, {1, 3}, {0, 0}}},
        {"a line the selection reaches only at its start stays", {three, {2, 0}, {0, 0}}, {Qt::Key_Tab},
         {{"\talpha", "\tbeta", "gamma"}, {2, 0}, {0, 0}}},
        {"Tab on part of one line indents the line", {{"ab cd"}, {0, 4}, {0, 1}}, {Qt::Key_Tab},
         {{"\tab cd"}, {0, 5}, {0, 2}}},
        {"Tab twice indents twice", {three, {2, 1}, {0, 1}}, {Qt::Key_Tab, Qt::Key_Tab},
         {{"\t\talpha", "\t\tbeta", "\t\tgamma"}, {2, 3}, {0, 3}}},
        {"Shift+Tab takes a tab or a tab's blanks from each line", {{"\talpha", "    beta", "  gamma", "delta"}, {3, 2}, {0, 2}},
         {ShiftTab}, {{"alpha", "beta", "gamma", "delta"}, {3, 2}, {0, 1}}},
        {"Shift+Tab takes one level only", {{"\t\talpha", "      beta"}, {1, 8}, {0, 0}}, {ShiftTab},
         {{"\talpha", "  beta"}, {1, 4}, {0, 0}}},
        {"Shift+Tab without a selection outdents the cursor's line", {{"\t\tx", "y"}, {0, 3}}, {ShiftTab},
         {{"\tx", "y"}, {0, 2}}},
        {"Shift+Tab on a line without indentation changes nothing", {{"x"}, {0, 1}}, {ShiftTab}, {{"x"}, {0, 1}}},
        {"Tab without a selection is still a tab", {{"ab"}, {0, 1}}, {Qt::Key_Tab}, {{"a\tb"}, {0, 2}}},
        {"Shift+Down then Tab", {three, {0, 2}}, {Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down, Qt::Key_Tab},
         {indented, {2, 3}, {0, 3}}},
    });
}

TEST_F(EditorKeySequencesTest, AnIndentIsOneUndoStepOfItsOwn)
{
    start({{"alpha", "beta"}, {1, 4}});
    // Shift+Down alone would end the selection at column 0 of the second line, and Tab would then
    // leave that line out. Shift+End takes it to the end of "beta!", so both lines are indented.
    type({"!", Qt::CTRL | Qt::Key_Home, Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_End, Qt::Key_Tab});
    EXPECT_EQ(editor.GetCurrentText(QString()), "\talpha\n\tbeta!");
    EXPECT_TRUE(document().isChanged);
    // The indent goes back in one step; the typing before it in the next.
    type({Qt::CTRL | Qt::Key_Z});
    EXPECT_EQ(editor.GetCurrentText(QString()), "alpha\nbeta!");
    type({Qt::CTRL | Qt::Key_Z});
    EXPECT_EQ(editor.GetCurrentText(QString()), "alpha\nbeta");
    // Redo brings the steps back in the order they were made, first the typed "!" and then the
    // indent of both lines.
    type({Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_Z});
    EXPECT_EQ(editor.GetCurrentText(QString()), "\talpha\n\tbeta!");
}

} // namespace
