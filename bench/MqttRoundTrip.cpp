// Request/response round trips between two engines in processes of their
// own that meet only through a mosquitto broker (each with its MQTT gate),
// beside a ping-pong of the same payload between two plain MQTT clients
// through the same broker in the same run, and the CPU the MQTT gate uses
// while it is connected and idle.
//
// The plain clients are two loopback sockets speaking MQTT 3.1.1 through the
// engine's packet codec, QoS 0 like engine traffic: each PUBLISH is answered
// by one PUBLISH of the other client, which runs in a process of its own as
// the responding engine does. That is the floor of the broker and the
// sockets; the engine side adds framing, the gate, the receiver's script and
// the response. The same pair as two threads of one process, the layout of
// earlier figures, is timed beside them. Beside the engines' 16 KiB request,
// the same plain clients also exchange it the way the engines' MQTT gate
// sends it and its response, 17 publishes each way: the floor of that wire
// through the broker, which passes each publish on by itself.
//
// Every path runs once per round, the anchors beside the engines
// (`--rounds=N`, 3 unless given), and the summary gives the median of each
// path's rounds and the range of the ratios of one round: the plain clients'
// own rate moves by 15 % from one run to the next on a shared host, and
// alternating rounds let such a change fall on both sides alike.
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/mqtt/MQTTConnect.h"
#include "engine/drivers/mqtt/MQTTPacketReader.h"
#include "engine/drivers/mqtt/MQTTPublish.h"
#include "engine/drivers/mqtt/MQTTSubscribe.h"
#include "bench/RoundTrips.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestEngine.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qv2core;
using Clock = std::chrono::steady_clock;

constexpr std::size_t PayloadBytes = 64;
// A request of 17 engine packets: through the broker, one PUBLISH each.
constexpr std::size_t LargePayloadBytes = std::size_t(16) << 10;
constexpr unsigned long Batch = 200;
// The engines' 16 KiB request (and its response, which carries the request's
// payload back) as the MQTT gate sends it: 17 engine packets of the gate's
// transfer size, the last one shorter (the object is 343 bytes longer than
// 16 packets, as it stands on the wire), each in a publish of its own.
constexpr std::size_t EnginePacketBytes = 1024;
constexpr std::size_t EngineObjectBytes = 16 * EnginePacketBytes + 343;

std::string const PlainName = "plain MQTT";
std::string const EngineName = "engine messages";
std::string const PlainOneProcessName = "plain, 1 process";
std::string const LargeEngineName = "engine 16 KiB";
std::string const LargePlainName = "plain MQTT 16 KiB";
std::string const EngineWirePlainName = "plain, 17 pieces";

qvtest::MosquittoBroker& broker()
{
    static qvtest::MosquittoBroker instance;
    return instance;
}

using qvbench::finishRoundTrips;

// ------------------------------------------------------- plain MQTT clients

class PlainClient {
public:
    explicit PlainClient(std::string const& id)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(broker().port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        MQTTConnect connect;
        connect.setVersion(4);
        connect.setClean(true);
        connect.setClientID(id);
        std::shared_ptr<MQTTPacket> ack = send(connect) ? next() : nullptr;
        ok = ack && ack->getType() == MQTTPacket::CONNACK && ack->getError() == 0;
    }
    ~PlainClient() { ::close(fd); }

    bool subscribe(std::string const& topic)
    {
        MQTTSubscribe subscribe;
        subscribe.setVersion(4);
        subscribe.setPacketIdentifier(1);
        subscribe.addTopic(topic, 0);
        auto ack = send(subscribe) ? next() : nullptr;
        return ack && ack->getType() == MQTTPacket::SUBACK;
    }
    bool send(MQTTPacket const& packet) { return sendBytes(packet.data()); }
    bool sendBytes(std::string const& wire)
    {
        return ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size());
    }
    // The next packet. `moreDue`: the packet is one of a message of many
    // publishes. The broker writes each publish on its own and holds the
    // next back until what it sent is acknowledged (Nagle's rule on its
    // socket), while ours would wait some 40 ms for an answer to carry the
    // acknowledgement: so before it waits for more, it acknowledges at once.
    std::shared_ptr<MQTTPacket> next(bool moreDue = false)
    {
        while (true) {
            if (!input.empty()) {
                std::string_view view(input);
                auto result = reader.read(view, 4);
                input.erase(0, input.size() - view.size());
                if (result.status == MQTTPacketReader::Status::Packet)
                    return result.packet;
                if (result.status == MQTTPacketReader::Status::Broken)
                    return nullptr;
                if (result.status != MQTTPacketReader::Status::NeedMore)
                    continue;
            }
            if (moreDue) {
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            }
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 10000) <= 0)
                return nullptr;
            char chunk[65536];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return nullptr;
            input.append(chunk, static_cast<std::size_t>(n));
        }
    }

    bool ok = false;

