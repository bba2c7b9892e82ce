// Reads arbitrary bytes as an object in the buffer form (class UID, then the
// body), once from one buffer and once cut into pieces where the input says,
// and checks that both readers end at the same byte with the same object,
// and that an object read back writes the same bytes each further round.
//
// Input: one byte n (taken modulo 8), then n bytes giving the lengths of the
// first n pieces, then the object bytes.
#include "engine/system/RegisterLib.h"
#include "engine/value/ValueSerializer.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace qv2core;

namespace {

struct Read {
    std::shared_ptr<IOObject> object;
    long long consumed = -1;
    bool failed = false;
};

Read readPieces(std::string const& input, std::vector<std::size_t> const& lengths)
{
    Read result;
    std::unique_ptr<BaseSerialize> reader(BaseSerialize::createSerializer(result.object, true));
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

std::string written(std::shared_ptr<IOObject> object)
{
    std::unique_ptr<BaseSerialize> writer(BaseSerialize::createSerializer(object, true));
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

std::string objectBytes(Read const& read)
{
    return read.object ? written(read.object) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t cuts = data[0] % 8;
    if (size < 1 + cuts)
        return 0;
    std::vector<std::size_t> lengths(data + 1, data + 1 + cuts);
    std::string input(reinterpret_cast<char const*>(data) + 1 + cuts, size - 1 - cuts);

    Read whole = readPieces(input, {});
    Read cut = readPieces(input, lengths);
    if (whole.consumed != cut.consumed || whole.failed != cut.failed)
        std::abort();
    if (whole.consumed < 0 || whole.failed)
        return 0;
    std::string once = objectBytes(whole);
    if (objectBytes(cut) != once)
        std::abort();

    Read again = readPieces(once, {});
    if (again.consumed != static_cast<long long>(once.size()) || again.failed)
        std::abort();
    std::string twice = objectBytes(again);
    Read third = readPieces(twice, {});
    if (objectBytes(third) != twice)
        std::abort();
    return 0;
}
