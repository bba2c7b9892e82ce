#pragma once

// A TCP relay on 127.0.0.1 between an engine and the endpoint it connects to
// (another engine's server gate, or the broker), which impairs what passes
// through it on command: bytes cut into small random pieces, held back,
// the start marker of objects corrupted, or the link dropped (every
// connection closed and new ones refused) until it is restored.

#include "bench/soak/StreamFaults.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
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

    // The impairments of every connection's bytes, both ways.
    StreamFaults& faults() { return faults_; }
    // Closes every connection and refuses new ones, until restore().
    void drop() { dropped_ = true; }
    void restore() { dropped_ = false; }

    // Markers corrupted so far.
    std::uint64_t corrupted() const { return faults_.corrupted; }
    // Connections accepted so far.
    std::uint64_t connections() const { return connections_; }

private:
    // One direction of a relayed connection.
    struct Flow {
        int from = -1;
        int to = -1;
        std::unique_ptr<StreamFlow> bytes;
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
    void close(Link& link);

    unsigned upstreamPort_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::vector<Link> links_;
    StreamFaults faults_;
    std::atomic<bool> dropped_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> connections_{0};
    std::mt19937 random_{std::random_device{}()};
    std::thread thread_;
};

} // namespace qvsoak
