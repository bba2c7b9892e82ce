#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

// The property list of an MQTT 5.0 packet (or of a CONNECT's will).
//
// Every value is held as its wire bytes without the identifier byte: a
// fixed-width number as its 1, 2 or 4 big-endian bytes, the Subscription
// Identifier as its variable byte integer, a string or binary value with its
// two length bytes. A user property is one text: encoded key then encoded
// value. Keeping wire bytes lets a received list be written back unchanged.
class MQTTProperties {
public:
    enum Property : std::uint8_t {
        PayloadFormatIndicator = 1,
        MessageExpiryInterval = 2,
        ContentType = 3,
        ResponseTopic = 8,
        CorrelationData = 9,
        SubscriptionIdentifier = 11,
        SessionExpiryInterval = 17,
        AssignedClientIdentifier = 18,
        ServerKeepAlive = 19,
        AuthenticationMethod = 21,
        AuthenticationData = 22,
        RequestProblemInformation = 23,
        WillDelayInterval = 24,
        RequestResponseInformation = 25,
        ResponseInformation = 26,
        ServerReference = 28,
        ReasonString = 31,
        ReceiveMaximum = 33,
        TopicAliasMaximum = 34,
        TopicAlias = 35,
        MaximumQoS = 36,
        RetainAvailable = 37,
        UserProperty = 38,
        MaximumPacketSize = 39,
        WildcardSubscriptionAvailable = 40,
        SubscriptionIdentifierAvailable = 41,
        SharedSubscriptionAvailable = 42,
    };

    // Width of the identifier's value: 1, 2 or 4 for fixed-width numbers, 5
    // for the variable byte integer, 0 for strings, binary data and string
    // pairs, -1 for an identifier the standard does not define.
    static int propertySize(std::uint8_t id);
    // Whether MQTT 5.0 allows `id` in packets of `type` (the packet type
    // byte, 0x10 to 0xF0), or in a will when `type` is WillProperties.
    static bool allowedIn(std::uint8_t id, std::uint8_t type);
    static constexpr std::uint8_t WillProperties = 0;

    // Stores the value text under `id` (replacing an earlier one); false for
    // an undefined identifier or the user property identifier.
    bool setProperty(std::uint8_t id, std::string value);
    // Appends one user property (encoded key followed by encoded value).
    void setUserProperty(std::string pair);
    // The value text of `id`. For UserProperty, `value` carries the decoded
    // key in and the encoded value of the first property with that key out.
    bool getProperty(std::uint8_t id, std::string& value) const;
    bool removeProperty(std::uint8_t id);
    // Removes the first user property whose text begins with `encodedKey`.
    bool removeUserProperty(std::string_view encodedKey);
    void clear();
    bool empty() const { return values.empty() && userProperties.empty(); }

    // The list on the wire: its length as a variable byte integer, then the
    // entries. Empty when the list is longer than a remaining length allows.
    std::string toData() const;
    // Reads a list at `offset`; the bytes consumed (length field and list),
    // or -1 when the list does not lie inside `bytes` or an entry is bad.
    long fromData(std::string_view bytes, std::size_t offset);

    std::map<std::uint8_t, std::string> const& entries() const { return values; }
    std::vector<std::string> const& userEntries() const { return userProperties; }

private:
    std::map<std::uint8_t, std::string> values;
    std::vector<std::string> userProperties;
};

} // namespace qv2core