private:
    int fd = -1;
    MQTTPacketReader reader;
    std::string input;
};

// A message of one or more QoS 0 publishes on one topic, as the bytes of one
// write.
struct Burst {
    std::string wire;
    std::size_t publishes = 0;
};

// `bytes` bytes on `topic`, in publishes of at most `pieceBytes` each.
Burst burstOf(std::string const& topic, std::size_t bytes, std::size_t pieceBytes)
{
    Burst burst;
    for (std::size_t at = 0; at < bytes; at += pieceBytes, ++burst.publishes) {
        MQTTPublish publish;
        publish.setVersion(4);
        publish.setTopicName(topic);
        publish.setPayload(std::string(std::min(pieceBytes, bytes - at), 'x'));
        burst.wire += publish.data();
    }
    return burst;
}

// Takes `count` publishes of a message, of which `begun` came already; the
// first one's payload taken here, or none when the connection broke off.
std::optional<std::string> takeBurst(PlainClient& client, std::size_t count, bool begun = false)
{
    std::optional<std::string> first;
    for (std::size_t taken = 0; taken < count;) {
        auto packet = client.next(begun || taken > 0);
        if (!packet)
            return std::nullopt;
        auto* publish = dynamic_cast<MQTTPublish*>(packet.get());
        if (!publish)
            continue;
        if (taken++ == 0)
            first = publish->getPayload();
    }
    return first;
}

// Answers every message of `inCount` publishes on `pong`'s subscription with
// `back` until a "stop" payload comes or the connection breaks off.
void echoUntilStop(PlainClient& pong, std::size_t inCount, Burst const& back)
{
    while (true) {
        auto packet = pong.next();
        if (!packet)
            return;
        auto* publish = dynamic_cast<MQTTPublish*>(packet.get());
        if (!publish)
            continue;
        bool const stop = publish->getPayload() == "stop";
        if (stop || (inCount > 1 && !takeBurst(pong, inCount - 1, true)) || !pong.sendBytes(back.wire))
            return;
    }
}

// The ping carries state.range(0) bytes, the pong PayloadBytes, as an engine
// request of that size and its short response. With `pongProcess` the pong
// answers from a process of its own, as the two engines are two processes
// (on this host a switch between processes costs more than one between
// threads of a process); else from a thread of this process, the layout of
// the earlier figures. The forked pong uses only its socket and the codec,
// and ends with _exit.
//
// `engineWire`: both ways the message travels as the engines' 16 KiB request
// and its response do, in publishes of one engine packet each
// (EngineObjectBytes in publishes of EnginePacketBytes, the last one
// shorter), which the broker passes on one by one: the floor of the engines'
// wire through this broker.
void plainMqttPingPong(benchmark::State& state, bool pongProcess, bool engineWire = false)
{
    auto const outBytes = static_cast<std::size_t>(state.range(0));
    PlainClient ping("bench-ping"), pong("bench-pong");
    if (!ping.ok || !pong.ok || !ping.subscribe("bench/back") || !pong.subscribe("bench/out")) {
        state.SkipWithError("the plain clients could not subscribe");
        return;
    }
    Burst const out = engineWire ? burstOf("bench/out", EngineObjectBytes, EnginePacketBytes)
                                 : burstOf("bench/out", outBytes, outBytes);
    Burst const back = engineWire ? burstOf("bench/back", EngineObjectBytes, EnginePacketBytes)
                                  : burstOf("bench/back", PayloadBytes, PayloadBytes);
    std::thread echo;
    pid_t child = -1;
    if (pongProcess) {
        child = ::fork();
        if (child == 0) {
            // The pong never outlives the benchmark.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            echoUntilStop(pong, out.publishes, back);
            ::_exit(0);
        }
        if (child < 0) {
            state.SkipWithError("the pong's process could not start");
            return;
        }
    } else {
        echo = std::thread([&] { echoUntilStop(pong, out.publishes, back); });
    }
    std::vector<long long> ns;
    for (auto _ : state) {
        double batch = 0;
        for (unsigned long i = 0; i < Batch; ++i) {
            auto start = Clock::now();
            if (!ping.sendBytes(out.wire) || !takeBurst(ping, back.publishes)) {
                state.SkipWithError("the ping-pong broke off");
                break;
            }
            long long took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            ns.push_back(took);
            batch += static_cast<double>(took);
        }
        state.SetIterationTime(batch / 1e9);
    }
    MQTTPublish stop;
    stop.setVersion(4);
    stop.setTopicName("bench/out");
    stop.setPayload("stop");
    bool const stopped = ping.send(stop);
    if (pongProcess) {
        if (!stopped)
            ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    } else {
        echo.join();
    }
    std::string const name = engineWire ? EngineWirePlainName : outBytes == PayloadBytes ? PlainName : LargePlainName;
    finishRoundTrips(state, ns, pongProcess ? name : PlainOneProcessName);
}

