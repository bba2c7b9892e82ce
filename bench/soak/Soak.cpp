// soak: three engines in processes of their own, a hub "h" and two clients
// "a" and "b", exchange requests and responses for a given time while faults
// are injected on the clients' links: bytes cut into random pieces, held
// back, object markers corrupted, the link dropped and restored, and client
// "b" killed (SIGKILL) and started again on its save folder. Each client
// keeps a few requests on their way, to the hub and through it to the other
// client. Every request is booked until it ends (see Ledger.h); each
// engine's memory and open descriptors are sampled once a second.
//
//   soak [--mqtt] [--seconds <n>] [--rate <requests per second per client>]
//        [--window <requests on their way per client>] [--seed <n>]
//        [--faults cut,delay,corrupt,drop,kill] [--verbose] [--trace <file>]
//
// --verbose prints each fault as it is injected and each new kind of error
// line of an engine; --trace writes every event line of every engine, with
// its time, to the file.
//
// Over TCP (default) each client's TCP client gate reaches the hub's server
// gate through a fault proxy of its own; with --mqtt every engine has an
// MQTT gate to a mosquitto broker of the run's own, the clients through
// their proxies. The exit code is non-zero on a silent loss, a duplicate, a
// corrupted delivery, a crash, or memory (or descriptors) that keep growing.
#include "bench/soak/FaultProxy.h"
#include "bench/soak/Ledger.h"
#include "bench/soak/ProcessSample.h"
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

struct Settings {
    bool mqtt = false;
    double seconds = 600;
    double rate = 40;
    unsigned window = 6;
    unsigned seed = std::random_device{}();
    bool verbose = false;
    // Every event line of every engine goes to this file when it is named.
    std::string trace;
    // The kinds of fault injected.
    std::set<std::string> faults{"cut", "delay", "corrupt", "drop", "kill"};
};

// The engine keeps a response script 5 s; a second more for the report.
constexpr auto RequestTimeout = 6s;
// After a lossy fault has ended (a dropped link once it is connected again),
// the mesh must carry every request again after this calm.
constexpr auto Settle = 3s;
// Memory may grow at most this much from the baseline sample to the end.
constexpr double AllowedGrowth = 0.10;
constexpr long AllowedFdGrowth = 8;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Sample {
    double at = 0;
    long rssKb = 0;
    long fds = 0;
};

// One life of an engine's process, from a start to its end.
struct Life {
    pid_t pid = -1;
    double startedAt = 0;
    bool killed = false;
    bool crashed = false;
    std::optional<int> exitCode;
    std::vector<Sample> samples;
};

// An engine node with its own save folder, which outlives kills.
class Engine {
public:
    Engine(std::string name, qvtest::NodeOptions options, qvsoak::Ledger& ledger, Clock::time_point runStart,
           bool verbose, FILE* trace)
        : name_(std::move(name)), ledger_(ledger), runStart_(runStart), verbose_(verbose), trace_(trace)
    {
        nodes_.add(name_, std::move(options));
    }

    std::string const& name() const { return name_; }

    // Starts the engine; a client only counts as started once a round trip
    // to the hub has come back.
    bool start(bool client)
    {
        std::lock_guard guard(lock_);
        if (!nodes_.start(30s))
            return false;
        qvtest::EngineNode& node = nodes_[name_];
        if (client && !roundTripToHub(node))
            return false;
        node.divert([this](std::string const& line) { heard(line); });
        Life life;
        life.pid = node.pid();
        life.startedAt = secondsSince(runStart_);
        lives_.push_back(std::move(life));
        up_ = true;
        return true;
    }

    bool up()
    {
        std::lock_guard guard(lock_);
        return up_;
    }

    // Sends a command line when the engine is up.
    bool command(std::string const& line)
    {
        std::lock_guard guard(lock_);
        if (!up_)
            return false;
        nodes_[name_].command(line);
        return true;
    }

    void kill()
    {
        std::lock_guard guard(lock_);
        if (!up_)
            return;
        up_ = false;
        nodes_[name_].kill();
        lives_.back().killed = true;
        lives_.back().exitCode = nodes_[name_].exitCode();
    }

    void stop()
    {
        std::lock_guard guard(lock_);
        if (!up_)
            return;
        up_ = false;
        nodes_[name_].stop();
        lives_.back().exitCode = nodes_[name_].exitCode();
    }

    void sample()
    {
        std::lock_guard guard(lock_);
        if (!up_ || lives_.empty())
            return;
        Life& life = lives_.back();
        qvsoak::ProcessSample now = qvsoak::sampleProcess(life.pid);
        if (now.ended) {
            // Reaped, for the status it ended with.
            life.crashed = true;
            up_ = false;
            nodes_[name_].stop();
            life.exitCode = nodes_[name_].exitCode();
            std::printf("%7.1f s  engine %s ended on its own: exit %d\n", secondsSince(runStart_), name_.c_str(),
                        life.exitCode.value_or(-1));
            std::fflush(stdout);
            return;
        }
        life.samples.push_back({secondsSince(runStart_), now.rssKb, now.fds});
    }

