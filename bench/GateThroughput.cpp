// Throughput of engine objects between two engines in processes of their
// own, linked by a gate over a TCP connection on 127.0.0.1, beside a plain
// copy of the same bytes over a loopback TCP connection in the same run.
//
// One transfer is a request message whose payload is 1 KiB or 1 MiB and
// whose response carries the payload back: the whole gate path each way
// (framing by the I/O handler, the socket, rebuilding the object, the
// receiver's script). The plain side writes the same bytes and reads them
// back from an echo. MB/s counts the payload bytes moved in both directions.
//
// Both sides are measured the same way, in alternating rounds (plain, engine,
// plain, engine ... for each size; `--rounds=N`, 3 unless given), and the
// summary gives the median of each side's rounds and the range of the ratios
// of each round. The plain copy alone swung by 2.5x between runs on one host:
// with both of its ends on one CPU the bytes stay in that CPU's cache (some
// 10,000 MB/s), on two CPUs they cross between caches (some 3,500 MB/s), and
// the scheduler now and then keeps both ends on one CPU for a whole run.
// Alternating rounds let such a placement, or a change of the host's load,
// fall on both sides alike.
#include "bench/RoundTrips.h"
#include "tests/support/EngineNodes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Size {
    std::size_t bytes;
    // Doublings of a 16-byte text that make the payload in script.
    int doublings;
    unsigned long batch;
};

Size const Sizes[] = {{1024, 6, 200}, {1 << 20, 16, 8}};

// MB/s by side ("engine", "plain") and payload size, by round. The library
// calls a benchmark more than once while it finds how many iterations fill
// the time; the last call of a round is the one it reports.
std::map<std::pair<std::string, std::size_t>, std::map<long, double>>& results()
{
    static std::map<std::pair<std::string, std::size_t>, std::map<long, double>> figures;
    return figures;
}

void record(benchmark::State& state, char const* side, std::size_t bytes, double seconds, unsigned long transfers)
{
    if (seconds <= 0)
        return;
    double megabytes = 2.0 * static_cast<double>(bytes) * static_cast<double>(transfers) / 1e6;
    state.counters["MB_per_s"] = megabytes / seconds;
    results()[{side, bytes}][state.range(1)] = megabytes / seconds;
}

// ------------------------------------------------------------ plain sockets

bool transfer(int fd, char* bytes, std::size_t size, bool writing)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = writing ? ::send(fd, bytes + done, size - done, MSG_NOSIGNAL)
                            : ::recv(fd, bytes + done, size - done, 0);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A connected pair over 127.0.0.1; false when the connection failed.
bool loopbackPair(int& near, int& far)
{
    int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    near = far = -1;
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listening, 1) == 0 &&
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        near = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(near, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            far = ::accept(listening, nullptr, nullptr);
    }
    ::close(listening);
    return far >= 0;
}

void plainCopy(benchmark::State& state)
{
    Size const& size = Sizes[state.range(0)];
    int near, far;
    if (!loopbackPair(near, far)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::thread echo([fd = far, bytes = size.bytes] {
        std::string buffer(bytes, '\0');
        while (transfer(fd, buffer.data(), bytes, false) && transfer(fd, buffer.data(), bytes, true)) {
        }
    });
    std::string payload(size.bytes, 'x');
    double seconds = 0;
    unsigned long transfers = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (unsigned long i = 0; i < size.batch; ++i)
            if (!transfer(near, payload.data(), payload.size(), true) ||
                !transfer(near, payload.data(), payload.size(), false)) {
                state.SkipWithError("copy failed");
                break;
            }
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        transfers += size.batch;
    }
    ::shutdown(near, SHUT_RDWR);
    echo.join();
    ::close(near);
    ::close(far);
    record(state, "plain", size.bytes, seconds, transfers);
}

// ------------------------------------------------------------------ engines

struct Engines {
    qvtest::EngineNodes nodes;
    bool started = false;

