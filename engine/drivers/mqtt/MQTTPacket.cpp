/*
 * Turns the bytes of one packet into a typed object and back. On reading, createFromString checks
 * the framing, picks the class from the upper half of the first byte and sets the level before the
 * class parses its body; on writing, data puts header and length in front of what toData returns.
 * Packet classes build on the helpers here, which append to a string when writing and advance the
 * caller's offset when reading. The level decides whether properties are on the wire, so it must
 * be set before either direction runs.
 */
#include "engine/drivers/mqtt/MQTTPacket.h"

#include "engine/drivers/mqtt/MQTTConnect.h"
#include "engine/drivers/mqtt/MQTTDisconnect.h"
#include "engine/drivers/mqtt/MQTTPublish.h"
#include "engine/drivers/mqtt/MQTTSubscribe.h"
#include "engine/value/DebugLog.h"

#include <cstdio>
#include <iostream>

namespace qv2core {

MQTTPacket::MQTTPacket(std::uint8_t header) : header(header) {}

MQTTPacket::MQTTPacket(std::uint8_t header, bool withProperties) : header(header)
{
    if (withProperties)
        props = std::make_unique<MQTTProperties>();
}

namespace {

std::shared_ptr<MQTTPacket> packetFor(std::uint8_t header)
{
    // The low four bits play no part in the choice: 0x3B and 0x30 both give an MQTTPublish.
    switch (header & 0xF0) {
    case MQTTPacket::CONNECT:
        return std::make_shared<MQTTConnect>();
    case MQTTPacket::CONNACK:
        return std::make_shared<MQTTConnack>();
    case MQTTPacket::PUBLISH:
        return std::make_shared<MQTTPublish>();
    case MQTTPacket::PUBACK:
    case MQTTPacket::PUBREC:
    case MQTTPacket::PUBREL:
    case MQTTPacket::PUBCOMP:
        return std::make_shared<MQTTPuback>(MQTTPacket::Type(header & 0xF0));
    case MQTTPacket::SUBSCRIBE:
        return std::make_shared<MQTTSubscribe>();
    case MQTTPacket::SUBACK:
    case MQTTPacket::UNSUBACK:
        return std::make_shared<MQTTSuback>(MQTTPacket::Type(header & 0xF0));
    case MQTTPacket::UNSUBSCRIBE:
        return std::make_shared<MQTTUnsubscribe>();
    case MQTTPacket::PINGREQ:
    case MQTTPacket::PINGRESP:
        return std::make_shared<MQTTPacket>(header & 0xF0);
    case MQTTPacket::DISCONNECT:
        return std::make_shared<MQTTDisconnect>();
    case MQTTPacket::AUTH:
        return std::make_shared<MQTTAuth>();
    default:
        return nullptr;
    }
}

} // namespace

std::shared_ptr<MQTTPacket> MQTTPacket::createFromString(std::string_view bytes, std::uint8_t version)
{
    std::size_t used = 0;
    std::int32_t const length = fromVarLength(bytes, 1, &used);
    // The negative length must be tested first: it also catches empty input, for which the
    // subtraction would wrap and bytes[0] would not exist. For 40 02 00 0A, used is 1 and 4 - 1 -
    // 1 matches the length 2.
    if (length < 0 || bytes.size() - 1 - used != std::size_t(length)) {
        std::cerr << "Remaining length error\n";
        return nullptr;
    }
    std::shared_ptr<MQTTPacket> packet = packetFor(std::uint8_t(bytes[0]));
    if (!packet || !packet->setVersion(version))
        return nullptr;
    // The object was made from the type alone; this restores the low header bits before the body
    // is parsed.
    packet->header = std::uint8_t(bytes[0]);
    if (!packet->fromData(bytes, 1 + used))
        return nullptr;
    return packet;
}

std::string MQTTPacket::data() const
{
    // An unset identifier is -1, which putIdentifier would write as FF FF, a valid-looking number.
    if (carriesIdentifier() && packetId < 0)
        return {};
    std::string body = toData();
    if (body.size() > MaxRemainingLength)
        return {};
    std::string packet(1, char(header));
    packet += toVarLength(std::uint32_t(body.size()));
    packet += body;
    return packet;
}

bool MQTTPacket::setVersion(std::uint8_t version)
{
    // error returns true, so its negation reports the refusal; the old level stays.
    if (version > 15)
        return !error(1, "Illegal Protocol Version");
    level = version;
    return true;
}

bool MQTTPacket::setPacketIdentifier(std::int32_t id)
{
    if (id < -1 || id > 0xFFFF)
        return false;
    packetId = id;
    return true;
}

std::string mqttNumberBytes(int width, std::uint32_t number)
{
    // Width 5 marks the variable byte integer, not a count of five bytes.
    if (width == 5)
        return MQTTPacket::toVarLength(number);
    if ((width == 1 && number > 0xFF) || (width == 2 && number > 0xFFFF))
        return {};
    std::string bytes;
    // Highest byte first: 300 at width 2 gives 01 2C.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes += char((number >> shift) & 0xFF);
    return bytes;
}

namespace {

// Shared by packet and will properties: the checks and the conversion of a
// numeric value; the empty text after an error has been reported.
std::string numericProperty(std::uint8_t id, std::uint32_t number)
{
    int const width = MQTTProperties::propertySize(id);
    // Size 0 stands for a text property, so only positive widths pass.
    if (width <= 0) {
        MQTTPacket::error(1, "not a numeric Property");
        return {};
    }
    std::string bytes = mqttNumberBytes(width, number);
    // Even the number 0 takes a byte, so an empty result can only mean that the value did not fit.
    if (bytes.empty()) {
        MQTTPacket::error(1, "value too large");
        return {};
    }
    // Four groups of three characters and the terminator need 13 bytes. The line shows all four
    // bytes whatever the width.
    char line[16];
    std::snprintf(line, sizeof line, "%02x %02x %02x %02x ", (number >> 24) & 0xFF, (number >> 16) & 0xFF,
                  (number >> 8) & 0xFF, number & 0xFF);
    logLine(line);
    return bytes;
}

} // namespace

bool MQTTPacket::setProperty(std::uint8_t id, std::uint32_t number)
{
    if (!props || !hasProperty(id) || id == MQTTProperties::UserProperty)
        return false;
    std::string bytes = numericProperty(id, number);
    return !bytes.empty() && props->setProperty(id, std::move(bytes));
}

bool MQTTPacket::setProperty(std::uint8_t id, std::string_view text)
{
    if (!props || !hasProperty(id) || id == MQTTProperties::UserProperty)
        return false;
    if (MQTTProperties::propertySize(id) != 0)
        return !error(1, "not a string Property");
    std::string encoded(text);
    return encodeString(encoded) && props->setProperty(id, std::move(encoded));
}

bool MQTTPacket::setUserProperty(std::uint8_t, std::string_view key, std::string_view value)
{
    if (!props || !hasProperty(MQTTProperties::UserProperty))
        return false;
    // Key and value each get their own length before being joined: "a" and "b" become 00 01 61 00
    // 01 62. Nothing is stored unless both fit.
    std::string pair(key), encodedValue(value);
    if (!encodeString(pair) || !encodeString(encodedValue))
        return false;
    props->setUserProperty(pair + encodedValue);
    return true;
}

bool MQTTPacket::error(int code, std::string_view text)
{
    std::cerr << "mqtt error(" << code << "):" << text << "\n";
    return true;
}

bool MQTTPacket::encodeString(std::string& text)
{
    if (text.size() > 0xFFFF)
        return false;
    // The count is passed to insert because the prefix may hold zero bytes: "abc" becomes 00 03 61
    // 62 63.
    char const prefix[2] = {char(text.size() >> 8), char(text.size() & 0xFF)};
    text.insert(0, prefix, 2);
    return true;
}

std::string MQTTPacket::getEncodedString(std::string_view text)
{
    std::string encoded(text);
    return encodeString(encoded) ? encoded : std::string();
}

std::size_t MQTTPacket::decodeString(std::string_view bytes, std::string& out, std::size_t offset)
{
    // Testing the offset first keeps the subtraction from wrapping. A successful read consumes at
    // least 2 bytes, so 0 is free to mean failure, and `out` is then untouched.
    if (offset >= bytes.size() || bytes.size() - offset < 2)
        return 0;
    std::size_t const length = (std::size_t(std::uint8_t(bytes[offset])) << 8) | std::uint8_t(bytes[offset + 1]);
    if (bytes.size() - offset - 2 < length)
        return 0;
    out.assign(bytes.substr(offset + 2, length));
    return length + 2;
}

std::string MQTTPacket::toVarLength(std::uint32_t n)
{
    if (n > MaxRemainingLength)
        return {};
    std::string encoded;
    // Seven bits per byte, lowest group first, the top bit saying that more follow: 321 gives C1
    // 02. The body runs once even for 0, which becomes a single 00.
    do {
        std::uint8_t digit = n & 0x7F;
        n >>= 7;
        if (n > 0)
            digit |= 0x80;
        encoded += char(digit);
    } while (n > 0);
    return encoded;
}

std::int32_t MQTTPacket::fromLongVarLength(std::string_view bytes, std::size_t offset, std::size_t* used)
{
    std::int32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (offset >= bytes.size() || bytes.size() - offset <= i)
            return -1;
        std::uint8_t const digit = std::uint8_t(bytes[offset + i]);
        // Undoes toVarLength: C1 02 gives 65 + (2 << 7) = 321. The largest shift is 21, so the sum
        // stays within 28 bits and is never negative.
        value |= std::int32_t(digit & 0x7F) << (7 * i);
        if (!(digit & 0x80)) {
            if (used)
                *used = i + 1;
            return value;
        }
    }
    return -1;
}

