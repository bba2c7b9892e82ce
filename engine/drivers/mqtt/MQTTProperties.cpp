#include "engine/drivers/mqtt/MQTTProperties.h"

#include "engine/drivers/mqtt/MQTTPacket.h"

#include <algorithm>
#include <initializer_list>

namespace qv2core {

namespace {

// Packet types as bits: bit n stands for the type byte n << 4; bit 0, the
// otherwise unused type 0, for a CONNECT's will.
constexpr std::uint16_t bits(std::initializer_list<std::uint8_t> types)
{
    std::uint16_t set = 0;
    for (std::uint8_t type : types)
        set |= std::uint16_t(1u << (type >> 4));
    return set;
}

constexpr std::uint8_t Will = MQTTProperties::WillProperties;
constexpr std::uint8_t Connect = 0x10, Connack = 0x20, Publish = 0x30, Puback = 0x40, Pubrec = 0x50,
                       Pubrel = 0x60, Pubcomp = 0x70, Subscribe = 0x80, Suback = 0x90, Unsubscribe = 0xA0,
                       Unsuback = 0xB0, Disconnect = 0xE0, Auth = 0xF0;

struct PropertyInfo {
    std::uint8_t id;
    int width;
    std::uint16_t packets;
};

// The properties of MQTT 5.0: the width of each value and the packets that
// may carry it.
constexpr PropertyInfo propertyTable[] = {
    {MQTTProperties::PayloadFormatIndicator, 1, bits({Publish, Will})},
    {MQTTProperties::MessageExpiryInterval, 4, bits({Publish, Will})},
    {MQTTProperties::ContentType, 0, bits({Publish, Will})},
    {MQTTProperties::ResponseTopic, 0, bits({Publish, Will})},
    {MQTTProperties::CorrelationData, 0, bits({Publish, Will})},
    {MQTTProperties::SubscriptionIdentifier, 5, bits({Publish, Subscribe})},
    {MQTTProperties::SessionExpiryInterval, 4, bits({Connect, Connack, Disconnect})},
    {MQTTProperties::AssignedClientIdentifier, 0, bits({Connack})},
    {MQTTProperties::ServerKeepAlive, 2, bits({Connack})},
    {MQTTProperties::AuthenticationMethod, 0, bits({Connect, Connack, Auth})},
    {MQTTProperties::AuthenticationData, 0, bits({Connect, Connack, Auth})},
    {MQTTProperties::RequestProblemInformation, 1, bits({Connect})},
    {MQTTProperties::WillDelayInterval, 4, bits({Will})},
    {MQTTProperties::RequestResponseInformation, 1, bits({Connect})},
    {MQTTProperties::ResponseInformation, 0, bits({Connack})},
    {MQTTProperties::ServerReference, 0, bits({Connack, Disconnect})},
    {MQTTProperties::ReasonString, 0,
     bits({Connack, Puback, Pubrec, Pubrel, Pubcomp, Suback, Unsuback, Disconnect, Auth})},
    {MQTTProperties::ReceiveMaximum, 2, bits({Connect, Connack})},
    {MQTTProperties::TopicAliasMaximum, 2, bits({Connect, Connack})},
    {MQTTProperties::TopicAlias, 2, bits({Publish})},
    {MQTTProperties::MaximumQoS, 1, bits({Connack})},
    {MQTTProperties::RetainAvailable, 1, bits({Connack})},
    {MQTTProperties::UserProperty, 0,
     bits({Will, Connect, Connack, Publish, Puback, Pubrec, Pubrel, Pubcomp, Subscribe, Suback, Unsubscribe,
           Unsuback, Disconnect, Auth})},
    {MQTTProperties::MaximumPacketSize, 4, bits({Connect, Connack})},
    {MQTTProperties::WildcardSubscriptionAvailable, 1, bits({Connack})},
    {MQTTProperties::SubscriptionIdentifierAvailable, 1, bits({Connack})},
    {MQTTProperties::SharedSubscriptionAvailable, 1, bits({Connack})},
};

PropertyInfo const* findProperty(std::uint8_t id)
{
    for (PropertyInfo const& info : propertyTable)
        if (info.id == id)
            return &info;
    return nullptr;
}

} // namespace

int MQTTProperties::propertySize(std::uint8_t id)
{
    PropertyInfo const* info = findProperty(id);
    return info ? info->width : -1;
}

bool MQTTProperties::allowedIn(std::uint8_t id, std::uint8_t type)
{
    PropertyInfo const* info = findProperty(id);
    return info && (info->packets & (1u << (type >> 4)));
}

bool MQTTProperties::setProperty(std::uint8_t id, std::string value)
{
    if (propertySize(id) < 0 || id == UserProperty)
        return false;
    values[id] = std::move(value);
    return true;
}

void MQTTProperties::setUserProperty(std::string pair)
{
    userProperties.push_back(std::move(pair));
}

bool MQTTProperties::getProperty(std::uint8_t id, std::string& value) const
{
    if (id == UserProperty) {
        for (std::string const& pair : userProperties) {
            std::string key;
            std::size_t used = MQTTPacket::decodeString(pair, key, 0);
            if (used != 0 && key == value) {
                value = pair.substr(used);
                return true;
            }
        }
        return false;
    }
    auto found = values.find(id);
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}

bool MQTTProperties::removeProperty(std::uint8_t id)
{
    return values.erase(id) > 0;
}

bool MQTTProperties::removeUserProperty(std::string_view encodedKey)
{
    auto found = std::find_if(userProperties.begin(), userProperties.end(),
                              [&](std::string const& pair) { return pair.starts_with(encodedKey); });
    if (found == userProperties.end())
        return false;
    userProperties.erase(found);
    return true;
}

void MQTTProperties::clear()
{
    values.clear();
    userProperties.clear();
}

std::string MQTTProperties::toData() const
{
    std::string list;
    for (auto const& [id, value] : values) {
        list += char(id);
        list += value;
    }
    for (std::string const& pair : userProperties) {
        list += char(UserProperty);
        list += pair;
    }
    // A list too long for its length field is also too long for the packet
    // around it, whose data() then refuses to write.
    return MQTTPacket::toVarLength(std::uint32_t(std::min<std::size_t>(list.size(), UINT32_MAX))) + list;
}

long MQTTProperties::fromData(std::string_view bytes, std::size_t offset)
{
    std::size_t used = 0;
    std::int32_t length = MQTTPacket::fromVarLength(bytes, offset, &used);
    if (length < 0 || bytes.size() - offset - used < std::size_t(length))
        return -1;
    std::size_t const start = offset + used;
    // Entries are read from the list alone, so none can reach past it.
    std::string_view const list = bytes.substr(start, std::size_t(length));
    std::size_t at = 0;
    while (at < list.size()) {
        std::uint8_t const id = std::uint8_t(list[at++]);
        int const width = propertySize(id);
        std::size_t size = 0;
        if (width < 0)
            return -1;
        if (width == 5) {
            if (MQTTPacket::fromVarLength(list, at, &size) < 0)
                return -1;
        } else if (width > 0) {
            size = std::size_t(width);
            if (list.size() - at < size)
                return -1;
        } else {
            std::string text;
            size = MQTTPacket::decodeString(list, text, at);
            if (size == 0)
                return -1;
            if (id == UserProperty) {
                std::size_t valueSize = MQTTPacket::decodeString(list, text, at + size);
                if (valueSize == 0)
                    return -1;
                size += valueSize;
            }
        }
        std::string value(list.substr(at, size));
        if (id == UserProperty)
            userProperties.push_back(std::move(value));
        else
            values[id] = std::move(value);
        at += size;
    }
    return long(used) + length;
}

} // namespace qv2core
