#pragma once

#include <QByteArray>

#include <cstdint>

// Recovery files built byte by byte, for the reader's tests: integers
// little-endian.
namespace recoverybytes {

struct Bytes {
    QByteArray data;

    Bytes& raw(QByteArray const& bytes)
    {
        data += bytes;
        return *this;
    }
    Bytes& little(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            data += char((value >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& u8(std::uint8_t value) { return little(value, 1); }
    Bytes& u16(std::uint16_t value) { return little(value, 2); }
    Bytes& u32(std::uint32_t value) { return little(value, 4); }
    Bytes& i32(std::int32_t value) { return little(std::uint32_t(value), 4); }
    Bytes& u64(std::uint64_t value) { return little(value, 8); }
    // A u64 length and the bytes.
    Bytes& text(QByteArray const& bytes) { return u64(std::uint64_t(bytes.size())).raw(bytes); }
};

} // namespace recoverybytes
