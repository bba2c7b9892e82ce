#pragma once

// The check shared by the fuzz targets that read gate bytes as an object:
// the input is read once from one buffer and once cut into pieces where it
// says; both readers must end at the same byte with the same object, and an
// object read back must write the same bytes each further round.
//
// Input: one byte n (taken modulo 8), then n bytes giving the lengths of the
// first n pieces, then the object bytes (class UID, then the buffer form).

#include "engine/value/BaseSerialize.h"
#include "engine/value/IOObject.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qvfuzz {

struct Read {
    std::shared_ptr<qv2core::IOObject> object;
    long long consumed = -1;
    bool failed = false;
};

inline Read readPieces(std::string const& input, std::vector<std::size_t> const& lengths)
{
    Read result;
    std::unique_ptr<qv2core::BaseSerialize> reader(qv2core::BaseSerialize::createSerializer(result.object, true));
    std::size_t start = 0;
    std::vector<std::size_t> pieces = lengths;
    pieces.push_back(input.size());
    for (std::size_t length : pieces) {
        std::size_t size = std::min(length, input.size() - start);
        std::string piece = input.substr(start, size); // each piece in a buffer of its own
        unsigned long used = 0;
        if (!reader->fromBuffer(piece.data(), piece.size(), used)) {
            result.consumed = static_cast<long long>(start + used);
            result.failed = reader->hasFailed();
            return result;
        }
        if (used != piece.size())
            std::abort();
        start += size;
    }
    return result;
}

inline std::string written(std::shared_ptr<qv2core::IOObject> object)
{
    if (!object)
        return {};
    std::unique_ptr<qv2core::BaseSerialize> writer(qv2core::BaseSerialize::createSerializer(object, true));
    std::string out;
    char buffer[61]; // an odd size, so writes are cut at changing places
    for (;;) {
        unsigned long used = 0;
        bool more = writer->toBuffer(buffer, sizeof buffer, used);
        out.append(buffer, used);
        if (!more)
            return out;
        if (used != sizeof buffer)
            std::abort();
    }
}

// Runs the check on one input; the object read, or none when the input
// holds no complete object. Aborts when the readers or writers disagree.
inline std::shared_ptr<qv2core::IOObject> roundTrip(unsigned char const* data, std::size_t size)
{
    if (size == 0)
        return nullptr;
    std::size_t cuts = data[0] % 8;
    if (size < 1 + cuts)
        return nullptr;
    std::vector<std::size_t> lengths(data + 1, data + 1 + cuts);
    std::string input(reinterpret_cast<char const*>(data) + 1 + cuts, size - 1 - cuts);

    Read whole = readPieces(input, {});
    Read cut = readPieces(input, lengths);
    if (whole.consumed != cut.consumed || whole.failed != cut.failed)
        std::abort();
    if (whole.consumed < 0 || whole.failed)
        return nullptr;
    std::string once = written(whole.object);
    if (written(cut.object) != once)
        std::abort();

    Read again = readPieces(once, {});
    if (again.consumed != static_cast<long long>(once.size()) || again.failed)
        std::abort();
    std::string twice = written(again.object);
    Read third = readPieces(twice, {});
    if (written(third.object) != twice)
        std::abort();
    return whole.object;
}

} // namespace qvfuzz
