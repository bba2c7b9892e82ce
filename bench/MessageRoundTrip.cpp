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
#include "bench/RoundTripFigures.h"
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

using qvbench::finishRoundTrips;

// ------------------------------------------------------------ plain sockets

bool transfer(int fd, char* bytes, std::size_t size, bool writing)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = writing ? ::write(fd, bytes + done, size - done) : ::read(fd, bytes + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void plainSocketPingPong(benchmark::State& state)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    std::thread echo([fd = ends[1]] {
        char bytes[PayloadBytes];
        while (transfer(fd, bytes, sizeof bytes, false) && transfer(fd, bytes, sizeof bytes, true)) {
        }
    });
    std::vector<long long> ns;
    char payload[PayloadBytes];
    std::fill(std::begin(payload), std::end(payload), 'x');
    for (auto _ : state) {
        long long batch = 0;
        for (unsigned long i = 0; i < Batch; ++i) {
            auto start = std::chrono::steady_clock::now();
            if (!transfer(ends[0], payload, sizeof payload, true) || !transfer(ends[0], payload, sizeof payload, false)) {
                state.SkipWithError("ping-pong failed");
                break;
            }
            long long took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now()
                                                                                   - start)
                                 .count();
            ns.push_back(took);
            batch += took;
        }
        state.SetIterationTime(static_cast<double>(batch) / 1e9);
    }
    ::shutdown(ends[0], SHUT_RDWR);
    echo.join();
    ::close(ends[0]);
    ::close(ends[1]);
    finishRoundTrips(state, ns, "plain socket");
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
        std::string payload(PayloadBytes, 'x');
        std::optional<std::string> made =
            nodes["a"].run("{m = lib.newMessage(); m.receiver.device = \"b\"; m.payload = \"" + payload
                           + "\"; m.onReceive = lib.val.toExec(\"me.result = 1\");"
                             " m.onResponse = lib.val.toExec(\"home.last = me.result\"); home.req = m; return(1);}");
        // One trip first: the route from "b" back to "a" is learned.
        ready = made == "1" && nodes["a"].trip("home.req", 1);
    }
};

void engineRoundTrip(benchmark::State& state)
{
    static Engines engines;
    if (!engines.ready) {
        state.SkipWithError("the engine nodes did not start");
        return;
    }
    qvbench::timeEngineTrips(state, engines.nodes["a"], "home.req", Batch);
}

BENCHMARK(plainSocketPingPong)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(engineRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qvbench::printRoundTrips("Round trips of " + std::to_string(PayloadBytes) + " payload bytes, " + std::to_string(Batch) + " per batch:", "plain socket", "engine messages");
    return 0;
}
