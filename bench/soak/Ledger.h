#pragma once

// The soak's book of requests: every request a client engine was asked to
// send, and how it ended. A request ends in exactly one of: its response, an
// error the engine reported (the send failed, or the answer carries an
// error), or a time-out once the engine has let go of its response script.
// A time-out is excused only when a fault that can lose messages (corrupt
// bytes, a dropped link, lost datagrams, a killed engine) touched the
// request's path while it was on its way; any other is a silent loss. A
// request taken in twice, an object whose contents differ from what was
// sent, and a response nobody asked for are faults of their own; so is a
// response that comes twice, unless a fault that repeats datagrams touched
// the request's path: the engine runs a response's script for each copy
// that arrives (several engines may answer one request), so it takes in a
// repeated response as such a copy.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qvsoak {

using Clock = std::chrono::steady_clock;

// The payload of request `seq` of `client`, `size` characters: anyone can
// check a copy of it without asking the sender.
std::string payloadFor(std::string const& client, unsigned long seq, std::size_t size);
// The payload size of request `seq` of `client`: mostly small, one in eight
// longer than one gate packet.
std::size_t payloadSize(std::string const& client, unsigned long seq);

// A top-level entry of a message's text form ("key:value ,"): the value's
// text, strings without their quotes; empty when the key is missing.
std::string messageField(std::string const& text, std::string const& key);

struct Counts {
    std::uint64_t sent = 0;
    std::uint64_t answered = 0;
    std::uint64_t sendErrors = 0;
    std::uint64_t answeredWithError = 0;
    std::uint64_t timedOut = 0;
    std::uint64_t lateResponses = 0;
    // Second responses that a repeating fault on the path explains.
    std::uint64_t repeatedResponses = 0;
    std::uint64_t abandoned = 0;
    std::uint64_t delivered = 0;
    // Faults.
    std::uint64_t silentLosses = 0;
    std::uint64_t duplicateResponses = 0;
    std::uint64_t duplicateDeliveries = 0;
    std::uint64_t corrupted = 0;
    std::uint64_t unknownResponses = 0;

    std::uint64_t faults() const
    {
        return silentLosses + duplicateResponses + duplicateDeliveries + corrupted + unknownResponses;
    }
};

class Ledger {
public:
    // How long the engine keeps a response script, and so when a request
    // without response has timed out, and the calm after a fault before the
    // mesh must carry everything again.
    Ledger(Clock::duration timeout, Clock::duration settle) : timeout_(timeout), settle_(settle) {}

    // The parts a request from `client` to `target` passes: the links of
    // the clients it involves and the engines that may be killed.
    void setPath(std::string const& client, std::string const& target, std::vector<std::string> parts);

    // A request was handed to `client`'s engine; its tag.
    std::string opened(std::string const& client, std::string const& target, unsigned long seq);
    // Requests of `client` with no end yet.
    std::size_t open(std::string const& client);

    // One event line of engine `engine`.
    void line(std::string const& engine, std::string const& text);

    // A fault on `part` began, or ended (lossy faults only); `repeats`: it
    // also delivers some datagrams twice.
    void faultBegan(std::string const& part, bool repeats = false);
    void faultEnded(std::string const& part);
    // The engine `client` was killed: its open requests end with it.
    void killed(std::string const& client);

    // Whether a request of `client` sent at `since` or later was answered.
    bool answeredSince(std::string const& client, Clock::time_point since);

    // Ends the requests whose time is up; `all` ends every open one.
    void sweep(bool all = false);

    Counts counts();
    // Lines that describe each fault found (the first ones).
    std::vector<std::string> findings();

private:
    struct Request {
        std::string client;
        std::string target;
        unsigned long seq = 0;
        Clock::time_point sentAt;
        unsigned id = 0;
    };
    struct Fault {
        std::string part;
        Clock::time_point begin;
        Clock::time_point end = Clock::time_point::max();
        bool repeats = false;
    };
    enum class End { Answered, Failed, TimedOut, Abandoned };
    struct Ended {
        End how;
        Request request;
    };
    using Key = std::pair<std::string, unsigned long>;

    void response(std::string const& engine, unsigned id, std::string const& text);
    void request(std::string const& engine, std::string const& text);
    void result(std::string const& engine, std::string const& tag, std::string const& text);
    void end(std::map<Key, Request>::iterator open, End how);
    // Whether a fault (a repeating one, with `repeating`) touched the
    // request's path while it was on its way.
    bool excused(Request const& request, bool repeating = false);
    void finding(std::string text);

    Clock::duration timeout_;
    Clock::duration settle_;
    Clock::time_point start_ = Clock::now();
    std::mutex lock_;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> paths_;
    std::map<Key, Request> open_;
    std::map<Key, Ended> ended_;
    std::set<std::tuple<std::string, std::string, unsigned long>> deliveries_;
    std::vector<Fault> faults_;
    // The time the last answered request of each client was sent.
    std::map<std::string, Clock::time_point> lastAnswered_;
    Counts counts_;
    std::vector<std::string> findings_;
};

} // namespace qvsoak
