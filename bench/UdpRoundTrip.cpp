// Request/response round trips between two engines in processes of their
// own over their UDP gates on one loopback port, beside a plain ping-pong of
// the same payload between two threads over a pair of connected loopback UDP
// sockets. The engines' time is the whole message path, from the send in one
// engine to the report of the response there; the other engine runs the
// request's script and answers. The counters give round trips per second and
// the p50 and p99 latency.
#include "bench/RoundTrips.h"
#include "tests/support/EngineNodes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

constexpr std::size_t PayloadBytes = 64;
constexpr unsigned long Batch = 200;

// A UDP socket bound to a loopback port the kernel chose; its address.
int boundLoopbackSocket(sockaddr_in& address)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Two loopback UDP sockets connected to each other: a write on one is one
// datagram that a read on the other takes whole.
bool udpPair(int& near, int& far)
{
    sockaddr_in nearAddress, farAddress;
    near = boundLoopbackSocket(nearAddress);
    far = boundLoopbackSocket(farAddress);
    return near >= 0 && far >= 0 &&
           ::connect(near, reinterpret_cast<sockaddr*>(&farAddress), sizeof farAddress) == 0 &&
           ::connect(far, reinterpret_cast<sockaddr*>(&nearAddress), sizeof nearAddress) == 0;
}

void plainUdpPingPong(benchmark::State& state)
{
    int near = -1, far = -1;
    if (!udpPair(near, far)) {
        state.SkipWithError("no loopback UDP sockets");
        return;
    }
    qvbench::pingPong(state, near, far, PayloadBytes, Batch, "plain UDP");
}

struct UdpEngines {
    qvtest::EngineNodes nodes;
    bool ready = false;

    UdpEngines()
    {
        // A port free a moment ago, which both engines' gates share.
        sockaddr_in address;
        int taken = boundLoopbackSocket(address);
        if (taken < 0)
            return;
        ::close(taken);
        qvtest::NodeOptions options;
        options.udpPort = ntohs(address.sin_port);
        nodes.add("h", options);
        nodes.add("a", options);
        if (!nodes.start())
            return;
        ready = qvbench::prepareRequest(nodes["a"], nodes["h"], PayloadBytes);
    }
};

void engineUdpRoundTrip(benchmark::State& state)
{
    static UdpEngines engines;
    if (!engines.ready) {
        state.SkipWithError("the engines did not reach each other over UDP");
        return;
    }
    qvbench::engineRoundTrips(state, engines.nodes["a"], "home.req", Batch, "engines over UDP",
                              {engines.nodes["a"].pid(), engines.nodes["h"].pid()});
}

BENCHMARK(plainUdpPingPong)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(engineUdpRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string const heading = "Round trips of " + std::to_string(PayloadBytes) + " payload bytes over UDP, " +
                                std::to_string(Batch) + " per batch:";
    return qvbench::runRoundTripBenchmarks(argc, argv, heading, "plain UDP", "engines over UDP");
}
