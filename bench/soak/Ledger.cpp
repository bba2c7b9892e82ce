/*
 * Follows each request from opened() to a single end and counts what went wrong on the way. Event
 * lines enter through line(), which takes the lock and hands them to result(), response() or
 * request(); killed() and sweep() end requests for which no event came. An ended request moves
 * from open_ to ended_, so a later response can still be told apart as late, repeated or never
 * asked for. Public methods take lock_, which is not recursive, so the private ones expect it held
 * and must not call back into public ones.
 */
#include "bench/soak/Ledger.h"

#include "tests/support/NodeLines.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace qvsoak {

namespace {

std::uint64_t mixSeed(std::string const& client, unsigned long seq)
{
    std::uint64_t h = 1469598103934665603ull;
    // The cast keeps the hash the same whether plain char is signed or not.
    for (char c : client)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h ^= seq * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

constexpr std::size_t MaxFindings = 20;

// A sequence number as a peer's copy shows it; 0 (never used) when it is no
// number, as in a corrupted copy.
unsigned long seqOf(std::string const& text)
{
    // Eighteen digits fit a 64-bit unsigned long, so stoul() cannot throw out of range there.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoul(text);
}

} // namespace

std::string payloadFor(std::string const& client, unsigned long seq, std::size_t size)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The `| 1` keeps the state from being zero, which the shifts and xors below would never
    // leave; every letter would then be an A.
    std::uint64_t state = mixSeed(client, seq) | 1;
    std::string out(size, ' ');
    for (char& c : out) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = Letters[state % (sizeof Letters - 1)];
    }
    return out;
}

std::size_t payloadSize(std::string const& client, unsigned long seq)
{
    std::uint64_t h = mixSeed(client, seq + 0x5bd1e995);
    // The low three bits choose the class and higher bits the length: 1100 to 2999 characters, or
    // 8 to 307. For h = 4096, h % 8 is 0 and h >> 8 is 16, which gives 1116; for h = 2565 they are
    // 5 and 10, which gives 18.
    return h % 8 == 0 ? 1100 + (h >> 8) % 1900 : 8 + (h >> 8) % 300;
}

std::string messageField(std::string const& text, std::string const& key)
{
    // The newline ties the key to the start of a line, so "seq" does not match inside a longer
    // key. A key on the very first line, with no newline before it, is not found.
    std::string start = "\n" + key + ":";
    std::size_t at = text.find(start);
    if (at == std::string::npos)
        return {};
    at += start.size();
    std::size_t end = text.find(" ,\n", at);
    std::string value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

void Ledger::setPath(std::string const& client, std::string const& target, std::vector<std::string> parts)
{
    std::lock_guard guard(lock_);
    // Replaces an earlier path of the pair. Without a path, excused() finds no excuse, and every
    // time-out of the pair is a silent loss.
    paths_[{client, target}] = std::move(parts);
}

std::string Ledger::opened(std::string const& client, std::string const& target, unsigned long seq)
{
    std::lock_guard guard(lock_);
    Request& request = open_[{client, seq}];
    request.client = client;
    request.target = target;
    request.seq = seq;
    request.sentAt = Clock::now();
    ++counts_.sent;
    // result() turns the tag back into the key: "q17" from engine "a" finds the request {"a", 17}.
    return "q" + std::to_string(seq);
}

std::size_t Ledger::open(std::string const& client)
{
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(
        std::count_if(open_.begin(), open_.end(), [&](auto const& entry) { return entry.first.first == client; }));
}

void Ledger::line(std::string const& engine, std::string const& text)
{
    std::istringstream words(text);
    std::string verb;
    words >> verb;
    if (verb == "result") {
        std::string tag, rest;
        words >> tag;
        std::getline(words >> std::ws, rest);
        std::lock_guard guard(lock_);
        result(engine, tag, qvtest::unescapeLine(rest));
        return;
    }
    if (verb != "message")
        return;
    unsigned id = 0;
    int isResponse = 0, wantsResponse = 0, kind = 0, hops = 0;
    std::string sender, rest;
    // kind, hops and sender are read only to step over them to the message text.
    words >> id >> isResponse >> wantsResponse >> kind >> hops >> sender;
    std::getline(words >> std::ws, rest);
    std::lock_guard guard(lock_);
    if (isResponse)
        response(engine, id, qvtest::unescapeLine(rest));
    else if (wantsResponse)
        request(engine, qvtest::unescapeLine(rest));
}

void Ledger::result(std::string const& engine, std::string const& tag, std::string const& text)
{
    if (tag.size() < 2 || tag[0] != 'q')
        return;
    auto open = open_.find({engine, seqOf(tag.substr(1))});
    if (open == open_.end())
        return;
    // A plain number is the id the engine gave the request, which stays open for its response. Any
    // other text, an empty one included, is a send error and ends the request.
    bool isId = !text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isId) {
        open->second.id = static_cast<unsigned>(std::stoul(text));
        return;
    }
    ++counts_.sendErrors;
    end(open, End::Failed);
}

