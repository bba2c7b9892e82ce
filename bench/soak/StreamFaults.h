#pragma once

// The faults a byte stream of the run suffers on its way (a TCP connection
// through the fault proxy, a serial line through the serial relay): bytes
// cut into small random pieces sent apart, held back, and the start marker
// of objects corrupted.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace qvsoak {

// The settings, changed by the fault thread while a relay's thread reads
// them.
struct StreamFaults {
    // Pieces of at most this many bytes, sent apart (0: as read).
    std::atomic<unsigned> chunk{0};
    // Every byte leaves this long after it came (0: at once).
    std::atomic<unsigned> delayMs{0};
    // One in this many object start markers passing through gets a byte
    // flipped (0: none).
    std::atomic<unsigned> corruptOneIn{0};
    // Markers corrupted so far.
    std::atomic<std::uint64_t> corrupted{0};
};

// One direction of a relayed stream: the bytes that came in, impaired,
// waiting for their time to go out.
class StreamFlow {
public:
    using Clock = std::chrono::steady_clock;
    // Writes what the far end takes now: the count taken (0: no room), or
    // -1 when the far end is gone.
    using Write = std::function<long(std::string_view bytes)>;

    // `random` is the relay's, used by its thread alone.
    StreamFlow(StreamFaults& faults, std::mt19937& random) : faults_(faults), random_(random) {}

    // Queues bytes that came in.
    void take(std::string bytes);
    // Writes what is due; false when the far end is gone.
    bool give(Write const& write);
    // When the next piece is due; `Clock::time_point::max()` when none waits.
    Clock::time_point nextDue() const;
    bool waiting() const { return !queue_.empty(); }
    std::size_t waitingBytes() const { return waitingBytes_; }
    // Forgets what waits and what was seen (the line was cut).
    void clear();

private:
    struct Pending {
        Clock::time_point due;
        std::string bytes;
    };
    void corruptMarkers(std::string& bytes);

    StreamFaults& faults_;
    std::mt19937& random_;
    std::deque<Pending> queue_;
    std::size_t waitingBytes_ = 0;
    // The last bytes seen, so that a marker cut by a read is found.
    std::string tail_;
};

} // namespace qvsoak
