/*
 * Runs the scanning calls of CEditData, which look for literals, expressions, comments,
 * indentation and offsets without changing the document. Most tests are tables: a row holds a
 * starting state, a closure that makes one call, and the answer as text. runScanCases loads each
 * state into a new document, compares the answer, and then checks that text, cursor and change
 * flag are as before. Small helpers turn booleans, numbers and pairs into text so that one table
 * type serves all the calls. Rows with Wrench check that a wide character counts as one position.
 */
#include "designer/codeeditor/CEditData.h"
#include "tests/designer/codeeditor/EditState.h"

#include <gtest/gtest.h>

namespace {

using editstate::EditState;

using editstate::Wrench;

// A scanning call and its answer as text; the document must come out of the
// call as it went in.
struct ScanCase {
    // Names the row in the trace of a failure.
    char const* what;
    // The lines, then optionally the cursor as line and position: {1, 2} is position 2 on the
    // second line.
    EditState before;
    // Takes the document as const, so a row can only make calls that promise not to change it.
    std::function<QString(CEditData const&)> call;
    QString answer;
};

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Shows a line and column answer as "(line,column)", with the line on the left.
QString pairText(ravik::Pair const& pair)
{
    return QStringLiteral("(%1,%2)").arg(pair.Left.Int64Value()).arg(pair.Right.Int64Value());
}

void runScanCases(std::initializer_list<ScanCase> cases)
{
    for (ScanCase const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document for each row, so that no cursor or text carries over from the row before.
        CEditData document;
        editstate::load(document, c.before);
        EXPECT_EQ(c.call(document), c.answer);
        // Compares the whole state, so a scan that moved the cursor and did not put it back would
        // fail here.
        EXPECT_EQ(editstate::stateOf(document), c.before);
        EXPECT_FALSE(document.isChanged);
    }
}

// Takes the position before the line, as inString does. The arguments are captured by value
// because the closure runs after this function has returned.
std::function<QString(CEditData const&)> inStringAt(std::int64_t position, std::int64_t line = 0)
{
    return [position, line](CEditData const& d) { return yesNo(d.inString(position, line)); };
}

TEST(TextScanningTest, InStringFollowsQuotesAndEscapedQuotes)
{
    // x, blank, quote, a, backslash, quote, b, quote, blank, y
    EditState const escaped{{R"(x "a\"b" y)"}};
    // A position behaves like a cursor between characters. In the escaped line the opening quote
    // is at 2 and the closing one at 7: position 2 is still outside, 7 still inside, 8 outside
    // again. Position 0 is special, as a quote at the very start of the line already counts as
    // inside.
    runScanCases({
        {"before the literal", escaped, inStringAt(1), "false"},
        {"the opening quote", escaped, inStringAt(2), "false"},
        {"the escaped quote", escaped, inStringAt(5), "true"},
        {"after the escaped quote", escaped, inStringAt(6), "true"},
        {"the closing quote", escaped, inStringAt(7), "true"},
        {"after the literal", escaped, inStringAt(8), "false"},
        {"the end of the line", escaped, inStringAt(10), "false"},
        {"a quote at the line's start", {{R"("ab" c)"}}, inStringAt(0), "true"},
        {"no quote at the line's start", {{R"(a "b")"}}, inStringAt(0), "false"},
        {"two backslashes still escape", {{R"("a\\" b)"}}, inStringAt(6), "true"},
        {"a backslash outside a literal", {{R"(a\"b")"}}, inStringAt(2), "false"},
        {"an empty line", {{""}}, inStringAt(0), "false"},
        {"a line past the last", {{R"("ab")"}}, inStringAt(1, 3), "false"},
        {"positions count characters", {{Wrench + R"("ab")"}}, inStringAt(2), "true"},
        {"the cursor stands for negative arguments", {{"x", R"("ab")"}, {1, 2}}, inStringAt(-1, -1), "true"},
    });
}

TEST(TextScanningTest, ExpressionsRunToTheNearestDelimiter)
{
    // With dotEnds a full stop ends the expression too: left of position 13 in "x drv.sys.cfg" the
    // answer is "drv.sys.cfg" without it and "cfg" with it.
    auto left = [](std::int64_t position, std::int64_t line, bool dotEnds) {
        return [=](CEditData const& d) { return d.getExpressionLeft(position, line, dotEnds); };
    };
    auto right = [](std::int64_t position, std::int64_t line, bool dotEnds) {
        return [=](CEditData const& d) { return d.getExpressionRight(position, line, dotEnds); };
    };
    EditState const path{{"x drv.sys.cfg"}, {0, 13}};
    EditState const joined{{"abc.def"}};
    // Scanning right from a full stop with text behind it gives nothing, even when dots do not end
    // the expression. Only a full stop that closes the line is returned, as "." for "ab." from
    // position 2. Positions beyond the line, and a negative cursor, give an empty text.
    runScanCases({
        {"a path left of the line's end", path, left(-1, -1, false), "drv.sys.cfg"},
        {"its last name", path, left(-1, -1, true), "cfg"},
        {"left of a blank", path, left(2, 0, false), ""},
        {"left past the line's end", path, left(14, 0, false), ""},
        {"left with a negative cursor", {{"abc"}, {0, -1}}, left(-1, -1, false), ""},
        {"left on a line past the last", path, left(3, 1, false), ""},
        {"the underscore and the apostrophe do not stop", {{"x _a'b\\c"}}, left(8, 0, true), "_a'b\\c"},
        {"right before the full stop", joined, right(3, 0, false), ""},
        {"right before the full stop, dots ending", joined, right(3, 0, true), ""},
        {"right from the start", joined, right(0, 0, false), "abc.def"},
        {"right from the start, dots ending", joined, right(0, 0, true), "abc"},
        {"a full stop alone at the end", {{"ab."}}, right(2, 0, false), "."},
        {"a full stop alone at the end, dots ending", {{"ab."}}, right(2, 0, true), ""},
        {"right at the line's end", joined, right(7, 0, false), ""},
        {"right from the cursor", {{"f(a.b)"}, {0, 2}}, right(-1, -1, false), "a.b"},
        {"characters, not units", {{Wrench + "ab cd"}, {0, 3}}, left(-1, -1, false), Wrench + "ab"},
    });
}

TEST(TextScanningTest, TheDelimitersAreTheFixedSet)
{
    // The set differs from the highlighter's separators: here a tab and '#' end an expression,
    // while the highlighter keeps both inside a token.
    QString const delimiters = QStringLiteral(" :,;+-*/%&|()[]{}#<>=!\"\t\n\r");
    ASSERT_EQ(delimiters.size(), 26);
    for (QChar const delimiter : delimiters) {
        CEditData document;
        editstate::load(document, {{QStringLiteral("ab") + delimiter + QStringLiteral("cd")}});
        // The line has five characters, so the scan left starts at its end and the scan right at
        // its start, and both must stop at the middle one. The code is printed because control
        // characters cannot be read in a message.
        EXPECT_EQ(document.getExpressionLeft(5, 0, false), QStringLiteral("cd")) << int(delimiter.unicode());
        EXPECT_EQ(document.getExpressionRight(0, 0, false), QStringLiteral("ab")) << int(delimiter.unicode());
    }
    // None of these may end an expression, even with dots ending it, so all five characters come
    // back.
    for (char const* kept : {"_", "'", "\\", "$", "@", "?", "~", "^", "`"}) {
        CEditData document;
        editstate::load(document, {{QStringLiteral("ab") + QLatin1String(kept) + QStringLiteral("cd")}});
        EXPECT_EQ(document.getExpressionRight(0, 0, true).size(), 5) << kept;
    }
}

TEST(TextScanningTest, CommentsBeginAtTheFirstSlashesOutsideALiteral)
{
    auto comment = [](std::int64_t line) {
        return [line](CEditData const& d) { return QString::number(d.commentPosition(line)); };
    };
    // In the first row the slashes at 10 and 11 lie inside the literal, and the comment starts at
    // 15. A negative line does not stand for the cursor's line here, unlike in getBeginTabs.
    runScanCases({
        {"slashes inside a literal, then a comment", {{R"(s = "http://a" // c)"}}, comment(0), "15"},
        {"slashes only inside literals", {{R"(s = "a//b" + "//")"}}, comment(0), "-1"},
        {"no slashes", {{"a = b / c"}}, comment(0), "-1"},
        {"a negative line is no line, even on a comment", {{"// c"}, {0, 2}}, comment(-1), "-1"},
        {"a line past the last", {{"// c"}}, comment(1), "-1"},
        {"positions count characters", {{Wrench + " // c"}}, comment(0), "2"},
    });
}

TEST(TextScanningTest, BeginTabsCountOnlyLeadingTabs)
{
    auto tabs = [](std::int64_t line) {
        return [line](CEditData const& d) { return QString::number(d.getBeginTabs(line)); };
    };
    // Counting stops at the first character that is not a tab, so a tab after blanks or code adds
    // nothing. A missing line gives 0, not -1.
    runScanCases({
        {"only tabs", {{"\t\t\t"}}, tabs(0), "3"},
        {"tabs before code", {{"\t\tx\ty"}}, tabs(0), "2"},
        {"blanks first", {{"  \tx"}}, tabs(0), "0"},
        {"the cursor's line", {{"x", "\ty"}, {1, 0}}, tabs(-1), "1"},
        {"a line past the last", {{"\t"}}, tabs(4), "0"},
    });
}

TEST(TextScanningTest, TheCompilerTextKeepsLineNumbers)
{
    auto code = [](CEditData const& d) { return d.getCode(); };
    // The text gets a leading ':' and each line loses its comment but keeps the blank before it.
    // No line is dropped, so line n of the result is line n of the document.
    runScanCases({
        {"a comment-only line stays as an empty line", {{"x = 1 // set", "// only a comment"}}, code, ":x = 1 \n"},
        {"slashes in a literal stay", {{R"(s = "http://a" // c)", "y = 2"}}, code, ":s = \"http://a\" \ny = 2"},
        {"one empty line", {{""}}, code, ":"},
        {"blank lines and indentation stay", {{"\tif (a) {", "", "\t}"}}, code, ":\tif (a) {\n\n\t}"},
        {"characters before a comment", {{Wrench + "a//b"}}, code, ":" + Wrench + "a"},
    });
}

TEST(TextScanningTest, CharacterOffsetsTurnIntoLinesAndColumns)
{
    auto at = [](std::int64_t index) {
        return [index](CEditData const& d) { return pairText(d.getCharLine(index)); };
    };
    EditState const twoLines{{"ab", "c"}};
    // The line break counts as one character: in "ab" and "c" offset 2 is the end of the first
    // line and 3 the start of the second. Offsets outside the text are moved to its nearest end,
    // so 9 gives (1,1) and -1 gives (0,0).
    runScanCases({
        {"the first character", twoLines, at(0), "(0,0)"},
        {"the end of the first line", twoLines, at(2), "(0,2)"},
        {"the start of the second line", twoLines, at(3), "(1,0)"},
        {"the end of the text", twoLines, at(4), "(1,1)"},
        {"past the end", twoLines, at(5), "(1,1)"},
        {"far past the end", twoLines, at(9), "(1,1)"},
        {"a negative offset", twoLines, at(-1), "(0,0)"},
        {"an empty line between", {{"a", "", "b"}}, at(2), "(1,0)"},
        {"a wide character is one", {{Wrench + "b", "c"}}, at(3), "(1,0)"},
    });
}

} // namespace
