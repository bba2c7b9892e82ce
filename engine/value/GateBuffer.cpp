/*
 * Cuts written bytes into chunks for the owning connection and queues received bytes until a
 * reader takes them. Output collects in outBuffer up to outPos and leaves through sync, which
 * xsputn and overflow call as soon as the buffer is full. Input enters through dataIn at inFill
 * and is consumed at inPos by xsgetn, uflow and skip. No get or put area is set up, so the
 * stream's reads and writes arrive at the virtual methods here.
 */
#include "engine/value/GateBuffer.h"

#include "engine/value/IOCon.h"

#include <algorithm>
#include <cstring>

namespace qv2core {

GateBuffer::GateBuffer(std::size_t size, std::size_t secondSize, IOCon* owner)
    : outBuffer(size, '\0'), inBuffer(&outBuffer), owner(owner)
{
    // IOCon passes extra + 4, so an extra of 0 arrives as 4 and input shares outBuffer.
    if (secondSize > 4) {
        separateInBuffer.assign(secondSize, '\0');
        inBuffer = &separateInBuffer;
    }
}

GateBuffer::~GateBuffer() = default;

// The mutex is not recursive: code holding this guard may call unread(), which just loads atomics,
// but not another locking method.
std::unique_lock<std::mutex> GateBuffer::guard() const
{
    // Taken in either mode: the receiving thread appends and compacts
    // while a reader, on whichever thread, looks at the unread bytes.
    return std::unique_lock(bufferMutex);
}

GateBuffer& GateBuffer::resetSyncCount()
{
    syncCount = 0;
    return *this;
}

// ------------------------------------------------------------------ output

std::streamsize GateBuffer::xsputn(char const* bytes, std::streamsize count)
{
    // With an empty 8-byte buffer, 20 bytes leave as two chunks of 8, and the last 4 stay until a
    // sync.
    std::streamsize left = count;
    while (left > 0) {
        auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, outBuffer.size() - outPos));
        std::memcpy(outBuffer.data() + outPos, bytes, piece);
        outPos += piece;
        bytes += piece;
        left -= static_cast<std::streamsize>(piece);
        if (separateInBuffer.empty())
            inFill.store(outPos, std::memory_order_release);
        if (outPos == outBuffer.size())
            sync();
    }
    return count;
}

GateBuffer::int_type GateBuffer::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        outBuffer[outPos++] = traits_type::to_char_type(c);
        if (outPos == outBuffer.size())
            sync();
    }
    return 0;
}

int GateBuffer::sync()
{
    // An empty sync leaves syncCount alone, so the first real chunk still gets its length word.
    if (outPos == 0)
        return 0;
    std::string packet;
    if (syncCount == 0) {
        std::uint32_t word = outPos < outBuffer.size() ? static_cast<std::uint32_t>(outPos) : 0;
        packet.reserve(outPos + 4);
        packet.append(reinterpret_cast<char const*>(&word), 4);
    }
    packet.append(outBuffer.data(), outPos);
    ++syncCount;
    outPos = 0;
    if (owner)
        owner->dataOut(packet);
    return 0;
}

// ------------------------------------------------------------------- input

std::string_view GateBuffer::dataIn(std::string_view bytes)
{
    std::size_t n;
    bool waiting;
    {
        auto lock = guard();
        std::uint64_t fill = inFill.load(std::memory_order_acquire);
        std::uint64_t pos = inPos.load(std::memory_order_acquire);
        // Size 16, fill 14, position 10, 5 bytes arriving: 2 are free, so the 4 unread bytes move
        // to the front and the fill ends at 9.
        if (inBuffer->size() - fill < bytes.size() && pos != 0) {
            std::memmove(inBuffer->data(), inBuffer->data() + pos, fill - pos);
            fill -= pos;
            inFill.store(fill, std::memory_order_release);
            inPos.store(0, std::memory_order_release);
        }
        n = std::min<std::size_t>(bytes.size(), inBuffer->size() - fill);
        std::memcpy(inBuffer->data() + fill, bytes.data(), n);
        inFill.store(fill + n, std::memory_order_release);
        waiting = unread() > 0;
    }
    // Notified after the lock is released, since the woken reader needs the same mutex.
    if (waiting && owner)
        owner->notify(0);
    // The rest is a view into the caller's memory and lives no longer than that.
    return bytes.substr(n);
}

