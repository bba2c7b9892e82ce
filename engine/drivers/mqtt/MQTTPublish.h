#pragma once

#include "engine/drivers/mqtt/MQTTPacket.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv2core {

// PUBLISH: topic (held encoded), packet identifier when QoS > 0, payload.
class MQTTPublish : public MQTTPacket {
public:
    // The topic and payload of a PUBLISH without packet identifier, as they
    // stand in the packet's bytes.
    struct Qos0Parts {
        std::string_view topic;
        std::string_view payload;
        bool retain = false;
    };

    MQTTPublish();

    // Appends a QoS 0 PUBLISH at level 4 to `out`: the bytes data() gives
    // for that packet, without building one. False (out unchanged) when the
    // topic or the packet is too long for the wire.
    static bool appendQos0(std::string& out, std::string_view topic, std::string_view payload);
    // The bytes of that packet: 0 when the topic or the packet is too long
    // for the wire.
    static std::size_t qos0Size(std::string_view topic, std::string_view payload);
    // Writes that packet, of qos0Size() bytes, at `out`; the end of it.
    static char* putQos0(char* out, std::string_view topic, std::string_view payload);
    // The parts of `packet`, exactly one packet's bytes, when it is a
    // well-formed QoS 0 PUBLISH at level 4 (retain flag either way); none
    // otherwise, for createFromString to read or refuse.
    static std::optional<Qos0Parts> readQos0(std::string_view packet);

    bool setTopicName(std::string_view topic);
    // The topic as held: encoded, with its two length bytes in front.
    std::string const& getTopicName() const { return topic; }
    void setPayload(std::string_view bytes) { payload = bytes; }
    std::string const& getPayload() const { return payload; }
    // QoS in header bits 2-1; false (nothing changed) above 2, a value the
    // wire reserves.
    bool setQos(std::uint8_t qos);
    std::uint8_t getQos() const { return (header >> 1) & 0x03; }
    void setRetain(bool retain) { header = retain ? (header | 0x01) : (header & ~0x01); }
    bool getRetain() const { return header & 0x01; }
    void setDup(bool dup) { header = dup ? (header | 0x08) : (header & ~0x08); }
    bool getDup() const { return header & 0x08; }

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;

protected:
    bool carriesIdentifier() const override { return getQos() > 0; }

private:
    std::string topic = getEncodedString("");
    std::string payload;
};

// PUBACK, PUBREC, PUBREL and PUBCOMP: packet identifier, and at level 5 a
// reason code and properties.
class MQTTPuback : public MQTTPacket {
public:
    // One of PUBACK, PUBREC, PUBREL (header 0x62), PUBCOMP.
    explicit MQTTPuback(Type type);

    void setReasonCode(std::uint8_t code) { reasonCode = code; }
    std::uint8_t getReasonCode() const { return reasonCode; }

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;

protected:
    bool carriesIdentifier() const override { return true; }

private:
    std::uint8_t reasonCode = 0;
};

} // namespace qv2core
