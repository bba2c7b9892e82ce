#pragma once

#include "engine/io/HTTPDriver.h"

#include <string>

namespace qv2core {

// Sends short text messages to one phone through an outside messaging
// gateway: one HTTPS GET per message, whose query carries the phone number,
// the text and the gateway's API key, each form-encoded. The gateway's host,
// port and path are settings. A message goes out only with an API key and a
// host set; any failure, a refusing gateway included, is an error value.
class Whatsapp : public HTTPDriver {
public:
    std::string Idf() const override { return "whatsapp"; }
    void init(IOCon* con) override;
    PNewValue enable() override;
    PNewValue disable() override;

    virtual PNewValue sendMessage(PNewValue& params);

    // The request address of one message (host, path and query).
    std::string requestAddress(std::string const& text) const;

private:
    std::string apiKey;
    std::string phoneNumber;
    std::string gatewayHost;
    std::string gatewayPath;
    std::uint16_t gatewayPort = 0;
};

} // namespace qv2core
