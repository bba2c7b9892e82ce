#pragma once

#include "engine/drivers/MQTTDriver.h"
#include "engine/io/HTTPDriver.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace qv2core {

// Connects the engine to the cloud service: logs in with the engine user's
// account for a bearer token, and on the driver's timer uploads the state
// ("var" and driver id) of the drivers listed in ":cfg.drivers" as JSON over
// HTTPS. The service's host, port and paths are settings; nothing is sent
// while the host is not set. The token is a secret setting. An upload runs
// on the driver's own thread; when the service answers it with 401 the
// token is dropped and the next update logs in again.
class QVCloud : public MQTTDriver, public HTTPDriver {
public:
    ~QVCloud() override;

    std::string Idf() const override { return "cloud"; }
    void init(IOCon* con) override;
    PNewValue enable() override;
    PNewValue disable() override;
    // MQTT data for this driver: none is used.
    void dataIncoming(std::string const& topic, std::string const& payload) override;
    PNewValue update(PNewValue& params) override;
    virtual PNewValue requestQVToken(PNewValue& params);

    // The upload document of the drivers listed now.
    std::string uploadDocument();
    // Waits for an upload in progress to end.
    void waitForUpload();

private:
    // Clears the token everywhere: the field, the setting and ":var.hasToken".
    void dropToken();
    void storeToken(std::string const& value);
    void startUpload(std::string document);

    std::string token;
    std::thread uploader;
    std::atomic<bool> uploading{false};
    // Set by the uploader when the service refused the token.
    std::atomic<bool> tokenRefused{false};
};

} // namespace qv2core
