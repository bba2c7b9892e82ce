#pragma once

// A TCP relay on 127.0.0.1 between an engine and the endpoint it connects to
// (another engine's server gate, or the broker), which impairs what passes
// through it on command: bytes cut into small random pieces, held back,
// the start marker of objects corrupted, or the link dropped (every
// connection closed and new ones refused) until it is restored.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qvsoak {

class FaultProxy {
public:
    // Relays connections to 127.0.0.1:upstreamPort; listens on a free port.
    explicit FaultProxy(unsigned upstreamPort);
    ~FaultProxy();
    FaultProxy(FaultProxy const&) = delete;
    FaultProxy& operator=(FaultProxy const&) = delete;

    bool listening() const { return listener_ >= 0; }
    unsigned port() const { return port_; }

    // Pieces of at most this many bytes, sent apart (0: as read).
    void setChunk(unsigned maxBytes) { chunk_ = maxBytes; }
    // Every byte leaves this long after it came (0: at once).
    void setDelay(std::chrono::milliseconds delay) { delayMs_ = static_cast<unsigned>(delay.count()); }
    // One in `oneIn` object start markers passing through gets a byte
    // flipped (0: none).
    void setCorrupt(unsigned oneIn) { corruptOneIn_ = oneIn; }
    // Closes every connection and refuses new ones, until restore().
    void drop() { dropped_ = true; }
    void restore() { dropped_ = false; }

    // Markers corrupted so far.
    std::uint64_t corrupted() const { return corrupted_; }
    // Connections accepted so far.
    std::uint64_t connections() const { return connections_; }

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    // One direction of a relayed connection.
    struct Flow {
        int from = -1;
        int to = -1;
        std::deque<Pending> queue;
        // The last bytes seen, so that a marker cut by a read is found.
        std::string tail;
    };
    struct Link {
        Flow up, down;
    };

    void loop();
    void accept();
    // Reads what `flow.from` has and queues it impaired; false when the
    // connection ended.
    bool take(Flow& flow);
    // Sends what is due; false when the peer is gone.
    bool give(Flow& flow);
    void corruptMarkers(Flow& flow, std::string& bytes);
    void close(Link& link);

    unsigned upstreamPort_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::vector<Link> links_;
    std::atomic<unsigned> chunk_{0};
    std::atomic<unsigned> delayMs_{0};
    std::atomic<unsigned> corruptOneIn_{0};
    std::atomic<bool> dropped_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> corrupted_{0};
    std::atomic<std::uint64_t> connections_{0};
    std::mt19937 random_{std::random_device{}()};
    std::thread thread_;
};

} // namespace qvsoak
