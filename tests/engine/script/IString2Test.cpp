/*
 * Checks how script text is cut into a tree of typed nodes and which errors compiling it gives.
 * Tree tests build an IString2 root, call partition() on it, and compare the line that shape()
 * writes from its parts. Error tests go through compileErrors(), which builds a PNewValue from the
 * same kind of text and reads the description of the error it holds. The two views differ: a text
 * can have a tree and still not compile, as "x = +5" does. Most tests are tables of text and
 * expected string, with the text printed when a row fails.
 */
#include "engine/script/IString2.h"

#include "engine/value/Error.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qv2core;

namespace {

// Indexes the table with the enumerator itself, so the names must stand in the order of
// IStringType and a new type needs its name at the same place. The 13 names cover values 0 to 12;
// there is no range check.
char const* typeName(IStringType type)
{
    static char const* const names[] = {"NONE", "RBRACKET", "SBRACKET", "BRACE", "STRING", "FORMULA", "WORD",
                                        "NAME", "KEYWORD", "OPERATOR", "INT", "HEX", "FLOAT"};
    return names[type];
}

// The node tree in one line: a leaf as TYPE:text, a node with parts as
// TYPE(part part ...).
std::string shape(IString2& node)
{
    std::string out = typeName(node.getType());
    // A node without parts counts as a leaf whatever its type, so an empty bracket gives
    // "RBRACKET:()" and the gap in "(a,,b)" gives "NONE:" with no text after the colon.
    if (node.Parts().empty())
        return out + ":" + static_cast<std::string>(node);
    out += '(';
    bool first = true;
    for (auto& part : node.Parts()) {
        if (!first)
            out += ' ';
        first = false;
        out += shape(part);
    }
    return out + ')';
}

// The root itself takes the type of the whole text: "-5" leaves a bare INT, "x = -5" a FORMULA
// with three parts.
std::string partitioned(std::string const& text)
{
    IString2 root(text, true);
    root.partition();
    return shape(root);
}

// The compile-error lines of a script, or "" when it compiles.
std::string compileErrors(std::string const& text)
{
    // The leading colon makes the value parse the text as a script. Nothing is executed here; a
    // text that does not compile leaves a V_ERROR value.
    PNewValue value(":" + text);
    if (value.Type() != V_ERROR)
        return "";
    // The cast to a reference throws if the value holds something other than an Error, so the test
    // fails instead of reading a wrong object.
    return dynamic_cast<Error&>(*value.data.exec).description;
}

} // namespace

