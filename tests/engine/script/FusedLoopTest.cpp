// Loops whose statements all run fused (a `for` loop's body, step and test on
// numbers): their rounds give what the same loops give instruction by
// instruction, and count the same instructions.
#include "MachineFixture.h"
#include "MathLibraryTree.h"

#include <cmath>
#include <iterator>
#include <string>

using namespace qv2core;
using namespace qvtest;

class FusedLoops : public MachineTest {
protected:
    static std::string directResult(std::string const& text)
    {
        PNewValue script(":" + text);
        PNewValue args(V_LIST);
        return described(script.execute(true, PNewValue(), args));
    }
};

TEST_F(FusedLoops, GiveWhatTheirInstructionsGive)
{
    global("lib") = mathLibraryTree();
    struct Case {
        char const* text;
        char const* expected;
    } const cases[] = {
        {"{s = 0; for (i = 0, i < 1000, i += 1) s += i; return(s)}", "2:499500"},
        {"{s = 0; i = 5; for (i = 0, i < 1000, i += 1) s += i; return(i)}", "2:1000"},
        {"{s = 0; i = 5; for (i = 0, i <= 10, i += 3) s += i; return(s * 100 + i)}", "2:1812"},
        {"{s = 0; i = 5; for (i = 10, i > 0, i -= 1) s += i; return(s * 100 + i)}", "2:5500"},
        {"{s = 0; for (i = 0, i != 7, i += 1) s -= i; return(s)}", "2:-21"},
        {"{s = 0.5; for (i = 0.0, i < 4.0, i += 0.5) s += i; return(s)}", "3:14.5"},
        {"{s = 1; for (i = 1, i < 6, i += 1) s *= i; return(s)}", "2:120"},
        {"{i = 0; while (i < 25) i += 2; return(i)}", "2:26"},
        {"{i = 0; n = 0; while (i < 25) { i += 2; n += 1 }; return(n * 100 + i)}", "2:1326"},
        {"{s = 1.0; for (i = 1, i < 5, i += 1) s *= lib.math.sqrt(i * i); return(s)}", "3:24"},
        {"{s = 100.0; for (i = 1, i < 5, i += 1) s -= lib.math.sqrt(16); return(s)}", "3:84"},
        {"{s = 0.0; for (i = 0, i < 10, i += 1) s -= lib.math.abs(i); return(s)}", "3:-45"},
        {"{t = \"\"; for (i = 0, i < 3, i += 1) t += \"ab\"; return(t)}", "4:ababab"},
        {"{t = \"<\"; i = 0; while (i < 4) { t += \"-\"; i += 1 }; return(t + \">\")}", "4:<---->"},
        {"{t = 5; for (i = 0, i < 3, i += 1) t += \"1\"; return(t)}", "2:8"},
        // The body changes the kind the test compares: the loop goes on
        // instruction by instruction.
        {"{s = 0; i = 5; for (i = 0, i < 10, i += 1) { s += i; if (i == 4) i = 4.5 }; return(i)}", "3:10.5"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(directResult(c.text), c.expected) << c.text;
    double sum = 0.0;
    for (int i = 0; i < 100; ++i)
        sum += std::sqrt(static_cast<double>(i));
    PNewValue script(":{s = 0.0; for (i = 0, i < 100, i += 1) s += lib.math.sqrt(i); return(s)}");
    PNewValue args(V_LIST);
    EXPECT_EQ(double(script.execute(true, PNewValue(), args)), sum);
    // A text appended to in a loop stays inside the size bound.
    EXPECT_EQ(directResult("{t = \"\"; for (i = 0, i < 100000, i += 1) t += \"" + std::string(4096, 'x') +
                           "\"; return(i)}"),
              "13:ErrorCode:2(Value too large)");
}

TEST_F(FusedLoops, CountTheirInstructionsInEveryTurn)
{
    // Each pair runs loops of the same instructions in turns of a hundred:
    // the first has every statement fused, the second's body cannot run
    // fused (an integer added to a double, a call's result to an integer, a
    // loop on a double counted by integers).
    // After each turn both loop variables have come as far.
    IExec::sliceLength = std::chrono::milliseconds(0); // one pass per slice
    global("lib") = mathLibraryTree();
    struct Pair {
        char const* fused;
        char const* unfused;
    } const pairs[] = {
        {"{for (i = 0, i < 100000, i += 1) s += i}", "{for (j = 0, j < 100000, j += 1) t += j}"},
        {"{for (i = 0, i < 100000, i += 1) s += lib.math.sqrt(i)}",
         "{for (j = 0, j < 100000, j += 1) t += lib.math.sqrt(j)}"},
        {"{i = 0; while (i < 100000) { i += 1; s += i }}", "{j = 0; while (j < 100000) { j += 1; t += j }}"},
        // A loop of one assignment fits a window with a round to spare.
        {"{i = 0; while (i < 100000) i += 1}", "{j = 0.0; while (j < 100000) j += 1}"},
    };
    struct Start {
        PNewValue s;
        PNewValue t;
    };
    Start const starts[] = {{PNewValue(0), PNewValue(0.0)},
                            {PNewValue(0.0), PNewValue(0)},
                            {PNewValue(0), PNewValue(0.0)},
                            {PNewValue(0), PNewValue(0)}};
    for (std::size_t p = 0; p < std::size(pairs); ++p) {
        SCOPED_TRACE(pairs[p].fused);
        global("i") = 0;
        global("j") = 0;
        global("s") = starts[p].s;
        global("t") = starts[p].t;
        PNewValue fused = PNewValue(std::string(":") + pairs[p].fused).toExecCode(nullptr, true);
        PNewValue unfused = PNewValue(std::string(":") + pairs[p].unfused).toExecCode(nullptr, true);
        queue(fused);
        queue(unfused);
        for (int turns = 1; turns <= 30; ++turns) {
            IExec::executeCode(nullptr);
            ASSERT_EQ(double(global("i")), double(global("j"))) << turns << " turns";
        }
        EXPECT_GT(double(global("i")), 0.0);
        stopAllRuns();
    }
}
