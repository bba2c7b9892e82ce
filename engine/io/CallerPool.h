#pragma once

#include "engine/io/IOSocket.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qv2core {

// Serves the first steps of accepted connections (a handshake, a TLS
// accept, reading a request) side by side, each on a worker thread of its
// own, so that a caller who stays silent holds up no other. A server's
// accepting loop hands each new connection over and goes back to accepting.
//
// At most `maxCallers` are served at once, and at most `maxPerAddress` from
// one IPv4 address. Every caller served has yet to complete its first step,
// so a new caller beyond either bound makes room by closing the oldest one
// (the oldest from its own address when that address is at its bound): a
// crowd of silent callers keeps none that speaks out. Workers are started as
// callers need them and stay for the next ones until stop.
class CallerPool {
public:
    using Serve = std::function<void(IOSocket&)>;

    CallerPool(std::size_t maxCallers, std::size_t maxPerAddress);
    ~CallerPool();
    CallerPool(CallerPool const&) = delete;
    CallerPool& operator=(CallerPool const&) = delete;

    // Whether another caller can be served now (always, but while stopping).
    bool hasRoom();
    // Runs `serve` on the caller on a worker thread; `serve` may move the
    // connection elsewhere (into a server's table). False when the pool is
    // stopping, or no caller could make room: the connection is then closed.
    bool submit(IOSocket caller, Serve serve);
    // Ends the connections being served (their reads and writes fail at
    // once), waits for every worker and leaves the pool ready for new
    // callers.
    void stop();

private:
    struct Job {
        IOSocket socket;
        Serve serve;
        std::uint64_t id = 0;
    };
    // A caller queued or being served, oldest first.
    struct Caller {
        std::uint64_t id = 0;
        std::uint32_t address = 0;
        // A descriptor of the caller's own, through which stop (or making
        // room) ends the connection without racing the worker that owns
        // the socket.
        int watch = -1;
        // Closed to make room: no longer counted.
        bool evicted = false;
    };

    void work();
    // Closes the oldest caller counted (from `address` only, when given)
    // and stops counting it; false when there is none. Caller holds `lock`.
    bool makeRoom(std::optional<std::uint32_t> address);
    // Caller holds `lock`.
    void uncount(Caller const& caller);
    void finished(std::uint64_t id);

    std::size_t const maxCallers;
    std::size_t const maxPerAddress;
    std::mutex lock;
    std::condition_variable jobSignal;
    std::deque<Job> queued;
    std::list<Caller> callersServed;
    // Callers counted, in all and by address.
    std::size_t callers = 0;
    std::map<std::uint32_t, std::size_t> perAddress;
    std::vector<std::thread> workers;
    std::size_t idleWorkers = 0;
    std::uint64_t nextId = 1;
    bool stopping = false;
};

} // namespace qv2core
