// soak: three engines in processes of their own, a hub "h" and two clients
// "a" and "b", exchange requests and responses for a given time while faults
// are injected on their links, one episode at a time: on a client's link or
// on the hub's own link. Each client keeps a few requests on their way, to
// the hub and through it to the other client. Client "b" is killed
// (SIGKILL) and started again on its save folder, and in a long run the hub
// too. Every request is booked until it ends (see Ledger.h); each engine's
// memory and open descriptors are sampled once a second.
//
//   soak [--mqtt | --serial | --udp] [--seconds <n>]
//        [--rate <requests per second per client>]
//        [--window <requests on their way per client>] [--seed <n>]
//        [--faults <kinds>] [--verbose] [--trace <file>]
//
// The links of each mode (each client's link through a relay of its own,
// the hub's own link behind one more):
//   TCP (default)  each client's TCP client gate reaches the hub's TCP
//                  server gate through its fault proxy and then the hub's;
//   --mqtt         every engine has an MQTT gate to a mosquitto broker of
//                  the run's own, each through its fault proxy;
//   --serial       client "a" as over TCP; client "b" reaches the hub over
//                  a USB serial cable: both engines hold their end of it
//                  with their USB gate, two socat pty pairs with the serial
//                  relay between them;
//   --udp          the clients' UDP gates reach the hub's through their
//                  datagram relays and then the hub's, each relay on a
//                  loopback address of its own; a client finds the hub by
//                  a broadcast on the loopback network, the rest is unicast.
// The kinds of fault (--faults, comma-separated; all by default): on
// byte-stream links cut, delay, corrupt, and drop (TCP) or pull (serial);
// on UDP links lose, duplicate, delay, reorder and drop; "hublink" lets
// episodes hit the hub's own link, "kill" kills b, "hubkill" the hub.
//
// --verbose prints each fault as it is injected and each new kind of error
// line of an engine; --trace writes every event line of every engine, with
// its time, to the file. The exit code is non-zero on a silent loss, a
// duplicate, a changed copy, a response nobody asked for, a crash, a failed
// restart, or memory (or descriptors) that keep growing.
#include "bench/soak/DatagramRelay.h"
#include "bench/soak/FaultProxy.h"
#include "bench/soak/FaultyLink.h"
#include "bench/soak/Ledger.h"
#include "bench/soak/SerialRelay.h"
#include "bench/soak/SoakEngine.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCA.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qvsoak::Clock;
using qvsoak::secondsSince;

enum class Mode { Tcp, Mqtt, Serial, Udp };

struct Settings {
    Mode mode = Mode::Tcp;
    double seconds = 600;
    double rate = 40;
    unsigned window = 6;
    unsigned seed = std::random_device{}();
    bool verbose = false;
    // Every event line of every engine goes to this file when it is named.
    std::string trace;
    // The kinds of fault injected.
    std::set<std::string> faults{"cut",     "delay", "corrupt", "drop", "pull", "lose",
                                 "duplicate", "reorder", "hublink", "kill", "hubkill"};
};

char const* modeName(Mode mode)
{
    switch (mode) {
    case Mode::Mqtt: return "MQTT through mosquitto";
    case Mode::Serial: return "TCP gates, and USB serial gates for b";
    case Mode::Udp: return "UDP gates";
    default: return "TCP gates";
    }
}

// The engine keeps a response script 5 s; a second more for the report.
constexpr auto RequestTimeout = 6s;
// After a lossy fault has ended (a dropped link once it is connected again),
// the mesh must carry every request again after this calm.
constexpr auto Settle = 3s;
// How long a link or an engine may take to carry again after a fault.
constexpr auto ComeBackLimit = 90s;
// Memory may grow at most this much from the baseline sample to the end.
constexpr double AllowedGrowth = 0.10;
constexpr long AllowedFdGrowth = 8;
// A run this long kills b twice and the hub once; a shorter one b once.
constexpr double LongRun = 300;

