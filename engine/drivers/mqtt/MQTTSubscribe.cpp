#include "engine/drivers/mqtt/MQTTSubscribe.h"

#include <algorithm>

namespace qv2core {

MQTTSubscribe::MQTTSubscribe() : MQTTPacket(SUBSCRIBE | 0x02, true) {}

bool MQTTSubscribe::addTopic(std::string_view topic, std::uint8_t qos, bool noLocal, bool retainAsPublished,
                             std::uint8_t retainHandling)
{
    if (qos > 2 || retainHandling > 2)
        return false;
    std::string encoded = getEncodedString(topic);
    if (encoded.empty())
        return false;
    std::uint8_t options = qos;
    if (level >= 5)
        options |= (noLocal ? 0x04 : 0) | (retainAsPublished ? 0x08 : 0) | (retainHandling << 4);
    std::erase_if(entries, [&](Entry const& entry) { return entry.topic == encoded; });
    entries.push_back({std::move(encoded), options});
    return true;
}

std::map<std::string, std::uint8_t> MQTTSubscribe::getTopics() const
{
    std::map<std::string, std::uint8_t> topics;
    for (Entry const& entry : entries) {
        std::string topic;
        decodeString(entry.topic, topic, 0);
        topics[topic] = entry.options;
    }
    return topics;
}

bool MQTTSubscribe::removeTopic(std::string_view topic)
{
    std::string const encoded = getEncodedString(topic);
    return std::erase_if(entries, [&](Entry const& entry) { return entry.topic == encoded; }) > 0;
}


std::string MQTTSubscribe::toData() const
{
    std::string body = identifierAndProperties();
    for (Entry const& entry : entries) {
        body += entry.topic;
        body += char(entry.options);
    }
    return body;
}

bool MQTTSubscribe::fromData(std::string_view bytes, std::size_t offset)
{
    if (!readIdentifierAndProperties(bytes, offset))
        return false;
    entries.clear();
    while (offset < bytes.size()) {
        std::string topic;
        std::size_t const used = decodeString(bytes, topic, offset);
        if (used == 0 || bytes.size() - offset - used < 1)
            return false;
        entries.push_back({std::string(bytes.substr(offset, used)), std::uint8_t(bytes[offset + used])});
        offset += used + 1;
    }
    return true;
}

MQTTUnsubscribe::MQTTUnsubscribe() : MQTTPacket(UNSUBSCRIBE | 0x02, true) {}

bool MQTTUnsubscribe::addTopic(std::string_view topic)
{
    std::string encoded = getEncodedString(topic);
    if (encoded.empty())
        return false;
    std::erase(topics, encoded);
    topics.push_back(std::move(encoded));
    return true;
}

std::vector<std::string> MQTTUnsubscribe::getTopics() const
{
    std::vector<std::string> decoded;
    for (std::string const& encoded : topics)
        decodeString(encoded, decoded.emplace_back(), 0);
    return decoded;
}

bool MQTTUnsubscribe::removeTopic(std::string_view topic)
{
    return std::erase(topics, getEncodedString(topic)) > 0;
}


std::string MQTTUnsubscribe::toData() const
{
    std::string body = identifierAndProperties();
    for (std::string const& topic : topics)
        body += topic;
    return body;
}

bool MQTTUnsubscribe::fromData(std::string_view bytes, std::size_t offset)
{
    if (!readIdentifierAndProperties(bytes, offset))
        return false;
    topics.clear();
    while (offset < bytes.size()) {
        std::string topic;
        std::size_t const used = decodeString(bytes, topic, offset);
        if (used == 0)
            return false;
        topics.emplace_back(bytes.substr(offset, used));
        offset += used;
    }
    return true;
}

MQTTSuback::MQTTSuback(Type type) : MQTTPacket(type, true) {}

bool MQTTSuback::setReasonCode(std::size_t index, std::uint8_t code)
{
    if (!carriesCodes() || index >= MaxRemainingLength)
        return false;
    if (index >= codes.size())
        codes.resize(index + 1, '\0');
    codes[index] = char(code);
    return true;
}

bool MQTTSuback::setReasonCode(std::string_view list)
{
    if (!carriesCodes())
        return false;
    codes = list;
    return true;
}

int MQTTSuback::getReasoncCode(std::size_t index) const
{
    return index < codes.size() ? int(std::uint8_t(codes[index])) : -1;
}


std::string MQTTSuback::toData() const
{
    std::string body = identifierAndProperties();
    if (carriesCodes())
        body += codes;
    return body;
}

bool MQTTSuback::fromData(std::string_view bytes, std::size_t offset)
{
    if (!readIdentifierAndProperties(bytes, offset))
        return false;
    if (carriesCodes())
        codes.assign(bytes.substr(offset));
    return true;
}

} // namespace qv2core