TEST(IString2, TokensAndSignFolding)
{
    struct Case {
        char const* text;
        char const* shape;
    };
    // A minus joins the number behind it at the start of the text or after an operator; after an
    // operand it stays an operator, so "3 - 5" has three parts and "-1 + -2" also three. Dots
    // leave no node, which is why "a..b" has the shape of "a.b". A trailing comma adds no part,
    // but an empty place between two commas does.
    Case const cases[] = {
        {"x = -5", "FORMULA(WORD(NAME:x) OPERATOR:= INT:-5)"},
        {"x = 3 - 5", "FORMULA(WORD(NAME:x) OPERATOR:= INT:3 OPERATOR:- INT:5)"},
        {"a = -1 + -2", "FORMULA(WORD(NAME:a) OPERATOR:= INT:-1 OPERATOR:+ INT:-2)"},
        // Parts after a folded sign, their own parts with them, close up.
        {"a = -1 + f(x, -2) - -3.5 * [b]",
         "FORMULA(WORD(NAME:a) OPERATOR:= INT:-1 OPERATOR:+ WORD(NAME:f) RBRACKET(WORD(NAME:x) INT:-2) OPERATOR:- "
         "FLOAT:-3.5 OPERATOR:* SBRACKET(WORD(NAME:b)))"},
        {"-5", "INT:-5"},
        {"-0x1F", "HEX:-0x1F"},
        {"x = -1.5", "FORMULA(WORD(NAME:x) OPERATOR:= FLOAT:-1.5)"},
        // Only a minus is a sign: a plus stays an operator.
        {"x = +5", "FORMULA(WORD(NAME:x) OPERATOR:= OPERATOR:+ INT:5)"},
        {"1e5", "WORD(INT:1 WORD(NAME:e5))"},
        {"*-", "FORMULA(OPERATOR:* OPERATOR:-)"},
        {"a == -1", "FORMULA(WORD(NAME:a) OPERATOR:== INT:-1)"},
        {"a=-1", "FORMULA(WORD(NAME:a) OPERATOR:= INT:-1)"},
        {"f(x).y", "WORD(WORD(NAME:f) RBRACKET(WORD(NAME:x)) WORD(NAME:y))"},
        {"drv.clock.time", "WORD(NAME:drv NAME:clock NAME:time)"},
        {"a..b", "WORD(NAME:a NAME:b)"},
        {"(1, 2,)", "RBRACKET(INT:1 INT:2)"},
        {"()", "RBRACKET:()"},
        {"(a,,b)", "RBRACKET(WORD(NAME:a) NONE: WORD(NAME:b))"},
        {"{a = 1; b}", "BRACE(FORMULA(WORD(NAME:a) OPERATOR:= INT:1) WORD(NAME:b))"},
        {"true", "KEYWORD:true"},
        {"s == \"on\"", "FORMULA(WORD(NAME:s) OPERATOR:== STRING:\"on\")"},
        // Brackets and separators inside string literals do not count.
        {"f(\"(;\", x)", "WORD(WORD(NAME:f) RBRACKET(STRING:\"(;\" WORD(NAME:x)))"},
        {"{s = \"}\"}", "BRACE(FORMULA(WORD(NAME:s) OPERATOR:= STRING:\"}\"))"},
        {"\"a\\\"b\"", "STRING:\"a\\\"b\""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(partitioned(c.text), c.shape) << c.text;
}

TEST(IString2, SeparatedSignIsMovedNextToItsNumber)
{
    // The blank between sign and number goes: "3 * - 5" becomes "3 * -5", both in the tree's
    // number and in the text of the compiled value.
    IString2 root("x = 3 * - 5", true);
    root.partition();
    EXPECT_EQ(shape(root), "FORMULA(WORD(NAME:x) OPERATOR:= INT:3 OPERATOR:* INT:-5)");
    EXPECT_EQ(static_cast<std::string>(PNewValue(":x = 3 * - 5")), "x = 3 * -5");
}

TEST(IString2, CompileErrorLinesWithPositions)
{
    struct Case {
        char const* text;
        char const* errors;
    };
    // Each error line is first-last:message, with positions counted from 0, both ends included and
    // the leading colon left out. In "{a = 1; else}" the word else lies at 8-11. Lines come in the
    // order found, not by position: "f(a[1) + b]" names 10 before 3. Blanks can matter, since
    // "a==-1" is refused while "a == -1" compiles.
    Case const cases[] = {
        {"1.2.3", "3-5:Decimal . not allowed here\n3-3:. not allowed here"},
        {"a //b", "3-3:Operator not allowed here"},
        {"=!", "0-0:Illegal operator at begin\n1-1:Operator not allowed here"},
        {"a==-1", "3-4:Operator not allowed here"},
        {"a .b", "2-2:. not allowed here"},
        {"\xCE.a1", "1-1:. not allowed here"},
        {"a.for", "2-4:Keyword for not allowed here"},
        {"\"abc", "0-0:No closing \""},
        {"f(a", "1-1:No closing )"},
        {"{a = 1", "0-0:No closing }"},
        // A bracket left open inside another ends with the outer one.
        {"f(a[1) + b]", "10-10:Unopened ]\n3-3:No closing ]"},
        {"x)", "1-1:Unopened )"},
        {"a = 1; b = 2", "5-5:; not allowed here"},
        {"a, b", "1-1:, not allowed here"},
        {"a:b", "1-1: lambda not implemented yet"},
        {"(a, b;c)", "5-5:Wrong ';' seperator, did you mean ',' or '.'?"},
        {"{a, b}", "2-2:Wrong ',' seperator, did you mean ';' or '.'?"},
        {"x = y = 1", "6-6:ASsignment not allowed here"},
        {"5 = x", "2-2:ASsignment not allowed here"},
        {"x = a +", "6-6:Operator at end"},
        {"x = a b", "4-4:missing Operator or ';'"},
        {"-x + 1", "0-0:Operator not allowed here"},
        {"x = +5", "4-4:Operator not allowed here"},
        {"a[]", "1-2:[...] needed"},
        {"a[1, 2]", "1-6:[...] needed"},
        {"a b", "0-0:End of call or operator expected"},
        {"f(x) y", "1-3:End of call or operator expected"},
        {"{a = 1; else}", "8-11:else not allowed here(remove ';'?)"},
        {"{case}", "1-4:case not allowed here(remove ';'?)"},
        {"else x", "0-3:else not allowed here(remove ';'?)"},
        // Operators the table does not hold, and those without a meaning.
        {"a %= 1", "2-3:Unknown operator %="},
        {"a &= 1", "2-3:Unknown operator &="},
        {"a | b", "2-2:Operator | not supported"},
        {"a ^ b", "2-2:Operator ^ not supported"},
        {"x = !a", "4-4:Operator ! not supported"},
        // Several errors of one script, in the order found.
        {"{a = ; b[]}", "3-3:Operator at end\n8-9:[...] needed"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(compileErrors(c.text), c.errors) << c.text;
}

TEST(IString2, ABlocksCuttingErrorsStandAloneWhereverTheyLie)
{
    // A script's block is cut and read statement by statement. Errors of
    // cutting anywhere in it stand alone, in the order cutting finds them:
    // the errors of statements read before the one that does not cut are
    // not reported. Only a block that cuts whole reports its reading errors.
    struct Case {
        char const* text;
        char const* errors;
    };
    // The last row cuts whole, so the missing operators at 5 and 14 are both reported. The first
    // row has the same mistake at 5, but the stray ] at 23 does not cut, and only that is
    // reported.
    Case const cases[] = {
        {"{a = 1 2; b = 3 4; c = ]}", "23-23:Unopened ]"},
        {"{a = 1 2; b[]; c = 1..2; d = 2 3}", "21-22:Decimal . not allowed here\n21-21:. not allowed here"},
        {"{a = 1 2; b = (1; c = ]}", "14-14:No closing )\n16-16:Wrong ';' seperator, did you mean ',' or '.'?\n"
                                     "22-22:Unopened ]"},
        {"{x = 1 2; y = {p = 1 2; q = )}; z = 2 3}", "30-30:; not allowed here\n28-28:Unopened )"},
        {"{a = 1 2; b = (}", "14-14:No closing )"},
        {"{a = 1 2; b = x 1; c = 2}", "5-5:missing Operator or ';'\n14-14:missing Operator or ';'"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(compileErrors(c.text), c.errors) << c.text;
}

TEST(IString2, AcceptedTexts)
{
    // These border on refused texts: "x = a * -b" may negate a name after an operator, while "-x +
    // 1" may not begin with one. Empty statements, as in ";;", and an empty block are accepted.
    for (char const* text : {"a == -1", "a != b", "x = 3 * -5", "x = a * -b", "f(x) + 1", "a.b(c)[0].d",
                             "{a = 1;; b = 2;}", "x = (a + b) * c", "(a) + 1", "{}", "x", "0x1F", "s = \"a\\\"b\""})
        EXPECT_EQ(compileErrors(text), "") << text;
}

TEST(IString2, DeepNestingIsACompileErrorNotACrash)
{
    // Each opener is repeated 20000 times, first left open and then closed, so the depth error
    // must appear whether or not the brackets match.
    for (std::string open : {"(", "[", "{", "f(", "a = (", "{a = "}) {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += open;
        EXPECT_NE(compileErrors(text).find("Nesting too deep"), std::string::npos) << open;
        std::string closed = text + "1";
        // The opener's last character picks the closer. "{a = " ends in a blank and so falls
        // through to "}", as "{" does.
        for (int i = 0; i < 20000; ++i)
            closed += open.back() == '(' ? ")" : open.back() == '[' ? "]" : "}";
        EXPECT_NE(compileErrors(closed).find("Nesting too deep"), std::string::npos) << open;
    }
    // Fifty levels must still compile, which keeps the depth limit from being set too low for
    // ordinary scripts.
    std::string moderate = "x = ";
    for (int i = 0; i < 50; ++i)
        moderate += "(1 + ";
    moderate += "1" + std::string(50, ')');
    EXPECT_EQ(compileErrors(moderate), "");
}

TEST(IString2, OperatorIdsAndKeywords)
{
    IString2 root("a <= b", true);
    root.partition();
    // The parts are a, <= and b, so index 1 is the operator; an operand answers -1.
    EXPECT_EQ(root.Parts()[1].getOpID(), 13);
    EXPECT_EQ(root.Parts()[0].getOpID(), -1);

    IString2 minus("a - b", true);
    minus.partition();
    EXPECT_EQ(minus.Parts()[1].getOpID(), 15);

    IString2 word("dowhile", true);
    word.partition();
    EXPECT_EQ(word.getType(), TKEYWORD);
    EXPECT_EQ(word.getKeyWord(), IString2::KDowhile);
    // Keywords are matched with their case, so the capital W makes this none.
    EXPECT_EQ(IString2::isKeyword("While"), IString2::KNone);
}

// A block's plain calls are cut only when their parts are asked for; they
// then have the parts of the same call in a bracket, which is always cut.
TEST(IString2, ABlocksPlainCallsHaveThePartsOfTheSameCallElsewhere)
{
    for (std::string const call : {"a.b(1,2)", " a.b ( 1 , -2 , 007 ) ", "f()", "drv.strip.setLeds(255,0,16,0,7)"}) {
        std::string const inBlock = partitioned("{" + call + ";" + call + "}");
        std::string const inBracket = partitioned("(" + call + "," + call + ")");
        // Checked before the cut below, which relies on these exact prefixes.
        ASSERT_TRUE(inBlock.starts_with("BRACE(")) << inBlock;
        ASSERT_TRUE(inBracket.starts_with("RBRACKET(")) << inBracket;
        // Drops "BRACE(" (6 characters) and "RBRACKET(" (9), leaving the shapes of both calls and
        // the closing parenthesis, which must be equal.
        EXPECT_EQ(inBlock.substr(6), inBracket.substr(9)) << call;
    }
    // No shape() comes before print() here, so printing has to get the calls' parts by itself.
    IString2 block("{f(a, b);g(1, 2)}", true);
    block.partition();
    std::ostringstream out;
    block.print(out);
    EXPECT_EQ(out.str(), "{f(a, b);g(1, 2)}\n\tf(a, b)\n\t\tf\n\t\t\tf\n\t\t(a, b)\n\t\t\ta\n\t\t\t\ta\n\t\t\tb\n"
                         "\t\t\t\tb\n\tg(1, 2)\n\t\tg\n\t\t\tg\n\t\t(1, 2)\n\t\t\t1\n\t\t\t2\n");
}

TEST(IString2, DebugPrintIndentsByDepth)
{
    IString2 root("f(a, b)", true);
    root.partition();
    std::ostringstream out;
    root.print(out);
    // A name shows twice, once as the word and one tab deeper as that word's only part.
    EXPECT_EQ(out.str(), "f(a, b)\n\tf\n\t\tf\n\t(a, b)\n\t\ta\n\t\t\ta\n\t\tb\n\t\t\tb\n");
}