std::string requestScript(std::string const& client, std::string const& target, unsigned long seq)
{
    return "{m = lib.newMessage(); m.receiver.device = \"" + target + "\"; m.from = \"" + client +
           "\"; m.seq = " + std::to_string(seq) + "; m.payload = \"" +
           qvsoak::payloadFor(client, seq, qvsoak::payloadSize(client, seq)) +
           "\"; m.onReceive = lib.val.toExec(\"{me.echo = me.payload; me.result = 1;}\");"
           " m.onResponse = lib.val.toExec(\"{home.lastAnswer = me.seq;}\"); return(drv.sys.sendMessage(m));}";
}

class Soak {
public:
    explicit Soak(Settings const& settings) : settings_(settings), random_(settings.seed)
    {
        if (!settings.trace.empty())
            trace_ = std::fopen(settings.trace.c_str(), "w");
    }
    ~Soak()
    {
        if (trace_)
            std::fclose(trace_);
    }

    int run();

private:
    bool setUp();
    // The relays of each mode, and the options of the engines behind them.
    bool setUpStreams(qvtest::NodeOptions& hub, std::map<std::string, qvtest::NodeOptions>& clients);
    bool setUpUdp(qvtest::NodeOptions& hub, std::map<std::string, qvtest::NodeOptions>& clients);
    std::unique_ptr<qvsoak::FaultProxy> proxyTo(unsigned port);
    // Has the hub's USB gate hold its port again: what a user does after a
    // board's reset (a scan, then connect).
    bool reconnectSerial();
    void send(qvsoak::SoakEngine& client, std::string const& other);
    void injectFaults();
    // One episode on one link.
    void linkEpisode();
    void killEpisode();
    void hubKillEpisode();
    // Sleeps in small steps; false once the run is over.
    bool pause(Clock::duration length);
    // Runs `task` on the main thread: a node dies with the thread that
    // started it, so every start happens there.
    bool onMainThread(std::function<bool()> task);
    void runMainThreadTasks();
    void event(char const* format, ...) __attribute__((format(printf, 2, 3)));
    void failure(char const* format, ...) __attribute__((format(printf, 2, 3)));
    int report();
    void reportFaults();
    bool reportEngines();

    Settings settings_;
    FILE* trace_ = nullptr;
    std::mt19937 random_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point end_;
    std::atomic<bool> sending_{true};
    qvsoak::Ledger ledger_{RequestTimeout, Settle};
    std::unique_ptr<qvtest::MosquittoBroker> broker_;
    std::vector<std::unique_ptr<qvsoak::FaultProxy>> proxies_;
    std::vector<std::unique_ptr<qvsoak::DatagramRelay>> datagramRelays_;
    std::unique_ptr<qvsoak::SerialRelay> serial_;
    // The links faults hit, by the ledger's name ("link a").
    std::map<std::string, std::unique_ptr<qvsoak::FaultyLink>> links_;
    std::map<std::string, std::unique_ptr<qvsoak::SoakEngine>> engines_;
    std::map<std::string, unsigned long> nextSeq_;
    // Episodes by link and kind, and kills by engine.
    std::mutex countsLock_;
    std::map<std::string, std::map<std::string, unsigned>> episodes_;
    std::map<std::string, unsigned> kills_;
    std::mutex tasksLock_;
    std::vector<std::packaged_task<bool()>> tasks_;
    std::atomic<bool> faultsDone_{false};
    std::atomic<bool> failed_{false};
};

bool Soak::onMainThread(std::function<bool()> task)
{
    std::packaged_task<bool()> packaged(std::move(task));
    std::future<bool> done = packaged.get_future();
    {
        std::lock_guard guard(tasksLock_);
        tasks_.push_back(std::move(packaged));
    }
    return done.get();
}

void Soak::runMainThreadTasks()
{
    std::vector<std::packaged_task<bool()>> due;
    {
        std::lock_guard guard(tasksLock_);
        due.swap(tasks_);
    }
    for (auto& task : due)
        task();
}

void Soak::event(char const* format, ...)
{
    if (!settings_.verbose)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::printf("%7.1f s  %s\n", secondsSince(start_), text);
    std::fflush(stdout);
}

void Soak::failure(char const* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::printf("%7.1f s  FAULT %s\n", secondsSince(start_), text);
    std::fflush(stdout);
    failed_ = true;
}

