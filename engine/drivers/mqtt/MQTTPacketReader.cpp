#include "engine/drivers/mqtt/MQTTPacketReader.h"

#include <algorithm>

namespace qv2core {

MQTTPacketReader::MQTTPacketReader(std::size_t maxPacketBytes)
    : limit(std::clamp<std::size_t>(maxPacketBytes, 2, MaxPacketBytes))
{
}

MQTTPacketReader::Status MQTTPacketReader::take(std::string_view& input, std::string_view& packet,
                                                std::size_t* skippedSize)
{
    if (isBroken) {
        input = {};
        return Status::Broken;
    }
    if (handedOut) {
        buffer.clear();
        handedOut = false;
    }
    if (expected == 0 && buffer.empty() && input.size() >= 2) {
        // Most reads bring whole packets: one that lies whole in the input
        // within the limit is not copied. Anything else (a header or body
        // cut off, a packet above the limit, a header that makes no sense)
        // goes the way of bytes that come in pieces.
        std::size_t used = 0;
        std::int32_t const length = MQTTPacket::fromVarLength(input, 1, &used);
        if (length >= 0) {
            std::size_t const whole = 1 + used + std::size_t(length);
            if (whole <= limit && whole <= input.size()) {
                packet = input.substr(0, whole);
                input.remove_prefix(whole);
                return Status::Packet;
            }
        }
    }
    // The fixed header byte by byte, until the remaining length is known.
    while (expected == 0) {
        if (input.empty())
            return Status::NeedMore;
        buffer += input.front();
        input.remove_prefix(1);
        if (buffer.size() < 2)
            continue;
        std::size_t used = 0;
        std::int32_t const length = MQTTPacket::fromVarLength(buffer, 1, &used);
        if (length >= 0) {
            expected = 1 + used + std::size_t(length);
            if (expected > limit) {
                // Above the limit: only the head is kept, the rest dropped.
                skipping = expected;
                expected = std::max(buffer.size(), std::min({expected, buffer.size() + SkippedHeadBytes, limit}));
                skipLeft = skipping - expected;
            }
        } else if (buffer.size() == 5) {
            // Four length bytes, all with the continuation bit.
            isBroken = true;
            input = {};
            return Status::Broken;
        }
    }
    std::size_t const part = std::min(expected - buffer.size(), input.size());
    buffer.append(input.substr(0, part));
    input.remove_prefix(part);
    if (buffer.size() < expected)
        return Status::NeedMore;
    std::size_t const dropped = std::min(skipLeft, input.size());
    input.remove_prefix(dropped);
    skipLeft -= dropped;
    if (skipLeft > 0)
        return Status::NeedMore;
    Status const status = skipping > 0 ? Status::Skipped : Status::Packet;
    if (skipping > 0 && skippedSize)
        *skippedSize = skipping;
    packet = buffer;
    handedOut = true;
    expected = 0;
    skipping = 0;
    return status;
}

MQTTPacketReader::Result MQTTPacketReader::read(std::string_view& input, std::uint8_t level)
{
    Result result{Status::NeedMore, nullptr, {}};
    std::string_view packet;
    result.status = take(input, packet, &result.skippedSize);
    result.bytes.assign(packet);
    if (result.status != Status::Packet)
        return result;
    result.packet = MQTTPacket::createFromString(result.bytes, level);
    if (!result.packet)
        result.status = Status::Refused;
    return result;
}

void MQTTPacketReader::reset()
{
    buffer.clear();
    handedOut = false;
    expected = 0;
    skipping = 0;
    skipLeft = 0;
    isBroken = false;
}

} // namespace qv2core
