// Calls of pure functions (numbers in, numbers out, calls of functions held by
// globals) give what the same calls give when each runs as a thread of its
// own, keep to the time slice, and stop when killed.
#include "tests/engine/script/MachineFixture.h"
#include "tests/support/QueuedRuns.h"
#include "tests/support/ScriptText.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

class PureCalls : public MachineTest {
protected:
    void TearDown() override
    {
        IExec::pureCalls = true;
        MachineTest::TearDown();
    }

    static void define(char const* name, char const* function) { global(name) = compileScript(function); }

    // The result of a script run at once, with pure calls allowed or not.
    static std::string outcome(std::string const& script, bool pure)
    {
        IExec::pureCalls = pure;
        PNewValue program = compileScript(script);
        PNewValue args(V_LIST);
        std::string const text = described(program.execute(true, PNewValue(), args));
        IExec::pureCalls = true;
        return text;
    }
};

TEST_F(PureCalls, GiveWhatCallsAsThreadsGive)
{
    define("fib", "func(n) { if (n < 2) return(n); return(fib(n - 1) + fib(n - 2)) }");
    define("add", "func(a, b) { return(a + b) }");
    define("sub", "func(a, b) { return(a - b) }");
    define("mul", "func(a, b) { return(a * b) }");
    define("div", "func(a, b) { return(a / b) }");
    define("mod", "func(a, b) { return(a % b) }");
    define("lt", "func(a, b) { return(a < b) }");
    define("le", "func(a, b) { return(a <= b) }");
    define("gt", "func(a, b) { return(a > b) }");
    define("ge", "func(a, b) { return(a >= b) }");
    define("eq", "func(a, b) { return(a == b) }");
    define("ne", "func(a, b) { return(a != b) }");
    // Each comparison as the test of a jump: 1 when it holds.
    for (auto [name, op] : {std::pair{"jlt", "<"}, {"jle", "<="}, {"jgt", ">"}, {"jge", ">="}, {"jeq", "=="},
                            {"jne", "!="}})
        define(name, (std::string("func(a, b) { if (a ") + op + " b) return(1); return(0) }").c_str());
    define("truth", "func(a) { if (a) return(1); return(2) }");
    define("second", "func(a, b) { return(b) }");
    define("twice", "func(a, a) { return(a) }");
    define("nothing", "func(a) { a }");
    define("plusK", "func(x) { return(x + K) }");
    define("plusMissing", "func(x) { return(x + missing) }");
    define("giveT", "func() { return(T) }");
    define("callFive", "func(x) { return(five(x)) }");
    define("impure", "func(x) { y = x; return(y) }");
    define("callsImpure", "func(x) { return(impure(x) + 1) }");
    define("even", "func(n) { if (n == 0) return(true); return(odd(n - 1)) }");
    define("odd", "func(n) { if (n == 0) return(false); return(even(n - 1)) }");
    define("deep", "func(n) { if (n == 0) return(0); return(deep(n - 1) + 1) }");
    define("least", "func(a, b) { if (a < b) { return(a) } else { return(b) } }");
    define("band", "func(a) { if (a > 0) { if (a > 10) return(2); return(1) }; return(0) }");
    define("pick", "func(x) { if (x) return(1) else if (x == 2) return(2) else return(3) }");
    define("nested", "func(x) { return(add(least(x, K), band(x)) * 2 / (x - 1)) }");
    define("scaled", "func(a, b) { if ((a + b) > 3) return(a * 2.5); return(b - 1 + a * 0) }");
    // Arguments computed as the call is made, of every kind of operand, into
    // a callee of one parameter and into one of two that gets one argument.
    define("halfBelow", "func(n) { return(plusK(n - 1.5)) }");
    define("twiceFirst", "func(a, b) { return(a * 2) }");
    define("pairFirst", "func(n) { return(twiceFirst(n - 1)) }");
    define("upFrom", "func(n) { return(plusK(n + 1)) }");
    global("K") = PNewValue(10);
    global("T") = PNewValue("text");
    global("five") = PNewValue(5);

    struct Case {
        char const* script;
        char const* expected; // null: only the agreement is checked
    } const cases[] = {
        {"return(fib(15))", "2:610"},
        {"return(fib(15.0))", "3:610"},
        {"return(add(1, 2))", "2:3"},
        {"return(add(1.5, 2.25))", "3:3.75"},
        {"return(add(1, 2.5))", nullptr},
        {"return(add(true, 1))", nullptr},
        {"return(add(\"a\", 1))", nullptr},
        {"return(sub(2, 5))", "2:-3"},
        {"return(mul(-4, 5))", "2:-20"},
        {"return(div(7, 2))", "2:3"},
        {"return(div(7, 0))", nullptr},
        {"return(div(-7, -1))", "2:7"},
        {"return(div(7.0, 2.0))", "3:3.5"},
        {"return(mod(7, 3))", nullptr},
        {"return(lt(1, 2))", "10:true"},
        {"return(le(2, 2))", "10:true"},
        {"return(gt(2.5, 1.5))", "10:true"},
        {"return(ge(1, 2))", "10:false"},
        {"return(eq(2, 2))", "10:true"},
        {"return(ne(2, 2))", "10:false"},
        {"return(eq(1, 1.0))", nullptr},
        {"return(lt(\"a\", \"b\"))", nullptr},
        // Below, equal to and above the right operand, by thousands,
        // hundreds, tens and ones: (-3, 2), (1, 2), (2, 2), (3, 2).
        {"return(jlt(-3, 2) * 1000 + jlt(1, 2) * 100 + jlt(2, 2) * 10 + jlt(3, 2))", "2:1100"},
        {"return(jle(-3, 2) * 1000 + jle(1, 2) * 100 + jle(2, 2) * 10 + jle(3, 2))", "2:1110"},
        {"return(jgt(-3, 2) * 1000 + jgt(1, 2) * 100 + jgt(2, 2) * 10 + jgt(3, 2))", "2:1"},
        {"return(jge(-3, 2) * 1000 + jge(1, 2) * 100 + jge(2, 2) * 10 + jge(3, 2))", "2:11"},
        {"return(jeq(-3, 2) * 1000 + jeq(1, 2) * 100 + jeq(2, 2) * 10 + jeq(3, 2))", "2:10"},
        {"return(jne(-3, 2) * 1000 + jne(1, 2) * 100 + jne(2, 2) * 10 + jne(3, 2))", "2:1101"},
        {"return(jle(2.5, 2.5) * 10 + jne(2.5, 2.5))", "2:10"},
        {"return(truth(0) * 10 + truth(3))", "2:21"},
        {"return(truth(0.0) * 10 + truth(true))", "2:21"},
        {"return(truth(false))", "2:2"},
        {"return(truth(\"x\"))", nullptr},
        {"return(truth(second(1)))", nullptr},
        {"return(second(1))", nullptr},
        {"return(second(1, 2, 3))", "2:2"},
        {"return(twice(1, 2))", "2:2"},
        {"return(twice(1))", nullptr},
        {"return(nothing(1))", nullptr},
        {"{a = 5; return(add(a, a))}", "2:10"},
        {"return(plusK(5))", "2:15"},
        {"return(plusMissing(5))", nullptr},
        {"return(giveT())", nullptr},
        {"return(callFive(1))", nullptr},
        {"return(callsImpure(4))", "2:5"},
        {"return(even(10))", "10:true"},
        {"return(odd(7) == even(8))", "10:true"},
        {"return(deep(900))", "2:900"},
        {"return(deep(1500))", nullptr},
        {"return(fib(10) + deep(20) + add(fib(5), deep(3)))", "2:83"},
        {"return(least(3, 2) * 10 + least(1, 2))", "2:21"},
        {"return(band(-1) * 100 + band(5) * 10 + band(11))", "2:12"},
        {"return(pick(0) * 100 + pick(2) * 10 + pick(1))", "2:311"},
        {"return(nested(12))", "2:2"},
        {"return(nested(1))", nullptr},
        {"return(nested(3.0))", nullptr},
        {"return(scaled(1, 1))", "2:0"},
        {"return(scaled(1, 5))", "2:2"},
        {"return(scaled(2.5, 4.5))", nullptr},
        {"return(scaled(true, 1))", nullptr},
        {"return(halfBelow(3))", "2:11"},
        {"return(halfBelow(true))", nullptr},
        {"return(halfBelow(\"a\"))", nullptr},
        {"return(pairFirst(4))", "2:6"},
        {"return(pairFirst(2.5))", "3:3"},
        {"return(pairFirst(false))", nullptr},
        {"return(upFrom(-11))", "2:0"},
        {"return(upFrom(0.5))", "3:11.5"},
    };
    for (Case const& c : cases) {
        std::string const pure = outcome(c.script, true);
        EXPECT_EQ(pure, outcome(c.script, false)) << c.script;
        if (c.expected) {
            EXPECT_EQ(pure, c.expected) << c.script;
        }
    }
}