    std::vector<Life> lives()
    {
        std::lock_guard guard(lock_);
        return lives_;
    }

    std::uint64_t errorLines() const { return errorLines_; }
    std::vector<std::string> firstErrors()
    {
        std::lock_guard guard(errorsLock_);
        return firstErrors_;
    }

private:
    static bool roundTripToHub(qvtest::EngineNode& node)
    {
        std::optional<std::string> made =
            node.run("{m = lib.newMessage(); m.receiver.device = \"h\"; m.probe = 1; m.onReceive = lib.val.toExec(\"me.result = 1\");"
                     " m.onResponse = lib.val.toExec(\"home.probed = me.result\"); home.probe = m; return(1);}");
        if (made != "1")
            return false;
        for (auto until = Clock::now() + 30s; Clock::now() < until;)
            if (node.trip("home.probe", 1, 2s))
                return true;
        return false;
    }

    void heard(std::string const& line)
    {
        if (trace_)
            std::fprintf(trace_, "%.3f %s %s\n", secondsSince(runStart_), name_.c_str(), line.substr(0, 300).c_str());
        if (line.rfind("error ", 0) == 0) {
            ++errorLines_;
            std::lock_guard guard(errorsLock_);
            std::string text = line.substr(6, 160);
            // Texts that differ only in their numbers are one kind.
            std::string kind = text;
            std::erase_if(kind, [](char c) { return c >= '0' && c <= '9'; });
            if (firstErrors_.size() < 8 && std::find(errorKinds_.begin(), errorKinds_.end(), kind) == errorKinds_.end()) {
                errorKinds_.push_back(kind);
                firstErrors_.push_back(text);
                if (verbose_)
                    std::printf("%7.1f s  %s: %s\n", secondsSince(runStart_), name_.c_str(), text.c_str());
            }
            return;
        }
        ledger_.line(name_, line);
    }

    std::string name_;
    qvsoak::Ledger& ledger_;
    Clock::time_point runStart_;
    bool verbose_;
    FILE* trace_;
    qvtest::EngineNodes nodes_;
    std::mutex lock_;
    bool up_ = false;
    std::vector<Life> lives_;
    std::atomic<std::uint64_t> errorLines_{0};
    std::mutex errorsLock_;
    std::vector<std::string> firstErrors_;
    std::vector<std::string> errorKinds_;
};

std::string requestScript(std::string const& client, std::string const& target, unsigned long seq)
{
    return "{m = lib.newMessage(); m.receiver.device = \"" + target + "\"; m.from = \"" + client +
           "\"; m.seq = " + std::to_string(seq) + "; m.payload = \"" +
           qvsoak::payloadFor(client, seq, qvsoak::payloadSize(client, seq)) +
           "\"; m.onReceive = lib.val.toExec(\"{me.echo = me.payload; me.result = 1;}\");"
           " m.onResponse = lib.val.toExec(\"{home.lastAnswer = me.seq;}\"); return(drv.sys.sendMessage(m));}";
}

struct FaultCounts {
    std::atomic<unsigned> chunk{0}, delay{0}, corrupt{0}, drop{0}, kill{0};
};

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
    void send(Engine& client, std::string const& other);
    void injectFaults();
    // One lossy or harmless episode on a client's link.
    void linkEpisode(std::string const& client);
    void killEpisode();
    // Sleeps in small steps; false once the run is over.
    bool pause(Clock::duration length);
    bool waitForConnection(qvsoak::FaultProxy& proxy, std::uint64_t before, Clock::duration limit);
    // Runs `task` on the main thread: a node dies with the thread that
    // started it, so every start happens there.
    bool onMainThread(std::function<bool()> task);
    void runMainThreadTasks();
    void event(char const* format, ...) __attribute__((format(printf, 2, 3)));
    int report();

    Settings settings_;
    FILE* trace_ = nullptr;
    std::mt19937 random_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point end_;
    std::atomic<bool> sending_{true};
    std::atomic<bool> over_{false};
    qvsoak::Ledger ledger_{RequestTimeout, Settle};
    std::unique_ptr<qvtest::MosquittoBroker> broker_;
    std::map<std::string, std::unique_ptr<qvsoak::FaultProxy>> proxies_;
    std::map<std::string, std::unique_ptr<Engine>> engines_;
    std::map<std::string, unsigned long> nextSeq_;
    FaultCounts faults_;
    std::mutex tasksLock_;
    std::vector<std::packaged_task<bool()>> tasks_;
    std::atomic<bool> faultsDone_{false};
    std::atomic<bool> restartFailed_{false};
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