    Engines()
    {
        nodes.add("a");
        nodes.add("b");
        nodes.linkOverTcp("a", "b");
        started = nodes.start();
        // Neither node writes a line per message (with its payload) to this
        // process, which would then take part in every transfer.
        if (started) {
            nodes["a"].command("quiet on");
            nodes["b"].command("quiet on");
        }
    }

    // Prepares home.req with a payload of the size; false when that failed.
    bool prepare(Size const& size)
    {
        std::string script = "{t = \"0123456789abcdef\";";
        for (int i = 0; i < size.doublings; ++i)
            script += " t = t + t;";
        script += " m = lib.newMessage(); m.receiver.device = \"b\"; m.payload = t;"
                  " m.onReceive = lib.val.toExec(\"me.result = me.payload\");"
                  " m.onResponse = lib.val.toExec(\"home.last = 1\"); home.req = m; return(1);}";
        // One trip first: the route from "b" back to "a" is learned.
        return nodes["a"].run(script, std::chrono::seconds(30)) == "1" && nodes["a"].trip("home.req", 1);
    }
};

void engineTransfer(benchmark::State& state)
{
    static Engines engines;
    Size const& size = Sizes[state.range(0)];
    if (!engines.started || !engines.prepare(size)) {
        state.SkipWithError("the engine nodes did not start");
        return;
    }
    double seconds = 0;
    unsigned long transfers = 0;
    std::vector<pid_t> const processes{engines.nodes["a"].pid(), engines.nodes["b"].pid()};
    qvbench::ProcessUse const before = qvbench::processUse(processes);
    for (auto _ : state) {
        std::optional<std::vector<long long>> trips =
            engines.nodes["a"].trip("home.req", size.batch, std::chrono::seconds(120));
        if (!trips) {
            state.SkipWithError("transfers did not come back");
            break;
        }
        double took = std::accumulate(trips->begin(), trips->end(), 0.0) / 1e9;
        state.SetIterationTime(took);
        seconds += took;
        transfers += trips->size();
    }
    qvbench::ProcessUse const after = qvbench::processUse(processes);
    if (transfers > 0) {
        auto const count = static_cast<double>(transfers);
        state.counters["switches_per_transfer"] = static_cast<double>(after.switches - before.switches) / count;
        state.counters["cpu_us_per_transfer"] = static_cast<double>(after.cpuNs - before.cpuNs) / 1e3 / count;
    }
    record(state, "engine", size.bytes, seconds, transfers);
}

} // namespace

int main(int argc, char** argv)
{
    int const rounds = qvbench::takeRounds(argc, argv);
    for (int round = 0; round < rounds; ++round)
        for (long size = 0; size < static_cast<long>(std::size(Sizes)); ++size)
            for (auto [name, run] : {std::pair{"plainCopy", &plainCopy}, std::pair{"engineTransfer", &engineTransfer}})
                // Named <side>/<size>/<round>: "engineTransfer/1" selects every
                // round of the 1 MiB transfers.
                benchmark::RegisterBenchmark(name, run)
                    ->Args({size, round})
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& figures = results();
    std::printf("\nPayload moved both ways per transfer, MB/s (1 MB = 10^6 bytes), median of the rounds;\n"
                "engine/plain: the ratio of the medians, and in brackets the lowest and highest ratio of one round:\n");
    for (Size const& size : Sizes) {
        auto plain = figures.find({"plain", size.bytes});
        auto engine = figures.find({"engine", size.bytes});
        if (plain == figures.end() || engine == figures.end())
            continue;
        std::vector<double> engines, plains, ratios;
        for (auto [round, rate] : engine->second)
            if (auto other = plain->second.find(round); other != plain->second.end()) {
                engines.push_back(rate);
                plains.push_back(other->second);
                ratios.push_back(rate / other->second);
            }
        if (ratios.empty())
            continue;
        auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("  %8zu bytes: engine gate %9.1f   plain socket %9.1f   engine/plain %.4f (%.4f-%.4f)\n",
                    size.bytes, qvbench::median(engines), qvbench::median(plains),
                    qvbench::median(engines) / qvbench::median(plains), *lowest,
                    *highest);
    }
    return 0;
}
