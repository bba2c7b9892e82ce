#include "engine/drivers/mqtt/MQTTPacketReader.h"

#include <algorithm>

namespace qv2core {

MQTTPacketReader::MQTTPacketReader(std::size_t maxPacketBytes)
    : limit(std::clamp<std::size_t>(maxPacketBytes, 2, MaxPacketBytes))
{
}

MQTTPacketReader::Status MQTTPacketReader::take(std::string_view& input, std::string& packet)
{
    if (isBroken) {
        input = {};
        return Status::Broken;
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
        } else if (buffer.size() == 5) {
            // Four length bytes, all with the continuation bit.
            isBroken = true;
        }
        if (expected > limit)
            isBroken = true;
        if (isBroken) {
            input = {};
            return Status::Broken;
        }
    }
    std::size_t const part = std::min(expected - buffer.size(), input.size());
    buffer.append(input.substr(0, part));
    input.remove_prefix(part);
    if (buffer.size() < expected)
        return Status::NeedMore;
    packet = std::move(buffer);
    buffer.clear();
    expected = 0;
    return Status::Packet;
}

MQTTPacketReader::Result MQTTPacketReader::read(std::string_view& input, std::uint8_t level)
{
    Result result{Status::NeedMore, nullptr, {}};
    result.status = take(input, result.bytes);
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
    expected = 0;
    isBroken = false;
}

} // namespace qv2core
