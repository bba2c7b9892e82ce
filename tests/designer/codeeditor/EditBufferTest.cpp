/*
 * The tests drive CEditData's text calls from tables of states. A row loads its start state into a
 * new document, runs one call and compares the whole state afterwards, so a cursor or selection
 * that moves by mistake fails as surely as a wrong text. The change flag is checked apart from
 * that state. Tests that chain several calls on one document show how setText, insertText and the
 * history depend on what the earlier call left behind.
 */
#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Exceptions.h"
#include "tests/designer/codeeditor/EditState.h"

#include <gtest/gtest.h>

namespace {

using editstate::Cursor;
using editstate::EditState;
using editstate::NoSelection;

// Line feed and carriage return, as the tables write them.
QString const LF = QStringLiteral("\n");
QString const CR = QStringLiteral("\r");
using editstate::Wrench;

struct BufferCase {
    char const* what;
    // The braces of a row give the lines, then the cursor as line and column, then the selection's
    // start. A row without the third brace has no selection. The selection runs from that start up
    // to the cursor, whose column is not part of it: {0, 3} with start {0, 1} in "hello" selects
    // "el".
    EditState before;
    std::function<void(CEditData&)> call;
    EditState after;
    // The flag expected after the call, which is not the same as a differing text. Inserting the
    // empty text into "abc" sets it, while the setText rows expect false even where the lines
    // change.
    bool changed;
};

void insert(CEditData& document, QString const& text)
{
    document.insertText(text);
}

void runBufferCases(std::initializer_list<BufferCase> cases)
{
    for (BufferCase const& c : cases) {
        // All rows share the two expectations below, so without the trace a failure would not tell
        // which row it came from.
        SCOPED_TRACE(c.what);
        // A new document for each row keeps the history, flag and selection of one row out of the
        // next.
        CEditData document;
        editstate::load(document, c.before);
        c.call(document);
        EXPECT_EQ(editstate::stateOf(document), c.after);
        EXPECT_EQ(document.isChanged, c.changed);
    }
}

TEST(EditBufferTest, ANewDocumentHoldsOneEmptyLineAndOneEmptySnapshot)
{
    CEditData document;
    EXPECT_EQ(editstate::stateOf(document), EditState());
    // The absence of a selection is stored as line -1, since 0 is a valid line.
    EXPECT_EQ(document.SelLine, -1);
    EXPECT_FALSE(document.selBackwards);
    EXPECT_FALSE(document.isChanged);
    EXPECT_TRUE(document.isCode);
    EXPECT_TRUE(document.path.isEmpty());
    EXPECT_EQ(editstate::historyOf(document), QStringList({QString()}));
    // The position counts from 1: it is the number of the snapshot that is current, so one
    // snapshot gives 1 and not 0.
    EXPECT_EQ(document.HistoryPosition, 1);
    // This has to stop the test on failure, because the next line dereferences the pointer.
    ASSERT_NE(document.AutoDict, nullptr);
    EXPECT_EQ(document.AutoDict->KeyCount(), 0);
    EXPECT_EQ(document.tmpFolder, nullptr);
}

// What stays is the text before the selection's start and the text behind the cursor; the new text
// goes between them. With "abc", "def", "ghi", start {0, 1} and cursor {2, 1}, "a" and "hi"
// remain, so inserting "X" gives "aXhi" with the cursor at {0, 2}. For several lines the cursor's
// column counts in the last inserted line: "1", "2", "3" leaves it behind the "3". A carriage
// return cuts lines only if the text has no line feed at all.
TEST(EditBufferTest, InsertTextReplacesTheSelectionAndLeavesTheCursorBehindTheText)
{
    runBufferCases({
        {"two lines into a line", {{"ab"}, {0, 1}}, [](CEditData& d) { insert(d, "x" + LF + "y"); },
         {{"ax", "yb"}, {1, 1}}, true},
        {"carriage returns cut a text without line feeds", {{""}, {0, 0}},
         [](CEditData& d) { insert(d, "p" + CR + "q"); }, {{"p", "q"}, {1, 1}}, true},
        {"CR LF is cut at the line feed", {{""}, {0, 0}}, [](CEditData& d) { insert(d, "p" + CR + LF + "q"); },
         {{"p\r", "q"}, {1, 1}}, true},
        {"a trailing line feed", {{"ab"}, {0, 0}}, [](CEditData& d) { insert(d, "x" + LF); },
         {{"x", "ab"}, {1, 0}}, true},
        {"one line over a selection of three", {{"abc", "def", "ghi"}, {2, 1}, {0, 1}},
         [](CEditData& d) { insert(d, "X"); }, {{"aXhi"}, {0, 2}}, true},
        {"three lines over a selection of three", {{"abc", "def", "ghi", "jkl"}, {2, 2}, {0, 1}},
         [](CEditData& d) { insert(d, "1" + LF + "2" + LF + "3"); }, {{"a1", "2", "3i", "jkl"}, {2, 1}}, true},
        {"two lines over a selection of two", {{"abc", "def"}, {1, 1}, {0, 2}},
         [](CEditData& d) { insert(d, "1" + LF + "2"); }, {{"ab1", "2ef"}, {1, 1}}, true},
        {"two lines over a selection in one line", {{"hello"}, {0, 3}, {0, 1}},
         [](CEditData& d) { insert(d, "A" + LF + "B"); }, {{"hA", "Blo"}, {1, 1}}, true},
        {"the empty text deletes the selection", {{"abc", "def"}, {1, 2}, {0, 1}},
         [](CEditData& d) { insert(d, ""); }, {{"af"}, {0, 1}}, true},
        {"the empty text without a selection only marks the change", {{"abc"}, {0, 2}},
         [](CEditData& d) { insert(d, ""); }, {{"abc"}, {0, 2}}, true},
        {"a cursor beyond its line's end is pulled back", {{"abc"}, {0, 9}}, [](CEditData& d) { insert(d, ""); },
         {{"abc"}, {0, 3}}, true},
        {"columns count characters", {{"a" + Wrench + "b"}, {0, 2}}, [](CEditData& d) { insert(d, "x"); },
         {{"a" + Wrench + "xb"}, {0, 3}}, true},
        {"a selection after a wide character", {{Wrench + "abc"}, {0, 3}, {0, 1}},
         [](CEditData& d) { insert(d, Wrench); }, {{Wrench + Wrench + "c"}, {0, 2}}, true},
    });
}

// The argument true means backspace and false means delete; over a selection both do the same. The
// flag follows no symmetry at the ends: backspace at the document's start sets it although nothing
// goes, delete at the document's end does not. Delete also leaves a column beyond the line's end
// as it is (5 in "ab"), where insertText pulls it back.
TEST(EditBufferTest, RemoveTextDeletesTheSelectionOrOneCharacterAndJoinsLines)
{
    runBufferCases({
        {"backspace over a selection", {{"hello"}, {0, 3}, {0, 1}}, [](CEditData& d) { d.removeText(true); },
         {{"hlo"}, {0, 1}}, true},
        {"delete over a selection", {{"hello"}, {0, 3}, {0, 1}}, [](CEditData& d) { d.removeText(false); },
         {{"hlo"}, {0, 1}}, true},
        {"delete over a selection of lines", {{"abc", "def", "ghi"}, {2, 1}, {0, 1}},
         [](CEditData& d) { d.removeText(false); }, {{"ahi"}, {0, 1}}, true},
        {"backspace in a line", {{"abc"}, {0, 2}}, [](CEditData& d) { d.removeText(true); }, {{"ac"}, {0, 1}},
         true},
        {"backspace after a wide character", {{"a" + Wrench}, {0, 2}}, [](CEditData& d) { d.removeText(true); },
         {{"a"}, {0, 1}}, true},
        {"backspace at a line start joins it to the line before", {{"ab", "cd"}, {1, 0}},
         [](CEditData& d) { d.removeText(true); }, {{"abcd"}, {0, 2}}, true},
        {"backspace at the document's start", {{"ab"}, {0, 0}}, [](CEditData& d) { d.removeText(true); },
         {{"ab"}, {0, 0}}, true},
        {"delete in a line", {{"abc"}, {0, 1}}, [](CEditData& d) { d.removeText(false); }, {{"ac"}, {0, 1}}, true},
        {"delete before a wide character", {{Wrench + "b"}, {0, 0}}, [](CEditData& d) { d.removeText(false); },
         {{"b"}, {0, 0}}, true},
        {"delete at a line end joins the next line", {{"ab", "cd"}, {0, 2}},
         [](CEditData& d) { d.removeText(false); }, {{"abcd"}, {0, 2}}, true},
        {"delete beyond a line end joins and keeps the cursor", {{"ab", "cd"}, {0, 5}},
         [](CEditData& d) { d.removeText(false); }, {{"abcd"}, {0, 5}}, true},
        {"delete at the document's end changes nothing", {{"ab", "cd"}, {1, 2}},
         [](CEditData& d) { d.removeText(false); }, {{"ab", "cd"}, {1, 2}}, false},
    });
}

// The cursor's line is first limited to the last line, then its column to that line's length, and
// the selection's start goes the same way. With cursor {2, 0}, start {1, 5} and the new lines
// "abcdef" and "zz", the cursor becomes {1, 0} and the start {1, 2}. The start now follows the
// cursor, so the selection is dropped.
TEST(EditBufferTest, SetTextKeepsTheCursorInsideAndRecordsASnapshot)
{
    runBufferCases({
        {"the empty text", {{"abc"}, {0, 2}}, [](CEditData& d) { d.setText(""); }, {{""}, {0, 0}}, false},
        {"a trailing line feed gives an empty last line", {}, [](CEditData& d) { d.setText("a" + LF); },
         {{"a", ""}, {0, 0}}, false},
        {"CR LF line ends leave a CR on the lines", {}, [](CEditData& d) { d.setText("x" + CR + LF + "y"); },
         {{"x\r", "y"}, {0, 0}}, false},
        {"fewer lines", {{"a", "b", "c", "d"}, {3, 1}}, [](CEditData& d) { d.setText("ab" + LF + "cd"); },
         {{"ab", "cd"}, {1, 1}}, false},
        {"a shorter line", {{"abcdef"}, {0, 5}}, [](CEditData& d) { d.setText("abc"); }, {{"abc"}, {0, 3}}, false},
        {"a selection that fits stays", {{"abcdef"}, {0, 4}, {0, 1}}, [](CEditData& d) { d.setText("abcdefgh"); },
         {{"abcdefgh"}, {0, 4}, {0, 1}}, false},
        // Without the mend the selection's line lies beyond the text.
        {"a selection beyond the text is pulled in", {{"a", "bb", "ccc", "dddd"}, {3, 3}, {2, 1}},
         [](CEditData& d) { d.setText("xyz"); }, {{"xyz"}, {0, 3}, {0, 1}}, false},
        {"a selection whose start would follow the cursor goes", {{"abc", "abcdef", "x"}, {2, 0}, {1, 5}},
         [](CEditData& d) { d.setText("abcdef" + LF + "zz"); }, {{"abcdef", "zz"}, {1, 0}}, false},
    });

    // One document takes all four texts in turn, so the history checked below builds up across the
    // loop.
    CEditData document;
    for (QString const& text : {QString(), "a" + LF, "x" + CR + LF + "y", QString(LF + LF)}) {
        document.setText(text);
        EXPECT_EQ(document.getText(), text);
    }
    // Four entries, not five: the first text is empty like the snapshot a new document starts
    // with, so setting it records nothing.
    EXPECT_EQ(editstate::historyOf(document), QStringList({"", "a" + LF, "x" + CR + LF + "y", LF + LF}));
    EXPECT_EQ(document.HistoryPosition, 4);
}

TEST(EditBufferTest, AnInsertAfterSetTextFindsThePulledInSelectionInsideTheText)
{
    CEditData document;
    editstate::load(document, {{"a", "bb", "ccc"}, {2, 3}, {2, 1}});
    document.setText("xy");
    document.insertText("Q");
    EXPECT_EQ(editstate::stateOf(document), EditState({{"xQ"}, {0, 2}}));
}

// Lines are joined by one line feed, with none added at the end. A selection from the end of "ab"
// to the start of "cd" therefore yields just the line feed.
TEST(EditBufferTest, GetSelectedTextJoinsTheSelectedLines)
{
    struct Case {
        EditState state;
        QString text;
    } const cases[] = {
        {{{"abc", "def", "ghi"}, {2, 1}, {0, 1}}, "bc" + LF + "def" + LF + "g"},
        {{{"hello"}, {0, 3}, {0, 1}}, "el"},
        {{{"a" + Wrench + "b"}, {0, 3}, {0, 1}}, Wrench + "b"},
        {{{"ab", "cd"}, {1, 0}, {0, 2}}, LF},
        {{{"hello"}, {0, 3}}, ""},
    };
    for (Case const& c : cases) {
        CEditData document;
        editstate::load(document, c.state);
        EXPECT_EQ(document.getSelectedText(), c.text);
        // Reading must leave the cursor and the selection where they were.
        EXPECT_EQ(editstate::stateOf(document), c.state);
    }
}

// Line indexes outside the lines are refused before anything changes.
TEST(EditBufferTest, LinesOutsideTheDocumentAreRefusedWithoutAChange)
{
    struct Case {
        char const* what;
        EditState state;
    } const cases[] = {
        {"cursor below the last line", {{"ab"}, {5, 0}}},
        {"negative cursor line", {{"ab"}, {-1, 0}}},
        {"selection below the last line", {{"ab", "cd"}, {1, 1}, {7, 0}}},
        {"negative selection line", {{"ab", "cd"}, {1, 1}, {-2, 0}}},
        {"selection starting after the cursor", {{"ab", "cd"}, {0, 1}, {1, 0}}},
    };
    // The order matters: the loop below singles out index 4, the call that only reads. insertText
    // appears with one line and with two so that both kinds of insert are covered.
    std::function<void(CEditData&)> const calls[] = {
        [](CEditData& d) { d.insertText("x"); },
        [](CEditData& d) { d.insertText("x\ny"); },
        [](CEditData& d) { d.removeText(true); },
        [](CEditData& d) { d.removeText(false); },
        [](CEditData& d) { d.getSelectedText(); },
    };
    for (Case const& c : cases) {
        for (std::size_t call = 0; call < std::size(calls); ++call) {
            SCOPED_TRACE(testing::Message() << c.what << ", call " << call);
            CEditData document;
            editstate::load(document, c.state);
            // Without a selection there is nothing to read.
            if (call == 4 && c.state.selection.column == -1)
                continue;
            EXPECT_THROW(calls[call](document), ravik::OutOfBoundsException);
            // The state still holds the bad line here. The check must come before any edit and
            // must not mend the line either, in contrast to setText, which pulls lines in.
            EXPECT_EQ(editstate::stateOf(document), c.state);
            EXPECT_FALSE(document.isChanged);
        }
    }
}

} // namespace
