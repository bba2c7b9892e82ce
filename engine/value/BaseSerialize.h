#pragma once

// Resumable binary serialisers: each turns one item into bytes, or bytes back
// into one item, one caller-supplied buffer at a time, and keeps its place
// between calls, so an item of any size moves packet by packet without its
// whole byte image ever being built. Numbers are little-endian, texts and
// containers carry an unsigned 32-bit length or count, nothing is padded.
//
// Two byte forms exist for every object: this buffer form, used for gate
// transfers (the I/O handler's framing), and the stream form of IOCon, used
// for files and stream connections. For values they give the same bytes, but
// some classes differ (a message's stream form carries its keep byte, a
// macro's its format version), so each form is only ever read by its own
// reader: bytes from a serialiser go to a serialiser, bytes from toIOCon to
// fromIOCon.

#include "engine/value/DecodeBudget.h"
#include "engine/value/NodePool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv2core {

static_assert(std::endian::native == std::endian::little, "the byte forms copy numbers as they lie in memory");

// Limits on what a reader accepts from bytes. A text or container that claims
// more, or values nested deeper, end the read as failed; texts and containers
// below the limits still grow only as their bytes arrive, so a short packet
// cannot make the reader allocate what it merely announces (a text takes its
// whole announced length once its first TextFirstReserve bytes are in, so
// that a long text is not copied again at every growth). Writers keep the
// same limits: what no reader would take is refused when it is written.
inline constexpr std::uint32_t MaxSerialText = std::uint32_t(1) << 27;   // bytes of one text
inline constexpr std::uint32_t MaxSerialCount = std::uint32_t(1) << 24;  // elements of one container
inline constexpr unsigned MaxSerialDepth = 256;                          // values inside values
inline constexpr std::size_t TextFirstReserve = std::size_t(1) << 16;

// Copies min(wanted, available) bytes, nothing when wanted is 0 or less;
// returns the number copied.
long long bufCopy(void* destination, void const* source, long long wanted, long long available);

class BaseSerialize {
public:
    explicit BaseSerialize(bool const& flag) : flag(flag) { ++bCount; }
    BaseSerialize(BaseSerialize const&) = delete;
    BaseSerialize& operator=(BaseSerialize const&) = delete;

    // Writes the item's next bytes from `used` on, never at or past `size`,
    // and advances `used`. Returns false once the item is complete (also
    // when its last byte is the buffer's last), true when the buffer filled
    // first; the next call continues exactly there.
    virtual bool toBuffer(char* buffer, unsigned long size, unsigned long& used) = 0;
    // Consumes the item's next bytes from `used` up to `size`. Returns false
    // once the item is complete, true when the bytes ran out first.
    virtual bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) = 0;
    virtual ~BaseSerialize() { --bCount; }

    // Every object framed or read makes and frees a few serialisers: they
    // live in blocks of the node pool, not of the general heap. The size
    // comes from the virtual destructor, so a serialiser freed through any
    // base goes back to its own class of blocks.
    static void* operator new(std::size_t bytes) { return nodepool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { nodepool::deallocate(p, bytes); }

    // A reader that met bytes beyond its limits stops, reports complete and
    // says so here; the item then holds what was read before. A writer that
    // met an item beyond the limits stops the same way; the bytes it wrote
    // are no whole item.
    bool hasFailed() const { return failed; }

    // The serialiser of an item by its static type; the caller owns it.
    // Defined with the value serialisers (ValueSerializer.h).
    template <class T>
    static BaseSerialize* createSerializer(T& item, bool const& flag);

    // Serialisers alive in the process; a count that keeps rising shows
    // serialisers that are never released.
    static inline std::atomic<std::uint32_t> bCount{0};

protected:
    // Takes over the failure of a finished child; true when it failed.
    bool inheritFailure(BaseSerialize const& child)
    {
        failed = failed || child.failed;
        return failed;
    }

    bool flag;
    bool failed = false;
};

// Progress of a fixed-width number (at most 8 bytes) through buffers.
struct FixedBytes {
    unsigned char bytes[8] = {};
    std::uint8_t width = 0;
    std::uint8_t moved = 0;

    void start(void const* source, std::uint8_t size)
    {
        std::memcpy(bytes, source, size);
        width = size;
        moved = 0;
    }
    void startRead(std::uint8_t size)
    {
        std::memset(bytes, 0, sizeof bytes);
        width = size;
        moved = 0;
    }
    // Both return true once all bytes have moved.
    bool write(char* buffer, unsigned long size, unsigned long& used)
    {
        long long n = bufCopy(buffer + used, bytes + moved, width - moved, static_cast<long long>(size - used));
        used += static_cast<unsigned long>(n);
        moved = static_cast<std::uint8_t>(moved + n);
        return moved == width;
    }
    bool read(char const* buffer, unsigned long size, unsigned long& used)
    {
        long long n = bufCopy(bytes + moved, buffer + used, width - moved, static_cast<long long>(size - used));
        used += static_cast<unsigned long>(n);
        moved = static_cast<std::uint8_t>(moved + n);
        return moved == width;
    }
    std::uint32_t u32() const
    {
        std::uint32_t value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
};

// Progress of one text (32-bit length, then the bytes) through buffers.
class TextCursor {
public:
    enum Result { Done, More, Failed };