bool Soak::setUp()
{
    unsigned upstream = 0;
    qvtest::NodeOptions hub;
    hub.hub = true;
    if (settings_.mqtt) {
        try {
            broker_ = std::make_unique<qvtest::MosquittoBroker>();
        } catch (std::exception const& failed) {
            std::fprintf(stderr, "soak: the broker did not start: %s\n", failed.what());
            return false;
        }
        upstream = static_cast<unsigned>(broker_->port());
        hub.mqttPort = upstream;
    } else {
        upstream = qvtest::freeLoopbackPort();
        hub.tcpServerPort = upstream;
    }
    engines_["h"] = std::make_unique<Engine>("h", hub, ledger_, start_, settings_.verbose, trace_);
    nextSeq_ = {{"a", 0}, {"b", 0}};
    for (std::string client : {"a", "b"}) {
        auto proxy = std::make_unique<qvsoak::FaultProxy>(upstream);
        if (!proxy->listening())
            return false;
        qvtest::NodeOptions options;
        // Started as a host starts it, so that after a kill it comes back
        // from what its save folder holds.
        options.startUp = true;
        if (settings_.mqtt)
            options.mqttPort = proxy->port();
        else
            options.tcpServer = "127.0.0.1:" + std::to_string(proxy->port());
        proxies_[client] = std::move(proxy);
        engines_[client] = std::make_unique<Engine>(client, options, ledger_, start_, settings_.verbose, trace_);
    }
    // The hub first, so that the clients find it at their first attempt.
    for (std::string name : {"h", "a", "b"})
        if (!engines_[name]->start(name != "h")) {
            std::fprintf(stderr, "soak: engine %s did not start and reach the hub\n", name.c_str());
            return false;
        }
    // What each request passes on its way, for telling losses a fault
    // explains from silent ones.
    ledger_.setPath("a", "h", {"link a"});
    ledger_.setPath("b", "h", {"link b", "engine b"});
    ledger_.setPath("a", "b", {"link a", "link b", "engine b"});
    ledger_.setPath("b", "a", {"link a", "link b", "engine b"});
    return true;
}

void Soak::send(Engine& client, std::string const& other)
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

bool Soak::waitForConnection(qvsoak::FaultProxy& proxy, std::uint64_t before, Clock::duration limit)
{
    Clock::time_point until = Clock::now() + limit;
    while (proxy.connections() == before && Clock::now() < until)
        std::this_thread::sleep_for(20ms);
    return proxy.connections() != before;
}

void Soak::linkEpisode(std::string const& client)
{
    qvsoak::FaultProxy& proxy = *proxies_[client];
    std::string part = "link " + client;
    auto length = std::chrono::milliseconds(std::uniform_int_distribution<int>(1000, 3000)(random_));
    static constexpr char const* Kinds[] = {"cut", "delay", "corrupt", "drop"};
    std::vector<int> allowed;
    for (int kind = 0; kind < 4; ++kind)
        if (settings_.faults.count(Kinds[kind]))
            allowed.push_back(kind);
    if (allowed.empty())
        return;
    switch (allowed[std::uniform_int_distribution<std::size_t>(0, allowed.size() - 1)(random_)]) {
    case 0:
        ++faults_.chunk;
        proxy.setChunk(std::uniform_int_distribution<unsigned>(1, 64)(random_));
        event("cut link %s for %lld ms", client.c_str(), static_cast<long long>(length.count()));
        pause(length);
        proxy.setChunk(0);
        break;
    case 1:
        ++faults_.delay;
        proxy.setDelay(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 400)(random_)));
        event("delay link %s for %lld ms", client.c_str(), static_cast<long long>(length.count()));
        pause(length);
        proxy.setDelay(0ms);
        break;
    case 2:
        ++faults_.corrupt;
        ledger_.faultBegan(part);
        proxy.setCorrupt(std::uniform_int_distribution<unsigned>(1, 4)(random_));
        event("corrupt link %s for %lld ms", client.c_str(), static_cast<long long>(length.count()));
        pause(length);
        proxy.setCorrupt(0);
        ledger_.faultEnded(part);
        break;
    default: {
        ++faults_.drop;
        ledger_.faultBegan(part);
        std::uint64_t before = proxy.connections();
        proxy.drop();
        event("drop link %s for %lld ms", client.c_str(), static_cast<long long>(length.count()));
        pause(length);
        proxy.restore();
        // The fault lasts until the engine is connected again.
        if (!waitForConnection(proxy, before, 60s))
            std::fprintf(stderr, "soak: %s did not connect again within 60 s\n", client.c_str());
        event("link %s is back", client.c_str());
        ledger_.faultEnded(part);
        break;
    }
    }
}

