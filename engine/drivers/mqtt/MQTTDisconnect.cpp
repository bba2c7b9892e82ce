/*
 * Writes and reads the body DISCONNECT and AUTH share, a reason code and then properties from
 * level 5 on.
 */
#include "engine/drivers/mqtt/MQTTDisconnect.h"

namespace qv2core {

std::string MQTTReasonPacket::toData() const
{
    std::string body;
    if (level >= 5) {
        body += char(reasonCode);
        putProperties(body);
    }
    return body;
}

bool MQTTReasonPacket::fromData(std::string_view bytes, std::size_t offset)
{
    if (level < 5 || offset >= bytes.size())
        return true;
    reasonCode = std::uint8_t(bytes[offset++]);
    return offset == bytes.size() || readProperties(bytes, offset);
}



bool MQTTAuth::fromData(std::string_view bytes, std::size_t offset)
{
    // The level is tested first because the base class accepts whatever follows below level 5.
    return level >= 5 && MQTTReasonPacket::fromData(bytes, offset);
}

} // namespace qv2core
