#pragma once

// What the round-trip benchmarks share: the batch loop over engine round
// trips, the p50/p99 figures of each path and the summary printed at the end.

#include "tests/support/EngineNodes.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qvbench {

struct RoundTripFigures {
    double tripsPerSecond = 0;
    double p50us = 0;
    double p99us = 0;
};

// The figures of each path by its name, for the summary.
inline std::map<std::string, RoundTripFigures>& roundTripResults()
{
    static std::map<std::string, RoundTripFigures> figures;
    return figures;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t const half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Takes `--rounds=N` out of the arguments (for benchmarks that run their
// sides in alternating rounds); `fallback` when not given.
inline int takeRounds(int& argc, char** argv, int fallback = 3)
{
    int rounds = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return rounds;
}

// Sets the counters of a run from its round-trip times (ns) and keeps them.
inline void finishRoundTrips(benchmark::State& state, std::vector<long long>& ns, std::string const& name)
{
    if (ns.empty())
        return;
    std::sort(ns.begin(), ns.end());
    RoundTripFigures f;
    f.tripsPerSecond = static_cast<double>(ns.size()) / (std::accumulate(ns.begin(), ns.end(), 0.0) / 1e9);
    f.p50us = static_cast<double>(ns[ns.size() / 2]) / 1e3;
    f.p99us = static_cast<double>(ns[std::min(ns.size() - 1, ns.size() * 99 / 100)]) / 1e3;
    state.counters["trips_per_s"] = f.tripsPerSecond;
    state.counters["p50_us"] = f.p50us;
    state.counters["p99_us"] = f.p99us;
    roundTripResults()[name] = f;
}

// Writes or reads exactly `size` bytes.
inline bool transferAll(int fd, char* bytes, std::size_t size, bool writing)
{
    for (std::size_t done = 0; done < size;) {
        ssize_t n = writing ? ::write(fd, bytes + done, size - done) : ::read(fd, bytes + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Ping-pong of `payloadBytes` bytes between `near` and an echo thread on
// `far`, in batches of `batch` round trips; both descriptors are closed.
// `endEcho` makes the echo's next read fail once the batches are done; by
// default both sockets are shut down.
inline void pingPong(benchmark::State& state, int near, int far, std::size_t payloadBytes, unsigned long batch,
                     std::string const& name, std::function<void()> const& endEcho = {})
{
    std::thread echo([far, payloadBytes] {
        std::vector<char> bytes(payloadBytes);
        while (transferAll(far, bytes.data(), bytes.size(), false) && transferAll(far, bytes.data(), bytes.size(), true)) {
        }
    });
    std::vector<long long> ns;
    std::vector<char> payload(payloadBytes, 'x');
    for (auto _ : state) {
        long long batchTime = 0;
        for (unsigned long i = 0; i < batch; ++i) {
            auto start = std::chrono::steady_clock::now();
            if (!transferAll(near, payload.data(), payload.size(), true) ||
                !transferAll(near, payload.data(), payload.size(), false)) {
                state.SkipWithError("ping-pong failed");
                break;
            }
            auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
            ns.push_back(took.count());
            batchTime += took.count();
        }
        state.SetIterationTime(static_cast<double>(batchTime) / 1e9);
    }
    if (endEcho) {
        endEcho();
    } else {
        ::shutdown(near, SHUT_RDWR);
        // A datagram socket learns nothing of the other one's end.
        ::shutdown(far, SHUT_RD);
    }
    echo.join();
    ::close(near);
    ::close(far);
    finishRoundTrips(state, ns, name);
}

// What the threads of some processes have used so far: context switches
// (voluntary and not) and CPU time, from /proc.
struct ProcessUse {
    long long switches = 0;
    long long cpuNs = 0;
};

inline ProcessUse processUse(std::vector<pid_t> const& processes)
{
    ProcessUse use;
    for (pid_t pid : processes) {
        std::string const tasks = "/proc/" + std::to_string(pid) + "/task";
        std::error_code error;
        for (auto const& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);)
                if (line.find("ctxt_switches:") != std::string::npos)
                    use.switches += std::atoll(line.c_str() + line.find(':') + 1);
            // The first field: nanoseconds spent on a CPU.
            std::ifstream schedstat(task.path() / "schedstat");
            long long ran = 0;
            if (schedstat >> ran)
                use.cpuNs += ran;
        }
    }
    return use;
}

// Batches of `batch` round trips of the message at `path` from `node`.
// Keeps at `path` (a key under home) of `from` a request to the device `to`
// that carries `payloadBytes` bytes and is answered by 1, and sends it until
// one trip comes back (at most 30 s: links connect, routes are learned). Then
// neither node writes a line per message to this process, which would
// otherwise take part in every timed trip. False when no trip came back.
inline bool prepareRequest(qvtest::EngineNode& from, qvtest::EngineNode& to, std::size_t payloadBytes,
                           std::string const& path = "home.req")
{
    std::string const payload(payloadBytes, 'x');
    std::optional<std::string> made =
        from.run("{m = lib.newMessage(); m.receiver.device = \"" + to.name() + "\"; m.payload = \"" + payload +
                 "\"; m.onReceive = lib.val.toExec(\"me.result = 1\");"
                 " m.onResponse = lib.val.toExec(\"home.last = me.result\"); " + path + " = m; return(1);}");
    bool ready = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         made == "1" && !ready && std::chrono::steady_clock::now() < end;)
        ready = from.trip(path, 1, std::chrono::seconds(2)).has_value();
    from.command("quiet on");
    to.command("quiet on");
    return ready;
}

// With `processes` (the engines' processes), also the context switches and
// the CPU time of all their threads per round trip.
inline void engineRoundTrips(benchmark::State& state, qvtest::EngineNode& node, std::string const& path,
                             unsigned long batch, std::string const& name, std::vector<pid_t> const& processes = {})
{
    std::vector<long long> ns;
    ProcessUse const before = processUse(processes);
    for (auto _ : state) {
        std::optional<std::vector<long long>> trips = node.trip(path, batch);
        if (!trips) {
            state.SkipWithError("round trips did not come back");
            break;
        }
        ns.insert(ns.end(), trips->begin(), trips->end());
        state.SetIterationTime(std::accumulate(trips->begin(), trips->end(), 0.0) / 1e9);
    }
    ProcessUse const after = processUse(processes);
    if (!processes.empty() && !ns.empty()) {
        auto const trips = static_cast<double>(ns.size());
        state.counters["switches_per_trip"] = static_cast<double>(after.switches - before.switches) / trips;
        state.counters["cpu_us_per_trip"] = static_cast<double>(after.cpuNs - before.cpuNs) / 1e3 / trips;
    }
    finishRoundTrips(state, ns, name);
}

// Runs the registered benchmarks, prints the figures of every path under
// `heading`, and the path `engineName` against `plainName`.
inline int runRoundTripBenchmarks(int argc, char** argv, std::string const& heading, std::string const& plainName,
                                  std::string const& engineName)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::map<std::string, RoundTripFigures> const& figures = roundTripResults();
    std::printf("\n%s\n", heading.c_str());
    for (auto const& [name, f] : figures)
        std::printf("  %-17s %10.0f round trips/s   p50 %9.1f us   p99 %9.1f us\n", name.c_str(), f.tripsPerSecond,
                    f.p50us, f.p99us);
    auto plain = figures.find(plainName);
    auto engine = figures.find(engineName);
    if (plain != figures.end() && engine != figures.end())
        std::printf("  engine / plain: %.1fx the p50 latency, %.3f of the round trips per second\n",
                    engine->second.p50us / plain->second.p50us,
                    engine->second.tripsPerSecond / plain->second.tripsPerSecond);
    return 0;
}

} // namespace qvbench