long long GateBuffer::find(std::string_view pattern) const
{
    auto lock = guard();
    std::uint64_t pos = inPos.load(std::memory_order_acquire);
    std::uint64_t fill = inFill.load(std::memory_order_acquire);
    if (fill - pos <= 3)
        return -1;
    std::string_view unreadBytes(inBuffer->data() + pos, fill - pos);
    std::size_t at = unreadBytes.find(pattern);
    return at == std::string_view::npos ? -1 : static_cast<long long>(at);
}

std::string GateBuffer::peek(std::size_t count) const
{
    auto lock = guard();
    std::uint64_t pos = inPos.load(std::memory_order_acquire);
    return std::string(inBuffer->data() + pos, std::min<std::uint64_t>(unread(), count));
}

void GateBuffer::skip(std::size_t count)
{
    auto lock = guard();
    // Clamping keeps inPos from passing inFill; otherwise the unsigned difference in unread()
    // would wrap.
    inPos.store(inPos.load(std::memory_order_acquire) + std::min<std::uint64_t>(count, unread()),
                std::memory_order_release);
}

void GateBuffer::resetIBuf()
{
    auto lock = guard();
    inFill.store(0, std::memory_order_release);
    inPos.store(0, std::memory_order_release);
    // A request left half served is forgotten too, or the next one would begin writing partway
    // into its destination.
    readProgress = 0;
}

void GateBuffer::setThreadSafe()
{
    threadSafe.store(true, std::memory_order_release);
}

void GateBuffer::setThreadUnsafe()
{
    std::lock_guard lock(bufferMutex);
    threadSafe.store(false, std::memory_order_release);
}

std::streamsize GateBuffer::xsgetn(char* destination, std::streamsize count)
{
    auto lock = guard();
    auto wanted = static_cast<std::uint64_t>(count);
    std::uint64_t pos = inPos.load(std::memory_order_acquire);
    // For 8 bytes with 3 unread, the first call copies 3 and returns 3; the repeat must pass the
    // same destination and count, copies 5 behind them and returns 8.
    std::uint64_t len = std::min(wanted - std::min(readProgress, wanted), unread());
    std::memcpy(destination + readProgress, inBuffer->data() + pos, len);
    readProgress += len;
    inPos.store(pos + len, std::memory_order_release);
    if (readProgress >= wanted) {
        readProgress = 0;
        return count;
    }
    return static_cast<std::streamsize>(len);
}

GateBuffer::int_type GateBuffer::underflow()
{
    auto lock = guard();
    if (unread() == 0)
        return traits_type::eof();
    return traits_type::to_int_type((*inBuffer)[inPos.load(std::memory_order_acquire)]);
}

// The inherited uflow would advance a get pointer that does not exist here, so inPos is advanced
// instead.
GateBuffer::int_type GateBuffer::uflow()
{
    auto lock = guard();
    if (unread() == 0)
        return traits_type::eof();
    std::uint64_t pos = inPos.load(std::memory_order_acquire);
    inPos.store(pos + 1, std::memory_order_release);
    return traits_type::to_int_type((*inBuffer)[pos]);
}

// Reached through in_avail(); 0 means nothing is buffered now, not that the input has ended.
std::streamsize GateBuffer::showmanyc()
{
    return static_cast<std::streamsize>(unread());
}

GateBuffer::int_type GateBuffer::pbackfail(int_type)
{
    return 0;
}

GateBuffer::pos_type GateBuffer::seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode)
{
    return pos_type(off_type(-1));
}

GateBuffer::pos_type GateBuffer::seekpos(pos_type, std::ios_base::openmode)
{
    return pos_type(off_type(-1));
}

} // namespace qv2core
