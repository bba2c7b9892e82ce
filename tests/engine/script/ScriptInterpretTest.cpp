#include "engine/script/MacroFormula.h"
#include "engine/script/MacroList.h"
#include "engine/script/MacroVarCall.h"
#include "engine/value/Error.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ScriptForms.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

using namespace qv2core;

TEST(ScriptInterpret, LiteralsAndKeywords)
{
    struct Case {
        char const* text;
        PNewValue expected;
    };
    Case const cases[] = {
        {"true", PNewValue(true)},
        {"false", PNewValue(false)},
        {"-5", PNewValue(-5)},
        {"42", PNewValue(42)},
        // Integer literals are decimal, also with leading zeros.
        {"010", PNewValue(10)},
        {"08", PNewValue(8)},
        // The longest that always fits, one digit more, and past the range,
        // which stops at the largest integer.
        {"123456789012345678", PNewValue(123456789012345678LL)},
        {"-123456789012345678", PNewValue(-123456789012345678LL)},
        {"9223372036854775807", PNewValue(9223372036854775807LL)},
        {"99999999999999999999", PNewValue(9223372036854775807LL)},
        {"0x1F", PNewValue(31)},
        {"0XfF", PNewValue(255)},
        {"1.5", PNewValue(1.5)},
        {"-0.25", PNewValue(-0.25)},
        {"\"on\"", PNewValue("on")},
    };
    for (auto const& c : cases) {
        PNewValue value(std::string(":") + c.text);
        EXPECT_EQ(value.Type(), c.expected.Type()) << c.text;
        EXPECT_TRUE(value == c.expected) << c.text;
    }
    EXPECT_EQ(PNewValue(":NIL").Type(), V_NONE);
    EXPECT_EQ(PNewValue(":{}").Type(), V_NONE);
    EXPECT_EQ(PNewValue(":OK").Type(), V_OK);
}

TEST(ScriptInterpret, StringLiteralsKeepTheirEscapes)
{
    PNewValue value(":\"a\\\"b\\\\\"");
    ASSERT_EQ(value.Type(), V_STRING);
    EXPECT_EQ(static_cast<std::string>(value), "a\\\"b\\\\");
}

TEST(ScriptInterpret, BracketAloneIsAList)
{
    PNewValue pair(":(1, 2)");
    ASSERT_EQ(pair.Type(), V_LIST);
    EXPECT_EQ(pair.Size(), 2u);
    PNewValue single(":(x)");
    ASSERT_EQ(single.Type(), V_LIST);
    EXPECT_EQ(single[0].Type(), V_VARCALL);
}

TEST(ScriptInterpret, ElementsByShape)
{
    struct Case {
        char const* text;
        vtype type;
    };
    Case const cases[] = {
        {"x", V_VARCALL},          {"drv.clock.time", V_VARCALL}, {"f(1, x)", V_VARCALL},
        {"a[0].b", V_VARCALL},     {"a = 1", V_FORMULA},          {"a + b * c", V_FORMULA},
        {"{a = 1; b}", V_BLOCK},   {"f(x) + 1", V_FORMULA},
    };
    for (auto const& c : cases)
        EXPECT_EQ(PNewValue(std::string(":") + c.text).Type(), c.type) << c.text;
}

TEST(ScriptInterpret, FormulaKeepsFlatOperandsAndOperatorIds)
{
    PNewValue value(":x = -a * b + c");
    auto& formula = dynamic_cast<MacroFormula&>(*value.data.exec);
    EXPECT_EQ(formula.operands.Size(), 4u);
    EXPECT_EQ(formula.operators, std::string({0, 20, 18, 14}));

    PNewValue folded(":x = -5");
    auto& withNumber = dynamic_cast<MacroFormula&>(*folded.data.exec);
    EXPECT_EQ(withNumber.operators, std::string(1, '\0'));
    EXPECT_TRUE(withNumber.operands[1] == PNewValue(-5));

    PNewValue nested(":(a + b) * c");
    auto& outer = dynamic_cast<MacroFormula&>(*nested.data.exec);
    EXPECT_EQ(outer.operands[0].Type(), V_FORMULA);
    PNewValue listOperand(":(a) + 1");
    EXPECT_EQ(dynamic_cast<MacroFormula&>(*listOperand.data.exec).operands[0].Type(), V_LIST);
}

