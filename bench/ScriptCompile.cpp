// Compiling scripts of growing size: text to element tree, and tree to a
// byte-code unit. Each statement uses names of its own, so the literal pool
// grows with the script; both steps should grow linearly (reported as the
// complexity fit). Every row compiles its text: the engine keeps the trees
// of short texts it parsed lately and hands out copies of them, so the text
// is read by the compiler's own entry, past that cache, as a text not seen
// before is.
#include "engine/script/IExec.h"
#include "engine/script/IString2.h"
#include "engine/value/PNewValue.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace qv2core;

namespace {

std::string sampleScript(std::int64_t statements)
{
    std::string text = ":{";
    for (std::int64_t i = 0; i < statements; ++i) {
        std::string n = std::to_string(i);
        text += "v" + n + " = lib.math.max(a" + n + ", b" + n + " * 2.5) - -" + n + " + drv.clock.time[" + n + "];";
    }
    return text + "}";
}

// What a script text (its ":" and all) compiles to when no tree of it is
// kept: the same steps `PNewValue` takes for a text it has not seen.
PNewValue compile(std::string const& text)
{
    IString2 root(text.substr(1), true);
    return root.interpret(nullptr);
}

void textToTree(benchmark::State& state)
{
    std::string text = sampleScript(state.range(0));
    for (auto _ : state) {
        PNewValue tree = compile(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void treeToUnit(benchmark::State& state)
{
    PNewValue tree = compile(sampleScript(state.range(0)));
    for (auto _ : state) {
        PNewValue unit = tree.toExecCode(nullptr, true);
        benchmark::DoNotOptimize(unit);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(textToTree)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN);
BENCHMARK(treeToUnit)->RangeMultiplier(4)->Range(16, 16384)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
