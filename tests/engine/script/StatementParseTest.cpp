// Loops, conditionals, control statements, critical blocks and functions as
// the compiler reads them: parse errors with their positions, the parts each
// element keeps, the print form that reads back to the same code, and the
// stored forms.
#include "engine/script/IExec.h"
#include "engine/script/MacroControl.h"
#include "engine/script/MacroFunc.h"
#include "engine/script/MacroIfElse.h"
#include "engine/script/MacroList.h"
#include "engine/script/MacroLoopEach.h"
#include "engine/script/MacroSwitch.h"
#include "engine/value/Error.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ByteCodeListing.h"
#include "tests/support/ScriptForms.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

using namespace qv2core;
using qvtest::codeOf;
using qvtest::printed;
using qvtest::hex;

namespace {

std::string compileErrors(std::string const& text)
{
    PNewValue value(":" + text);
    if (value.Type() != V_ERROR)
        return "";
    return dynamic_cast<Error&>(*value.data.exec).description;
}



template <class Element>
Element& elementOf(PNewValue& value)
{
    return dynamic_cast<Element&>(*value.Indirect(true).data.exec);
}

} // namespace

TEST(StatementParse, ErrorsWithTheirPositions)
{
    struct Case {
        char const* text;
        char const* errors;
    };
    Case const cases[] = {
        // Headers.
        {"while", "0-4:(...) expected"},
        {"while x", "6-6:(...) expected"},
        {"x = wait", "0-7:(...) expected"},
        {"while (a, b) x", "6-11:illegal while header"},
        {"while (\"s\") x", "6-10:illegal (...) header"},
        {"dowhile (a, b) x", "8-13:illegal (...) header"},
        {"dowhile ((a)) x", "8-12:illegal (...) header"},
        {"for (a, b) x", "4-9:illegal for header"},
        {"for (i, i < 3, i += 1) x", "4-21:illegal (...) header"},
        {"for (i = 0, \"c\", i += 1) x", "4-23:illegal (...) header"},
        {"foreach (x) y", "8-10:illegal foreach header"},
        {"foreach (x(1), l) y", "9-12:illegal foreach var"},
        {"foreach (5, l) y", "9-9:illegal foreach var"},
        {"foreach (x, 5) y", "8-13:illegal foreach header"},
        {"if (a, b) x", "3-8:illegal while header"},
        {"if (\"s\") x", "3-7:illegal (...) header"},
        {"switch (a, b) {}", "7-12:illegal switch header"},
        // What may follow a statement.
        {"while (a) x y", "12-12:End of while expected"},
        {"for (, i < 3, i += 1) x y z", "24-24:end of for expected"},
        {"foreach (x, l) y z w", "17-17:end of foreach expected"},
        {"if (a) x y z", "9-9:else or end of if statement expected"},
        {"critical x y", "11-11:End of critical expected"},
        // A token after a complete statement: a ";" is missing, and no code
        // is dropped.
        {"5 5", "2-2:missing ';' or ','"},
        {"{x = 0; delay(1) x = 2}", "17-17:missing ';' or ','"},
        {"if (a) x y", "9-9:missing ';' or ','"},
        {"for (, i < 3, i += 1) x y", "24-24:end of for expected"},
        {"foreach (x, l) y z", "17-17:end of foreach expected"},
        {"for (, i < 3, i += 1) x else y", "24-27:else not allowed here(remove ';'?)"},
        {"x = (1 2)", "7-7:missing ';' or ','"},
        {"a[1 2]", "4-4:missing ';' or ','"},
        {"true x", "5-5:missing ';' or ','"},
        {"if (c) x = 1 else", "13-16:else not allowed here(remove ';'?)"},
        {"{c = (1, 3 else -)}", "11-14:else not allowed here(remove ';'?)"},
        // Switch bodies and their entries.
        {"switch (a) x", "0-5:missing or illegal {...} switch body"},
        {"switch (a) {}", "11-12:empty switch statement"},
        {"switch (a) {5}", "12-12:case after default"},
        {"switch (a) {x = 1}", "12-16:x = 1 not allowed in switch"},
        {"switch (a) {case (1) x = 1; case 2}", "27-33:Illegal case entry"},
        {"switch (a) {case x y}", "17-17:Illegal case entry"},
        {"switch (a) {case () y}", "17-18:Empty case entry"},
        {"switch (a) {case (x) y}", "18-18:Only literal allowed"},
        {"switch (a) {case (1, x) y}", "21-21:Only literal allowed"},
        {"switch (a) {default x}", "12-20:default without case"},
        {"switch (a) {case (1) x; default}", "24-30:case after default"},
        {"switch (a) {case (1) x; default y; case (2) z}", "34-44:case after default"},
        {"switch (a) {case (1) x y}", "23-23:end of case/default expected"},
        // Control statements.
        {"return", "0-5:(...) expected"},
        {"return()", "6-7:return needs 1 param"},
        {"return(1, 2)", "6-11:return needs 1 param"},
        {"delay()", "0-6:delay needs 1 param"},
        {"delay(1, 2) x", "12-12:delay needs 1 param"},
        {"wait(\"x\")", "0-8:wait/notify needs 2 params"},
        {"wait(x, 100)", "0-11:wait/notify 1.param needs to be a \"..\""},
        {"notify(1, 2)", "0-11:wait/notify 1.param needs to be a \"..\""},
        // Functions.
        {"func x", "5-5:(...) expected"},
        {"func(a..., b) x", "5-8:Illegale Paramter"},
        {"func(a.b) x", "5-7:Illegale Paramter"},
        {"func(a*b) x", "5-7:Illegale Paramter"},
        {"func(a, b.c...) x", "8-13:Illegale Paramter"},
        {"func(,) x", "5-7:Illegale Paramter"},
        {"func(*) x", "5-5:Illegale Paramter"},
        {"func(\x1f,) x", "5-5:Illegale Paramter"},
        {"func(if) x", "5-6:Illegale Paramter"},
        // A rest mark belongs to func parameters only.
        {"x = a...", "4-7:. not allowed here"},
        {"f(a...)", "2-5:. not allowed here"},
        // A member needs something before it; the bracket belongs to the if.
        {"if(b).e", "5-6:. not allowed here"},
        // Keywords that only continue a statement.
        {"{if (a) b = 1; else c = 2}", "15-18:else not allowed here(remove ';'?)"},
        {"{switch (a) {case (1) b}; default c}", "26-32:default not allowed here(remove ';'?)"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(compileErrors(c.text), c.errors) << c.text;
}

TEST(StatementParse, AcceptedShapes)
{
    struct Case {
        char const* text;
        vtype type;
    } const cases[] = {
        // An empty block is a body that does nothing.
        {"while (x) {}", V_WHILE},
        {"if (x) {} else y = 1", V_IF},
        {"while (true) break", V_WHILE},
        {"dowhile (1) {}", V_DO},
        {"for (, i < 3, i += 1) x", V_FOR},
        {"foreach (x, a.b[1]) {}", V_EACH},
        {"if (c) break", V_IF},
        {"if (c) f(x) else g(y)", V_IF},
        {"switch (s) { case (\"on\") a = 1 }", V_SWITCH},
        {"switch (s) { case (-1, 0x10, 2.5, true, NIL) a = 1; default {} }", V_SWITCH},
        {"return(x)", V_RETURN},
        {"break", V_BREAK},
        {"continue", V_CONTINUE},
        {"delay(10)", V_DELAY},
        {"wait(\"x\", -1)", V_WAIT},
        {"notify(\"x\", a + 1)", V_NOTIFY},
        {"critical {a = 1}", V_CRITICAL},
        {"func() {}", V_FUNC},
        {"func(a, *b, c...) return(c)", V_FUNC},
        {"func(*rest...) x", V_FUNC},
    };
    for (auto const& c : cases) {
        PNewValue value(std::string(":") + c.text);
        EXPECT_EQ(value.Type(), c.type) << c.text << ": " << static_cast<std::string>(value);
    }
}

TEST(StatementParse, ElementsKeepTheirParts)
{
    // A nested if without braces takes the else.
    PNewValue nested(":if (a) if (b) x = 1 else x = 2");
    auto& outer = elementOf<MacroIfElse>(nested);
    EXPECT_EQ(outer.elseBranch.Type(), V_NONE);
    EXPECT_EQ(printed(elementOf<MacroIfElse>(outer.thenBranch).elseBranch), "x = 2");

    // Case values in source order, one value alone or several as a list, the
    // default statement last.
    PNewValue choice(":switch (n) { case (1, 2) a = 1; case (\"on\") a = 2; default a = 3 }");
    PNewValue const& cases = elementOf<MacroSwitch>(choice).cases;
    ASSERT_EQ(cases.Size(), 5u);
    std::vector<std::string> entries;
    for (auto const& entry : const_cast<PNewValue&>(cases).List())
        entries.push_back(static_cast<std::string>(PNewValue(const_cast<Register*>(&entry))));
    EXPECT_EQ(entries, (std::vector<std::string>{"(1,2)", "a = 1", "on", "a = 2", "a = 3"}));

    PNewValue loop(":foreach (item, cfg.list) n += 1");
    EXPECT_EQ(elementOf<MacroLoopEach>(loop).variable, "item");

    PNewValue function(":func(a, *b, c...) return(c)");
    EXPECT_EQ(elementOf<MacroFunc>(function).parameters, (std::list<std::string>{"a", "*b", "c..."}));

    PNewValue waiting(":wait(\"x\", 100)");
    auto& wait = elementOf<MacroControl>(waiting);
    EXPECT_EQ(static_cast<std::string>(wait.first), "x");
    EXPECT_EQ(static_cast<long long>(wait.second), 100);
    // A control statement that takes nothing keeps its second field at 0.
    PNewValue stop(":break");
    EXPECT_EQ(static_cast<long long>(elementOf<MacroControl>(stop).second), 0);
}

TEST(StatementParse, PrintedTextReadsBackToTheSameCode)
{
    struct Case {
        char const* script;
        char const* printed;
    };
    Case const cases[] = {
        {"while (a < 3) a += 1", "while (a < 3) a += 1"},
        {"while (a) {a -= 1; b = 2}", "while (a) {\n\ta -= 1;\n\tb = 2;\n}"},
        {"dowhile (x) {x = f(x)}", "dowhile (x) {\n\tx = f(x);\n}"},
        {"for (i = 0, i < 10, i += 1) s += i", "for (i = 0,i < 10,i += 1) s += i"},
        {"for (, i, \"s\") {}", "for (NIL,i,\"s\") NIL"},
        {"foreach (x, a.b) {s += x}", "foreach (x,a.b) {\n\ts += x;\n}"},
        {"if (a == \"on\") b = 1 else b = 2", "if (a == \"on\") b = 1\nelse b = 2"},
        {"if (a) 5 else 6", "if (a) 5\nelse 6"},
        {"if (a) if (b) 5 else 5 else {x}", "if (a) if (b) 5\nelse 5\nelse {\n\tx;\n}"},
        {"if (a) if (b) x = 1 else x = 2", "if (a) if (b) x = 1\nelse x = 2"},
        {"switch (n) { case (1, 2) a = 1; case (\"on\") a = 2; case (2.5) {}; default a = 3 }",
         "switch (n) {\n\tcase(1,2) a = 1;\n\tcase(\"on\") a = 2;\n\tcase(2.5) NIL;\n\tdefault a = 3;\n}"},
        {"switch (n) { case (1) a = 1; default 5 }", "switch (n) {\n\tcase(1) a = 1;\n\tdefault 5;\n}"},
        {"return(\"a\" + 1)", "return(\"a\" + 1)"},
        {"delay(t * 2)", "delay(t * 2)"},
        {"wait(\"x\", 100)", "wait(\"x\",100)"},
        {"notify(\"x\", (1, \"s\"))", "notify(\"x\",(1,\"s\"))"},
        {"{break; continue}", "{\n\tbreak;\n\tcontinue;\n}"},
        {"critical {a = 1}", "critical {\n\ta = 1;\n}"},
        {"func(a, *b, c...) {return(a)}", "func(a,*b,c...) {\n\treturn(a);\n}"},
        {"func() x", "func() x"},
        // A name in brackets prints as a member and reads back as one, also
        // inside a list.
        {"{x = (1, b[\"l\"], c[\"m.n\"][\"o p\"])}", "{\n\tx = (1,b.l,c.m.n[\"o p\"]);\n}"},
        {"{while (a) {if (b) break}}", "{\n\twhile (a) {\n\t\tif (b) break;\n\t};\n}"},
    };
    for (auto const& c : cases) {
        PNewValue original(std::string(":") + c.script);
        ASSERT_NE(original.Type(), V_ERROR) << c.script << ": " << static_cast<std::string>(original);
        EXPECT_EQ(printed(original), c.printed) << c.script;
        PNewValue again(":" + printed(original));
        EXPECT_EQ(printed(again), printed(original)) << c.script;
        EXPECT_EQ(codeOf(again), codeOf(original)) << c.script;
    }
}

TEST(StatementParse, PrintIndentsByLevel)
{
    PNewValue function(":func(a) {b = a}");
    EXPECT_EQ(printed(function, 2), "\t\tfunc(a) {\n\tb = a;\n}");
    PNewValue branch(":if (a) {b = 1} else {b = 2}");
    EXPECT_EQ(printed(branch, 1), "if (a) {\n\t\tb = 1;\n\t}\n\telse {\n\t\tb = 2;\n\t}");
}

TEST(StatementParse, StoredFormsReadBackToTheSameCode)
{
    for (char const* script : {
             "while (a < 3) {a += 1; if (a == 2) continue}",
             "dowhile (x) x = f(x)",
             "for (i = 0, i < 10, i += 1) {s += i; if (s > 20) break}",
             "foreach (x, a.b) s += x",
             "if (a == \"on\") b = 1 else b = 2",
             "switch (n) { case (1, 2) a = 1; case (\"on\") a = 2; default a = 3 }",
             "return(\"a\" + 1)",
             "delay(10)",
             "wait(\"x\", 100)",
             "notify(\"x\", 5)",
             "critical {a = 1}",
             "func(a, *b, c...) return(c)",
             "{break; continue}",
         }) {
        PNewValue original(std::string(":") + script);
        std::string const stream = qvtest::streamForm(original);
        std::string const buffer = qvtest::bufferForm(original, 3);
        for (PNewValue const& reread : {qvtest::fromStreamForm(stream), qvtest::fromBufferForm(buffer, {1, 7, 20})}) {
            EXPECT_EQ(reread.Type(), original.Type()) << script;
            EXPECT_EQ(printed(reread), printed(original)) << script;
            EXPECT_EQ(codeOf(reread), codeOf(original)) << script;
        }
        PNewValue copy = original.clone();
        EXPECT_EQ(codeOf(copy), codeOf(original)) << script;
    }
}

// A block's statement that is a plain call with integer arguments is read
// by a shorter way than the same call anywhere else: both give one element.
TEST(StatementParse, ABlocksPlainCallsReadAsTheSameCallAsAnywhereElse)
{
    for (char const* call : {
             "a.b(1,2)",
             " a.b ( 1 , -2 , 007 ) ",
             "f()",
             "f( )",
             "\tdrv.strip.setLeds(255,0,16,0,1023)\n",
             "_a._b9(123456789012345678)",
             "a.b(-123456789012345678, 0, -0)",
             "dev.setUserData(1,2,3,4,5)",
         }) {
        PNewValue alone(std::string(":") + call);
        PNewValue block(std::string(":{") + call + "}");
        ASSERT_EQ(alone.Type(), V_VARCALL) << call;
        ASSERT_EQ(block.Type(), V_BLOCK) << call;
        PNewValue& statements = elementOf<MacroList>(block).statements;
        ASSERT_EQ(statements.Size(), 1u) << call;
        PNewValue const statement = statements[0].clone();
        EXPECT_EQ(printed(statement), printed(alone)) << call;
        EXPECT_EQ(hex(codeOf(statement)), hex(codeOf(alone))) << call;
        EXPECT_EQ(hex(codeOf(statement, false)), hex(codeOf(alone, false))) << call;
        EXPECT_EQ(hex(qvtest::streamForm(statement)), hex(qvtest::streamForm(alone))) << call;
    }
}

TEST(StatementParse, FieldsInStoredOrder)
{
    // return: its type byte, then first (the value 1) and second (the integer 0).
    EXPECT_EQ(hex(qvtest::streamForm(PNewValue(":return(1)"))), "25 05 01 05 00");
    // func: the stream form counts the parameters in 16 bits, the buffer
    // form in 32; the body follows.
    PNewValue function(":func(a, *b) NIL");
    EXPECT_EQ(hex(qvtest::streamForm(function)), "23 02 00 01 00 00 00 61 02 00 00 00 2A 62 38");
    EXPECT_EQ(hex(qvtest::bufferForm(function)), "23 02 00 00 00 01 00 00 00 61 02 00 00 00 2A 62 38");
    // foreach: the variable as a text, then container and body.
    PNewValue loop(":foreach (x, l) NIL");
    EXPECT_EQ(hex(qvtest::streamForm(loop)).substr(0, 20), "2A 01 00 00 00 78 31");
}

TEST(StatementParse, ChainedStatementsNestOnlySoDeep)
{
    for (std::string chain : {"if (a) ", "while (a) ", "dowhile (a) ", "critical ", "for (,a,a) ", "func() "}) {
        std::string text;
        for (int i = 0; i < 5000; ++i)
            text += chain;
        text += "x = 1";
        EXPECT_NE(compileErrors(text).find("Nesting too deep"), std::string::npos) << chain;
    }
    std::string fine;
    for (int i = 0; i < 100; ++i)
        fine += "if (a) ";
    EXPECT_EQ(compileErrors(fine + "x = 1"), "");
}
