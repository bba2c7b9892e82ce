#pragma once

#include "engine/drivers/MQTTDriver.h"
#include "engine/io/HTTPDriver.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace qv2core {

// A Shelly colour bulb (RGBW) over HTTP ("/light/0") or over MQTT
// ("shellies/<deviceName>/..."). The bulb's status object becomes var
// entries (ison, red, green, blue, white ... and RGB as six hexadecimal
// digits); over MQTT its power topic lands in var.power as text.
class ShellyBulb : public MQTTDriver, public HTTPDriver {
public:
    static constexpr char const* DefaultAddress = "192.168.1.51";

    std::string Idf() const override { return "shellybulb"; }
    void init(IOCon* config) override;
    PNewValue enable() override;
    PNewValue disable() override;
    void dataIncoming(std::string const& topic, std::string const& payload) override;
    PNewValue update(PNewValue& params) override;

    // Script methods.
    virtual PNewValue setPower(PNewValue& params);
    virtual PNewValue setColour(PNewValue& params);

    // Stores the members of a status object as var entries; false when the
    // text is no JSON object (nothing is stored then).
    bool getLightStatus(std::string_view text);

    // The colour document published over MQTT.
    static std::string colourDocument(unsigned red, unsigned green, unsigned blue, unsigned white, unsigned gain);

private:
    PNewValue getLightStatusHTTP();
    PNewValue request(std::string const& pathAndQuery);

    std::string deviceName;
    std::string ipAddress;
    std::uint16_t port = 80;
    bool useHTTP = false;

    // Written on the gate's thread, used by update.
    std::mutex incomingLock;
    std::string statusData;
    bool newStatusDat = false;
    std::string powerData;
    bool newPowerData = false;
};

} // namespace qv2core