    // False for a text longer than a reader takes; nothing is then written.
    [[nodiscard]] bool startWrite(std::size_t length)
    {
        if (length > MaxSerialText)
            return false;
        auto prefix = static_cast<std::uint32_t>(length);
        lengthBytes.start(&prefix, 4);
        moved = 0;
        return true;
    }
    // True once the whole text is out.
    bool write(std::string_view text, char* buffer, unsigned long size, unsigned long& used)
    {
        if (lengthBytes.moved < 4 && !lengthBytes.write(buffer, size, used))
            return false;
        long long n = bufCopy(buffer + used, text.data() + moved, static_cast<long long>(lengthBytes.u32() - moved),
                              static_cast<long long>(size - used));
        used += static_cast<unsigned long>(n);
        moved += static_cast<std::size_t>(n);
        return moved == lengthBytes.u32();
    }

    void startRead()
    {
        lengthBytes.startRead(4);
        moved = 0;
    }
    // Replaces `text` with the text read; it grows as the bytes arrive.
    Result read(std::string& text, char const* buffer, unsigned long size, unsigned long& used)
    {
        if (lengthBytes.moved < 4) {
            if (!lengthBytes.read(buffer, size, used))
                return More;
            std::uint32_t length = lengthBytes.u32();
            if (length > MaxSerialText || !decodeFits(length, 1) || !decodeTake(length))
                return Failed;
            text.clear();
            text.reserve(std::min<std::size_t>(length, TextFirstReserve));
        }
        std::size_t wanted = lengthBytes.u32() - moved;
        std::size_t n = std::min<std::size_t>(wanted, size - used);
        if (text.size() + n > text.capacity())
            text.reserve(lengthBytes.u32());
        text.append(buffer + used, n);
        used += n;
        moved += n;
        return moved == lengthBytes.u32() ? Done : More;
    }

private:
    FixedBytes lengthBytes;
    std::size_t moved = 0;
};

// Progress of the 32-bit element count in front of a container.
class CountPrefix {
public:
    // Done once the count is out, More, or Failed for a count beyond the
    // limit (nothing is then written).
    TextCursor::Result write(std::size_t count, char* buffer, unsigned long size, unsigned long& used)
    {
        if (bytes.width == 0) {
            if (count > MaxSerialCount)
                return TextCursor::Failed;
            auto prefix = static_cast<std::uint32_t>(count);
            bytes.start(&prefix, 4);
        }
        return bytes.write(buffer, size, used) ? TextCursor::Done : TextCursor::More;
    }
    // Done with `count` set, More, or Failed for a count beyond the limit.
    TextCursor::Result read(std::uint32_t& count, char const* buffer, unsigned long size, unsigned long& used)
    {
        if (bytes.width == 0)
            bytes.startRead(4);
        if (!bytes.read(buffer, size, used))
            return TextCursor::More;
        count = bytes.u32();
        return count > MaxSerialCount ? TextCursor::Failed : TextCursor::Done;
    }

private:
    FixedBytes bytes;
};

// One number of type T, as its raw little-endian bytes.
template <class T>
class BasicStruct final : public BaseSerialize {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);

public:
    BasicStruct(T& target, bool const& flag) : BaseSerialize(flag), target(target) {}

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        if (!started) {
            if constexpr (std::is_same_v<T, bool>) {
                unsigned char byte = target ? 1 : 0;
                bytes.start(&byte, 1);
            } else {
                bytes.start(&target, sizeof(T));
            }
            started = true;
        }
        return !bytes.write(buffer, size, used);
    }

    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        if (!started) {
            bytes.startRead(sizeof(T));
            started = true;
        }
        if (!bytes.read(buffer, size, used))
            return true;
        if constexpr (std::is_same_v<T, bool>)
            target = bytes.bytes[0] != 0;
        else
            std::memcpy(&target, bytes.bytes, sizeof(T));
        return false;
    }

private:
    T& target;
    FixedBytes bytes;
    bool started = false;
};

// Writes one text: the base of the owned and the borrowed text serialisers.
template <class T>
class TextWriter : public BaseSerialize {
public:
    TextWriter(T& target, bool const& flag) : BaseSerialize(flag), target(target) {}

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        if (!started) {
            if (!cursor.startWrite(target.size())) {
                this->failed = true;
                return false;
            }
            started = true;
        }
        return !cursor.write(target, buffer, size, used);
    }

protected:
    T& target;
    TextCursor cursor;
    bool started = false;
};

// One owned text. The reader resets itself after each text, so one reader
// can read several texts in turn into the same target.
template <class T>
class StringStruct final : public TextWriter<T> {
public:
    using TextWriter<T>::TextWriter;

    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        if constexpr (std::is_const_v<T>) {
            this->failed = true; // a constant text cannot be read into
            return false;
        } else {
            if (!this->started) {
                this->cursor.startRead();
                this->started = true;
            }
            switch (this->cursor.read(this->target, buffer, size, used)) {
            case TextCursor::More:
                return true;
            case TextCursor::Failed:
                this->failed = true;
                return false;
            case TextCursor::Done:
                break;
            }
            this->started = false;
            return false;
        }
    }
};

// A borrowed text: written like an owned text, never read.
template <class T>
class StringViewStruct final : public TextWriter<T> {
public:
    using TextWriter<T>::TextWriter;

    // Readers always read into owned texts; reaching this is a programming error.
    [[noreturn]] bool fromBuffer(char const*, unsigned long, unsigned long&) override;
};

[[noreturn]] void abortStringViewRead();

template <class T>
bool StringViewStruct<T>::fromBuffer(char const*, unsigned long, unsigned long&)
{
    abortStringViewRead();
}

} // namespace qv2core
