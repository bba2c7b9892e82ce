#pragma once

#include "engine/io/HTTPClientT.h"
#include "engine/value/PNewValue.h"

#include <cstdint>
#include <string>

namespace qv2core {

// Helpers of the drivers that call outside web services.

// The text of setting `key` of `cfg`; empty when it is missing.
std::string serviceSetting(PNewValue cfg, char const* key);
// The port of setting `key`, or 0 when it is no port number.
std::uint16_t servicePort(PNewValue cfg, char const* key);

// A form value: every byte but the unreserved characters becomes "%XX",
// blanks become "+".
std::string formEncode(std::string const& text);

// One synchronous request through `client`. Error::OK with the body in
// `body` when the service answered with a 2xx status; otherwise the client's
// error value, or an error value naming the status the service answered
// with (`status` then holds it, 0 when no answer came).
PNewValue serviceRequest(HTTPClientT& client, std::uint8_t method, std::string const& url, PNewValue const& header,
                         std::string const& content, std::string const& type, std::uint16_t port,
                         std::string& body, std::int32_t& status);

} // namespace qv2core
