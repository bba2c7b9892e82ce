#pragma once

#include "engine/drivers/MQTTDriver.h"
#include "engine/io/HTTPDriver.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv2core {

// Smart plugs (type 0: one relay and an energy meter) and relay switches
// (type 1: deviceSize outputs) that run the Tasmota firmware, over HTTP
// ("/cm?cmnd=") or over MQTT through the engine's gate. update polls the
// device and publishes what it read as var entries; over MQTT the answers
// arrive between updates and are used by the next one.
class Tasmota : public MQTTDriver, public HTTPDriver {
public:
    static constexpr char const* DefaultAddress = "192.168.1.50";

    std::string Idf() const override { return "tasmota"; }
    void init(IOCon* config) override;
    PNewValue enable() override;
    PNewValue disable() override;
    void dataIncoming(std::string const& topic, std::string const& payload) override;
    PNewValue update(PNewValue& params) override;

    // Script methods.
    virtual PNewValue setPower(PNewValue& params);
    virtual PNewValue resetConsumptionData(PNewValue& params);

    // The readings of a status 8 reply: the members of its ENERGY object in
    // order, without the ones the driver leaves out; numbers, 0 for other
    // values. Empty when the text holds no ENERGY object.
    static std::vector<std::pair<std::string, double>> plugReadings(std::string_view text);
    // Whether a switch reply (a JSON object) reports `member` as "ON";
    // nothing when the text holds no such member.
    static std::optional<bool> switchReply(std::string_view text, std::string const& member);

    bool output(unsigned index) const { return index >= 1 && index <= outputState.size() && outputState[index - 1]; }

private:
    std::string powerName(unsigned index) const;
    void storeReadings(std::string_view text);
    void storeOutput(unsigned index, bool on);
    PNewValue httpCommand(std::string const& command);
    PNewValue publishCommand(std::string const& command, std::string const& payload);

    std::string deviceName;
    std::string ipAddress;
    std::uint16_t port = 80;
    std::uint32_t deviceType = 0;
    bool useHTTP = false;
    std::uint8_t deviceSize = 1;
    std::vector<bool> outputState;

    // The latest payload of each topic since the last update; written on
    // the gate's thread.
    std::mutex incomingLock;
    std::map<std::string, std::string> incoming;
};

} // namespace qv2core