void Soak::killEpisode()
{
    ++faults_.kill;
    Engine& victim = *engines_["b"];
    ledger_.faultBegan("engine b");
    event("kill b");
    victim.kill();
    ledger_.killed("b");
    pause(std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 2000)(random_)));
    if (!onMainThread([&victim] { return victim.start(true); })) {
        std::fprintf(stderr, "soak: b did not start again on its save folder and reach the hub\n");
        restartFailed_ = true;
    }
    event("b is back");
    ledger_.faultEnded("engine b");
}

void Soak::injectFaults()
{
    // Kills at fixed points of the run, so that the last life of b is long
    // enough to watch its memory.
    double total = settings_.seconds;
    std::vector<double> kills = total >= 300 ? std::vector<double>{0.2 * total, 0.45 * total} : std::vector{0.3 * total};
    if (!settings_.faults.count("kill"))
        kills.clear();
    std::size_t nextKill = 0;
    while (pause(std::chrono::milliseconds(std::uniform_int_distribution<int>(3000, 6000)(random_)))) {
        if (nextKill < kills.size() && secondsSince(start_) >= kills[nextKill]) {
            ++nextKill;
            killEpisode();
        } else {
            linkEpisode(std::uniform_int_distribution<int>(0, 1)(random_) == 0 ? "a" : "b");
        }
    }
}

int Soak::run()
{
    if (!setUp())
        return 2;
    end_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings_.seconds));
    std::printf("soak: %s, %.0f s, seed %u, %.0f requests/s per client, %u on their way\n",
                settings_.mqtt ? "MQTT through mosquitto" : "TCP gates", settings_.seconds, settings_.seed,
                settings_.rate, settings_.window);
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

int Soak::report()
{
    qvsoak::Counts c = ledger_.counts();
    bool failed = c.faults() != 0 || c.answered == 0 || restartFailed_;
    std::printf("requests: %llu sent, %llu answered, %llu answered with an error, %llu send errors, %llu timed out"
                " (all after faults on their path), %llu ended with a killed engine, %llu late responses\n",
                static_cast<unsigned long long>(c.sent), static_cast<unsigned long long>(c.answered),
                static_cast<unsigned long long>(c.answeredWithError), static_cast<unsigned long long>(c.sendErrors),
                static_cast<unsigned long long>(c.timedOut - c.silentLosses),
                static_cast<unsigned long long>(c.abandoned), static_cast<unsigned long long>(c.lateResponses));
    std::printf("deliveries: %llu requests taken in by their receivers\n", static_cast<unsigned long long>(c.delivered));
    std::printf("faults injected: %u cut, %u delayed, %u corrupted (%llu markers), %u dropped links, %u kills of b\n",
                faults_.chunk.load(), faults_.delay.load(), faults_.corrupt.load(),
                static_cast<unsigned long long>(proxies_["a"]->corrupted() + proxies_["b"]->corrupted()),
                faults_.drop.load(), faults_.kill.load());
    std::printf("losses: %llu silent, %llu duplicate responses, %llu duplicate deliveries, %llu corrupted,"
                " %llu unknown responses\n",
                static_cast<unsigned long long>(c.silentLosses), static_cast<unsigned long long>(c.duplicateResponses),
                static_cast<unsigned long long>(c.duplicateDeliveries), static_cast<unsigned long long>(c.corrupted),
                static_cast<unsigned long long>(c.unknownResponses));
    for (std::string const& line : ledger_.findings())
        std::printf("  FAULT %s\n", line.c_str());

    // Memory is judged on each life long enough to watch: from a fifth of
    // the run after its start (the second minute of a 10-minute run; 20 s at
    // least, past the warming up) to its end.
    double baselineAfter = std::max(settings_.seconds / 5, 20.0);
    for (auto& [name, engine] : engines_) {
        std::vector<Life> lives = engine->lives();
        for (std::size_t i = 0; i < lives.size(); ++i) {
            Life const& life = lives[i];
            if (life.crashed || (!life.killed && life.exitCode != 0)) {
                failed = true;
                std::printf("  FAULT engine %s (life %zu) ended on its own: exit %d\n", name.c_str(), i + 1,
                            life.exitCode.value_or(-1));
            }
            if (life.samples.empty())
                continue;
            Sample const& first = life.samples.front();
            Sample const& last = life.samples.back();
            Sample const* base = nullptr;
            for (Sample const& sample : life.samples)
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
    std::printf("soak %s\n", failed ? "FAILED" : "passed");
    return failed ? 1 : 0;
}

bool parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        bool hasValue = i + 1 < argc;
        if (flag == "--mqtt")
            settings.mqtt = true;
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
        std::fprintf(stderr, "usage: soak [--mqtt] [--seconds n] [--rate n] [--window n] [--seed n]"
                             " [--faults cut,delay,corrupt,drop,kill] [--verbose] [--trace file]\n");
        return 2;
    }
    Soak soak(settings);
    return soak.run();
}