std::unique_ptr<qvsoak::FaultProxy> Soak::proxyTo(unsigned port)
{
    auto proxy = std::make_unique<qvsoak::FaultProxy>(port);
    if (!proxy->listening())
        return nullptr;
    return proxy;
}

bool Soak::setUpStreams(qvtest::NodeOptions& hub, std::map<std::string, qvtest::NodeOptions>& clients)
{
    // The hub's own link: its server gate behind a proxy that every client
    // connection passes, or its connection to the broker.
    unsigned upstream = 0;
    unsigned throughHub = 0;
    if (settings_.mode == Mode::Mqtt) {
        try {
            broker_ = std::make_unique<qvtest::MosquittoBroker>();
        } catch (std::exception const& failed) {
            std::fprintf(stderr, "soak: the broker did not start: %s\n", failed.what());
            return false;
        }
        proxies_.push_back(proxyTo(static_cast<unsigned>(broker_->port())));
        if (!proxies_.back())
            return false;
        hub.mqttPort = proxies_.back()->port();
        upstream = static_cast<unsigned>(broker_->port());
        throughHub = 1;
    } else {
        hub.tcpServerPort = qvtest::freeLoopbackPort();
        proxies_.push_back(proxyTo(hub.tcpServerPort));
        if (!proxies_.back())
            return false;
        upstream = proxies_.back()->port();
        throughHub = settings_.mode == Mode::Serial ? 1 : 2;
    }
    links_["link h"] = std::make_unique<qvsoak::ProxyLink>("link h", *proxies_.back(), throughHub);
    for (auto& [client, options] : clients) {
        if (client == "b" && settings_.mode == Mode::Serial) {
            serial_ = std::make_unique<qvsoak::SerialRelay>();
            if (!serial_->ready())
                return false;
            hub.usbPort = serial_->hubPort();
            options.usbPort = serial_->boardPort();
            links_["link b"] = std::make_unique<qvsoak::SerialLink>("link b", *serial_, [this] { return reconnectSerial(); });
            continue;
        }
        proxies_.push_back(proxyTo(upstream));
        if (!proxies_.back())
            return false;
        if (settings_.mode == Mode::Mqtt)
            options.mqttPort = proxies_.back()->port();
        else
            options.tcpServer = "127.0.0.1:" + std::to_string(proxies_.back()->port());
        links_["link " + client] = std::make_unique<qvsoak::ProxyLink>("link " + client, *proxies_.back(), 1);
    }
    return true;
}

bool Soak::setUpUdp(qvtest::NodeOptions& hub, std::map<std::string, qvtest::NodeOptions>& clients)
{
    // Each relay on a loopback address of its own, as devices on a network.
    hub.udpPort = qvtest::freeLoopbackPort();
    datagramRelays_.push_back(std::make_unique<qvsoak::DatagramRelay>(hub.udpPort, "127.0.0.10", false));
    qvsoak::DatagramRelay& hubRelay = *datagramRelays_.back();
    if (!hubRelay.ready())
        return false;
    links_["link h"] = std::make_unique<qvsoak::DatagramLink>("link h", hubRelay);
    std::string address = "127.0.0.2";
    for (auto& [client, options] : clients) {
        datagramRelays_.push_back(std::make_unique<qvsoak::DatagramRelay>(hubRelay.port(), address, true));
        qvsoak::DatagramRelay& relay = *datagramRelays_.back();
        if (!relay.ready())
            return false;
        // The client's gate shares its port with the relay, which so takes
        // the client's broadcasts.
        options.udpPort = relay.broadcastPort();
        links_["link " + client] = std::make_unique<qvsoak::DatagramLink>("link " + client, relay);
        address.back() = static_cast<char>(address.back() + 1);
    }
    return true;
}

