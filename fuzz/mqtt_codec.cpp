// Reads arbitrary bytes as MQTT packets. Whatever the codec accepts must
// write out again, and what it writes must read back to a packet that
// writes the same bytes. The same bytes cut into pieces by the packet
// reader must give the same packets, refusals and skipped packets as in one
// piece, and the reader never holds more than its limit.
//
// Input: one byte whose low bit picks the protocol level (4 or 5) and whose
// other bits give the piece size less one; the rest is the packet or stream.
#include "engine/drivers/mqtt/MQTTPacketReader.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

using namespace qv2core;

namespace {

// The codec reports refusals on the error stream; the run needs only its
// findings.
[[maybe_unused]] bool const quiet = (std::cerr.rdbuf(nullptr), true);

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void roundTrip(std::string_view bytes, std::uint8_t level)
{
    auto packet = MQTTPacket::createFromString(bytes, level);
    if (!packet)
        return;
    std::string const written = packet->data();
    check(!written.empty());
    auto again = MQTTPacket::createFromString(written, level);
    check(again != nullptr);
    check(again->getHeader() == packet->getHeader());
    check(again->getPacketIdentifier() == packet->getPacketIdentifier());
    check(again->data() == written);
}

struct Piece {
    MQTTPacketReader::Status status;
    std::string bytes;
    std::size_t skippedSize;
    bool operator==(Piece const&) const = default;
};

std::vector<Piece> readStream(std::string_view stream, std::size_t piece, std::size_t limit, std::uint8_t level)
{
    MQTTPacketReader reader(limit);
    std::vector<Piece> pieces;
    while (!stream.empty()) {
        std::string_view input = stream.substr(0, piece);
        stream.remove_prefix(input.size());
        while (!input.empty()) {
            std::size_t const before = input.size();
            auto result = reader.read(input, level);
            check(reader.buffered() <= limit);
            if (result.status == MQTTPacketReader::Status::NeedMore) {
                check(input.empty());
                break;
            }
            check(input.size() < before || result.status == MQTTPacketReader::Status::Broken);
            if (result.status == MQTTPacketReader::Status::Packet)
                check(result.packet && result.packet->data() == MQTTPacket::createFromString(result.bytes, level)->data());
            // A skipped packet was announced above the limit; of it only
            // a head within the limit is kept.
            if (result.status == MQTTPacketReader::Status::Skipped)
                check(result.skippedSize > limit && result.bytes.size() <= limit && !result.bytes.empty());
            pieces.push_back({result.status, std::move(result.bytes), result.skippedSize});
            if (result.status == MQTTPacketReader::Status::Broken)
                return pieces;
        }
    }
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::uint8_t const level = (data[0] & 1) ? 5 : 4;
    std::size_t const piece = (data[0] >> 1) + 1;
    std::string_view const bytes(reinterpret_cast<char const*>(data + 1), size - 1);
    roundTrip(bytes, level);
    std::size_t const limit = 4096;
    check(readStream(bytes, piece, limit, level) == readStream(bytes, bytes.size() + 1, limit, level));
    return 0;
}
