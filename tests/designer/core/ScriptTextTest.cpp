/*
 * Checks the helpers that put names and values into script source. Quoting is tested twice: once
 * against the exact expected spelling, and once by letting a script engine read the literal back.
 * The name checks run lists of accepted and refused spellings, so a changed rule shows up as one
 * named failing entry.
 */
#include "designer/core/ScriptText.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptTextTest, LiteralsQuoteAndEscapeQuotesAndBackslashes)
{
    // Only quotes and backslashes gain a backslash; a line break and non-ASCII letters pass
    // through as they are. The two characters \" become the four characters \\\" between the outer
    // quotes.
    struct Case {
        QString text;
        QString literal;
    } const cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "\"C:\\\\dir\\\\\""},
        {"\\\"", "\"\\\\\\\"\""},
        {"end\");sys.reboot(\"", "\"end\\\");sys.reboot(\\\"\""},
        {QString::fromUtf8("grüße\nzeile"), QString::fromUtf8("\"grüße\nzeile\"")},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ScriptText::Literal(c.text), c.literal) << c.text.toStdString();
}

// The script compiler reads every literal back as the text it was made of,
// also where the text itself looks like the end of a string and more code.
TEST(ScriptTextTest, TheScriptReadsALiteralBackAsItsText)
{
    qvtest::TestEngine engine;
    // If the quote inside x");:out=("owned ended the string early, out would not hold the whole
    // text.
    for (char const* text : {"", "plain", "say \"hi\"", "C:\\dir\\", "\\\"", "x\");:out=(\"owned",
                             "trailing \\", "grüße"}) {
        QString const literal = ScriptText::Literal(QString::fromUtf8(text));
        qv2core::PNewValue const out = qvtest::runScript(":out = " + literal.toStdString());
        EXPECT_EQ(static_cast<std::string>(out), text) << literal.toStdString();
    }
}

TEST(ScriptTextTest, IdentifiersAndParameterLists)
{
    for (char const* name : {"a", "_", "lab_lamp", "Zoom2", "_reset"})
        EXPECT_TRUE(ScriptText::IsIdentifier(name)) << name;
    for (char const* name : {"", "2x", "a.b", "a b", ":drv", "a-b", "x\")", "-"})
        EXPECT_FALSE(ScriptText::IsIdentifier(name)) << name;
    EXPECT_FALSE(ScriptText::IsIdentifier(QString::fromUtf8("grüße")));

    // Unlike an identifier, a device key may start with a digit and contain hyphens; even a lone
    // hyphen passes.
    for (char const* key : {"test_dev1", "test_living-room", "2024_dev1", "-", "7seg_b-2"})
        EXPECT_TRUE(ScriptText::IsDeviceKey(key)) << key;
    for (char const* key : {"", "lab.x", "a b", ":dev", "a[0]", "x\")", "a/b", ".."})
        EXPECT_FALSE(ScriptText::IsDeviceKey(key)) << key;
    EXPECT_FALSE(ScriptText::IsDeviceKey(QString::fromUtf8("küche")));

    for (char const* list : {"()", "(a)", "(topic,payload,qos)", "(a,*b)", "(a, b)", "(args...)", "(v[0])"})
        EXPECT_TRUE(ScriptText::IsParameterList(list)) << list;
    // One pair of parentheses must enclose the whole text, so anything after it, nested
    // parentheses, quotes, braces and line breaks are refused.
    for (char const* list : {"", "(", ")", "a,b", "(a)x", "(a);b()", "(a(b))", "(\"a\")", "(a\nb)", "(a{b})"})
        EXPECT_FALSE(ScriptText::IsParameterList(list)) << list;
}

} // namespace
