#pragma once

#include "engine/value/PNewValue.h"

#include <cjson/cJSON.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv2core {

class HTTPClientT;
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

// Publishes with qos 0; Error::OK or the gate's refusal.
PNewValue publish(MQTTGate2& gate, std::string const& topic, std::string const& payload);

using JsonDocument = std::unique_ptr<cJSON, void (*)(cJSON*)>;
// The parsed text (null when it is no JSON).
JsonDocument parseJson(std::string_view text);

// The HTTP port setting: 1-65535, else `fallback`.
std::uint16_t portSetting(PNewValue const& value, std::uint16_t fallback);

} // namespace devicelink
} // namespace qv2core
