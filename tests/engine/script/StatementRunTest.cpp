// Loops, conditionals, control statements, critical blocks and functions
// through the compiler and the machine, in a test engine with its libraries.
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include "tests/support/MachineReset.h"
#include "tests/support/QueuedRuns.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// Storage kind and text form, so one expectation states both.
std::string described(PNewValue const& value)
{
    return std::to_string(value.Indirect(true).kind()) + ":" + static_cast<std::string>(value);
}

// A compiled program of a script text, held by a value.
PNewValue compiled(std::string const& text)
{
    PNewValue script(":" + text);
    EXPECT_NE(script.Type(), V_ERROR) << text << ": " << static_cast<std::string>(script);
    return script.toExecCode(nullptr, true);
}

class StatementRun : public ::testing::Test {
protected:
    void TearDown() override
    {
        IExec::sliceLength = 40ms;
        IExec::maxBlockingWait = 5000ms;
        IExec::criticalLimit = IExec::DefaultCriticalLimit;
        IExec::messageCriticalLimit = IExec::DefaultMessageCriticalLimit;
        stopAllRuns();
        forgetNotificationsAndResults();
    }

    // Runs the text at once; its result.
    static PNewValue run(std::string const& text, PNewValue args = PNewValue(V_LIST))
    {
        PNewValue program = compiled(text);
        return program.execute(true, PNewValue(), args);
    }

    static std::string result(std::string const& text) { return described(run(text)); }

    // The global of that name, created empty when absent.
    static PNewValue global(std::string const& name) { return PNewValue(&System::globalVals.SMap()[name]); }

    // Queues a run of the program held by `program` and gives its handle.
    static unsigned short queue(PNewValue& program)
    {
        PNewValue args(V_LIST);
        return static_cast<unsigned short>(PNewValue(&program).execute(false, PNewValue(), args));
    }

    TestEngine engine;
};