bool Soak::setUp()
{
    qvtest::NodeOptions hub;
    hub.hub = true;
    // Every engine starts as a host starts it, so that after a kill it
    // comes back from what its save folder holds.
    hub.startUp = true;
    std::map<std::string, qvtest::NodeOptions> clients{{"a", {}}, {"b", {}}};
    for (auto& [name, options] : clients)
        options.startUp = true;
    if (!(settings_.mode == Mode::Udp ? setUpUdp(hub, clients) : setUpStreams(hub, clients))) {
        std::fprintf(stderr, "soak: the links of the run could not be set up\n");
        return false;
    }
    engines_["h"] = std::make_unique<qvsoak::SoakEngine>("h", hub, ledger_, start_, settings_.verbose, trace_);
    for (auto& [name, options] : clients)
        engines_[name] = std::make_unique<qvsoak::SoakEngine>(name, options, ledger_, start_, settings_.verbose, trace_);
    nextSeq_ = {{"a", 0}, {"b", 0}};
    // The hub first, so that the clients find it at their first attempt.
    for (std::string name : {"h", "a", "b"})
        if (!engines_[name]->start(name != "h")) {
            std::fprintf(stderr, "soak: engine %s did not start and reach the hub\n", name.c_str());
            return false;
        }
    // What each request passes on its way, for telling losses a fault
    // explains from silent ones. The hub's own link carries b only when b
    // is not on the serial cable.
    std::vector<std::string> viaA{"link a", "link h", "engine h"};
    std::vector<std::string> viaB{"link b", "engine b", "engine h"};
    if (settings_.mode != Mode::Serial)
        viaB.push_back("link h");
    std::vector<std::string> both = viaA;
    both.insert(both.end(), viaB.begin(), viaB.end());
    ledger_.setPath("a", "h", viaA);
    ledger_.setPath("b", "h", viaB);
    ledger_.setPath("a", "b", both);
    ledger_.setPath("b", "a", both);
    return true;
}

bool Soak::reconnectSerial()
{
    std::string port = serial_->hubPort();
    std::optional<std::string> result = engines_["h"]->run(
        "{drv.usb.update(); return(drv.usb.connect(\"" + port + "\"));}", 10s);
    event("hub's USB gate connects %s: %s", port.c_str(), result ? result->c_str() : "no answer");
    return result == "OK";
}

void Soak::send(qvsoak::SoakEngine& client, std::string const& other)
{
    auto spacing = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / settings_.rate));
    Clock::time_point next = Clock::now();
    unsigned long count = 0;
    while (sending_) {
        if (!client.up() || ledger_.open(client.name()) >= settings_.window) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        std::this_thread::sleep_until(next);
        next = std::max(next + spacing, Clock::now() - 10 * spacing);
        std::string target = ++count % 2 == 0 ? other : "h";
        unsigned long seq = ++nextSeq_[client.name()];
        std::string script = requestScript(client.name(), target, seq);
        // Booked first: the engine may answer before the command returns.
        std::string tag = ledger_.opened(client.name(), target, seq);
        if (!client.command("run " + tag + " " + script)) {
            ledger_.killed(client.name());
            std::this_thread::sleep_for(20ms);
        }
    }
}

bool Soak::pause(Clock::duration length)
{
    Clock::time_point until = std::min(Clock::now() + length, end_);
    while (Clock::now() < until)
        std::this_thread::sleep_for(20ms);
    return Clock::now() < end_;
}

void Soak::linkEpisode()
{
    // A link and one of the kinds it takes that the run allows.
    std::vector<std::pair<qvsoak::FaultyLink*, std::string>> choices;
    for (auto& [part, link] : links_) {
        if (part == "link h" && !settings_.faults.count("hublink"))
            continue;
        for (std::string const& kind : link->kinds())
            if (settings_.faults.count(kind))
                choices.emplace_back(link.get(), kind);
    }
    if (choices.empty())
        return;
    // Each link equally often, then each of its kinds.
    std::vector<qvsoak::FaultyLink*> linked;
    for (auto const& [link, kind] : choices)
        if (std::find(linked.begin(), linked.end(), link) == linked.end())
            linked.push_back(link);
    qvsoak::FaultyLink& link = *linked[std::uniform_int_distribution<std::size_t>(0, linked.size() - 1)(random_)];
    std::vector<std::string> kinds;
    for (auto const& [candidate, kind] : choices)
        if (candidate == &link)
            kinds.push_back(kind);
    std::string kind = kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(random_)];
    auto length = std::chrono::milliseconds(std::uniform_int_distribution<int>(1000, 3000)(random_));
    {
        std::lock_guard guard(countsLock_);
        ++episodes_[link.part()][kind];
    }
    bool lossy = link.lossy(kind);
    if (lossy)
        ledger_.faultBegan(link.part(), link.repeats(kind));
    std::string what = link.begin(kind, random_);
    event("%s %s for %lld ms: %s", kind.c_str(), link.part().c_str(), static_cast<long long>(length.count()),
          what.c_str());
    pause(length);
    // A lossy fault lasts until the link carries again.
    if (!link.end(kind, std::chrono::duration_cast<std::chrono::seconds>(ComeBackLimit)))
        failure("%s did not carry again within %lld s after %s", link.part().c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(ComeBackLimit).count()),
                kind.c_str());
    event("%s is back", link.part().c_str());
    if (lossy)
        ledger_.faultEnded(link.part());
}

