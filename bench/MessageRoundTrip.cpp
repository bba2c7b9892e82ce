// Request/response round trips between two engines in processes of their
// own (engine nodes linked by a test gate over a socket pair), beside a plain
// ping-pong of the same payload between two threads over a socket pair.
// A round trip of the engines is the whole message path: the request is sent
// by the first engine's system, framed by its I/O handler, taken in by the
// second engine, whose onReceive script runs and whose response goes back
// the same way, where the stored onResponse script runs; the time is taken
// in the first engine from the send to the report of the response.
//
// Each iteration is a batch of round trips one after the other; the
// counters give the round trips per second and the p50 and p99 latency, and
// the summary at the end sets the two side by side.
#include "bench/RoundTrips.h"
#include "tests/support/EngineNodes.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t PayloadBytes = 64;
constexpr unsigned long Batch = 200;

// ------------------------------------------------------------ plain sockets

void plainSocketPingPong(benchmark::State& state)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    qvbench::pingPong(state, ends[0], ends[1], PayloadBytes, Batch, "plain socket");
}

// ------------------------------------------------------------------ engines

struct Engines {
    qvtest::EngineNodes nodes;
    bool ready = false;

    Engines()
    {
        nodes.add("a");
        nodes.add("b");
        nodes.link("a", "b");
        if (!nodes.start())
            return;
        ready = qvbench::prepareRequest(nodes["a"], nodes["b"], PayloadBytes);
    }
};

void engineRoundTrip(benchmark::State& state)
{
    static Engines engines;
    if (!engines.ready) {
        state.SkipWithError("the engine nodes did not start");
        return;
    }
    qvbench::engineRoundTrips(state, engines.nodes["a"], "home.req", Batch, "engine messages",
                              {engines.nodes["a"].pid(), engines.nodes["b"].pid()});
}

BENCHMARK(plainSocketPingPong)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(engineRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string const heading = "Round trips of " + std::to_string(PayloadBytes) + " payload bytes, "
                                + std::to_string(Batch) + " per batch:";
    return qvbench::runRoundTripBenchmarks(argc, argv, heading, "plain socket",
                                           "engine messages");
}