// ------------------------------------------------------------------ engines

struct MqttEngines {
    qvtest::EngineNodes nodes;
    bool ready = false;
    bool largeReady = false;

    MqttEngines()
    {
        qvtest::NodeOptions options;
        options.mqttPort = static_cast<unsigned>(broker().port());
        nodes.add("a", options);
        nodes.add("b", options);
        if (!nodes.start())
            return;
        ready = qvbench::prepareRequest(nodes["a"], nodes["b"], PayloadBytes);
        largeReady = ready && qvbench::prepareRequest(nodes["a"], nodes["b"], LargePayloadBytes, "home.large");
    }
};

void engineRoundTrip(benchmark::State& state)
{
    static MqttEngines engines;
    bool const large = state.range(0) != static_cast<std::int64_t>(PayloadBytes);
    if (!(large ? engines.largeReady : engines.ready)) {
        state.SkipWithError("the engine nodes did not exchange messages through the broker");
        return;
    }
    qvbench::engineRoundTrips(state, engines.nodes["a"], large ? "home.large" : "home.req", Batch,
                              large ? LargeEngineName : EngineName,
                              {engines.nodes["a"].pid(), engines.nodes["b"].pid()});
}

// --------------------------------------------------------------- idle gate

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval const& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double& idleCpuShare()
{
    static double share = -1;
    return share;
}

