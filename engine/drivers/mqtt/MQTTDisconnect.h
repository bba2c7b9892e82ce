#pragma once

#include "engine/drivers/mqtt/MQTTPacket.h"

namespace qv2core {

// DISCONNECT and AUTH share their body: at level 5 a reason code and
// properties, nothing below. A level-5 body may be cut short: no byte means
// reason code 0, one byte means no properties.
class MQTTReasonPacket : public MQTTPacket {
public:
    void setReasonCode(std::uint8_t code) { reasonCode = code; }
    std::uint8_t getReasonCode() const { return reasonCode; }

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;

protected:
    explicit MQTTReasonPacket(std::uint8_t header) : MQTTPacket(header, true) {}

    std::uint8_t reasonCode = 0;
};

class MQTTDisconnect : public MQTTReasonPacket {
public:
    MQTTDisconnect() : MQTTReasonPacket(DISCONNECT) {}

    int getError() const override { return reasonCode >= 0x80 ? reasonCode : 0; }
};

// AUTH exists only in MQTT 5.0: below level 5 it is refused when read.
class MQTTAuth : public MQTTReasonPacket {
public:
    MQTTAuth() : MQTTReasonPacket(AUTH) {}

    bool fromData(std::string_view bytes, std::size_t offset) override;
};

} // namespace qv2core
