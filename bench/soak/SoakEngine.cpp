/*
 * Drives one engine process through its successive lives and sorts the lines it prints. lock_
 * guards the node, up_ and lives_; runsLock_ and errorsLock_ guard the pending scripts and the
 * error texts, so handling a line needs no lock_. start() opens a life, which kill(), stop() or a
 * sample() that finds the process ended then closes. A script goes out through run() and
 * command(), and its answer comes back on the line path through heard() and answered(), which
 * wakes the waiting run().
 */
#include "bench/soak/SoakEngine.h"

#include "bench/soak/ProcessSample.h"
#include "tests/support/NodeLines.h"

#include <algorithm>

namespace qvsoak {

using namespace std::chrono_literals;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

SoakEngine::SoakEngine(std::string name, qvtest::NodeOptions options, Ledger& ledger, Clock::time_point runStart,
                       bool verbose, FILE* trace)
    : name_(std::move(name)), ledger_(ledger), runStart_(runStart), verbose_(verbose), trace_(trace)
{
    nodes_.add(name_, std::move(options));
}

// Holds lock_ throughout, so up(), command(), sample() and the like wait until the start has
// succeeded or failed. On failure no life is added and up_ is left as it was.
bool SoakEngine::start(bool client)
{
    std::lock_guard guard(lock_);
    if (!nodes_.start(30s))
        return false;
    qvtest::EngineNode& node = nodes_[name_];
    if (client && !roundTripToHub(node))
        return false;
    // The round trip uses the node's own run() and trip(), so it comes before the lines are
    // diverted to heard().
    node.divert([this](std::string const& line) { heard(line); });
    Life life;
    life.pid = node.pid();
    life.startedAt = secondsSince(runStart_);
    lives_.push_back(std::move(life));
    up_ = true;
    return true;
}

bool SoakEngine::up()
{
    std::lock_guard guard(lock_);
    return up_;
}

bool SoakEngine::command(std::string const& line)
{
    std::lock_guard guard(lock_);
    if (!up_)
        return false;
    nodes_[name_].command(line);
    return true;
}

// No lock is held while a command is being sent except lock_, and that is released before the
// wait, so kill() or sample() can proceed meanwhile. An engine that ends during the wait does not
// wake it; the timeout does.
std::optional<std::string> SoakEngine::run(std::string const& script, std::chrono::milliseconds timeout)
{
    std::string tag;
    {
        std::lock_guard guard(runsLock_);
        tag = "s" + std::to_string(++runCount_);
        // Makes the empty entry before the script is sent; an answer that came back at once would
        // otherwise find no tag and be treated as an ordinary line.
        runs_[tag];
    }
    std::optional<std::string> result;
    if (command("run " + tag + " " + qvtest::escapeLine(script))) {
        std::unique_lock guard(runsLock_);
        // notify_all() wakes every waiting run, so each checks its own tag.
        runEnded_.wait_for(guard, timeout, [&] { return runs_[tag].has_value(); });
        result = runs_[tag];
    }
    std::lock_guard guard(runsLock_);
    runs_.erase(tag);
    return result;
}

void SoakEngine::kill()
{
    std::lock_guard guard(lock_);
    if (!up_)
        return;
    // Cleared under the same lock that sample() takes, so a process ended here is never counted as
    // crashed.
    up_ = false;
    nodes_[name_].kill();
    lives_.back().killed = true;
    lives_.back().exitCode = nodes_[name_].exitCode();
}

void SoakEngine::stop()
{
    std::lock_guard guard(lock_);
    if (!up_)
        return;
    up_ = false;
    nodes_[name_].stop();
    lives_.back().exitCode = nodes_[name_].exitCode();
}

void SoakEngine::sample()
{
    std::lock_guard guard(lock_);
    if (!up_ || lives_.empty())
        return;
    Life& life = lives_.back();
    ProcessSample now = sampleProcess(life.pid);
    // up_ is still set, so neither kill() nor stop() ended this process.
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

std::vector<Life> SoakEngine::lives()
{
    std::lock_guard guard(lock_);
    return lives_;
}

std::vector<std::string> SoakEngine::firstErrors()
{
    std::lock_guard guard(errorsLock_);
    return firstErrors_;
}

// An empty result also differs from "1", so a script that gave nothing fails here too. Trips are
// then repeated until one succeeds or 30 s have passed; the last may start just before that limit.
bool SoakEngine::roundTripToHub(qvtest::EngineNode& node)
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

bool SoakEngine::answered(std::string const& line)
{
    if (line.rfind("result s", 0) != 0)
        return false;
    // Index 7 is the "s" of the tag. "result s12 ok" has its next space at 10, giving tag "s12"
    // and text "ok". With no further space the result is an empty string, which still counts as a
    // value and ends the wait.
    std::size_t end = line.find(' ', 7);
    std::string tag = line.substr(7, end == std::string::npos ? std::string::npos : end - 7);
    std::lock_guard guard(runsLock_);
    auto waiting = runs_.find(tag);
    // The tag is unknown once run() has given up and erased it; the late line then goes on to the
    // ledger.
    if (waiting == runs_.end())
        return false;
    waiting->second = end == std::string::npos ? std::string() : qvtest::unescapeLine(line.substr(end + 1));
    runEnded_.notify_all();
    return true;
}

void SoakEngine::heard(std::string const& line)
{
    if (trace_)
        std::fprintf(trace_, "%.3f %s %s\n", secondsSince(runStart_), name_.c_str(), line.substr(0, 300).c_str());
    if (answered(line))
        return;
    if (line.rfind("error ", 0) == 0) {
        // Counts each error line, including repeats and those past the eight texts kept.
        ++errorLines_;
        std::lock_guard guard(errorsLock_);
        std::string text = line.substr(6, 160);
        // Texts that differ only in their numbers are one kind.
        std::string kind = text;
        // "gate 3 lost" and "gate 12 lost" both become "gate  lost", so only the first is kept,
        // with its number.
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

} // namespace qvsoak
