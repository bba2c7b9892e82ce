#include "engine/drivers/mqtt/MQTTProperties.h"

#include "engine/drivers/mqtt/MQTTPacket.h"

#include <algorithm>

namespace qv2core {

int MQTTProperties::propertySize(std::uint8_t id)
{
    switch (id) {
    case PayloadFormatIndicator:
    case RequestProblemInformation:
    case RequestResponseInformation:
    case MaximumQoS:
    case RetainAvailable:
    case WildcardSubscriptionAvailable:
    case SubscriptionIdentifierAvailable:
    case SharedSubscriptionAvailable:
        return 1;
    case ServerKeepAlive:
    case ReceiveMaximum:
    case TopicAliasMaximum:
    case TopicAlias:
        return 2;
    case MessageExpiryInterval:
    case SessionExpiryInterval:
    case WillDelayInterval:
    case MaximumPacketSize:
        return 4;
    case SubscriptionIdentifier:
        return 5;
    case ContentType:
    case ResponseTopic:
    case CorrelationData:
    case AssignedClientIdentifier:
    case AuthenticationMethod:
    case AuthenticationData:
    case ResponseInformation:
    case ServerReference:
    case ReasonString:
    case UserProperty:
        return 0;
    default:
        return -1;
    }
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
