#include "engine/script/IExec.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ScriptForms.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

using namespace qv2core;
using qvtest::codeOf;
using qvtest::printed;

TEST(ScriptPrint, PrintedTextReadsBackToTheSameCode)
{
    struct Case {
        char const* script;
        char const* printed;
    };
    Case const cases[] = {
        {"a = -(b + 1)", "a = -(b + 1)"},
        {"s == \"on\"", "s == \"on\""},
        {"f(1,\"s\")[2].z", "f(1,\"s\")[2].z"},
        {"x=a*-b", "x = a * -b"},
        {"x = 3 * - 5", "x = 3 * -5"},
        {"a - -5", "a - -5"},
        {"x = 3 * - -  0-1.25", "x = 3 * 0 - 1.25"},
        {"-5 + a", "-5 + a"},
        {"true == \"x\"", "true == \"x\""},
        {"if (false == x) y = NIL + 1", "if (false == x) y = NIL + 1"},
        {"a[\"k\"]", "a.k"},
        {"a[i + 1] = v", "a[i + 1] = v"},
        {"a(( 1 ,2 ))", "a((1,2))"},
        {"f((a + 1))", "f((a + 1))"},
        {"x = ((a + 1))", "x = ((a + 1))"},
        {"x = (a) + ()", "x = (a) + ()"},
        {"f({a = 1})", "f({\n\ta = 1;\n})"},
        {"b = true != false", "b = true != false"},
        {"n = NIL", "n = NIL"},
        {"ok = OK", "ok = OK"},
        {"h = 0x1F", "h = 31"},
        {"s = \"a\\\"b\\\\\"", "s = \"a\\\"b\\\\\""},
        {"{a = 1; b = 2}", "{\n\ta = 1;\n\tb = 2;\n}"},
        {"{a = 1;; b = 2}", "{\n\ta = 1;\n\tNIL;\n\tb = 2;\n}"},
        {"{{a = 1}}", "{\n\t{\n\t\ta = 1;\n\t};\n}"},
        {"{5; \"s\"; (1, \"t\"); true}", "{\n\t5;\n\t\"s\";\n\t(1,\"t\");\n\ttrue;\n}"},
        // Doubles are printed exactly and keep their point.
        {"x = 1.0", "x = 1.0"},
        {"x = 0.1 + 2.5", "x = 0.1 + 2.5"},
        {"x = 123456.789012345", "x = 123456.789012345"},
        {"x = -0.000001", "x = -0.000001"},
        {"{5.; -0.0}", "{\n\t5.0;\n\t-0.0;\n}"},
        {"f(1.25, (2.5, \"x\"))", "f(1.25,(2.5,\"x\"))"},
        // Keys that are not names keep their brackets.
        {"a[\"a b\"]", "a[\"a b\"]"},
        {"a[\"for\"].b", "a[\"for\"].b"},
        {"a[\"1x\"]", "a[\"1x\"]"},
        {"a[\"\"]", "a[\"\"]"},
        {"a[\"k.l\"]", "a.k.l"},
        {"a[\"k..l\"]", "a[\"k..l\"]"},
        {"f(x)[\"x\\\"y\"]", "f(x)[\"x\\\"y\"]"},
        // An operand that ends in a body keeps its brackets, or the rest of
        // the formula would be read into that body.
        {"c * (func(a) a - 0)", "c * (func(a) a - 0)"},
        {"c = -(func(a) a - 0) + 1", "c = -(func(a) a - 0) + 1"},
        {"c * (if (x) a else b - 0)", "c * (if (x) a\nelse b - 0)"},
        {"c * (while (x) a - 0)", "c * (while (x) a - 0)"},
        {"c * (for (i = 0, i < 2, i += 1) a - 0)", "c * (for (i = 0,i < 2,i += 1) a - 0)"},
        {"c * (critical a - 0)", "c * (critical a - 0)"},
        // One whose body is a single term needs none: it is read back as
        // that term alone, and brackets would make a formula of it.
        {"c * func(a) a - 0", "c * func(a) a - 0"},
        {"x = foreach (v, l) 0", "x = foreach (v,l) 0"},
        {"y = 1 + if (a) b else c * 2", "y = 1 + if (a) b\nelse c * 2"},
    };
    for (auto const& c : cases) {
        PNewValue first(std::string(":") + c.script);
        ASSERT_NE(first.Type(), V_ERROR) << c.script << ": " << printed(first);
        std::string text = printed(first);
        EXPECT_EQ(text, c.printed) << c.script;
        PNewValue again(":" + text);
        ASSERT_NE(again.Type(), V_ERROR) << text << ": " << printed(again);
        EXPECT_EQ(printed(again), text) << c.script;
        EXPECT_EQ(codeOf(again), codeOf(first)) << c.script;
    }
}

TEST(ScriptPrint, HugeFloatLiteralReadsBackAsTheSameInfinity)
{
    std::string digits = "x = 1" + std::string(400, '0') + ".0";
    PNewValue first(":" + digits);
    PNewValue again(":" + printed(first));
    EXPECT_EQ(codeOf(again), codeOf(first));
}

TEST(ScriptPrint, BlockPrintsByLevel)
{
    PNewValue block(":{a = 1; b}");
    EXPECT_EQ(printed(block, 1), "{\n\t\ta = 1;\n\t\tb;\n\t}");
}

TEST(ScriptPrint, JsonFormIsTheScriptText)
{
    PNewValue block(":{a = 1}");
    cJSON* json = block.data.exec->jsonify();
    ASSERT_TRUE(cJSON_IsString(json));
    EXPECT_EQ(std::string(cJSON_GetStringValue(json)), "{\n\ta = 1;\n}");
    cJSON_Delete(json);

    // The value's JSON form puts ":" in front, and reading it compiles again.
    cJSON* valueJson = PNewValue(":x = y * 2").toJSON(false);
    PNewValue reread = PNewValue::fromJSON(valueJson, false);
    cJSON_Delete(valueJson);
    EXPECT_EQ(reread.Type(), V_FORMULA);
    EXPECT_EQ(printed(reread), "x = y * 2");
}