TEST(ScriptInterpret, VarCallChainEntries)
{
    PNewValue value(":f(x).y[\"k\"][2]");
    auto& call = dynamic_cast<MacroVarCall&>(*value.data.exec);
    // A name in brackets joins the member name before it, as .y.k would.
    ASSERT_EQ(call.chain.Size(), 4u);
    EXPECT_EQ(static_cast<std::string>(call.chain[0]), "f");
    EXPECT_EQ(call.chain[1].Type(), V_LIST);
    EXPECT_EQ(static_cast<std::string>(call.chain[2]), "y.k");
    EXPECT_TRUE(call.chain[3] == PNewValue(2));
    EXPECT_EQ(call.name, "");
}

TEST(ScriptInterpret, ANameJoinedFromBracketsTakesTheMemberNamesAfterIt)
{
    // Each pair reads as one tree: stored form, print and units, also where
    // the chain is a list's element and its stored form is in the unit.
    struct Case {
        char const* bracketed;
        char const* plain;
    };
    Case const cases[] = {
        {"b[\"l\"].m", "b.l.m"},
        {"(b[\"l\"].m)", "(b.l.m)"},
        {"{(b[\"l\"].m)}", "{(b.l.m)}"},
        {"f(x).y[\"k\"].z.w(1)", "f(x).y.k.z.w(1)"},
        {"a[\"k\"][\"l\"].m[2].n", "a.k.l.m[2].n"},
    };
    for (Case const& c : cases) {
        PNewValue const bracketed(std::string(":") + c.bracketed);
        PNewValue const plain(std::string(":") + c.plain);
        EXPECT_EQ(qvtest::hex(qvtest::streamForm(bracketed)), qvtest::hex(qvtest::streamForm(plain))) << c.bracketed;
        EXPECT_EQ(qvtest::printed(bracketed), qvtest::printed(plain)) << c.bracketed;
        EXPECT_EQ(qvtest::hex(qvtest::codeOf(bracketed)), qvtest::hex(qvtest::codeOf(plain))) << c.bracketed;
        EXPECT_EQ(qvtest::hex(qvtest::codeOf(bracketed, false)), qvtest::hex(qvtest::codeOf(plain, false)))
            << c.bracketed;
    }
    // A key that is no name stays an index of its own, and so does the
    // member after it.
    PNewValue const spaced(":a[\"k x\"].m");
    auto& call = dynamic_cast<MacroVarCall&>(*spaced.data.exec);
    ASSERT_EQ(call.chain.Size(), 3u);
    EXPECT_EQ(static_cast<std::string>(call.chain[1]), "k x");
    EXPECT_EQ(static_cast<std::string>(call.chain[2]), "m");
}

TEST(ScriptInterpret, BlockKeepsEmptyStatements)
{
    PNewValue value(":{a = 1;; b = 2;}");
    auto& block = dynamic_cast<MacroList&>(*value.data.exec);
    ASSERT_EQ(block.statements.Size(), 3u);
    EXPECT_EQ(block.statements[1].Type(), V_NONE);
}

TEST(ScriptInterpret, ElementContract)
{
    PNewValue value(":{a = 1; f(x)}");
    Value2& block = *value.data.exec;
    int raw = 7;
    EXPECT_TRUE(block.isExecutable());
    EXPECT_FALSE(block.set(&raw, V_INT32));
    EXPECT_FALSE(block.getAs(&raw, V_INT32));
    EXPECT_EQ(raw, 7);
    EXPECT_EQ(block.printed(), "{\n\ta = 1;\n\tf(x);\n}");

    // A clone is independent of its original.
    PNewValue copy = value.clone();
    auto& copied = dynamic_cast<MacroList&>(*copy.data.exec);
    ASSERT_NE(&copied, &block);
    copied.statements.erase(0LL);
    EXPECT_EQ(copied.printed(), "{\n\tf(x);\n}");
    EXPECT_EQ(block.printed(), "{\n\ta = 1;\n\tf(x);\n}");
}