void Soak::killEpisode()
{
    qvsoak::SoakEngine& victim = *engines_["b"];
    {
        std::lock_guard guard(countsLock_);
        ++kills_["b"];
    }
    ledger_.faultBegan("engine b");
    event("kill b");
    victim.kill();
    ledger_.killed("b");
    pause(std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 2000)(random_)));
    if (!onMainThread([&victim] { return victim.start(true); }))
        failure("b did not start again on its save folder and reach the hub");
    event("b is back");
    ledger_.faultEnded("engine b");
}

void Soak::hubKillEpisode()
{
    qvsoak::SoakEngine& hub = *engines_["h"];
    {
        std::lock_guard guard(countsLock_);
        ++kills_["h"];
    }
    ledger_.faultBegan("engine h");
    event("kill h");
    hub.kill();
    pause(std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 2000)(random_)));
    if (!onMainThread([&hub] { return hub.start(false); })) {
        failure("the hub did not start again on its save folder");
        ledger_.faultEnded("engine h");
        return;
    }
    Clock::time_point restarted = Clock::now();
    event("h is back, waiting for its clients");
    // The fault lasts until both clients are answered through the new hub.
    for (std::string client : {"a", "b"}) {
        while (!ledger_.answeredSince(client, restarted) && Clock::now() < restarted + ComeBackLimit)
            std::this_thread::sleep_for(50ms);
        if (!ledger_.answeredSince(client, restarted))
            failure("%s got no answer through the restarted hub within %lld s", client.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(ComeBackLimit).count()));
    }
    event("the hub's clients are back");
    ledger_.faultEnded("engine h");
}

void Soak::injectFaults()
{
    // Kills at fixed points of the run, so that the last life of each
    // engine is long enough to watch its memory.
    double total = settings_.seconds;
    std::vector<std::pair<double, std::string>> kills;
    if (settings_.faults.count("kill")) {
        if (total >= LongRun)
            kills = {{0.2 * total, "b"}, {0.45 * total, "b"}};
        else
            kills = {{0.3 * total, "b"}};
    }
    if (settings_.faults.count("hubkill") && total >= LongRun)
        kills.emplace_back(0.6 * total, "h");
    std::size_t nextKill = 0;
    while (pause(std::chrono::milliseconds(std::uniform_int_distribution<int>(3000, 6000)(random_)))) {
        if (nextKill < kills.size() && secondsSince(start_) >= kills[nextKill].first) {
            if (kills[nextKill++].second == "h")
                hubKillEpisode();
            else
                killEpisode();
        } else {
            linkEpisode();
        }
    }
}

