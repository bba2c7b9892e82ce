/*
 * Delays, splits and damages a byte stream by turning it into a queue of pieces with due times.
 * take() corrupts markers first, then queues the bytes; give() writes from the front whatever is
 * due. Due times never decrease along the queue, so give() and nextDue() need only look at its
 * front.
 */
#include "bench/soak/StreamFaults.h"

#include "engine/value/GateWire.h"

#include <algorithm>

namespace qvsoak {

namespace {

constexpr auto PieceSpacing = std::chrono::microseconds(300);

} // namespace

void StreamFlow::corruptMarkers(std::string& bytes)
{
    unsigned oneIn = faults_.corruptOneIn;
    std::string_view marker = qv2core::gateMarkerBytes();
    // tail_ is shorter than a marker, so each match ends in the new bytes. With a 4-byte marker
    // and a 3-byte tail, a match at 2 ends at bytes[2 + 4 - 1 - 3], which is bytes[2].
    std::string seen = tail_ + bytes;
    if (oneIn != 0) {
        for (std::size_t at = seen.find(marker); at != std::string::npos; at = seen.find(marker, at + 1)) {
            // The marker's last byte is always among the new bytes.
            std::size_t last = at + marker.size() - 1 - tail_.size();
            if (std::uniform_int_distribution<unsigned>(1, oneIn)(random_) != 1)
                continue;
            // The XOR value is never 0, so the byte always changes.
            bytes[last] = static_cast<char>(bytes[last] ^ std::uniform_int_distribution<int>(1, 255)(random_));
            ++faults_.corrupted;
        }
    }
    // Cut from seen, which still holds the bytes as they came in, before any corruption.
    tail_ = seen.substr(seen.size() - std::min<std::size_t>(seen.size(), marker.size() - 1));
}

void StreamFlow::take(std::string bytes)
{
    corruptMarkers(bytes);
    waitingBytes_ += bytes.size();
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(faults_.delayMs.load());
    // Pieces never overtake what waits before them.
    if (!queue_.empty())
        due = std::max(due, queue_.back().due);
    // Read once, as another thread may set it to 0 during the loop, which would make the range 1
    // to 0 invalid.
    unsigned chunk = faults_.chunk;
    if (chunk == 0) {
        queue_.push_back({due, std::move(bytes)});
        return;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t size = std::uniform_int_distribution<std::size_t>(1, chunk)(random_);
        size = std::min(size, bytes.size() - at);
        due += PieceSpacing;
        queue_.push_back({due, bytes.substr(at, size)});
        at += size;
    }
}

bool StreamFlow::give(Write const& write)
{
    Clock::time_point now = Clock::now();
    while (!queue_.empty() && queue_.front().due <= now) {
        std::string& bytes = queue_.front().bytes;
        long n = write(bytes);
        if (n < 0)
            return false;
        bytes.erase(0, static_cast<std::size_t>(n));
        waitingBytes_ -= static_cast<std::size_t>(n);
        // A partial write leaves the rest at the front, still due, for the next call.
        if (!bytes.empty())
            return true;
        queue_.pop_front();
        // Each piece goes in a write of its own.
        if (faults_.chunk != 0)
            break;
    }
    return true;
}

StreamFlow::Clock::time_point StreamFlow::nextDue() const
{
    return queue_.empty() ? Clock::time_point::max() : queue_.front().due;
}

void StreamFlow::clear()
{
    queue_.clear();
    waitingBytes_ = 0;
    tail_.clear();
}

} // namespace qvsoak
