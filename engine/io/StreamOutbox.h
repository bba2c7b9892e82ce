#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv2core {

// The bytes a stream socket has not taken yet, sent in order as it takes
// them. Writing never waits, so a peer that reads slowly or not at all holds
// up neither the thread that writes nor the gate's other peers. Not locked:
// its owner serialises the calls; only waiting() may be asked from any
// thread.
class StreamOutbox {
public:
    using Clock = std::chrono::steady_clock;

    enum class Result { Sent, Kept, Failed };

    // A gate takes a new object for a peer while less than this waits for it
    // (an object begun goes out whole).
    static constexpr std::size_t ObjectBacklog = std::size_t(256) << 10;
    // What a loop reads ahead of the I/O handler at most.
    static constexpr std::size_t ReadAhead = std::size_t(4) << 20;

    // Sends what waits and then `bytes`, as far as the socket takes them at
    // once; keeps the rest. Failed: the socket is broken (nothing is kept).
    Result write(int fd, std::string_view bytes);
    // Sends what waits as far as the socket takes it.
    Result flush(int fd);
    std::size_t waiting() const { return waitingBytes.load(std::memory_order_relaxed); }
    // Whether bytes wait and none has left for `limit`.
    bool stuckFor(Clock::duration limit) const;
    void clear();

    // Sends from `data` without waiting; the count taken, or -1 on failure.
    static long long sendNow(int fd, char const* data, std::size_t size);

private:
    // Makes waiting() tell what `unsent` holds now.
    void settle() { waitingBytes.store(unsent.size() - sentFrom, std::memory_order_relaxed); }

    std::string unsent;
    // Bytes of `unsent` already sent; dropped from its front in bulk.
    std::size_t sentFrom = 0;
    Clock::time_point lastMove{};
    std::atomic<std::size_t> waitingBytes{0};
};

} // namespace qv2core