// One connected gate in this process; the CPU time the process spends while
// the main thread sleeps is the gate's.
void idleGateCpu(benchmark::State& state)
{
    qvtest::TestEngine engine;
    engine.setIdentity("bench", "p", "idle");
    auto gate = engine.addDriver<MQTTGate2>("mqtt");
    gate->member("cfg")["port"] = broker().port();
    gate->enable();
    for (int i = 0; i < 500 && gate->connectionState() != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (gate->connectionState() != 2) {
        state.SkipWithError("the gate did not connect");
        gate->disable();
        return;
    }
    for (auto _ : state) {
        double cpu = processCpuSeconds();
        auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        idleCpuShare() = (processCpuSeconds() - cpu) / wall;
        state.counters["cpu_percent"] = 100 * idleCpuShare();
        state.SetIterationTime(wall);
    }
    gate->disable();
}

// The figures of each path by round. The library calls a benchmark more
// than once while it finds how many iterations fill the time; the last call
// of a round is the one it reports.
std::map<std::string, std::map<long, qvbench::RoundTripFigures>>& rounds()
{
    static std::map<std::string, std::map<long, qvbench::RoundTripFigures>> figures;
    return figures;
}

void keepRound(benchmark::State const& state, std::string const& name)
{
    auto const& figures = qvbench::roundTripResults();
    if (auto found = figures.find(name); found != figures.end())
        rounds()[name][state.range(1)] = found->second;
}

void plainRound(benchmark::State& state, bool pongProcess)
{
    plainMqttPingPong(state, pongProcess);
    bool const large = state.range(0) != static_cast<std::int64_t>(PayloadBytes);
    keepRound(state, !pongProcess ? PlainOneProcessName : large ? LargePlainName : PlainName);
}

void engineWirePlainRound(benchmark::State& state)
{
    plainMqttPingPong(state, true, true);
    keepRound(state, EngineWirePlainName);
}

void engineRound(benchmark::State& state)
{
    engineRoundTrip(state);
    bool const large = state.range(0) != static_cast<std::int64_t>(PayloadBytes);
    keepRound(state, large ? LargeEngineName : EngineName);
}

// Medians of the rounds of each path, and a path against its anchor: the
// ratio of the medians of round trips per second, and in brackets the lowest
// and highest ratio of one round.
void printRounds(std::string const& heading)
{
    std::printf("\n%s\n", heading.c_str());
    for (auto const& [name, byRound] : rounds()) {
        std::vector<double> rates, p50s, p99s;
        for (auto const& [round, f] : byRound) {
            rates.push_back(f.tripsPerSecond);
            p50s.push_back(f.p50us);
            p99s.push_back(f.p99us);
        }
        std::printf("  %-17s %10.0f round trips/s   p50 %9.1f us   p99 %9.1f us\n", name.c_str(),
                    qvbench::median(rates), qvbench::median(p50s), qvbench::median(p99s));
    }
    auto against = [](std::string const& engine, std::string const& plain, char const* what) {
        auto ours = rounds().find(engine);
        auto anchor = rounds().find(plain);
        if (ours == rounds().end() || anchor == rounds().end())
            return;
        std::vector<double> engines, plains, ratios, p50s, plainP50s;
        for (auto const& [round, f] : ours->second)
            if (auto other = anchor->second.find(round); other != anchor->second.end()) {
                engines.push_back(f.tripsPerSecond);
                plains.push_back(other->second.tripsPerSecond);
                ratios.push_back(f.tripsPerSecond / other->second.tripsPerSecond);
                p50s.push_back(f.p50us);
                plainP50s.push_back(other->second.p50us);
            }
        if (ratios.empty())
            return;
        auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("  %s: %.1fx the p50 latency, %.3f of the round trips per second (rounds %.3f-%.3f)\n", what,
                    qvbench::median(p50s) / qvbench::median(plainP50s),
                    qvbench::median(engines) / qvbench::median(plains), *lowest, *highest);
    };
    against(EngineName, PlainName, "engine / plain");
    against(EngineName, PlainOneProcessName, "engine / plain with both clients in one process");
    against(LargeEngineName, LargePlainName, "16 KiB requests, engine / plain");
    against(LargeEngineName, EngineWirePlainName,
            "16 KiB requests, engine / plain in the engines' 17 publishes each way");
    against(EngineWirePlainName, LargePlainName, "plain in 17 publishes each way / plain in one");
}

} // namespace

int main(int argc, char** argv)
{
    int const roundCount = qvbench::takeRounds(argc, argv);
    // Each round times every path once, the anchors beside the engines, so
    // that a change of the host's load or of where the scheduler puts the
    // processes falls on both sides alike. Named <path>/<bytes>/<round>.
    for (long round = 0; round < roundCount; ++round)
        for (std::int64_t bytes : {static_cast<std::int64_t>(PayloadBytes), static_cast<std::int64_t>(LargePayloadBytes)}) {
            if (bytes == static_cast<std::int64_t>(PayloadBytes))
                benchmark::RegisterBenchmark("plainMqttPingPong/threads", plainRound, false)
                    ->Args({bytes, round})
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("plainMqttPingPong/processes", plainRound, true)
                ->Args({bytes, round})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            if (bytes == static_cast<std::int64_t>(LargePayloadBytes))
                benchmark::RegisterBenchmark("plainMqttPingPong/engineWire", engineWirePlainRound)
                    ->Args({bytes, round})
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("engineRoundTrip", engineRound)
                ->Args({bytes, round})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("idleGateCpu", idleGateCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRounds("Round trips of " + std::to_string(PayloadBytes) + " payload bytes through mosquitto, " +
                std::to_string(Batch) + " per batch, median of " + std::to_string(roundCount) + " rounds:");
    if (idleCpuShare() >= 0)
        std::printf("  connected idle gate: %.3f %% of one core\n", 100 * idleCpuShare());
    return 0;
}