int Soak::run()
{
    if (!setUp())
        return 2;
    end_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings_.seconds));
    std::printf("soak: %s, %.0f s, seed %u, %.0f requests/s per client, %u on their way\n", modeName(settings_.mode),
                settings_.seconds, settings_.seed, settings_.rate, settings_.window);
    std::fflush(stdout);
    std::thread senderA([this] { send(*engines_["a"], "b"); });
    std::thread senderB([this] { send(*engines_["b"], "a"); });
    std::thread faults([this] {
        injectFaults();
        faultsDone_ = true;
    });
    double lastSample = -1;
    // After the end, what is on its way gets its time to end.
    Clock::time_point drained = Clock::time_point::max();
    while (Clock::now() < drained) {
        std::this_thread::sleep_for(100ms);
        runMainThreadTasks();
        ledger_.sweep();
        if (secondsSince(start_) - lastSample >= 1) {
            lastSample = secondsSince(start_);
            for (auto& [name, engine] : engines_)
                engine->sample();
        }
        if (Clock::now() >= end_ && sending_) {
            sending_ = false;
            senderA.join();
            senderB.join();
        }
        if (faultsDone_ && drained == Clock::time_point::max() && !sending_)
            drained = Clock::now() + RequestTimeout + 1s;
    }
    faults.join();
    ledger_.sweep(true);
    for (auto& [name, engine] : engines_)
        engine->sample();
    for (auto& [name, engine] : engines_)
        engine->stop();
    return report();
}

void Soak::reportFaults()
{
    std::lock_guard guard(countsLock_);
    std::printf("faults injected:");
    char const* separator = " ";
    for (auto const& [part, kinds] : episodes_) {
        std::printf("%s%s:", separator, part.c_str());
        for (auto const& [kind, count] : kinds)
            std::printf(" %u %s", count, kind.c_str());
        separator = "; ";
    }
    for (auto const& [engine, count] : kills_)
        std::printf("%s%u kills of %s", separator, count, engine.c_str());
    std::printf("\n");
    std::uint64_t markers = serial_ ? serial_->corrupted() : 0;
    for (auto const& proxy : proxies_)
        markers += proxy->corrupted();
    if (!datagramRelays_.empty()) {
        std::uint64_t relayed = 0, broadcasts = 0, lost = 0, duplicated = 0, reordered = 0;
        for (auto const& relay : datagramRelays_) {
            relayed += relay->relayed();
            broadcasts += relay->broadcasts();
            lost += relay->lost();
            duplicated += relay->duplicated();
            reordered += relay->reordered();
        }
        std::printf("datagrams: %llu relayed (%llu of them broadcasts), %llu lost, %llu duplicated, %llu reordered\n",
                    static_cast<unsigned long long>(relayed), static_cast<unsigned long long>(broadcasts),
                    static_cast<unsigned long long>(lost),
                    static_cast<unsigned long long>(duplicated), static_cast<unsigned long long>(reordered));
    } else {
        std::printf("markers corrupted: %llu\n", static_cast<unsigned long long>(markers));
    }
}

bool Soak::reportEngines()
{
    bool failed = false;
    // Memory is judged on each life long enough to watch: from a fifth of
    // the run after its start (the second minute of a 10-minute run; 20 s at
    // least, past the warming up) to its end.
    double baselineAfter = std::max(settings_.seconds / 5, 20.0);
    for (auto& [name, engine] : engines_) {
        std::vector<qvsoak::Life> lives = engine->lives();
        for (std::size_t i = 0; i < lives.size(); ++i) {
            qvsoak::Life const& life = lives[i];
            if (life.crashed || (!life.killed && life.exitCode != 0)) {
                failed = true;
                std::printf("  FAULT engine %s (life %zu) ended on its own: exit %d\n", name.c_str(), i + 1,
                            life.exitCode.value_or(-1));
            }
            if (life.samples.empty())
                continue;
            qvsoak::Sample const& first = life.samples.front();
            qvsoak::Sample const& last = life.samples.back();
            qvsoak::Sample const* base = nullptr;
            for (qvsoak::Sample const& sample : life.samples)
                if (sample.at >= life.startedAt + baselineAfter) {
                    base = &sample;
                    break;
                }
            std::printf("engine %s life %zu (%.0f-%.0f s%s): RSS %ld kB at start, ", name.c_str(), i + 1,
                        life.startedAt, last.at, life.killed ? ", killed" : "", first.rssKb);
            bool judged = base && last.at - base->at >= 10;
            if (base)
                std::printf("%ld kB at %.0f s, ", base->rssKb, base->at);
            std::printf("%ld kB at the end; descriptors %ld, %ld, %ld\n", last.rssKb, first.fds,
                        base ? base->fds : first.fds, last.fds);
            if (!judged)
                continue;
            if (static_cast<double>(last.rssKb) > static_cast<double>(base->rssKb) * (1 + AllowedGrowth)) {
                failed = true;
                std::printf("  FAULT engine %s memory grew %.1f %% after %.0f s\n", name.c_str(),
                            100.0 * (static_cast<double>(last.rssKb) / static_cast<double>(base->rssKb) - 1), base->at);
            }
            if (last.fds > base->fds + AllowedFdGrowth) {
                failed = true;
                std::printf("  FAULT engine %s descriptors grew from %ld to %ld\n", name.c_str(), base->fds, last.fds);
            }
        }
        if (engine->errorLines() != 0) {
            std::printf("engine %s error lines: %llu, first kinds:\n", name.c_str(),
                        static_cast<unsigned long long>(engine->errorLines()));
            for (std::string const& line : engine->firstErrors())
                std::printf("    %s\n", line.c_str());
        }
    }
    return failed;
}

