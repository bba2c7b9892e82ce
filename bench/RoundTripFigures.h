#pragma once

// Round-trip figures shared by the round-trip benchmarks: each side's times
// become round trips per second and p50/p99 latency, kept by side name for
// the summary that sets two sides against each other.

#include "tests/support/EngineNodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace qvbench {

struct Figures {
    double tripsPerSecond = 0;
    double p50us = 0;
    double p99us = 0;
};

inline std::map<std::string, Figures>& roundTripResults()
{
    static std::map<std::string, Figures> figures;
    return figures;
}

// Turns the times of one side's round trips (ns) into its figures.
inline void finishRoundTrips(benchmark::State& state, std::vector<long long>& ns, std::string const& name)
{
    if (ns.empty())
        return;
    std::sort(ns.begin(), ns.end());
    double total = std::accumulate(ns.begin(), ns.end(), 0.0);
    Figures f;
    f.tripsPerSecond = static_cast<double>(ns.size()) / (total / 1e9);
    f.p50us = static_cast<double>(ns[ns.size() / 2]) / 1e3;
    f.p99us = static_cast<double>(ns[std::min(ns.size() - 1, ns.size() * 99 / 100)]) / 1e3;
    state.counters["trips_per_s"] = f.tripsPerSecond;
    state.counters["p50_us"] = f.p50us;
    state.counters["p99_us"] = f.p99us;
    roundTripResults()[name] = f;
}

// Times batches of round trips of the message at `path` sent by `node`, as
// the side "engine messages".
inline void timeEngineTrips(benchmark::State& state, qvtest::EngineNode& node, std::string const& path,
                            unsigned long batch)
{
    std::vector<long long> ns;
    for (auto _ : state) {
        std::optional<std::vector<long long>> trips = node.trip(path, batch);
        if (!trips) {
            state.SkipWithError("round trips did not come back");
            break;
        }
        ns.insert(ns.end(), trips->begin(), trips->end());
        state.SetIterationTime(std::accumulate(trips->begin(), trips->end(), 0.0) / 1e9);
    }
    finishRoundTrips(state, ns, "engine messages");
}

// Prints every side and the engine side against the plain one.
inline void printRoundTrips(std::string const& heading, std::string const& plainName, std::string const& engineName)
{
    std::map<std::string, Figures> const& figures = roundTripResults();
    std::printf("\n%s\n", heading.c_str());
    for (auto const& [name, f] : figures)
        std::printf("  %-16s %10.0f round trips/s   p50 %9.1f us   p99 %9.1f us\n", name.c_str(), f.tripsPerSecond,
                    f.p50us, f.p99us);
    auto plain = figures.find(plainName);
    auto engine = figures.find(engineName);
    if (plain != figures.end() && engine != figures.end())
        std::printf("  engine / plain: %.1fx the p50 latency, %.3f of the round trips per second\n",
                    engine->second.p50us / plain->second.p50us,
                    engine->second.tripsPerSecond / plain->second.tripsPerSecond);
}

} // namespace qvbench
