#pragma once

#include "engine/io/IOSocket.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qv2core {

// Serves the first steps of accepted connections (a handshake, a TLS
// accept, reading a request) side by side, each on a worker thread of its
// own, so that a caller who stays silent holds up no other. A server's
// accepting loop hands each new connection over and goes back to accepting.
//
// At most `maxCallers` are served at once, and at most `maxPerAddress` from
// one IPv4 address: a caller beyond that is closed at once. Workers are
// started as callers need them and stay for the next ones until stop.
class CallerPool {
public:
    using Serve = std::function<void(IOSocket&)>;

    CallerPool(std::size_t maxCallers, std::size_t maxPerAddress);
    ~CallerPool();
    CallerPool(CallerPool const&) = delete;
    CallerPool& operator=(CallerPool const&) = delete;

    // Whether another caller can be served now. While not, the accepting
    // loop leaves callers waiting in the listener's queue.
    bool hasRoom();
    // Waits up to `ms` for room; whether there is.
    bool waitForRoom(int ms);
    // Runs `serve` on the caller on a worker thread; `serve` may move the
    // connection elsewhere (into a server's table). False when the caller's
    // address already has maxPerAddress callers being served, the pool is
    // full or it is stopping: the connection is then closed.
    bool submit(IOSocket caller, Serve serve);
    // Ends the connections being served (their reads and writes fail at
    // once), waits for every worker and leaves the pool ready for new
    // callers.
    void stop();

private:
    struct Job {
        IOSocket socket;
        Serve serve;
        std::uint32_t address = 0;
        // A descriptor of the caller's own, through which stop ends the
        // connection without racing the worker that owns the socket.
        int watch = -1;
    };

    void work();
    // Caller holds `lock`.
    void finished(Job const& job);

    std::size_t const maxCallers;
    std::size_t const maxPerAddress;
    std::mutex lock;
    std::condition_variable jobSignal;
    std::condition_variable roomSignal;
    std::deque<Job> queued;
    // Callers queued or being served, in all and by address; the watch
    // descriptors of those being served.
    std::size_t callers = 0;
    std::map<std::uint32_t, std::size_t> perAddress;
    std::vector<int> watched;
    std::vector<std::thread> workers;
    std::size_t idleWorkers = 0;
    bool stopping = false;
};

} // namespace qv2core
