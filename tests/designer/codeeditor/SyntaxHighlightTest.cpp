// The line highlighter: how a line is cut into coloured pieces, and the
// three token tests.
#include "designer/codeeditor/SyntaxHighlight.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

using SyntaxHighlight::PieceKind;

namespace {

// Turns a kind into the letter that the expected texts use. The switch has no default, so a new
// PieceKind falls through to the '?' below until it gets a letter of its own.
char letterOf(PieceKind kind)
{
    switch (kind) {
    case PieceKind::String: return 's';
    case PieceKind::Comment: return 'c';
    case PieceKind::Separator: return '_';
    case PieceKind::Keyword: return 'k';
    case PieceKind::Name: return 'n';
    case PieceKind::Number: return '9';
    case PieceKind::Error: return 'e';
    }
    // Reached only for a value outside the kinds above. No expected text contains '?', so such a
    // piece fails its case.
    return '?';
}

// The pieces as one text: each piece's kind letter and its text in
// brackets. Checks on the way that the pieces cover the line in order.
QString cut(QString const& line)
{
    QString shown;
    // Where the next piece has to start. It begins at 0 and moves to the end of each piece, so a
    // gap or an overlap shows up as a start that differs from it.
    qsizetype next = 0;
    for (SyntaxHighlight::Piece const& piece : SyntaxHighlight::pieces(line)) {
        EXPECT_EQ(piece.start, next) << line.toStdString();
        // An empty piece would pass the start check, since it leaves next unchanged, so the length
        // is checked on its own.
        EXPECT_GT(piece.length, 0) << line.toStdString();
        next = piece.start + piece.length;
        shown += QString(QLatin1Char(letterOf(piece.kind))) + QLatin1Char('[') + line.mid(piece.start, piece.length)
            + QLatin1Char(']');
    }
    // Catches a tail that no piece covers. For an empty line the loop does not run, 0 equals 0,
    // and the result is the empty text.
    EXPECT_EQ(next, line.size()) << line.toStdString();
    return shown;
}

// A line and its expected pieces in the notation of cut: "a/b" becomes n[a]_[/]n[b]. Both are read
// as UTF-8.
struct CutCase {
    char const* line;
    char const* pieces;
};

class HighlightCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(HighlightCut, CutsTheLineIntoColouredPieces)
{
    EXPECT_EQ(cut(QString::fromUtf8(GetParam().line)), QString::fromUtf8(GetParam().pieces));
}

// Neighbouring separators form one piece, so " (" after "for" is a single _[ (]. A tab is no
// separator: "a<tab>b" stays one token and is an error. Two backslashes before a quote still count
// as an escape, so the literal that starts with "ends runs on to the quote after more.
INSTANTIATE_TEST_SUITE_P(
    Lines, HighlightCut,
    ::testing::Values(
        CutCase{"", ""},
        CutCase{"   ", "_[   ]"},
        CutCase{"for (i = 0; i < 10; i += 1) {",
                "k[for]_[ (]n[i]_[ = ]9[0]_[; ]n[i]_[ < ]9[10]_[; ]n[i]_[ += ]9[1]_[) {]"},
        CutCase{"x = \"a\" + y", "n[x]_[ = ]s[\"a\"]_[ + ]n[y]"},
        // The quote that opens a literal after a token belongs to the literal.
        CutCase{"f\"a\"", "n[f]s[\"a\"]"},
        CutCase{"\"\"", "s[\"\"]"},
        CutCase{"\"a\"\"b\"", "s[\"a\"]s[\"b\"]"},
        // Escaped quotes neither open nor close a literal.
        CutCase{"s = \"say \\\"hi\\\" now\";", "n[s]_[ = ]s[\"say \\\"hi\\\" now\"]_[;]"},
        CutCase{"s = \"ends \\\\\" more\" x", "n[s]_[ = ]s[\"ends \\\\\" more\"]_[ ]n[x]"},
        CutCase{"a\\\"b", "e[a\\\"b]"},
        // An unterminated literal runs to the end of the line, "//" and all.
        CutCase{"x = \"open // not a comment", "n[x]_[ = ]s[\"open // not a comment]"},
        CutCase{"u = \"http://host\"; // note", "n[u]_[ = ]s[\"http://host\"]_[; ]c[// note]"},
        CutCase{"a // b \"c\" d", "n[a]_[ ]c[// b \"c\" d]"},
        CutCase{"// all comment", "c[// all comment]"},
        CutCase{"a/b", "n[a]_[/]n[b]"},
        CutCase{"a//b", "n[a]c[//b]"},
        CutCase{"/* x */", "_[/* ]n[x]_[ */]"},
        CutCase{"-5", "_[-]9[5]"},
        CutCase{"a\tb = 1", "e[a\tb]_[ = ]9[1]"},
        CutCase{"x$ #y 'q' café", "e[x$]_[ ]e[#y]_[ ]e['q']_[ ]e[café]"},
        CutCase{"NIL; self.x; true1", "k[NIL]_[; ]n[self.x]_[; ]n[true1]"}));

// A text that must come out as one single piece, and the kind of that piece.
struct TokenCase {
    char const* token;
    PieceKind kind;
};

class HighlightToken : public ::testing::TestWithParam<TokenCase> {};

// The first of isKeyWord, isVar and isNumber that answers true decides.
TEST_P(HighlightToken, ClassifiesTheToken)
{
    QString const token = QString::fromUtf8(GetParam().token);
    std::vector<SyntaxHighlight::Piece> const pieces = SyntaxHighlight::pieces(token);
    // Has to stop the test here, because front() on an empty vector is undefined.
    ASSERT_EQ(pieces.size(), 1u) << GetParam().token;
    // Compares letters rather than enumerators, so that a failure prints a readable kind.
    EXPECT_EQ(letterOf(pieces.front().kind), letterOf(GetParam().kind)) << GetParam().token;
}

// Keywords match in any case but only as a whole token, so "format" is a name. Names are asked
// before numbers, which is why ".5" and "." are names. Hex letters pass without a prefix: "12ab"
// is a number and "9z" is not. An x is taken only once and only after a single leading zero, so
// "00x5" and "0x1x" are errors.
INSTANTIATE_TEST_SUITE_P(
    Tokens, HighlightToken,
    ::testing::Values(
        TokenCase{"for", PieceKind::Keyword}, TokenCase{"FOR", PieceKind::Keyword},
        TokenCase{"Nil", PieceKind::Keyword}, TokenCase{"Default", PieceKind::Keyword},
        TokenCase{"self", PieceKind::Keyword}, TokenCase{"dowhile", PieceKind::Keyword},
        TokenCase{"notify", PieceKind::Keyword}, TokenCase{"selfie", PieceKind::Name},
        TokenCase{"format", PieceKind::Name}, TokenCase{"self.x", PieceKind::Name},
        TokenCase{"true1", PieceKind::Name}, TokenCase{"a.b.c", PieceKind::Name}, TokenCase{"_x1", PieceKind::Name},
        TokenCase{".5", PieceKind::Name}, TokenCase{".", PieceKind::Name}, TokenCase{"._", PieceKind::Name},
        TokenCase{"12", PieceKind::Number}, TokenCase{"3.25", PieceKind::Number}, TokenCase{"5.", PieceKind::Number},
        TokenCase{"0x1F", PieceKind::Number}, TokenCase{"0XFF", PieceKind::Number}, TokenCase{"0x", PieceKind::Number},
        TokenCase{"1e5", PieceKind::Number}, TokenCase{"12ab", PieceKind::Number},
        TokenCase{"1.2.3", PieceKind::Error}, TokenCase{"0x1.5", PieceKind::Error}, TokenCase{"1x5", PieceKind::Error},
        TokenCase{"00x5", PieceKind::Error}, TokenCase{"0x1x", PieceKind::Error}, TokenCase{"9z", PieceKind::Error},
        TokenCase{"1_000", PieceKind::Error}, TokenCase{"a$", PieceKind::Error}, TokenCase{"a#", PieceKind::Error},
        TokenCase{"$a", PieceKind::Error}, TokenCase{"'q'", PieceKind::Error}, TokenCase{"naïve", PieceKind::Error},
        TokenCase{"a\\b", PieceKind::Error}));

TEST(SyntaxHighlightTest, TheTestsAnswerAlsoWhenAskedAlone)
{
    // Tokens that an earlier test would take are still judged by each.
    EXPECT_TRUE(SyntaxHighlight::isVar("for"));
    // The letters a, b and c are hex digits, so the number test alone says yes. In a line "abc"
    // would still be a name, since isVar is asked first.
    EXPECT_TRUE(SyntaxHighlight::isNumber("abc"));
    EXPECT_FALSE(SyntaxHighlight::isNumber(""));
    EXPECT_FALSE(SyntaxHighlight::isVar(""));
    // Neither the beginning of a keyword nor a path that starts with one counts as a keyword.
    EXPECT_FALSE(SyntaxHighlight::isKeyWord("fo"));
    EXPECT_FALSE(SyntaxHighlight::isKeyWord("self.x"));
}

} // namespace