void Ledger::response(std::string const& engine, unsigned id, std::string const& text)
{
    // A start-up probe that was tried again under load may still be answered
    // late; probes are not part of the book.
    if (messageField(text, "probe") == "1")
        return;
    std::string from = messageField(text, "from");
    std::string seqText = messageField(text, "seq");
    unsigned long seq = seqOf(seqText);
    Key key{from, seq};
    auto open = open_.find(key);
    // The response carries the requester's own name and number, so it must have come back to the
    // engine that asked and match a request in open_ or ended_.
    if (from != engine || seq == 0 || (open == open_.end() && !ended_.count(key))) {
        ++counts_.unknownResponses;
        finding(engine + " got a response it never asked for: id " + std::to_string(id) + ", from \"" + from +
                "\", seq " + seqText);
        return;
    }
    if (open == open_.end()) {
        Ended const& ended = ended_.at(key);
        // An answer after a time-out or a kill is merely late. After an earlier answer or error,
        // it is a second response, which only a repeating fault on the path excuses.
        if (ended.how == End::TimedOut || ended.how == End::Abandoned) {
            ++counts_.lateResponses;
            return;
        }
        if (excused(ended.request, true)) {
            ++counts_.repeatedResponses;
            return;
        }
        ++counts_.duplicateResponses;
        finding(engine + " got a second response to request " + seqText + " (id " + std::to_string(id) + ")");
        return;
    }
    std::string payload = messageField(text, "payload");
    // The payload is computed again from name and number, so a change in any of the three shows.
    // An id of 0 means that result() has not reported one yet, and the id is then not compared.
    std::string echo = messageField(text, "echo");
    bool whole = payload.size() == payloadSize(from, seq) && payload == payloadFor(from, seq, payload.size()) &&
                 echo == payload && (open->second.id == 0 || open->second.id == id);
    // A corrupted response still ends its request below, so the request does not time out as well.
    if (!whole) {
        ++counts_.corrupted;
        finding(engine + " got response " + std::to_string(id) + " to request " + seqText + " corrupted");
    }
    if (messageField(text, "result") == "1") {
        ++counts_.answered;
        Clock::time_point& last = lastAnswered_[from];
        // Answers may arrive out of order, so the latest send time is kept. answeredSince()
        // compares send times, so a late answer to an old request does not count as recent.
        last = std::max(last, open->second.sentAt);
        end(open, End::Answered);
    } else {
        ++counts_.answeredWithError;
        end(open, End::Failed);
    }
}

void Ledger::request(std::string const& engine, std::string const& text)
{
    // The probes that show a started client reaches the hub.
    if (messageField(text, "probe") == "1")
        return;
    std::string from = messageField(text, "from");
    std::string seqText = messageField(text, "seq");
    std::string payload = messageField(text, "payload");
    unsigned long seq = seqOf(seqText);
    // Counted before the check, so corrupted deliveries are included here, though they never enter
    // deliveries_.
    ++counts_.delivered;
    if (seq == 0 || payload.size() != payloadSize(from, seq) || payload != payloadFor(from, seq, payload.size())) {
        ++counts_.corrupted;
        finding(engine + " received request " + seqText + " of \"" + from + "\" corrupted");
        return;
    }
    // The receiving engine is part of the key, so different engines may each take in the same
    // request once.
    if (!deliveries_.emplace(engine, from, seq).second) {
        ++counts_.duplicateDeliveries;
        finding(engine + " received request " + seqText + " of " + from + " twice");
    }
}

