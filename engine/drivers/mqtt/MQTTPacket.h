#pragma once

#include "engine/drivers/mqtt/MQTTProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv2core {

// One MQTT control packet, at protocol level 4 (MQTT 3.1.1) or 5 (MQTT 5.0).
// Each packet class builds the bytes of an outgoing packet (`data`) and fills
// itself from the bytes of exactly one received packet (`createFromString`).
// PINGREQ and PINGRESP are plain MQTTPacket objects; the other types have
// their own class. Splitting a byte stream into packets is the job of
// MQTTPacketReader.
class MQTTPacket {
public:
    enum Type : std::uint8_t {
        CONNECT = 0x10,
        CONNACK = 0x20,
        PUBLISH = 0x30,
        PUBACK = 0x40,
        PUBREC = 0x50,
        PUBREL = 0x60,
        PUBCOMP = 0x70,
        SUBSCRIBE = 0x80,
        SUBACK = 0x90,
        UNSUBSCRIBE = 0xA0,
        UNSUBACK = 0xB0,
        PINGREQ = 0xC0,
        PINGRESP = 0xD0,
        DISCONNECT = 0xE0,
        AUTH = 0xF0,
    };

    // The largest remaining length (and variable byte integer) the wire
    // format can express: four bytes of seven bits.
    static constexpr std::uint32_t MaxRemainingLength = 268'435'455;

    // A packet without body and properties, e.g. PINGREQ: the header byte
    // as given.
    explicit MQTTPacket(std::uint8_t header);
    virtual ~MQTTPacket() = default;
    MQTTPacket(MQTTPacket const&) = delete;
    MQTTPacket& operator=(MQTTPacket const&) = delete;

    // The packet held in `bytes`, which must be exactly one packet, read at
    // protocol `level`; none when the bytes are not a valid packet.
    static std::shared_ptr<MQTTPacket> createFromString(std::string_view bytes, std::uint8_t level);

    // The complete packet: header byte, remaining length, body. Empty when
    // the packet cannot be written: the body is longer than a remaining
    // length can express, or the type needs a packet identifier and none is
    // set.
    std::string data() const;

    std::uint8_t getType() const { return header & 0xF0; }
    std::uint8_t getHeader() const { return header; }
    std::uint8_t getVersion() const { return level; }
    bool setVersion(std::uint8_t version);
    // -1 clears the identifier; other values outside 0..65535 are refused.
    bool setPacketIdentifier(std::int32_t id);
    std::int32_t getPacketIdentifier() const { return packetId; }

    // Adds MQTT 5.0 properties; true when stored. The user property (38) is
    // added only with setUserProperty, whose `id` argument is not used.
    bool setProperty(std::uint8_t id, std::uint32_t number);
    bool setProperty(std::uint8_t id, std::string_view text);
    bool setUserProperty(std::uint8_t id, std::string_view key, std::string_view value);
    // The packet's property list; none for types without properties.
    MQTTProperties const* getProperties() const { return props.get(); }

    // Writes "mqtt error(<code>):<text>" to the error stream; true, so that
    // a caller can `return !error(...)` or abandon its operation.
    static bool error(int code, std::string_view text);

    // The body after the fixed header and remaining length.
    virtual std::string toData() const { return {}; }
    // Whether MQTT 5.0 allows the property `id` in this packet type.
    virtual bool hasProperty(std::uint8_t id) const
    {
        return props && MQTTProperties::allowedIn(id, getType());
    }
    // Fills the packet from `bytes` read at `offset` (the variable header)
    // up to the end of `bytes`; true on success.
    virtual bool fromData(std::string_view bytes, std::size_t offset) { return true; }
    // A failure code the packet carries (CONNACK return code, DISCONNECT
    // reason code of 0x80 and above), else 0.
    virtual int getError() const { return 0; }

    // Text helpers. Strings on the wire carry a two-byte big-endian length.
    static bool encodeString(std::string& text);
    // The encoded copy of `text`, or the empty text when it is too long.
    static std::string getEncodedString(std::string_view text);
    // Reads an encoded string at `offset` into `out`; the bytes consumed
    // (length + 2), or 0 when it does not lie inside `bytes`.
    static std::size_t decodeString(std::string_view bytes, std::string& out, std::size_t offset);
    // The variable byte integer of `n`; empty above MaxRemainingLength.
    static std::string toVarLength(std::uint32_t n);
    // The variable byte integer at `offset`; -1 when it runs past the end
    // of `bytes` or past four bytes. `used` gets the length of its encoding.
    static std::int32_t fromVarLength(std::string_view bytes, std::size_t offset, std::size_t* used = nullptr)
    {
        // Most packets' lengths take one or two bytes: those are read in
        // place, without a call.
        if (offset < bytes.size() && bytes.size() - offset >= 2) {
            auto const first = std::uint8_t(bytes[offset]);
            auto const second = std::uint8_t(bytes[offset + 1]);
            if (first < 0x80 || second < 0x80) {
                if (used)
                    *used = first < 0x80 ? 1 : 2;
                return first < 0x80 ? first : (first & 0x7F) | std::int32_t(second) << 7;
            }
        }
        return fromLongVarLength(bytes, offset, used);
    }
    static std::uint16_t reverse16(std::uint16_t n);
    static std::uint32_t reverse32(std::uint32_t n);

protected:
    // fromVarLength for what it does not read in place.
    static std::int32_t fromLongVarLength(std::string_view bytes, std::size_t offset, std::size_t* used);

    // `withProperties`: the type carries properties in MQTT 5.0.
    MQTTPacket(std::uint8_t header, bool withProperties);

    // Whether the body written by toData holds a packet identifier.
    virtual bool carriesIdentifier() const { return false; }

    // Stores the encoded `text` in `field`; false (field unchanged) when
    // the text is too long.
    static bool storeEncoded(std::string& field, std::string_view text);
    void putIdentifier(std::string& out) const;
    bool readIdentifier(std::string_view bytes, std::size_t& offset);
    // At level 5 the property list is written and read; below it neither.
    void putProperties(std::string& out) const;
    bool readProperties(std::string_view bytes, std::size_t& offset);
    // The packet identifier followed by the properties, which open the
    // body of the subscription packets and their acknowledgements.
    std::string identifierAndProperties() const;
    bool readIdentifierAndProperties(std::string_view bytes, std::size_t& offset);
    bool usesProperties() const { return level >= 5 && props; }

    std::uint8_t level = 5;
    std::int32_t packetId = -1;
    std::uint8_t header;
    std::unique_ptr<MQTTProperties> props;

};

// Numeric property value as wire bytes for a property of `width` (1, 2, 4
// or 5 for the variable byte integer); empty when it does not fit.
std::string mqttNumberBytes(int width, std::uint32_t number);

} // namespace qv2core
