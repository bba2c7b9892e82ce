// Request/response round trips between two engines in processes of their
// own over the TCP gates (a client engine connected to a server engine on
// 127.0.0.1), beside a plain ping-pong of the same payload between two
// threads over a loopback TCP connection. The engines' time is the whole
// message path, from the send in the client engine to the report of the
// response there; the server engine runs the request's script and answers.
// The counters give round trips per second and the p50 and p99 latency.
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
    qvbench::pingPong(state, client, server, PayloadBytes, Batch, "plain TCP");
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
        ready = qvbench::prepareRequest(nodes["a"], nodes["h"], PayloadBytes);
    }
};

void engineTcpRoundTrip(benchmark::State& state)
{
    static TcpEngines engines;
    if (!engines.ready) {
        state.SkipWithError("the engines did not connect over TCP");
        return;
    }
    qvbench::engineRoundTrips(state, engines.nodes["a"], "home.req", Batch, "engines over TCP",
                              {engines.nodes["a"].pid(), engines.nodes["h"].pid()});
}

BENCHMARK(plainTcpPingPong)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(engineTcpRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string const heading = "Round trips of " + std::to_string(PayloadBytes) + " payload bytes over TCP, "
                                + std::to_string(Batch) + " per batch:";
    return qvbench::runRoundTripBenchmarks(argc, argv, heading, "plain TCP",
                                           "engines over TCP");
}
