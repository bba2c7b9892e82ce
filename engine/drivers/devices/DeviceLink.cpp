#include "engine/drivers/devices/DeviceLink.h"

#include "engine/drivers/MQTTGate2.h"
#include "engine/io/HTTPClientT.h"
#include "engine/script/Error.h"

namespace qv2core::devicelink {

bool Reply::ok() const
{
    return outcome == Error::OK;
}

Reply exchange(HTTPClientT& client, std::uint8_t method, std::string const& url, std::uint16_t port,
               PNewValue const& header, std::string const& content, std::string const& type)
{
    Reply reply;
    PNewValue sent = client.transferHTTP(reply.body, method, url, header, content, type, false, port, false);
    if (sent != Error::OK) {
        reply.outcome = sent;
        return reply;
    }
    reply.status = client.lastStatus();
    if (reply.status < 200 || reply.status > 299)
        reply.outcome = errorValue("Device answered status " + std::to_string(reply.status));
    else
        reply.outcome = Error::OK;
    return reply;
}

PNewValue publish(MQTTGate2& gate, std::string const& topic, std::string const& payload)
{
    PNewValue request(V_MAP);
    request["topic"] = MQTTGate2::storedText(topic);
    request["payload"] = MQTTGate2::storedText(payload);
    request["qos"] = 0;
    return gate.publish(request);
}

JsonDocument parseJson(std::string_view text)
{
    return JsonDocument(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
}

std::uint16_t portSetting(PNewValue const& value, std::uint16_t fallback)
{
    if (value.Type() == V_NONE)
        return fallback;
    long long port = static_cast<long long>(value);
    return port >= 1 && port <= 65535 ? static_cast<std::uint16_t>(port) : fallback;
}

} // namespace qv2core::devicelink
