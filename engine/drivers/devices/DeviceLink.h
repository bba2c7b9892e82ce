#pragma once

#include "engine/value/PNewValue.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

class HTTPClientT;
class MQTTDriver;
class MQTTGate2;

// What the device drivers share for talking to their devices: one
// synchronous HTTP exchange through the engine's HTTP client, one publish
// through the MQTT gate, and parsed JSON documents.
namespace devicelink {

struct Reply {
    // Error::OK when an answer with a status of 200-299 came, else the error
    // value a script gets.
    PNewValue outcome;
    std::int32_t status = 0;
    std::string body;

    bool ok() const;
};

// One request on the caller's thread; `header` may be empty.
Reply exchange(HTTPClientT& client, std::uint8_t method, std::string const& url, std::uint16_t port,
               PNewValue const& header, std::string const& content, std::string const& type);

// The body of a GET through the client as a text value, or the error value
// (also "HTTPClient not found" when the client is gone).
PNewValue getBody(std::weak_ptr<HTTPClientT> const& client, std::string const& url, std::uint16_t port);

// Registers the driver's topics with the gate; error 2 "MQTTGate not found"
// when there is no gate.
PNewValue addTopics(std::weak_ptr<MQTTGate2> const& gate, std::vector<std::string> const& topics,
                    std::shared_ptr<MQTTDriver> const& driver);

// Publishes with qos 0; Error::OK or the gate's refusal.
PNewValue publish(MQTTGate2& gate, std::string const& topic, std::string const& payload);

using JsonDocument = std::unique_ptr<cJSON, void (*)(cJSON*)>;
// The parsed text (null when it is no JSON).
JsonDocument parseJson(std::string_view text);

// The HTTP port setting: 1-65535, else `fallback`.
std::uint16_t portSetting(PNewValue const& value, std::uint16_t fallback);

} // namespace devicelink
} // namespace qv2core