void Ledger::end(std::map<Key, Request>::iterator open, End how)
{
    // The request is copied before erase() invalidates the iterator. Callers that loop over open_
    // must fetch the next iterator first.
    ended_.insert_or_assign(open->first, Ended{how, open->second});
    open_.erase(open);
}

bool Ledger::excused(Request const& request, bool repeating)
{
    auto path = paths_.find({request.client, request.target});
    if (path == paths_.end())
        return false;
    for (Fault const& fault : faults_) {
        if (repeating && !fault.repeats)
            continue;
        if (std::find(path->second.begin(), path->second.end(), fault.part) == path->second.end())
            continue;
        // The fault must overlap the request's time on the way, stretched by the settle time. With
        // a timeout of 10 s and a settle of 5 s, a request sent at 100 s is excused by a fault
        // that began by 110 s and ended at 95 s or later. The maximum is tested first, because
        // adding to it would overflow.
        bool before = fault.begin <= request.sentAt + timeout_;
        bool after = fault.end == Clock::time_point::max() || fault.end + settle_ >= request.sentAt;
        if (before && after)
            return true;
    }
    return false;
}

void Ledger::faultBegan(std::string const& part, bool repeats)
{
    std::lock_guard guard(lock_);
    // The maximum as end marks a fault still in force, which faultEnded() looks for. Ended faults
    // stay in the list, as requests sent around them may be judged later.
    faults_.push_back({part, Clock::now(), Clock::time_point::max(), repeats});
}

void Ledger::faultEnded(std::string const& part)
{
    std::lock_guard guard(lock_);
    for (Fault& fault : faults_)
        if (fault.part == part && fault.end == Clock::time_point::max())
            fault.end = Clock::now();
}

void Ledger::killed(std::string const& client)
{
    std::lock_guard guard(lock_);
    for (auto open = open_.begin(); open != open_.end();) {
        auto next = std::next(open);
        if (open->first.first == client) {
            ++counts_.abandoned;
            end(open, End::Abandoned);
        }
        open = next;
    }
}

bool Ledger::answeredSince(std::string const& client, Clock::time_point since)
{
    std::lock_guard guard(lock_);
    auto last = lastAnswered_.find(client);
    return last != lastAnswered_.end() && last->second >= since;
}

void Ledger::sweep(bool all)
{
    std::lock_guard guard(lock_);
    Clock::time_point now = Clock::now();
    for (auto open = open_.begin(); open != open_.end();) {
        auto next = std::next(open);
        Request const& request = open->second;
        // With `all`, requests still within their time are ended and judged as time-outs too, so
        // answers should have had their time first.
        if (all || request.sentAt + timeout_ < now) {
            ++counts_.timedOut;
            if (!excused(request)) {
                ++counts_.silentLosses;
                finding("request " + std::to_string(request.seq) + " of " + request.client + " to " + request.target +
                        " (id " + std::to_string(request.id) + ") got no answer on a calm path; " + request.target +
                        (deliveries_.count({request.target, request.client, request.seq}) ? " took it in"
                                                                                            : " never took it in"));
            }
            end(open, End::TimedOut);
        }
        open = next;
    }
}

Counts Ledger::counts()
{
    std::lock_guard guard(lock_);
    return counts_;
}

std::vector<std::string> Ledger::findings()
{
    std::lock_guard guard(lock_);
    return findings_;
}

void Ledger::finding(std::string text)
{
    char at[32];
    std::snprintf(at, sizeof at, "at %.1f s: ", std::chrono::duration<double>(Clock::now() - start_).count());
    // Past the limit only the text is dropped; the counts go on.
    if (findings_.size() < MaxFindings)
        findings_.push_back(at + std::move(text));
}

} // namespace qvsoak
