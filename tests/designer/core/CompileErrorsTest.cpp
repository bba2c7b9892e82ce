// Reading the compiler's error text into positions of the compiled
// document.
#include "designer/core/CompileErrors.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using CompileErrors::Error;
using CompileErrors::Position;

QString describe(std::vector<Error> const& errors)
{
    QStringList rows;
    for (Error const& e : errors)
        rows << QStringLiteral("(%1,%2)-(%3,%4) %5")
                    .arg(e.start.line)
                    .arg(e.start.column)
                    .arg(e.end.line)
                    .arg(e.end.column)
                    .arg(e.message);
    return rows.join(QStringLiteral(" | "));
}

struct ReadCase {
    char const* name;
    char const* errorText;
    // The compiled code without its leading ":".
    char const* code;
    char const* errors;
};

class CompileErrorText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CompileErrorText, PlacesEachErrorOnItsCharacters)
{
    ReadCase const& c = GetParam();
    EXPECT_EQ(describe(CompileErrors::read(QString::fromUtf8(c.errorText), QString::fromUtf8(c.code))),
              QString::fromUtf8(c.errors));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompileErrorText,
    ::testing::Values(
        // A first line of three characters and a second of ten: offsets 5
        // to 9 are the second to sixth characters of the second line.
        ReadCase{"SecondLine", "ErrorCode:2(5-9:bad)", "abc\n0123456789", "(1,1)-(1,6) bad"},
        ReadCase{"BodyWithoutHead", "5-9:bad", "abc\n0123456789", "(1,1)-(1,6) bad"},
        ReadCase{"LeadingEmptyLineSkipped", "ErrorCode:2(\n0-0:first)", "x", "(0,0)-(0,1) first"},
        // The message is taken as it stands, "-" and ":" included.
        ReadCase{"MessageKeepsDashAndColon", "ErrorCode:2(2-3: a-b: c )", "abcdef", "(0,2)-(0,4)  a-b: c "},
        ReadCase{"LinesWithoutDashOrColonSkipped", "ErrorCode:2(no dash\n4:colon first-\nx-y:nan\n1-1:kept)",
                 "abc", "(0,1)-(0,2) kept"},
        // Offsets count bytes: "é" takes two.
        ReadCase{"BytesAfterAnAccent", "ErrorCode:2(11-11:Operator)", "{\n\n\ny = é + ;\n}",
                 "(3,6)-(3,7) Operator"},
        // An error on a two-byte character ends after that character.
        ReadCase{"ErrorOnAnAccent", "ErrorCode:2(4-5:here)", "a = é;", "(0,4)-(0,5) here"},
        ReadCase{"OffsetsPastTheEnd", "ErrorCode:2(50-60:late)", "ab\ncd", "(1,2)-(1,2) late"},
        // Rows are ordered by their start; equal starts keep their order.
        ReadCase{"OrderedByStart", "ErrorCode:2(6-6:c\n0-0:a\n6-6:d\n2-2:b)", "ab\ncd\nef",
                 "(0,0)-(0,1) a | (0,2)-(1,0) b | (2,0)-(2,1) c | (2,0)-(2,1) d"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(CompileErrorsTest, TheBodyDropsTheHeadAndTheClosingBracketOnly)
{
    EXPECT_EQ(CompileErrors::body("ErrorCode:2(1-1:x)"), "1-1:x");
    EXPECT_EQ(CompileErrors::body("errorcode:2()"), "");
    EXPECT_EQ(CompileErrors::body("ErrorCode"), "");
    EXPECT_EQ(CompileErrors::body("1-1:x"), "1-1:x");
}

} // namespace
