#include "designer/codeeditor/RecoveryFormat.h"

#include "ravik/core/Exceptions.h"

#include <QStringEncoder>
#include <QtEndian>

#include <cerrno>

void RecoveryWriter::put(char const* data, qsizetype size)
{
    if (data_.size() + size > RecoveryLimits::MaxFileBytes)
        throw ravik::IOException(QStringLiteral("the recovery file would be larger than %1 bytes")
                                     .arg(RecoveryLimits::MaxFileBytes),
                                 EFBIG);
    data_.append(data, size);
}

void RecoveryWriter::u8(std::uint8_t value)
{
    put(reinterpret_cast<char const*>(&value), 1);
}

void RecoveryWriter::u16(std::uint16_t value)
{
    std::uint16_t const stored = qToLittleEndian(value);
    put(reinterpret_cast<char const*>(&stored), sizeof stored);
}

void RecoveryWriter::u32(std::uint32_t value)
{
    std::uint32_t const stored = qToLittleEndian(value);
    put(reinterpret_cast<char const*>(&stored), sizeof stored);
}

void RecoveryWriter::i32(std::int32_t value)
{
    u32(std::uint32_t(value));
}

void RecoveryWriter::u64(std::uint64_t value)
{
    std::uint64_t const stored = qToLittleEndian(value);
    put(reinterpret_cast<char const*>(&stored), sizeof stored);
}

void RecoveryWriter::bytes(QByteArray const& data)
{
    put(data.constData(), data.size());
}

void RecoveryWriter::utf8(QStringView text)
{
    // Encoded in place, without a copy of the bytes on the way.
    QStringEncoder encoder(QStringEncoder::Utf8);
    qsizetype const start = data_.size();
    qsizetype const room = encoder.requiredSpace(text.size());
    if (start + room > RecoveryLimits::MaxFileBytes)
        throw ravik::IOException(QStringLiteral("the recovery file would be larger than %1 bytes")
                                     .arg(RecoveryLimits::MaxFileBytes),
                                 EFBIG);
    data_.resize(start + room);
    char* const end = encoder.appendToBuffer(data_.data() + start, text);
    data_.resize(end - data_.constData());
}

void RecoveryWriter::u32At(qsizetype at, std::uint32_t value)
{
    qToLittleEndian(value, data_.data() + at);
}

void RecoveryReader::damaged(char const* what)
{
    throw ravik::UnsupportedFormatException(QStringLiteral("damaged recovery file: %1").arg(QLatin1String(what)));
}

char const* RecoveryReader::take(qsizetype size)
{
    if (size > remaining())
        damaged("it ends early");
    char const* at = data_.constData() + position_;
    position_ += size;
    return at;
}

std::uint8_t RecoveryReader::u8()
{
    return std::uint8_t(*take(1));
}

std::uint16_t RecoveryReader::u16()
{
    return qFromLittleEndian<std::uint16_t>(take(2));
}

std::uint32_t RecoveryReader::u32()
{
    return qFromLittleEndian<std::uint32_t>(take(4));
}

std::int32_t RecoveryReader::i32()
{
    return std::int32_t(u32());
}

std::uint64_t RecoveryReader::u64()
{
    return qFromLittleEndian<std::uint64_t>(take(8));
}

QByteArray RecoveryReader::bytes(std::uint64_t length)
{
    if (length > std::uint64_t(remaining()))
        damaged("a length runs past its end");
    qsizetype const size = qsizetype(length);
    return QByteArray(take(size), size);
}

void RecoveryReader::countEntries(std::int64_t count)
{
    entries_ += count;
    if (entries_ > RecoveryLimits::MaxDictionaryEntries)
        damaged("its completion dictionary has too many entries");
}