// A queued run has a budget of instructions per turn: a pure call that needs
// more runs as threads of its own, turn after turn.
TEST_F(PureCalls, AQueuedPureCallKeepsToItsTurn)
{
    define("fib", "func(n) { if (n < 2) return(n); return(fib(n - 1) + fib(n - 2)) }");
    IExec::sliceLength = 0ms; // one pass per slice
    PNewValue program = compileScript("return(fib(18))");
    unsigned short handle = queue(program);
    for (int turn = 0; turn < 5; ++turn)
        IExec::executeCode(nullptr);
    PNewValue out;
    EXPECT_FALSE(IExec::getResult(handle, out)) << "five turns cannot hold fib(18)";
    IExec::sliceLength = 40ms;
    ASSERT_TRUE(collect(handle, out));
    EXPECT_EQ(described(out), "2:2584");
}

// Inside a critical block a pure call is not held to the turn's budget: a
// kill stops it.
TEST_F(PureCalls, AKillStopsAPureCallInACriticalBlock)
{
    define("fib", "func(n) { if (n < 2) return(n); return(fib(n - 1) + fib(n - 2)) }");
    PNewValue program = compileScript("{critical { r = fib(40) }; return(r)}");
    unsigned short handle = queue(program);
    auto const start = std::chrono::steady_clock::now();
    std::thread slice([] { IExec::executeCode(nullptr); });
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(IExec::killRun(handle), 1);
    slice.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the kill stopped the call";
    EXPECT_FALSE(IExec::knowsRun(handle));
}
