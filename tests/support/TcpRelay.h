#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace qvtest {

// A relay on 127.0.0.1 that a test puts between a client and its server:
// it accepts connections on a free port of its own and forwards each, both
// ways, to the target port. silence() stops all forwarding without closing
// anything, as a network cut that neither end sees: bytes stay unread on
// both sides and connections made meanwhile are accepted but carry nothing.
// resume() forwards again (connections whose far end has gone meanwhile
// are then closed).
class TcpRelay {
public:
    explicit TcpRelay(unsigned targetPort);
    ~TcpRelay();
    TcpRelay(TcpRelay const&) = delete;
    TcpRelay& operator=(TcpRelay const&) = delete;

    unsigned port() const { return port_; }
    void silence() { silent_.store(true); }
    void resume() { silent_.store(false); }
    // The connections accepted so far.
    std::size_t accepted() const { return accepted_.load(); }

private:
    struct Pair {
        int client;
        int server;
    };

    void run();
    // Moves what one end has to the other; false when either end is gone.
    static bool forward(int from, int to);

    unsigned targetPort_;
    unsigned port_ = 0;
    int listenFd_ = -1;
    std::atomic<bool> silent_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> accepted_{0};
    std::vector<Pair> pairs_;
    std::thread worker_;
};

} // namespace qvtest