std::uint16_t MQTTPacket::reverse16(std::uint16_t n)
{
    // The operands widen to int, so the cast is what drops the bits above 16: 0x1234 gives 0x3412.
    return std::uint16_t((n >> 8) | (n << 8));
}

std::uint32_t MQTTPacket::reverse32(std::uint32_t n)
{
    return (n >> 24) | ((n >> 8) & 0xFF00) | ((n << 8) & 0xFF0000) | (n << 24);
}

bool MQTTPacket::storeEncoded(std::string& field, std::string_view text)
{
    std::string encoded = getEncodedString(text);
    // Empty text still encodes to two length bytes, so an empty result means too long, and empty
    // text can be stored.
    if (encoded.empty())
        return false;
    field = std::move(encoded);
    return true;
}

void MQTTPacket::putIdentifier(std::string& out) const
{
    out += char((packetId >> 8) & 0xFF);
    out += char(packetId & 0xFF);
}

bool MQTTPacket::readIdentifier(std::string_view bytes, std::size_t& offset)
{
    // On failure neither the identifier nor the offset changes.
    if (offset > bytes.size() || bytes.size() - offset < 2)
        return false;
    packetId = (std::int32_t(std::uint8_t(bytes[offset])) << 8) | std::uint8_t(bytes[offset + 1]);
    offset += 2;
    return true;
}

std::string MQTTPacket::identifierAndProperties() const
{
    std::string body;
    putIdentifier(body);
    putProperties(body);
    return body;
}

bool MQTTPacket::readIdentifierAndProperties(std::string_view bytes, std::size_t& offset)
{
    // The order matters: readIdentifier moves the offset to where the property list starts.
    return readIdentifier(bytes, offset) && readProperties(bytes, offset);
}

void MQTTPacket::putProperties(std::string& out) const
{
    if (usesProperties())
        out += props->toData();
}

bool MQTTPacket::readProperties(std::string_view bytes, std::size_t& offset)
{
    // Success without moving the offset, so callers go on with the body at the same place at
    // either level.
    if (!usesProperties())
        return true;
    long const used = props->fromData(bytes, offset);
    // A negative count must be caught before the cast, which would turn it into a huge offset.
    if (used < 0)
        return false;
    offset += std::size_t(used);
    return true;
}

} // namespace qv2core
