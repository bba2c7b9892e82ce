// The script machine beside Lua 5.4 and LuaJIT's interpreter: the same
// small programs, written in each language the way its users write them, run
// in one go. Each program runs a few times on each side and the best time
// counts; times are the process's CPU time (the machine runs on this thread,
// Lua in its own process, timed by itself with os.clock), so starting Lua and
// compiling the scripts are not counted. Every side must agree on the result.
// Last, the time to compile a script of 10,000 lines.
//
//   bench_VmVsLua [rounds] [lua program, or - for none] [part of a program name]
//                 [second lua program, or - for none]
//   (defaults: 3, lua5.4, every program, "luajit -joff"; a first "-" runs
//   neither)
#include "engine/script/IExec.h"
#include "engine/script/MathLib.h"
#include "engine/script/StringLib.h"
#include "engine/script/ValLib.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/PNewValue.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

using namespace qv2core;

namespace {

struct Program {
    char const* name;
    // Compiled functions the script calls, as globals: name, script.
    std::vector<std::pair<char const*, char const*>> functions;
    char const* script;
    // Prints its time in seconds and its result, on one line.
    char const* lua;
};

std::vector<Program> const Programs = {
    {"numeric loop, 10^7 steps",
     {},
     "{s = 0; for (i = 0, i < 10000000, i += 1) s += i; return(s)}",
     R"(local t = os.clock()
local s = 0
for i = 0, 9999999 do s = s + i end
print(os.clock() - t, s))"},
    {"recursive fib(27)",
     {{"fib", "func(n) { if (n < 2) return(n); return(fib(n - 1) + fib(n - 2)) }"}},
     "return(fib(27))",
     R"(local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local t = os.clock()
local r = fib(27)
print(os.clock() - t, r))"},
    {"text of 10^5 pieces",
     {},
     "{t = \"\"; for (i = 0, i < 100000, i += 1) t += \"x\"; return(lib.str.length(t))}",
     R"(local t0 = os.clock()
local parts = {}
for i = 1, 100000 do parts[#parts + 1] = "x" end
local t = table.concat(parts)
print(os.clock() - t0, #t))"},
    {"map, 10^5 writes and reads",
     {},
     "{m = lib.val.fromJSON(\"{}\"); for (i = 0, i < 100000, i += 1) m[\"k\" + i] = i; s = 0; "
     "for (i = 0, i < 100000, i += 1) s += m[\"k\" + i]; return(s)}",
     R"(local t = os.clock()
local m = {}
for i = 0, 99999 do m["k" .. i] = i end
local s = 0
for i = 0, 99999 do s = s + m["k" .. i] end
print(os.clock() - t, s))"},
    {"native calls, 10^6 x lib.math.sqrt",
     {},
     "{s = 0.0; for (i = 0, i < 1000000, i += 1) s += lib.math.sqrt(i); return(s)}",
     R"(local t = os.clock()
local s = 0.0
for i = 0, 999999 do s = s + math.sqrt(i) end
print(os.clock() - t, s))"},
};

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

PNewValue compiled(std::string const& text)
{
    PNewValue script(":" + text);
    if (script.Type() == V_ERROR) {
        std::cerr << "does not compile: " << text << "\n" << static_cast<std::string>(script) << "\n";
        std::exit(2);
    }
    return script.toExecCode(nullptr, true);
}

// The libraries the programs call, as the system enters them.
void enterLibraries()
{
    PNewValue lib;
    ConstMap& entries = lib.CMap();
    PNewValue unused;
    entries["str"] = StringLib::initStringLib(unused).invalidate();
    entries["math"] = MathLib::initMathLib(unused).invalidate();
    entries["val"] = ValLib::initValLib(unused).invalidate();
    lib.setClosed(true);
    PNewValue(&System::globalVals.SMap()["lib"]) = std::move(lib);
}

// Best time in seconds and the result text of the program on the machine.
std::pair<double, std::string> runMachine(Program const& program, int rounds)
{
    for (auto const& [name, text] : program.functions)
        PNewValue(&System::globalVals.SMap()[name]) = compiled(text);
    PNewValue code = compiled(program.script);
    double best = 1e300;
    std::string result;
    for (int round = 0; round < rounds; ++round) {
        PNewValue args(V_LIST);
        double start = cpuSeconds();
        PNewValue outcome = PNewValue(&code).execute(true, PNewValue(), args);
        best = std::min(best, cpuSeconds() - start);
        result = static_cast<std::string>(outcome);
        if (outcome.Type() == V_DOUBLE) {
            char exact[64];
            std::snprintf(exact, sizeof exact, "%.17g", static_cast<double>(outcome));
            result = exact;
        }
    }
    for (auto const& function : program.functions)
        System::globalVals.erase(function.first);
    return {best, result};
}

std::pair<double, std::string> runLua(Program const& program, int rounds, std::string const& lua)
{
    char path[] = "/tmp/vm_vs_lua_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        std::exit(2);
    }
    close(fd);
    std::ofstream(path) << program.lua << "\n";
    double best = 1e300;
    std::string result;
    for (int round = 0; round < rounds; ++round) {
        std::string command = lua + " " + path;
        FILE* out = popen(command.c_str(), "r");
        char line[512] = {};
        bool read = out && std::fgets(line, sizeof line, out);
        int status = out ? pclose(out) : -1;
        double seconds = 0;
        char value[256] = {};
        if (!read || status != 0 || std::sscanf(line, "%lf %255s", &seconds, value) != 2) {
            std::cerr << "anchor failed: " << command << "\n";
            std::exit(2);
        }
        best = std::min(best, seconds);
        result = value;
    }
    unlink(path);
    return {best, result};
}

// A script of `lines` lines, each a statement with names of its own, so that
// the literal pool grows with the script.
std::string longScript(int lines)
{
    std::string text = "{";
    for (int i = 0; i < lines; ++i) {
        std::string n = std::to_string(i);
        text += "v" + n + " = lib.math.max(a" + n + ", b" + n + " * 2.5) - -" + n + " + drv.clock.time[" + n + "];\n";
    }
    return text + "}";
}

// Best times in seconds of text to element tree and tree to byte-code unit.
std::pair<double, double> compileTimes(std::string const& text, int rounds)
{
    double bestTree = 1e300;
    double bestUnit = 1e300;
    for (int round = 0; round < rounds; ++round) {
        double start = cpuSeconds();
        PNewValue tree(":" + text);
        double parsed = cpuSeconds();
        PNewValue unit = tree.toExecCode(nullptr, true);
        double done = cpuSeconds();
        if (tree.Type() == V_ERROR || unit.Type() == V_ERROR) {
            std::cerr << "the long script does not compile\n";
            std::exit(2);
        }
        bestTree = std::min(bestTree, parsed - start);
        bestUnit = std::min(bestUnit, done - parsed);
    }
    return {bestTree, bestUnit};
}

// Results agree when their texts do, or as numbers to 9 significant digits.
bool agree(std::string const& a, std::string const& b)
{
    if (a == b)
        return true;
    char* endA = nullptr;
    char* endB = nullptr;
    double x = std::strtod(a.c_str(), &endA);
    double y = std::strtod(b.c_str(), &endB);
    return *endA == '\0' && *endB == '\0' && std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string lua = argc > 2 ? argv[2] : "lua5.4";
    std::string only = argc > 3 ? argv[3] : "";
    std::string luajit = argc > 4 ? argv[4] : "luajit -joff";
    if (lua == "-")
        luajit = "-";
    debugLog = false;
    System::globalVals = PNewValue(V_MAP);
    enterLibraries();

    std::printf("%-38s %10s %10s %8s %10s %8s\n", "program", "machine ms", "Lua ms", "ratio", "LuaJIT ms",
                "ratio");
    bool allAgree = true;
    double logSumLua = 0;
    double logSumJit = 0;
    int measured = 0;
    for (auto const& program : Programs) {
        if (std::string(program.name).find(only) == std::string::npos)
            continue;
        auto [machineTime, machineResult] = runMachine(program, rounds);
        std::printf("%-38s %10.1f", program.name, machineTime * 1e3);
        ++measured;
        for (auto const& [anchor, logSum] : {std::pair{lua, &logSumLua}, std::pair{luajit, &logSumJit}}) {
            if (anchor == "-")
                continue;
            auto [anchorTime, anchorResult] = runLua(program, rounds, anchor);
            double ratio = anchorTime > 0 ? machineTime / anchorTime : 0.0;
            std::printf(" %10.1f %8.2f", anchorTime * 1e3, ratio);
            *logSum += std::log(std::max(ratio, 1e-9));
            if (!agree(machineResult, anchorResult)) {
                std::printf("\n  results differ: machine %s, %s %s", machineResult.c_str(), anchor.c_str(),
                            anchorResult.c_str());
                allAgree = false;
            }
        }
        std::printf("\n");
    }
    if (measured > 0 && lua != "-") {
        std::printf("%-38s %10s %10s %8.2f", "geometric mean", "", "", std::exp(logSumLua / measured));
        if (luajit != "-")
            std::printf(" %10s %8.2f", "", std::exp(logSumJit / measured));
        std::printf("\n");
    }

    int const lines = 10000;
    std::string const compileName = "compiling 10,000 lines";
    if (compileName.find(only) != std::string::npos) {
        std::string text = longScript(lines);
        auto [treeTime, unitTime] = compileTimes(text, rounds);
        std::printf("%-38s %10.1f ms (text to tree %.1f, tree to unit %.1f; %zu bytes)\n", compileName.c_str(),
                    (treeTime + unitTime) * 1e3, treeTime * 1e3, unitTime * 1e3, text.size());
    }
    System::globalVals = PNewValue(V_MAP);
    return allAgree ? 0 : 1;
}
