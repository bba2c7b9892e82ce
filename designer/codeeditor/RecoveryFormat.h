#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <utility>

// The byte level of a document's recovery file: little-endian integers and
// counted byte runs. The limits hold for writer and reader alike, so that
// every file the writer makes can be read back.
namespace RecoveryLimits {

constexpr qint64 MaxFileBytes = qint64(256) << 20;
constexpr std::int64_t MaxSnapshots = 1 << 16;
// Levels of the completion dictionary below the top level.
constexpr int MaxDictionaryDepth = 64;
// Entries of the completion dictionary at all levels together.
constexpr std::int64_t MaxDictionaryEntries = 1 << 20;
// The key length is a 16-bit field.
constexpr qsizetype MaxKeyBytes = 0xFFFF;

} // namespace RecoveryLimits

// Writes integers and byte runs into bytes held in memory. Throws
// ravik::IOException, before the bytes are complete, when they would grow
// beyond a file's limit.
class RecoveryWriter {
public:
    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void i32(std::int32_t value);
    void u64(std::uint64_t value);
    void bytes(QByteArray const& data);
    // The text's UTF-8 bytes.
    void utf8(QStringView text);
    void reserve(qsizetype bytes) { data_.reserve(bytes); }
    // Overwrites four bytes written before, at that offset.
    void u32At(qsizetype at, std::uint32_t value);

    QByteArray const& data() const { return data_; }
    qsizetype size() const { return data_.size(); }

private:
    void put(char const* data, qsizetype size);

    QByteArray data_;
};

// Reads from the bytes of a whole file. Every read is checked against the
// bytes left: a file that ends early, or names a count or length it does
// not hold, throws ravik::UnsupportedFormatException.
class RecoveryReader {
public:
    explicit RecoveryReader(QByteArray data)
        : data_(std::move(data))
    {
    }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32();
    std::uint64_t u64();
    QByteArray bytes(std::uint64_t length);

    qsizetype remaining() const { return data_.size() - position_; }
    bool atEnd() const { return remaining() == 0; }
    // Counts dictionary entries read so far against the limit.
    void countEntries(std::int64_t count);

    [[noreturn]] static void damaged(char const* what);

private:
    char const* take(qsizetype size);

    QByteArray data_;
    qsizetype position_ = 0;
    std::int64_t entries_ = 0;
};
