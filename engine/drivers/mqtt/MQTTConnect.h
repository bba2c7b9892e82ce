#pragma once

#include "engine/drivers/mqtt/MQTTPacket.h"

#include <optional>

namespace qv2core {

// CONNECT. Texts are held encoded (with their length bytes); the getters
// return them decoded. The connect-flags byte tracks what is set: user name
// (bit 7), password (bit 6), will retain (bit 5), will QoS (bits 4-3), will
// (bit 2), clean session (bit 1).
class MQTTConnect : public MQTTPacket {
public:
    // The six bytes 0x00 0x04 "MQTT" that open every CONNECT.
    static std::string const protocolName;

    MQTTConnect();

    // A non-empty text sets the field and its flag, the empty text clears
    // both. False when the text is too long to encode.
    bool setUserName(std::string_view name);
    bool setPwd(std::string_view password);
    void setRetain(bool retain);
    // Implies setWill(true); false above 2 (the will flag stays set).
    bool setWillQos(std::uint8_t qos);
    void setWill(bool will);
    bool setWillTopic(std::string_view topic);
    bool setWillPayload(std::string_view payload);
    void setClean(bool clean);
    void setKeepAlive(std::uint16_t seconds) { keepAlive = seconds; }
    bool setClientID(std::string_view id);

    std::string getUserName() const;
    std::string getPwd() const;
    bool getRetain() const { return flags & 0x20; }
    std::uint8_t getWillQos() const { return (flags >> 3) & 0x03; }
    bool getWill() const { return flags & 0x04; }
    bool getClean() const { return flags & 0x02; }
    std::uint16_t getKeepAlive() const { return keepAlive; }
    std::string getWillTopic() const;
    std::string getWillPayload() const;
    std::string getClientID() const;
    std::uint8_t getFlags() const { return flags; }

    // Will properties: numeric 1, 2 and 24, text 3, 8 and 9; false for any
    // other identifier. Setting one implies setWill(true).
    bool setWillProperty(std::uint8_t id, std::uint32_t number);
    bool setWillProperty(std::uint8_t id, std::string_view text);
    bool setWillUserProperty(std::string_view key, std::string_view value);
    bool removeWillProperty(std::uint8_t id);
    bool removeWillUserProperty(std::string_view key);
    MQTTProperties const* getWillProperties() const { return willProps.get(); }

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;

private:
    bool setField(std::optional<std::string>& field, std::uint8_t flag, std::string_view text);
    bool setWillText(std::optional<std::string>& field, std::string_view text);
    MQTTProperties& willProperties();

    std::uint8_t flags = 0;
    std::uint16_t keepAlive = 0;
    std::string clientID;
    std::unique_ptr<MQTTProperties> willProps;
    std::optional<std::string> willTopic;
    std::optional<std::string> willPayload;
    std::optional<std::string> userName;
    std::optional<std::string> password;
};

// CONNACK: session-present flag and return code (reason code at level 5).
class MQTTConnack : public MQTTPacket {
public:
    MQTTConnack();

    void setSessionPresent(bool present) { ackFlags = present ? 1 : 0; }
    bool getSessionPresent() const { return ackFlags & 1; }
    void setReturnCode(std::uint8_t code) { returnCode = code; }
    std::uint8_t getReturnCode() const { return returnCode; }

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;
    int getError() const override { return returnCode; }

private:
    std::uint8_t ackFlags = 0;
    std::uint8_t returnCode = 0;
};

} // namespace qv2core
