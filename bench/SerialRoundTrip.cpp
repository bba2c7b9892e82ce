// Request/response round trips between two engines in processes of their
// own over their USB serial gates, each holding one end of a socat pty pair
// (a serial cable), beside a plain ping-pong of the same payload between two
// threads over another such pair. The engines' time is the whole message
// path, from the send in one engine to the report of the response there;
// the other engine runs the request's script and answers. The counters give
// round trips per second and the p50 and p99 latency.
#include "bench/RoundTrips.h"
#include "engine/io/SerialPort.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr std::size_t PayloadBytes = 64;
constexpr unsigned long Batch = 200;

// A pty pair joined by socat, as a cable between two serial ports.
struct Cable {
    explicit Cable(qvtest::TempDir const& dir, std::string const& name)
        : near(dir.file(name + "-near")), far(dir.file(name + "-far")),
          socat(std::make_unique<qvtest::ChildProcess>(
              std::vector<std::string>{"socat", "pty,rawer,link=" + near, "pty,rawer,link=" + far}))
    {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !(qvtest::SocatDevice::exists(near) && qvtest::SocatDevice::exists(far)) &&
             std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string const near;
    std::string const far;
    std::unique_ptr<qvtest::ChildProcess> socat;
};

// An end of the cable in raw mode whose reads wait for at least one byte.
int openWaiting(std::string const& path)
{
    qv2core::SerialPort port;
    std::string error;
    if (!port.open(path, {}, error))
        return -1;
    int fd = ::dup(port.fd());
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return fd;
    tio.c_cc[VMIN] = 1;
    ::tcsetattr(fd, TCSANOW, &tio);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void plainPtyPingPong(benchmark::State& state)
{
    qvtest::TempDir dir;
    Cable cable(dir, "plain");
    int near = openWaiting(cable.near);
    int far = openWaiting(cable.far);
    if (near < 0 || far < 0) {
        state.SkipWithError("no pty pair");
        return;
    }
    // Ending the cable hangs up both ends, which ends the echo's read.
    qvbench::pingPong(state, near, far, PayloadBytes, Batch, "plain pty", [&cable] { cable.socat.reset(); });
}

struct SerialEngines {
    qvtest::TempDir dir;
    Cable cable{dir, "usb"};
    qvtest::EngineNodes nodes;
    bool ready = false;

    SerialEngines()
    {
        qvtest::NodeOptions home;
        home.usbPort = cable.near;
        qvtest::NodeOptions away;
        away.usbPort = cable.far;
        nodes.add("a", home);
        nodes.add("h", away);
        if (!nodes.start())
            return;
        ready = qvbench::prepareRequest(nodes["a"], nodes["h"], PayloadBytes);
    }
};

void engineSerialRoundTrip(benchmark::State& state)
{
    static SerialEngines engines;
    if (!engines.ready) {
        state.SkipWithError("the engines did not reach each other over the serial cable");
        return;
    }
    qvbench::engineRoundTrips(state, engines.nodes["a"], "home.req", Batch, "engines over USB",
                              {engines.nodes["a"].pid(), engines.nodes["h"].pid()});
}

BENCHMARK(plainPtyPingPong)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(engineSerialRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string const heading = "Round trips of " + std::to_string(PayloadBytes) +
                                " payload bytes over a serial cable (socat pty pair), " + std::to_string(Batch) +
                                " per batch:";
    return qvbench::runRoundTripBenchmarks(argc, argv, heading, "plain pty", "engines over USB");
}