int Soak::report()
{
    qvsoak::Counts c = ledger_.counts();
    bool failed = c.faults() != 0 || c.answered == 0 || failed_;
    std::printf("requests: %llu sent, %llu answered, %llu answered with an error, %llu send errors, %llu timed out"
                " (all after faults on their path), %llu ended with a killed engine, %llu late responses, %llu"
                " second responses after repeated datagrams\n",
                static_cast<unsigned long long>(c.sent), static_cast<unsigned long long>(c.answered),
                static_cast<unsigned long long>(c.answeredWithError), static_cast<unsigned long long>(c.sendErrors),
                static_cast<unsigned long long>(c.timedOut - c.silentLosses),
                static_cast<unsigned long long>(c.abandoned), static_cast<unsigned long long>(c.lateResponses),
                static_cast<unsigned long long>(c.repeatedResponses));
    std::printf("deliveries: %llu requests taken in by their receivers\n", static_cast<unsigned long long>(c.delivered));
    reportFaults();
    std::printf("losses: %llu silent, %llu duplicate responses, %llu duplicate deliveries, %llu corrupted,"
                " %llu unknown responses\n",
                static_cast<unsigned long long>(c.silentLosses), static_cast<unsigned long long>(c.duplicateResponses),
                static_cast<unsigned long long>(c.duplicateDeliveries), static_cast<unsigned long long>(c.corrupted),
                static_cast<unsigned long long>(c.unknownResponses));
    for (std::string const& line : ledger_.findings())
        std::printf("  FAULT %s\n", line.c_str());
    failed = reportEngines() || failed;
    std::printf("soak %s\n", failed ? "FAILED" : "passed");
    return failed ? 1 : 0;
}

bool parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        bool hasValue = i + 1 < argc;
        if (flag == "--mqtt")
            settings.mode = Mode::Mqtt;
        else if (flag == "--serial")
            settings.mode = Mode::Serial;
        else if (flag == "--udp")
            settings.mode = Mode::Udp;
        else if (flag == "--verbose")
            settings.verbose = true;
        else if (flag == "--trace" && hasValue)
            settings.trace = argv[++i];
        else if (flag == "--faults" && hasValue) {
            settings.faults.clear();
            std::istringstream kinds(argv[++i]);
            for (std::string kind; std::getline(kinds, kind, ',');)
                if (!kind.empty())
                    settings.faults.insert(kind);
        }
        else if (flag == "--seconds" && hasValue)
            settings.seconds = std::atof(argv[++i]);
        else if (flag == "--rate" && hasValue)
            settings.rate = std::atof(argv[++i]);
        else if (flag == "--window" && hasValue)
            settings.window = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (flag == "--seed" && hasValue)
            settings.seed = static_cast<unsigned>(std::atol(argv[++i]));
        else
            return false;
    }
    return settings.seconds > 0 && settings.rate > 0 && settings.window > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr, "usage: soak [--mqtt | --serial | --udp] [--seconds n] [--rate n] [--window n] [--seed n]"
                             " [--faults kinds] [--verbose] [--trace file]\n");
        return 2;
    }
    Soak soak(settings);
    return soak.run();
}
