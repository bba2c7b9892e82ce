#pragma once

// One engine of the soak: an engine node with its own save folder, which
// outlives kills, its lives from each start to its end, and the memory and
// descriptors sampled in each. Once started, its event lines go to the
// ledger (and to the trace file when there is one).

#include "bench/soak/Ledger.h"
#include "tests/support/EngineNodes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qvsoak {

double secondsSince(Clock::time_point start);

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

class SoakEngine {
public:
    SoakEngine(std::string name, qvtest::NodeOptions options, Ledger& ledger, Clock::time_point runStart, bool verbose,
               FILE* trace);

    std::string const& name() const { return name_; }

    // Starts the engine; a client only counts as started once a round trip
    // to the hub has come back. Runs on the thread that made the engine:
    // a node dies with the thread that started it.
    bool start(bool client);
    bool up();
    // Sends a command line when the engine is up.
    bool command(std::string const& line);
    // Runs a script on the started engine; its result in text form, or
    // nothing when the engine is down or the run did not end in time.
    std::optional<std::string> run(std::string const& script, std::chrono::milliseconds timeout);
    void kill();
    void stop();
    // Samples the process; an engine that ended on its own is reaped.
    void sample();

    std::vector<Life> lives();
    std::uint64_t errorLines() const { return errorLines_; }
    std::vector<std::string> firstErrors();

private:
    static bool roundTripToHub(qvtest::EngineNode& node);
    void heard(std::string const& line);
    // Whether the line answers one of run()'s scripts.
    bool answered(std::string const& line);

    std::string name_;
    Ledger& ledger_;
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
    // The scripts run() waits for, by tag, and their results.
    std::mutex runsLock_;
    std::condition_variable runEnded_;
    unsigned runCount_ = 0;
    std::map<std::string, std::optional<std::string>> runs_;
};

} // namespace qvsoak
