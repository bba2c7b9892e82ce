/*
 * The tests cover how CEditData keeps its history as a list of snapshots and a position in it.
 * undo and redo first record a text that differs from the current snapshot, then move the position
 * and restore the snapshot found there. Recording after an undo cuts the snapshots behind the
 * position. Most tests load a history and a text separately, so a row can stand for typing that
 * has not been recorded yet.
 */
#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Exceptions.h"
#include "tests/designer/codeeditor/EditState.h"

#include <gtest/gtest.h>

namespace {

using editstate::EditState;

struct HistoryState {
    QStringList snapshots;
    // Counted from 1: with "A", "B", "C" and position 2 the current snapshot is "B" and "C" is the
    // redo tail. An empty history has position 0.
    std::int64_t position;
    friend bool operator==(HistoryState const&, HistoryState const&) = default;
};

// googletest finds this overload by argument-dependent lookup and uses it to show the snapshots
// and the position when a comparison fails.
void PrintTo(HistoryState const& state, std::ostream* out)
{
    ::PrintTo(state.snapshots, out);
    *out << " at " << state.position;
}

struct HistoryCase {
    char const* what;
    HistoryState historyBefore;
    EditState before;
    std::function<void(CEditData&)> call;
    HistoryState historyAfter;
    EditState after;
    bool changed;
};

void runHistoryCases(std::initializer_list<HistoryCase> cases)
{
    for (HistoryCase const& c : cases) {
        SCOPED_TRACE(c.what);
        CEditData document;
        editstate::loadHistory(document, c.historyBefore.snapshots, c.historyBefore.position);
        editstate::load(document, c.before);
        c.call(document);
        // The outer parentheses are needed, because the preprocessor would otherwise take the
        // comma inside the braces as the end of a macro argument.
        EXPECT_EQ((HistoryState{editstate::historyOf(document), document.HistoryPosition}), c.historyAfter);
        EXPECT_EQ(editstate::stateOf(document), c.after);
        EXPECT_EQ(document.isChanged, c.changed);
    }
}

void undo(CEditData& document)
{
    document.undo();
}
void redo(CEditData& document)
{
    document.redo();
}
// The depth of 200 is far above the length of the lists in the tables, so no row loses a snapshot
// to it.
void record(CEditData& document)
{
    document.updateHistory(200);
}

// With "A", "B" at position 2 and the text "X", undo appends "X" as snapshot 3 and then steps back
// to 2, which restores "B"; that is why "X" can be redone. At either end the position stays, yet
// the flag is set all the same.
TEST(EditHistoryTest, UndoAndRedoWalkTheSnapshots)
{
    runHistoryCases({
        {"undo in a new document", {{""}, 1}, {}, undo, {{""}, 1}, {}, true},
        {"redo in a new document", {{""}, 1}, {}, redo, {{""}, 1}, {}, true},
        {"undo after opening", {{"", "T"}, 2}, {{"T"}, {0, 1}}, undo, {{"", "T"}, 1}, {{""}, {0, 0}}, true},
        {"undo at the oldest snapshot", {{"", "T"}, 1}, {{""}}, undo, {{"", "T"}, 1}, {{""}}, true},
        {"redo back to the opened text", {{"", "T"}, 1}, {{""}}, redo, {{"", "T"}, 2}, {{"T"}}, true},
        {"redo at the newest snapshot", {{"", "T"}, 2}, {{"T"}}, redo, {{"", "T"}, 2}, {{"T"}}, true},
        {"undo from C", {{"A", "B", "C"}, 3}, {{"C"}}, undo, {{"A", "B", "C"}, 2}, {{"B"}}, true},
        {"undo from B", {{"A", "B", "C"}, 2}, {{"B"}}, undo, {{"A", "B", "C"}, 1}, {{"A"}}, true},
        {"redo from A", {{"A", "B", "C"}, 1}, {{"A"}}, redo, {{"A", "B", "C"}, 2}, {{"B"}}, true},
        {"redo from B", {{"A", "B", "C"}, 2}, {{"B"}}, redo, {{"A", "B", "C"}, 3}, {{"C"}}, true},
        {"undo records an unrecorded change first", {{"A", "B"}, 2}, {{"X"}}, undo, {{"A", "B", "X"}, 2},
         {{"B"}}, true},
        {"redo returns to that change", {{"A", "B", "X"}, 2}, {{"B"}}, redo, {{"A", "B", "X"}, 3}, {{"X"}}, true},
        {"undo to fewer lines pulls the cursor onto the last line", {{"ab", "x\ny\nlonger"}, 2},
         {{"x", "y", "longer"}, {2, 5}}, undo, {{"ab", "x\ny\nlonger"}, 1}, {{"ab"}, {0, 2}}, true},
        {"undo with an empty history only marks the change", {{}, 0}, {{"C"}}, undo, {{}, 0}, {{"C"}}, true},
    });
}

// The text is compared with the snapshot at the position. If they are equal nothing happens and
// the redo tail survives; otherwise the tail is cut and the text appended. So "D" at position 2 of
// "A", "B", "C" replaces "C" and becomes snapshot 3. Recording by itself does not set the change
// flag.
TEST(EditHistoryTest, RecordingDropsTheRedoTail)
{
    runHistoryCases({
        {"a text typed after an undo", {{"A", "B", "C"}, 2}, {{"D"}}, record, {{"A", "B", "D"}, 3}, {{"D"}}, false},
        {"the current text again", {{"A", "B", "C"}, 2}, {{"B"}}, record, {{"A", "B", "C"}, 2}, {{"B"}}, false},
        {"a new text at the end", {{"A", "B"}, 2}, {{"C"}}, record, {{"A", "B", "C"}, 3}, {{"C"}}, false},
    });
}

// Compared ignoring case, a change of letter case alone would never be
// recorded and undo would lose it.
TEST(EditHistoryTest, AChangeOfLetterCaseAloneIsRecorded)
{
    runHistoryCases({
        {"recording", {{"", "abc"}, 2}, {{"ABC"}}, record, {{"", "abc", "ABC"}, 3}, {{"ABC"}}, false},
        {"undo", {{"", "abc"}, 2}, {{"ABC"}}, undo, {{"", "abc", "ABC"}, 2}, {{"abc"}}, true},
        {"redo after that undo", {{"", "abc", "ABC"}, 2}, {{"abc"}}, redo, {{"", "abc", "ABC"}, 3}, {{"ABC"}}, true},
    });
}

// Without recording first, redo would replace the typed text by the old
// redo tail.
TEST(EditHistoryTest, RedoKeepsTextTypedAfterAnUndo)
{
    // "B typed" differs from snapshot 2, so it is recorded in place of "C" at position 3. That is
    // now the newest snapshot, so redo has nowhere to go and the cursor stays at column 7.
    runHistoryCases({
        {"typed after an undo", {{"A", "B", "C"}, 2}, {{"B typed"}, {0, 7}}, redo,
         {{"A", "B", "B typed"}, 3}, {{"B typed"}, {0, 7}}, true},
        {"and a second redo finds no tail", {{"A", "B", "B typed"}, 3}, {{"B typed"}, {0, 7}}, redo,
         {{"A", "B", "B typed"}, 3}, {{"B typed"}, {0, 7}}, true},
    });
}

// The restored text limits cursor and start as setText does. In the last row the cursor {3, 0}
// becomes {1, 0} and the start {1, 5} becomes {1, 1}, which lies behind the cursor, so the
// selection goes.
TEST(EditHistoryTest, UndoAndRedoPullASelectionIntoTheRestoredText)
{
    runHistoryCases({
        {"a selection that still fits stays", {{"abcd", "abcdef"}, 2}, {{"abcdef"}, {0, 3}, {0, 1}}, undo,
         {{"abcd", "abcdef"}, 1}, {{"abcd"}, {0, 3}, {0, 1}}, true},
        {"a selection beyond the text is pulled in", {{"ab", "x\ny\nlonger"}, 2},
         {{"x", "y", "longer"}, {2, 4}, {1, 0}}, undo, {{"ab", "x\ny\nlonger"}, 1}, {{"ab"}, {0, 2}, {0, 0}}, true},
        {"a selection whose start would follow the cursor goes", {{"q\nabcdef\nz\nw", "abc\nx"}, 1},
         {{"q", "abcdef", "z", "w"}, {3, 0}, {1, 5}}, redo, {{"q\nabcdef\nz\nw", "abc\nx"}, 2}, {{"abc", "x"}, {1, 0}},
         true},
    });
}

TEST(EditHistoryTest, TheDepthBoundsTheSnapshotsOfARecording)
{
    CEditData document;
    QStringList texts;
    for (int i = 0; i < 200; ++i)
        texts << QStringLiteral("text %1").arg(i);
    editstate::loadHistory(document, texts, 200);
    // This equals the snapshot at position 200, so nothing is added and the size stays at 200.
    document.setText(QStringLiteral("text 199"));
    EXPECT_EQ(document.History.size(), 200u);

    // Assigning CurrentText directly avoids the recording that setText does, which leaves it to
    // updateHistory and its depth.
    document.CurrentText = LineStore::fromText(QStringLiteral("text 200"));
    document.updateHistory(200);
    EXPECT_EQ(document.History.size(), 200u);
    // The new snapshot pushes "text 0" out at the front, so the position stays at 200 although one
    // was added.
    EXPECT_EQ(document.HistoryPosition, 200);
    EXPECT_EQ(editstate::historyOf(document).front(), QStringLiteral("text 1"));
    EXPECT_EQ(editstate::historyOf(document).back(), QStringLiteral("text 200"));

    // A negative depth keeps every snapshot, also beyond the control's depth.
    document.setText(QStringLiteral("text 201"));
    EXPECT_EQ(document.History.size(), 201u);
    document.undo();
    EXPECT_EQ(document.History.size(), 201u);
    EXPECT_EQ(document.getText(), QStringLiteral("text 200"));

    // Depth 0 empties the history; undo then only marks the change.
    document.setText(QStringLiteral("last"));
    document.CurrentText = LineStore::fromText(QStringLiteral("gone"));
    document.updateHistory(0);
    EXPECT_TRUE(document.History.empty());
    EXPECT_EQ(document.HistoryPosition, 0);
    // setText and updateHistory are done by now; clearing the flag here shows that undo itself
    // sets it.
    document.isChanged = false;
    document.undo();
    EXPECT_EQ(document.getText(), QStringLiteral("gone"));
    EXPECT_TRUE(document.isChanged);
}

TEST(EditHistoryTest, SnapshotsShareTheLinesTheyHaveInCommon)
{
    CEditData document;
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    document.setText(lines.join(QLatin1Char('\n')));
    for (int step = 0; step < 200; ++step) {
        document.EditLine = (step * 37) % 10000;
        document.EditPosition = 0;
        document.insertText(QStringLiteral("x"));
        document.updateHistory(200);
    }
    // Each snapshot holds the lines it shares with the text itself, not a
    // copy of them: one line of the text and of the oldest snapshot is
    // the same string.
    QString const& inText = document.CurrentText.at(9999);
    QString const& inSnapshot = document.History.front().at(9999);
    // Equal addresses prove a shared buffer, where equal contents would not. constData does not
    // detach the string.
    EXPECT_EQ(inText.constData(), inSnapshot.constData());
}

TEST(EditHistoryTest, AHistoryPositionOutsideTheSnapshotsIsRefused)
{
    // With three snapshots, 4 is the first position past the end.
    for (std::int64_t position : {-1, 4}) {
        CEditData document;
        editstate::loadHistory(document, {"A", "B", "C"}, position);
        document.CurrentText = LineStore::fromText(QStringLiteral("D"));
        EXPECT_THROW(document.updateHistory(200), ravik::OutOfBoundsException) << position;
        EXPECT_EQ(editstate::historyOf(document), QStringList({"A", "B", "C"}));
        EXPECT_EQ(document.HistoryPosition, position);
    }
}

} // namespace