TEST_F(StatementRun, LoopsWithBreakAndContinue)
{
    global("l") = listOf({PNewValue(1), PNewValue(2), PNewValue(3), PNewValue(4), PNewValue(5)});
    global("m") = mapOf({{"a", PNewValue(10)}, {"b", PNewValue(20)}});
    global("n") = arrayOf({PNewValue(7), PNewValue(8)});
    global("empty") = PNewValue(V_LIST);
    global("five") = PNewValue(5);
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        // continue goes to the test (while, dowhile), the step (for) or the next entry (foreach).
        {"{i = 0; s = 0; while (i < 10) { i += 1; if (i == 3) continue; if (i == 8) break; s += i }; return(s)}", "2:25"},
        {"{i = 0; s = 0; dowhile (i < 10) { i += 1; if (i == 3) continue; if (i == 8) break; s += i }; return(s)}", "2:25"},
        {"{s = 0; for (i = 0, i < 10, i += 1) { if (i == 3) continue; if (i == 8) break; s += i }; return(s)}", "2:25"},
        {"{s = 0; foreach (x, l) { if (x == 2) continue; if (x == 5) break; s += x }; return(s)}", "2:8"},
        {"{s = 0; foreach (x, m) s += x; return(s)}", "2:30"},
        {"{s = 0; foreach (x, n) s += x; return(s)}", "2:15"},
        {"{k = 0; foreach (x, empty) k += 1; foreach (x, five) k += 1; return(k)}", "2:0"},
        {"{k = 0; foreach (x, l) foreach (y, n) k += 1; return(k)}", "2:10"},
        {"{k = 0; while (false) k = 1; return(k)}", "2:0"},
        {"{k = 0; dowhile (false) k += 1; return(k)}", "2:1"},
        {"{s = 0; for (i = 0, i < 3, i += 1) s += 1; return(s)}", "2:3"},
        {"{i = 0; for (, i < 3, i += 1) {}; return(i)}", "2:3"},
        // Loops without braces around their body, and a body of one break.
        {"{i = 0; while (i < 4) i += 1; return(i)}", "2:4"},
        {"{i = 0; while (true) break; return(i)}", "2:0"},
        // A break after a loop has ended leaves the loop around it.
        {"{k = 0; while (true) { for (i = 0, i < 2, i += 1) k += 1; break }; return(k)}", "2:2"},
        {"{k = 0; while (k < 5) { foreach (x, l) if (x == 2) break; k += 1 }; return(k)}", "2:5"},
        // return leaves every loop and block.
        {"{for (i = 0, i < 10, i += 1) foreach (x, l) if (x == 3) return(i * 10 + x); return(0)}", "2:3"},
        {"{while (true) { dowhile (true) { return(\"out\") } }}", "4:out"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

// Assigning to the foreach variable replaces the variable, whatever the
// container: the loop ends after that pass and the container is unchanged.
// A compound assignment changes the element the variable stands on, and
// another way to the current element writes the element.
TEST_F(StatementRun, AssigningTheLoopVariableIsTheSameForEveryContainer)
{
    struct Case {
        std::string container;
        std::string element; // the first element, reached by name
    } const cases[] = {{"l", "l[0]"}, {"a", "a[0]"}, {"m", "m.a"}};
    auto fill = [&]() {
        global("l") = listOf({PNewValue(1), PNewValue(2), PNewValue(3)});
        global("a") = arrayOf({PNewValue(1), PNewValue(2), PNewValue(3)});
        global("m") = mapOf({{"a", PNewValue(1)}, {"b", PNewValue(2)}, {"c", PNewValue(3)}});
    };
    for (auto const& c : cases) {
        fill();
        std::string const before = static_cast<std::string>(global(c.container));
        EXPECT_EQ(result("{n = 0; foreach (v, " + c.container + ") { v = 9; n += 1 }; return(n)}"), "2:1") << c.container;
        EXPECT_EQ(static_cast<std::string>(global(c.container)), before) << c.container;

        EXPECT_EQ(result("{n = 0; foreach (v, " + c.container + ") { v += 1; n += 1 }; return(n * 10 + " + c.element + ")}"),
                  "2:32")
            << c.container;
        fill();
        EXPECT_EQ(result("{n = 0; foreach (v, " + c.container + ") { " + c.element + " = 5; n += v }; return(n)}"), "2:10")
            << c.container;
    }
}

TEST_F(StatementRun, LoopsKeepTheirNames)
{
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"{for (i = 0, i < 3, i += 1) {t = i}; return((i == NIL) & (t == NIL))}", "10:true"},
        {"{while (true) {u = 1; break}; return(u)}", "0:NIL"},
        {"{dowhile (false) {u = 1}; return(u)}", "0:NIL"},
        // The loop variable lives in the loop's scope: an outer one of that name stays.
        {"{x = 7; l = (1, 2); foreach (x, l) {}; return(x)}", "2:7"},
        {"{l = (1, 2); foreach (x, l) {}; return(x)}", "0:NIL"},
        // The loop variable hides an outer name read just before the loop.
        {"{x = 7; l = (1, 2); s = x; foreach (x, l) s += x; return(s + x)}", "2:17"},
        {"{x = 1; l = (1, 2); foreach (e, l) { x += e; foreach (x, l) {} }; return(x)}", "2:4"},
        // Names known outside are the ones the loop changes.
        {"{s = 0; i = 0; while (i < 3) { i += 1; s += i }; return(s)}", "2:6"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

// Every statement, run many more times than the machine has slots, leaves
// the stack as it found it: a statement that left one value behind would end
// the run with "Stack overflow".
TEST_F(StatementRun, StatementsKeepTheStackOverManyRounds)
{
    for (char const* statement : {
             "if (i == -1) x = 1",
             "if (i) 5",
             "if (i == -1) 5 else x = 1",
             "switch (i) { case (-1) x = 1 }",
             "switch (i) { case (-1) x = 1; default 5 }",
             "wait(\"none\", 0)",
             "notify(\"n\", i)",
             "critical {x = i}",
             "continue",
             "if (true) continue",
             "{y = 1; continue}",
             "foreach (e, l) { if (e) continue; break }",
             "for (j = 0, j < 2, j += 1) { if (j) break; continue }",
             "dowhile (false) continue",
             "dowhile (true) { z = 1; break }",
             "while (true) f(1, break)",
             "while (true) if (true) { q = 1; break }",
             "x = if (i) 1",
         }) {
        std::string const script = std::string("{i = 0; l = (0, 1); f = NIL; while (i < 70000) { i += 1; ") + statement +
                                   " }; return(i)}";
        EXPECT_EQ(result(script), "2:70000") << statement;
    }
}

TEST_F(StatementRun, ConditionalsAndSwitch)
{
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"{x = 2; if (x > 1) y = 1 else y = 2; return(y)}", "2:1"},
        {"{x = 0; if (x > 1) y = 1 else y = 2; return(y)}", "2:2"},
        {"{x = 0; y = 5; if (x > 1) y = 1; return(y)}", "2:5"},
        {"{y = 0; if (y) 5 else y = 3; return(y)}", "2:3"},
        {"{a = 1; b = 0; r = 0; if (a) if (b) r = 1 else r = 2; return(r)}", "2:2"},
        // No fall-through: exactly the statement of the first matching case.
        {"{n = 1; r = \"\"; switch (n) { case (1, 2) r += \"a\"; case (3) r += \"b\"; default r += \"c\" }; return(r)}", "4:a"},
        {"{n = 2; r = \"\"; switch (n) { case (1, 2) r += \"a\"; case (3) r += \"b\"; default r += \"c\" }; return(r)}", "4:a"},
        {"{n = 3; r = \"\"; switch (n) { case (1, 2) r += \"a\"; case (3) r += \"b\"; default r += \"c\" }; return(r)}", "4:b"},
        {"{n = 4; r = \"\"; switch (n) { case (1, 2) r += \"a\"; case (3) r += \"b\"; default r += \"c\" }; return(r)}", "4:c"},
        {"{n = 9; r = \"-\"; switch (n) { case (1) r = \"a\" }; return(r)}", "4:-"},
        {"{s = \"on\"; switch (s) { case (\"off\") r = 0; case (\"on\") r = 1 }; return(r)}", "2:1"},
        {"{s = NIL; switch (s) { case (1) r = 0; case (NIL) r = 1 }; return(r)}", "2:1"},
        {"{s = 2.5; switch (s) { case (true) r = 0; case (2.5) r = 1 }; return(r)}", "2:1"},
        {"{n = 1; r = 0; switch (n) { case (1) { r = 1; t = 2 }; case (2) r = 2 }; return(r)}", "2:1"},
        // A default that is a plain value runs nothing.
        {"{n = 7; r = 0; switch (n) { case (1) r = 1; default 5 }; return(r)}", "2:0"},
        {"{n = 1; r = 0; switch (n) { case (1) r = 1; default 5 }; return(r)}", "2:1"},
        // The selector is computed once.
        {"{k = 0; switch (k += 1) { case (5) r = 0; default r = k }; return(r)}", "2:1"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

// A formula may begin with a value keyword; it is read on to its end.
TEST_F(StatementRun, AValueKeywordStartsAFormula)
{
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"return(true == \"x\")", "10:false"},
        {"return(false != true)", "10:true"},
        {"return(NIL + 1)", "2:1"},
        {"{if (false == false) r = 1 else r = 2; return(r)}", "2:1"},
        {"{running = false; k = 0; while (true & running) { k += 1; break }; return(k)}", "2:0"},
        {"{r = 0; true == (r = 1); return(r)}", "2:1"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

// A loop or critical block without braces ends at an else, which belongs to
// the if around it.
TEST_F(StatementRun, AnElseAfterALoopBelongsToTheIf)
{
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"{n = 0; if (false) for (i = 0, i < 3, i += 1) n += 1 else n = 7; return(n)}", "2:7"},
        {"{n = 0; if (true) for (i = 0, i < 3, i += 1) n += 1 else n = 7; return(n)}", "2:3"},
        {"{n = 0; l = (1, 2); if (false) foreach (x, l) n += x else n = 7; return(n)}", "2:7"},
        {"{n = 0; l = (1, 2); if (true) foreach (x, l) n += x else n = 7; return(n)}", "2:3"},
        {"{n = 0; if (false) while (n < 3) n += 1 else n = 7; return(n)}", "2:7"},
        {"{n = 0; if (false) critical n = 1 else n = 7; return(n)}", "2:7"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

// Every binary operator gives the same result whether its operands are
// literals, variables, or one of each: literals are typed and computed on as
// the values a variable holds.
TEST_F(StatementRun, OperatorsGiveTheSameResultOnLiteralsAndVariables)
{
    std::string const operators[] = {"+", "-", "*", "/", "%", "&", "==", "!=", ">", "<", ">=", "<="};
    std::string const operands[] = {"0",   "7",     "-7",    "200", "3000000000", "-3000000000", "0x10", "2.5",
                                    "-2.5", "\"7\"", "\"abc\"", "\"\"",  "true",       "false",       "NIL",  "OK",
                                    "(1, 2)"};
    for (auto const& op : operators) {
        for (auto const& left : operands) {
            for (auto const& right : operands) {
                std::string const literal = result("return(" + left + " " + op + " " + right + ")");
                std::string const both = "{a = " + left + "; b = " + right + "; return(a " + op + " b)}";
                std::string const leftOnly = "{a = " + left + "; return(a " + op + " " + right + ")}";
                std::string const rightOnly = "{b = " + right + "; return(" + left + " " + op + " b)}";
                for (std::string const& script : {both, leftOnly, rightOnly})
                    EXPECT_EQ(result(script), literal) << script;
            }
        }
    }
}

// A number or truth value assigned, from a constant or a variable, over
// whatever the target held (even the map the value came from), is the value
// itself, and so is the assignment's own value.
TEST_F(StatementRun, AssignedNumbersAndTruthValuesAreTheValues)
{
    for (std::string const value : {"0", "7", "-7", "3000000000", "2.5", "true", "false"}) {
        std::string const expected = result("return(" + value + ")");
        std::string const scripts[] = {
            "{x = " + value + "; return(x)}",
            "{x = \"text\"; x = " + value + "; return(x)}",
            "{box.a = " + value + "; box.b = \"text\"; box = box.a; return(box)}",
            "{box.k = \"old\"; box.k = " + value + "; return(box.k)}",
            "{y = " + value + "; return(x = y)}",
        };
        for (std::string const& script : scripts) {
            global("box") = PNewValue(V_MAP);
            EXPECT_EQ(result(script), expected) << script;
        }
    }
    System::globalVals.erase("box");
}

TEST_F(StatementRun, ReturnGivesTheRunsResult)
{
    EXPECT_EQ(result("return(1 + 2)"), "2:3");
    EXPECT_EQ(result("{a = \"x\"; return(a + \"y\"); a = 1}"), "4:xy");
    EXPECT_EQ(result("{a = 1}"), "0:NIL");
    PNewValue program = compiled("{delay(1); return(7)}");
    unsigned short handle = queue(program);
    PNewValue out;
    ASSERT_TRUE(collect(handle, out));
    EXPECT_EQ(described(out), "2:7");
}

TEST_F(StatementRun, FunctionsBindTheirParameters)
{
    global("f") = compiled("func(a, *b, c...) { b = a + 1; return(c) }");
    global("g") = compiled("func(a, b) return(b)");
    global("h") = compiled("func(*c...) { c[0] = \"set\"; return(lib.val.size(c)) }");
    global("out") = PNewValue();
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        // A plain parameter is a copy, "*" writes through to the caller's variable.
        {"{x = 1; y = 5; f(y, x); return(x)}", "2:6"},
        {"{x = 1; y = 5; f(y, x); return(y)}", "2:5"},
        {"{x = 1; out = f(1, x, 7, 8); return(lib.val.size(out))}", "1:2"},
        {"{x = 1; out = f(1, x, 7, 8); return(out[1])}", "2:8"},
        {"{x = 1; out = f(1, x); return(lib.val.size(out))}", "1:0"},
        // A parameter without an argument is empty; arguments past the parameters go.
        {"return(g(1))", "0:NIL"},
        {"return(g(1, 2, 3))", "2:2"},
        // Rest by reference keeps the caller's variables.
        {"{p = 1; q = 2; n = h(p, q); return(p + \" \" + n)}", "4:set 2"},
        // A literal for a "*" parameter is a value of its own.
        {"{f(1, 9); return(\"ok\")}", "4:ok"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;

    // Arguments of a run bind the same way; the rest takes what is left of the list.
    EXPECT_EQ(described(run("func(a, c...) return(c)", listOf({PNewValue(1), PNewValue(2), PNewValue(3)}))),
              "12:(2,3)");
    EXPECT_EQ(described(run("func(a, b) return(b)", listOf({PNewValue(1)}))), "0:NIL");
    EXPECT_EQ(described(run("func() return(1)", listOf({PNewValue(1)}))), "2:1");
}

TEST_F(StatementRun, RecursiveFunctions)
{
    global("fib") = compiled("func(n) { if (n < 2) return(n); return(fib(n - 1) + fib(n - 2)) }");
    EXPECT_EQ(result("return(fib(15))"), "2:610");
}

// A call of a function that is already running (recursion) runs in a sibling
// of its program, which the caller keeps for its next call: recursions deeper
// than the siblings a thread keeps, two functions that call each other and
// themselves, and runs left inside a loop give the results they always gave,
// direct and queued, and every run is counted off at its end.
TEST_F(StatementRun, RecursionsThroughKeptSiblings)
{
    global("count") = compiled("func(k) { if (k <= 0) return(0); return(1 + count(k - 1)) }");
    global("f") = compiled("func(k) { if (k <= 0) return(0); return(f(k - 1) + g(k - 1) + 1) }");
    global("g") = compiled("func(k) { if (k <= 0) return(0); return(g(k - 1) + f(k - 1) + 1) }");
    global("inLoop") = compiled("func(k) { for (i = 0, i < 10, i += 1) { if (i == k) { if (k == 0) return(0); "
                                "return(i + inLoop(k - 1)) } }; return(-1) }");
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"return(count(150))", "2:150"},
        {"{a = count(150); b = count(70); return(a + b + count(150))}", "2:370"},
        {"return(f(8) + g(6))", "2:318"},
        {"{a = inLoop(5); return(a + inLoop(3))}", "2:21"},
        {"{a = inLoop(4); b = 0; for (j = 0, j < 3, j += 1) { if (j == 2) break; b += count(j + 1) }; "
         "return(a + b)}",
         "2:13"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(result(c.script), c.result) << c.script;
        PNewValue queued = compiled(c.script);
        PNewValue out;
        ASSERT_TRUE(collect(queue(queued), out)) << c.script;
        EXPECT_EQ(described(out), c.result) << "queued: " << c.script;
    }
    for (char const* name : {"count", "f", "g", "inLoop"})
        EXPECT_EQ(dynamic_cast<IExec*>(global(name).Indirect(false).data.exec)->runCount(), 0) << name;

    // A recursion killed at its deepest call leaves nothing behind in the
    // siblings its next run takes.
    global("deep") = compiled("func(k) { if (k <= 0) return(wait(\"deepDone\", -1)); return(deep(k - 1)) }");
    PNewValue waiting = compiled("return(deep(100))");
    unsigned short handle = queue(waiting);
    IExec::executeCode(nullptr);
    EXPECT_EQ(IExec::killRun(handle), 1);
    EXPECT_EQ(dynamic_cast<IExec*>(global("deep").Indirect(false).data.exec)->runCount(), 0);
    EXPECT_EQ(result("{notify(\"deepDone\", 7); return(deep(100))}"), "2:7");
    for (char const* name : {"count", "f", "g", "inLoop", "deep"})
        System::globalVals.erase(name);
}

// Engine threads run the same recursive function at once, directly, while
// the pump runs it queued: each call takes its siblings from its own caller
// or, under the lock, from the program.
TEST_F(StatementRun, RecursionsOfOneFunctionOnSeveralEngineThreads)
{
    global("count") = compiled("func(k) { if (k <= 0) return(0); return(1 + count(k - 1)) }");
    constexpr int Workers = 3;
    constexpr int Runs = 20;
    std::vector<PNewValue> callers;
    for (int w = 0; w <= Workers; ++w)
        callers.push_back(compiled("return(count(" + std::to_string(40 + w) + "))"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < Runs; ++i) {
                PNewValue args(V_LIST);
                if (static_cast<long long>(PNewValue(&callers[w]).execute(true, PNewValue(), args)) != 40 + w)
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < Runs; ++i) {
        PNewValue out;
        ASSERT_TRUE(collect(queue(callers[Workers]), out));
        EXPECT_EQ(static_cast<long long>(out), 40 + Workers);
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(dynamic_cast<IExec*>(global("count").Indirect(false).data.exec)->runCount(), 0);
    System::globalVals.erase("count");
}

TEST_F(StatementRun, WaitNotifyAndDelayAcrossThreads)
{
    PNewValue waiter = compiled("return(wait(\"go\", -1))");
    PNewValue notifier = compiled("notify(\"go\", 42)");
    unsigned short waiting = queue(waiter);
    IExec::executeCode(nullptr);
    PNewValue out;
    EXPECT_FALSE(IExec::getResult(waiting, out)) << "a wait without time-out stays parked";
    queue(notifier);
    ASSERT_TRUE(collect(waiting, out));
    EXPECT_EQ(described(out), "2:42");

    // A notification made before anybody waits is taken at once; a second
    // one under the same name replaces it.
    EXPECT_EQ(result("{notify(\"k\", 1); notify(\"k\", 2); return(wait(\"k\", 0))}"), "2:2");
    EXPECT_EQ(result("return(wait(\"k\", 0))"), "0:NIL");

    // One notification wakes one of two waiters.
    PNewValue first = compiled("return(wait(\"one\", 200))");
    PNewValue second = compiled("return(wait(\"one\", 200))");
    unsigned short a = queue(first);
    unsigned short b = queue(second);
    IExec::executeCode(nullptr);
    EXPECT_EQ(result("notify(\"one\", \"x\")"), "0:NIL");
    PNewValue outA, outB;
    ASSERT_TRUE(collect(a, outA));
    ASSERT_TRUE(collect(b, outB));
    EXPECT_EQ(static_cast<std::string>(outA) + static_cast<std::string>(outB), "xNIL");

    // A time-out ends the wait empty, not before it has passed.
    PNewValue timed = compiled("return(wait(\"nobody\", 50))");
    auto start = std::chrono::steady_clock::now();
    unsigned short t = queue(timed);
    ASSERT_TRUE(collect(t, out));
    EXPECT_EQ(out.Type(), V_NONE);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);

    // A delay parks the thread; others run meanwhile.
    global("ticks") = 0;
    PNewValue sleeper = compiled("{delay(100); return(ticks)}");
    PNewValue ticker = compiled("while (true) { ticks += 1; delay(1) }");
    unsigned short s = queue(sleeper);
    queue(ticker);
    ASSERT_TRUE(collect(s, out));
    EXPECT_GT(static_cast<long long>(out), 0);
}

TEST_F(StatementRun, CriticalBlocksRunWithoutOtherThreads)
{
    IExec::sliceLength = 0ms; // one pass per slice
    global("a") = 0;
    global("b") = 0;
    PNewValue critical = compiled("{critical { i = 0; while (i < 1000) { a += 1; i += 1 } }; a += 1000000}");
    PNewValue counter = compiled("while (true) b += 1");
    queue(critical);
    queue(counter);
    IExec::executeCode(nullptr);
    EXPECT_EQ(described(global("a")), "2:1000") << "the block ran whole, and the thread yielded right after it";
    EXPECT_GT(static_cast<long long>(global("b")), 0);

    // An inner block ends the mode at its end; so does a break out of a loop
    // that encloses the block. The loops after them then share the machine.
    for (char const* script : {"{critical { critical {x = 1}; while (a < 100000) a += 1 }}",
                               "{while (true) critical {break}; while (a < 100000) a += 1}"}) {
        stopAllRuns();
        global("a") = 0;
        PNewValue program = compiled(script);
        queue(program);
        IExec::executeCode(nullptr);
        IExec::executeCode(nullptr);
        EXPECT_LT(static_cast<long long>(global("a")), 1000) << script;
    }
}

// A critical block holds the engine thread for its time bound at most: a
// block that does not end by then ends its run with an error, whatever form
// its loop runs in (instructions one by one, a chain of fused operations,
// library calls, a function in pure form, waits, a called function), and the
// machine goes on. Code from a message has a bound of its own.
TEST_F(StatementRun, ACriticalBlockEndsItsRunPastItsTimeBound)
{
    std::string const TooLong = "ErrorCode:2(Critical block took too long)";
    global("fib") = compiled("func(n) { if (n < 2) return(n); return(fib(n - 1) + fib(n - 2)) }");
    global("forever") = compiled("func() { while (true) {}; return(1) }");
    char const* const loops[] = {
        "while (true) {}",
        "{i = 0; while (i >= 0) { i += 1 }}",
        "{y = 4; while (true) lib.math.sqrt(y)}",
        "x = fib(60)",
        "while (true) delay(5)",
        "x = forever()",
    };
    // A run that does not end by then is killed, so that a bound that did
    // not hold fails the test instead of holding it.
    auto finish = [](unsigned short handle) {
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 1000 && !done; ++i)
                std::this_thread::sleep_for(10ms);
            if (!done)
                IExec::killRun(handle);
        });
        PNewValue out;
        while (!IExec::getResult(handle, out) && IExec::knowsRun(handle))
            IExec::executeCode(nullptr);
        done = true;
        watchdog.join();
        return static_cast<std::string>(out);
    };
    for (bool fromMessage : {false, true}) {
        IExec::criticalLimit = fromMessage ? 3600s : 50ms;
        IExec::messageCriticalLimit = fromMessage ? 50ms : 3600s;
        for (char const* loop : loops) {
            SCOPED_TRACE(std::string(loop) + (fromMessage ? " from a message" : ""));
            PNewValue program = compiled(std::string("{critical ") + loop + "; return(1)}");
            IExec::nextRunFromMessage = fromMessage;
            unsigned short handle = queue(program);
            EXPECT_EQ(finish(handle), TooLong);
            PNewValue next = compiled("return(2)");
            PNewValue out;
            ASSERT_TRUE(collect(queue(next), out));
            EXPECT_EQ(described(out), "2:2");
        }
    }
    IExec::criticalLimit = 50ms;
    EXPECT_EQ(static_cast<std::string>(run("{critical while (true) {}; return(1)}")), TooLong) << "a direct run";
}

// Inside a critical block or a direct run a delay or timed wait holds the
// engine thread: it is cut to the blocking bound.
TEST_F(StatementRun, BlockingWaitsAreBounded)
{
    IExec::maxBlockingWait = 50ms;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(result("{delay(600000); wait(\"never\", 600000); return(1)}"), "2:1");
    PNewValue critical = compiled("{critical delay(600000); return(2)}");
    unsigned short handle = queue(critical);
    IExec::executeCode(nullptr);
    PNewValue out;
    ASSERT_TRUE(collect(handle, out));
    EXPECT_EQ(described(out), "2:2");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// The bound holds for the whole direct run or time slice, not for each wait:
// twenty waits, each cut to the bound on its own, would hold the engine
// thread for twenty bounds.
TEST_F(StatementRun, BlockingBoundHoldsForTheWholeRunOrSlice)
{
    IExec::maxBlockingWait = 100ms;
    auto held = [](auto run) {
        auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::steady_clock::now() - start;
    };
    char const* waits = "{i = 0; while (i < 20) { delay(600000); wait(\"never\", 600000); i += 1 }; return(i)}";
    EXPECT_LT(held([&] { EXPECT_EQ(result(waits), "2:20"); }), 1s);

    // Two threads of one slice share it.
    PNewValue first = compiled(std::string("critical ") + waits);
    PNewValue second = compiled(std::string("critical ") + waits);
    unsigned short a = queue(first);
    unsigned short b = queue(second);
    EXPECT_LT(held([] { IExec::executeCode(nullptr); }), 1s);
    PNewValue outA;
    PNewValue outB;
    ASSERT_TRUE(collect(a, outA));
    ASSERT_TRUE(collect(b, outB));
}

// The library tree is read-only for scripts: an assignment into it, or a
// library function that would change it, gives an error value, and the
// library stays whole for the next script.
TEST_F(StatementRun, ScriptsCannotChangeTheLibrary)
{
    for (char const* script : {"return(lib = 5)", "return(lib.math = 5)", "return(lib.math.sqrt = 5)",
                               "return(lib.math.sqrt += 5)", "return(lib.val.erase(lib, \"math\"))",
                               "return(lib.val.reset(lib.math))", "return(lib.val.reset(lib))"}) {
        EXPECT_EQ(run(script).Type(), V_ERROR) << script;
        EXPECT_EQ(result("return(lib.math.sqrt(16))"), "3:4") << script;
    }
    run("{f = func(*p) { p = 5 }; f(lib.math); f(lib)}");
    EXPECT_EQ(result("return(lib.math.sqrt(16))"), "3:4");
    // Other maps and functions are still assigned.
    EXPECT_EQ(result("{m = lib.math; m = 5; f = lib.math.sqrt; f = 2; return(m + f)}"), "2:7");
}

// "me", "self", "super" and the globals a program names belong to its root
// scope from the start of the run: a block that first assigns one of them
// changes that one, not a name of its own, and a global made after the run
// began is not reached.
TEST_F(StatementRun, RootNamesAndGlobalsAreThoseOfTheRunsStart)
{
    global("g") = 1;
    global("shadow") = 1;
    global("inner") = compiled("func(shadow) { v = 0; { if (true) v = shadow }; return(v) }");
    global("looped") = compiled("func(shadow) { n = 0; l = (4, 5); foreach (shadow, l) {n += shadow}; return(shadow + n) }");
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"{{me = 5}; return(me)}", "2:5"},
        {"{if (true) {g = 7}; return(g)}", "2:7"},
        {"{l = (1, 2); foreach (x, l) {super = x}; return(super)}", "2:2"},
        // A parameter or a loop variable of a global's name is a name of its own.
        {"{f = func(shadow) { shadow = 9; return(shadow) }; return(f(3))}", "2:9"},
        // Read first in an inner block, and after a loop variable of its name.
        {"return(inner(3))", "2:3"},
        {"return(looped(3))", "2:12"},
        {"{l = (4, 5); foreach (shadow, l) {}; return(shadow)}", "2:1"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
    EXPECT_EQ(described(global("g")), "2:7");
    EXPECT_EQ(described(global("shadow")), "2:1");

    PNewValue program = compiled("{delay(1); late = 5; return(late)}");
    unsigned short handle = queue(program);
    IExec::executeCode(nullptr);
    global("late") = 1;
    PNewValue out;
    ASSERT_TRUE(collect(handle, out));
    EXPECT_EQ(described(out), "2:5");
    EXPECT_EQ(described(global("late")), "2:1");
}

// A call finds the function its name holds at that moment: after the name
// is shadowed, reassigned (by the caller or by the function itself, while it
// recurses), replaced between runs or removed.
TEST_F(StatementRun, CallsFindTheFunctionTheNameHoldsNow)
{
    auto const counting = "func(k) { if (k <= 0) return(0); return(1 + rec(k - 1)) }";
    global("one") = compiled("func(k) { return(100) }");
    global("addOne") = compiled("func(rec) { return(rec + 1) }");
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"return(rec(3))", "2:3"},
        {"{a = rec(2); l = (4, 5); foreach (rec, l) {a += rec}; return(a + rec(1))}", "2:12"},
        {"{a = rec(2); return(a + addOne(10) + rec(1))}", "2:14"},
        {"{a = rec(3); rec = one; return(a + rec(3))}", "2:103"},
        {"return(swap(3))", "2:102"},
    };
    for (auto const& c : cases) {
        global("rec") = compiled(counting);
        global("swap") = compiled("func(k) { if (k == 2) swap = one; if (k <= 0) return(0); return(1 + swap(k - 1)) }");
        EXPECT_EQ(result(c.script), c.result) << c.script;
    }

    global("rec") = compiled(counting);
    EXPECT_EQ(result("return(rec(3))"), "2:3");
    global("rec") = compiled("func(k) { return(k + 1000) }");
    EXPECT_EQ(result("return(rec(3))"), "2:1003") << "replaced between runs";
    System::globalVals.erase("rec");
    EXPECT_EQ(result("return(rec(3))"), "0:NIL") << "removed between runs";
    System::globalVals.erase("one");
    System::globalVals.erase("swap");
    System::globalVals.erase("addOne");
}

// Closed scopes are kept for the next scopes of the thread: a name of an
// earlier block, call or loop round is never found in a later one.
TEST_F(StatementRun, ScopesOfEarlierBlocksAndCallsLeaveNothingBehind)
{
    global("g") = compiled("func(k) { v = 0; { if (k == 1) u = \"set\"; v = u }; return(v) }");
    global("h") = compiled("func(k) { if (k == 1) { u = 5 }; if (k > 0) return(h(k - 1)); return(u) }");
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {"return(g(1))", "4:set"},
        {"{a = g(1); return(g(2))}", "0:NIL"},
        {"return(h(3))", "0:NIL"},
        {"{n = 0; for (i = 0, i < 3, i += 1) { if (true) { if (i == 0) w = 7; if (w == NIL) n += 1 } }; return(n)}",
         "2:2"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(result(c.script), c.result) << c.script;
}

} // namespace
