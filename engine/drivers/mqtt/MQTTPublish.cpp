#include "engine/drivers/mqtt/MQTTPublish.h"

#include <cstring>

namespace qv2core {

MQTTPublish::MQTTPublish() : MQTTPacket(PUBLISH, true) {}

std::size_t MQTTPublish::qos0Size(std::string_view topic, std::string_view payload)
{
    if (topic.size() > 0xFFFF || payload.size() > MaxRemainingLength - 2 - topic.size())
        return 0;
    std::size_t const remaining = 2 + topic.size() + payload.size();
    std::size_t lengthBytes = 1;
    for (std::size_t n = remaining >> 7; n > 0; n >>= 7)
        ++lengthBytes;
    return 1 + lengthBytes + remaining;
}

char* MQTTPublish::putQos0(char* out, std::string_view topic, std::string_view payload)
{
    *out++ = char(PUBLISH);
    for (auto n = std::uint32_t(2 + topic.size() + payload.size());;) {
        auto digit = std::uint8_t(n & 0x7F);
        n >>= 7;
        *out++ = char(n > 0 ? digit | 0x80 : digit);
        if (n == 0)
            break;
    }
    *out++ = char(topic.size() >> 8);
    *out++ = char(topic.size() & 0xFF);
    std::memcpy(out, topic.data(), topic.size());
    out += topic.size();
    std::memcpy(out, payload.data(), payload.size());
    return out + payload.size();
}

bool MQTTPublish::appendQos0(std::string& out, std::string_view topic, std::string_view payload)
{
    std::size_t const size = qos0Size(topic, payload);
    if (size == 0)
        return false;
    std::size_t const at = out.size();
    out.resize(at + size);
    putQos0(out.data() + at, topic, payload);
    return true;
}

std::optional<MQTTPublish::Qos0Parts> MQTTPublish::readQos0(std::string_view packet)
{
    // PUBLISH, neither duplicate nor QoS bits; the retain bit may be set.
    if (packet.empty() || (std::uint8_t(packet[0]) & 0xFE) != PUBLISH)
        return std::nullopt;
    std::size_t used = 0;
    std::int32_t const length = fromVarLength(packet, 1, &used);
    std::size_t const topicAt = 1 + used;
    if (length < 2 || packet.size() - topicAt != std::size_t(length))
        return std::nullopt;
    std::size_t const topicSize = std::size_t(std::uint8_t(packet[topicAt])) << 8 | std::uint8_t(packet[topicAt + 1]);
    if (topicSize > std::size_t(length) - 2)
        return std::nullopt;
    // Both parts lie inside the packet, as checked: taken without the
    // checks of substr.
    char const* const topic = packet.data() + topicAt + 2;
    return Qos0Parts{std::string_view(topic, topicSize),
                     std::string_view(topic + topicSize, std::size_t(length) - 2 - topicSize),
                     (std::uint8_t(packet[0]) & 0x01) != 0};
}

bool MQTTPublish::setTopicName(std::string_view name)
{
    return storeEncoded(topic, name);
}

bool MQTTPublish::setQos(std::uint8_t qos)
{
    if (qos > 2)
        return false;
    header = std::uint8_t((header & ~0x06) | (qos << 1));
    return true;
}


std::string MQTTPublish::toData() const
{
    std::string body = topic;
    if (getQos() > 0)
        putIdentifier(body);
    putProperties(body);
    body += payload;
    return body;
}

bool MQTTPublish::fromData(std::string_view bytes, std::size_t offset)
{
    // Both QoS bits set is a reserved value: the packet is malformed.
    if (getQos() > 2)
        return false;
    std::string name;
    std::size_t const used = decodeString(bytes, name, offset);
    if (used == 0)
        return false;
    topic.assign(bytes.substr(offset, used));
    offset += used;
    if (getQos() > 0 && !readIdentifier(bytes, offset))
        return false;
    if (!readProperties(bytes, offset))
        return false;
    payload.assign(bytes.substr(offset));
    return true;
}

MQTTPuback::MQTTPuback(Type type) : MQTTPacket(type == PUBREL ? std::uint8_t(PUBREL | 0x02) : std::uint8_t(type), true)
{
}


std::string MQTTPuback::toData() const
{
    std::string body;
    putIdentifier(body);
    if (level >= 5) {
        body += char(reasonCode);
        putProperties(body);
    }
    return body;
}

bool MQTTPuback::fromData(std::string_view bytes, std::size_t offset)
{
    if (!readIdentifier(bytes, offset))
        return false;
    // At level 5 the reason code and then the properties may be left out:
    // the code is then 0 and the list empty.
    if (level < 5 || offset == bytes.size())
        return true;
    reasonCode = std::uint8_t(bytes[offset++]);
    return offset == bytes.size() || readProperties(bytes, offset);
}

} // namespace qv2core
