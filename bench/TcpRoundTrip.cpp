// Request/response round trips between two engines in processes of their
// own over the TCP gates (a client engine connected to a server engine on
// 127.0.0.1), beside a plain ping-pong of the same payload between two
// threads over a loopback TCP connection. The engines' time is the whole
// message path, from the send in the client engine to the report of the
// response there; the server engine runs the request's script and answers.
// The counters give round trips per second and the p50 and p99 latency.
#include "tests/support/EngineNodes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

struct Figures {
    double tripsPerSecond = 0;
    double p50us = 0;
    double p99us = 0;
};

std::map<std::string, Figures>& results()
{
    static std::map<std::string, Figures> figures;
    return figures;
}

void finish(benchmark::State& state, std::vector<long long>& ns, std::string const& name)
{
    if (ns.empty())
        return;
    std::sort(ns.begin(), ns.end());
    Figures f;
    f.tripsPerSecond = static_cast<double>(ns.size()) / (std::accumulate(ns.begin(), ns.end(), 0.0) / 1e9);
    f.p50us = static_cast<double>(ns[ns.size() / 2]) / 1e3;
    f.p99us = static_cast<double>(ns[std::min(ns.size() - 1, ns.size() * 99 / 100)]) / 1e3;
    state.counters["trips_per_s"] = f.tripsPerSecond;
    state.counters["p50_us"] = f.p50us;
    state.counters["p99_us"] = f.p99us;
    results()[name] = f;
}

bool transfer(int fd, char* bytes, std::size_t size, bool writing)
{
    for (std::size_t done = 0; done < size;) {
        ssize_t n = writing ? ::write(fd, bytes + done, size - done) : ::read(fd, bytes + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A listening socket on a loopback port the kernel chose; its address.
int loopbackListener(sockaddr_in& address)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener, 1) == 0 &&
              ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (!ok) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// A connected pair of loopback TCP sockets, without Nagle's delay.
bool tcpPair(int& client, int& server)
{
    sockaddr_in address;
    int listener = loopbackListener(address);
    bool ok = listener >= 0;
    client = ok ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
    ok = ok && ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    server = ok ? ::accept(listener, nullptr, nullptr) : -1;
    ::close(listener);
    int one = 1;
    for (int fd : {client, server})
        if (fd >= 0)
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ok && server >= 0;
}

void plainTcpPingPong(benchmark::State& state)
{
    int client = -1, server = -1;
    if (!tcpPair(client, server)) {
        state.SkipWithError("no loopback TCP connection");
        return;
    }
    std::thread echo([server] {
        char bytes[PayloadBytes];
        while (transfer(server, bytes, sizeof bytes, false) && transfer(server, bytes, sizeof bytes, true)) {
        }
    });
    std::vector<long long> ns;
    char payload[PayloadBytes];
    std::fill(std::begin(payload), std::end(payload), 'x');
    for (auto _ : state) {
        long long batch = 0;
        for (unsigned long i = 0; i < Batch; ++i) {
            auto start = std::chrono::steady_clock::now();
            if (!transfer(client, payload, sizeof payload, true) || !transfer(client, payload, sizeof payload, false)) {
                state.SkipWithError("ping-pong failed");
                break;
            }
            auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
            ns.push_back(took.count());
            batch += took.count();
        }
        state.SetIterationTime(static_cast<double>(batch) / 1e9);
    }
    ::shutdown(client, SHUT_RDWR);
    echo.join();
    ::close(client);
    ::close(server);
    finish(state, ns, "plain TCP");
}

struct TcpEngines {
    qvtest::EngineNodes nodes;
    bool ready = false;

    TcpEngines()
    {
        // A port free a moment ago, for the server engine to listen on.
        sockaddr_in address;
        int taken = loopbackListener(address);
        if (taken < 0)
            return;
        unsigned port = ntohs(address.sin_port);
        ::close(taken);
        qvtest::NodeOptions server;
        server.tcpServerPort = port;
        qvtest::NodeOptions client;
        client.tcpServer = "127.0.0.1:" + std::to_string(port);
        nodes.add("h", server);
        nodes.add("a", client);
        if (!nodes.start())
            return;
        std::string payload(PayloadBytes, 'x');
        std::optional<std::string> made =
            nodes["a"].run("{m = lib.newMessage(); m.receiver.device = \"h\"; m.payload = \"" + payload +
                           "\"; m.onReceive = lib.val.toExec(\"me.result = 1\");"
                           " m.onResponse = lib.val.toExec(\"home.last = me.result\"); home.req = m; return(1);}");
        if (made != "1")
            return;
        // The client connects in its own time: the first trip that comes
        // back shows the link is up.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             !ready && std::chrono::steady_clock::now() < end;)
            ready = nodes["a"].trip("home.req", 1, std::chrono::seconds(2)).has_value();
    }
};

void engineTcpRoundTrip(benchmark::State& state)
{
    static TcpEngines engines;
    if (!engines.ready) {
        state.SkipWithError("the engines did not connect over TCP");
        return;
    }
    std::vector<long long> ns;
    for (auto _ : state) {
        std::optional<std::vector<long long>> trips = engines.nodes["a"].trip("home.req", Batch);
        if (!trips) {
            state.SkipWithError("round trips did not come back");
            break;
        }
        ns.insert(ns.end(), trips->begin(), trips->end());
        state.SetIterationTime(std::accumulate(trips->begin(), trips->end(), 0.0) / 1e9);
    }
    finish(state, ns, "engines over TCP");
}

BENCHMARK(plainTcpPingPong)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(engineTcpRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::map<std::string, Figures> const& figures = results();
    std::printf("\nRound trips of %zu payload bytes, %lu per batch:\n", PayloadBytes, Batch);
    for (auto const& [name, f] : figures)
        std::printf("  %-17s %10.0f round trips/s   p50 %9.1f us   p99 %9.1f us\n", name.c_str(), f.tripsPerSecond,
                    f.p50us, f.p99us);
    return 0;
}
