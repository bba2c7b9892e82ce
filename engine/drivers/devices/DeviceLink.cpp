#include "engine/drivers/devices/DeviceLink.h"

#include "engine/drivers/MQTTGate2.h"
#include "engine/io/HTTPClientT.h"
#include "engine/script/NativeLibrary.h"
#include "engine/value/Error.h"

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

PNewValue getBody(std::weak_ptr<HTTPClientT> const& client, std::string const& url, std::uint16_t port)
{
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http)
        return errorValue("HTTPClient not found");
    Reply reply = exchange(*http, HTTPClientT::Get, url, port, PNewValue(), "", "application/json");
    return reply.ok() ? plainText(reply.body) : reply.outcome;
}

PNewValue addTopics(std::weak_ptr<MQTTGate2> const& gate, std::vector<std::string> const& topics,
                    std::shared_ptr<MQTTDriver> const& driver)
{
    std::shared_ptr<MQTTGate2> mqtt = gate.lock();
    if (!mqtt)
        return errorValue("MQTTGate not found");
    for (std::string const& topic : topics)
        mqtt->addDriverTopic(topic, driver);
    return Error::OK;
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
