#pragma once

// A UDP relay on loopback in front of an engine's UDP gate (the target),
// which impairs the datagrams it carries on command: some lost, some
// delivered twice, all held back, some held back longer than those after
// them (reordered), or every one lost while the link is down.
//
// Sources send to the relay's port and get the target's answers from it,
// so a gate that learns addresses from what it receives learns the relay.
// Each source has a socket of its own towards the target, bound to the
// relay's own loopback address, so the target tells the sources apart and
// answers each at its own socket. With `takesBroadcasts` the relay also
// listens on a port of its own on every address, shared with the source
// gate that uses it as its port: the gate's broadcasts, with which it looks
// for a peer it has not heard from yet, reach the relay there.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace qvsoak {

class DatagramRelay {
public:
    // Relays to 127.0.0.1:targetPort from `ownAddress` (a loopback address
    // such as "127.0.0.2").
    DatagramRelay(unsigned targetPort, std::string const& ownAddress, bool takesBroadcasts);
    ~DatagramRelay();
    DatagramRelay(DatagramRelay const&) = delete;
    DatagramRelay& operator=(DatagramRelay const&) = delete;

    bool ready() const { return ready_; }
    // Where sources send (127.0.0.1).
    unsigned port() const { return port_; }
    // The port whose broadcasts the relay takes (0: none).
    unsigned broadcastPort() const { return broadcastPort_; }

    // One in `oneIn` datagrams is lost, or delivered twice, or held back
    // behind later ones (0: none).
    void setLoss(unsigned oneIn) { lossOneIn_ = oneIn; }
    void setDuplicate(unsigned oneIn) { duplicateOneIn_ = oneIn; }
    void setReorder(unsigned oneIn) { reorderOneIn_ = oneIn; }
    // Every datagram leaves this long after it came (0: at once).
    void setDelay(std::chrono::milliseconds delay) { delayMs_ = static_cast<unsigned>(delay.count()); }
    // Every datagram is lost until restore().
    void drop() { dropped_ = true; }
    void restore() { dropped_ = false; }

    std::uint64_t relayed() const { return relayed_; }
    // Datagrams that came as broadcasts.
    std::uint64_t broadcasts() const { return broadcastsHeard_; }
    std::uint64_t lost() const { return lost_; }
    std::uint64_t duplicated() const { return duplicated_; }
    std::uint64_t reordered() const { return reordered_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        // The socket it leaves from (the relay's port, or a source's own).
        int from = -1;
        sockaddr_in to{};
        std::string bytes;
    };

    void loop();
    // Reads one datagram from `fd`; false when none waited.
    bool receive(int fd, sockaddr_in& sender, std::string& bytes);
    // A source's own socket towards the target; -1 when none could be made.
    int sourceSocket(sockaddr_in const& source);
    // Queues a datagram with the faults in force.
    void impair(Pending datagram);
    void sendDue();
    bool chance(unsigned oneIn);

    sockaddr_in target_{};
    in_addr ownAddress_{};
    int front_ = -1;
    int broadcasts_ = -1;
    unsigned port_ = 0;
    unsigned broadcastPort_ = 0;
    bool ready_ = false;
    // Source address and port -> its own socket, and back.
    std::map<std::uint64_t, int> sources_;
    std::map<int, sockaddr_in> sourceOf_;
    // Datagrams by the time they leave (equal times in the order they came).
    std::multimap<Clock::time_point, Pending> queue_;
    // When the last datagram not reordered on purpose leaves.
    Clock::time_point lastInOrder_{};
    std::atomic<unsigned> lossOneIn_{0};
    std::atomic<unsigned> duplicateOneIn_{0};
    std::atomic<unsigned> reorderOneIn_{0};
    std::atomic<unsigned> delayMs_{0};
    std::atomic<bool> dropped_{false};
    std::atomic<std::uint64_t> relayed_{0};
    std::atomic<std::uint64_t> broadcastsHeard_{0};
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<std::uint64_t> duplicated_{0};
    std::atomic<std::uint64_t> reordered_{0};
    std::atomic<bool> stopping_{false};
    std::mt19937 random_{std::random_device{}()};
    std::thread thread_;
};

} // namespace qvsoak
