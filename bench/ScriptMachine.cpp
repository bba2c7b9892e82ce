// The script machine on hand-assembled loops: arithmetic on local
// variables, calls of a native function and of a compiled function, and the
// same arithmetic run as a virtual thread in time slices. Items are loop
// rounds. The engine's debug lines are off: they are not the machine's cost.
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/PNewValue.h"

#include "tests/support/UnitBuilder.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace qv2core;
using Op = qvtest::UnitBuilder::Op;

namespace {

constexpr long long Rounds = 100000;

// i = 0; sum = 0; do { <body>; i += 1 } while (i < Rounds); return sum
std::string countedLoop(void (*body)(qvtest::UnitBuilder&))
{
    qvtest::UnitBuilder u;
    u.assignInt("i", 0).assignInt("sum", 0);
    u.label("top");
    body(u);
    u.var("i").pushInt(1).op(Op::ADDSET).pushInt(Rounds).op(Op::LT).jump(Op::JT, "top");
    u.var("sum").op(Op::RET).op(Op::END);
    return u.build();
}

// sum = sum + i * 2 % 7
void arithmetic(qvtest::UnitBuilder& u)
{
    u.var("sum").var("sum").var("i").pushInt(2).op(Op::MUL).pushInt(7).op(Op::MOD).op(Op::ADD).op(Op::SET).op(Op::POP);
}

// sum += f(i)
void callOf(qvtest::UnitBuilder& u)
{
    u.var("sum").var("f").op(Op::ARGS).var("i").op(Op::CALL).op(Op::ADDSET).op(Op::POP);
}

PNewValue nativeTwice(PNewValue& params)
{
    return PNewValue(static_cast<long long>(params["a"]) * 2);
}

void runDirect(benchmark::State& state, std::string const& unit)
{
    debugLog = false;
    PNewValue program(new IExec(unit));
    for (auto _ : state) {
        PNewValue args(V_LIST);
        PNewValue sum = PNewValue(&program).execute(true, PNewValue(), args);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rounds);
}

void arithmeticDirect(benchmark::State& state)
{
    runDirect(state, countedLoop(arithmetic));
}

void nativeCalls(benchmark::State& state)
{
    System::globalVals.SMap()["f"];
    PNewValue(&System::globalVals.SMap()["f"]) = PNewValue(Function2::Create(nativeTwice, "a"));
    runDirect(state, countedLoop(callOf));
    System::globalVals.erase("f");
}

void compiledCalls(benchmark::State& state)
{
    qvtest::UnitBuilder twice;
    twice.pushName("a").op(Op::PARAM).var("a").pushInt(2).op(Op::MUL).op(Op::RET).op(Op::END);
    PNewValue(&System::globalVals.SMap()["f"]) = PNewValue(new IExec(twice.build()));
    runDirect(state, countedLoop(callOf));
    System::globalVals.erase("f");
}

void arithmeticSliced(benchmark::State& state)
{
    debugLog = false;
    PNewValue program(new IExec(countedLoop(arithmetic)));
    for (auto _ : state) {
        PNewValue args(V_LIST);
        auto handle = static_cast<unsigned short>(PNewValue(&program).execute(false, PNewValue(), args));
        PNewValue sum;
        while (!IExec::getResult(handle, sum))
            IExec::executeCode(nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rounds);
}

} // namespace

BENCHMARK(arithmeticDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(arithmeticSliced)->Unit(benchmark::kMillisecond);
BENCHMARK(nativeCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(compiledCalls)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
