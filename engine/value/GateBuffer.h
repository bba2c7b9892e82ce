#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

namespace qv2core {

class IOCon;

// The stream buffer under a gate connection (IOCon over a gate).
//
// Output: the bytes an object writer puts are cut into chunks of the buffer
// size, each handed to the owning connection's dataOut. The first chunk of
// an object starts with a u32 length word: the chunk's byte count when the
// object ended before the buffer filled, 0 when it filled.
//
// Input: the bytes received from one peer, appended behind the fill level
// and read at the read position, possibly by the connection's reader thread
// while the receiving thread appends. A read request that finds too few
// bytes is served as far as they go and continues at the byte it still owes
// when it is repeated.
class GateBuffer : public std::streambuf {
public:
    // A main buffer of `size` bytes; a separate input buffer of
    // `secondSize` bytes only when that is over 4.
    GateBuffer(std::size_t size, std::size_t secondSize, IOCon* owner);
    ~GateBuffer() override;

    // The next chunk handed on starts an object again (gets a length word).
    GateBuffer& resetSyncCount();

    // Appends as many of `bytes` as fit (first moving unread bytes to the
    // front when the room is short and some were consumed) and returns the
    // ones that did not fit. Wakes the owner's reader when bytes are unread.
    std::string_view dataIn(std::string_view bytes);
    // Offset of the 4-byte `pattern` from the read position, wholly within
    // the unread bytes; -1 when it is not there.
    long long find(std::string_view pattern) const;
    // Up to `count` unread bytes at the read position, not consumed.
    std::string peek(std::size_t count) const;
    std::string getLast7() const { return peek(7); }
    // Drops `count` unread bytes (at most those unread).
    void skip(std::size_t count);

    // Consumed bytes a compaction could reclaim (the read position).
    std::uint64_t getFreeIBuf() const { return inPos.load(std::memory_order_acquire); }
    std::size_t getISize() const { return inBuffer->size(); }
    // Discards all input.
    void resetIBuf();
    // Marks whether a reader thread works on the input. The positions and
    // the bytes are read and moved under the buffer's lock in either mode.
    void setThreadSafe();
    // Leaves thread-safe mode once no other thread holds the lock.
    void setThreadUnsafe();

protected:
    std::streamsize xsputn(char const* bytes, std::streamsize count) override;
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsgetn(char* destination, std::streamsize count) override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize showmanyc() override;
    int_type pbackfail(int_type c) override;
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type, std::ios_base::openmode) override;

private:
    std::unique_lock<std::mutex> guard() const;
    std::uint64_t unread() const
    {
        return inFill.load(std::memory_order_acquire) - inPos.load(std::memory_order_acquire);
    }

    // inFill is moved by the appending thread, inPos and readProgress by
    // the reader (and by a compaction), all under bufferMutex; the atomics
    // let getFreeIBuf and showmanyc look without it.
    std::atomic<std::uint64_t> inFill{0};
    std::uint64_t outPos = 0;
    std::atomic<std::uint64_t> inPos{0};
    std::uint64_t readProgress = 0;
    std::string outBuffer;
    std::string separateInBuffer;
    std::string* inBuffer;
    mutable std::mutex bufferMutex;
    std::atomic<bool> threadSafe{false};
    std::int32_t syncCount = 0;
    IOCon* owner;
};

} // namespace qv2core
