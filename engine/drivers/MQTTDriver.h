#pragma once

#include "engine/system/Driver.h"

#include <memory>
#include <string>

namespace qv2core {

class MQTTGate2;

// The base of drivers that exchange MQTT messages through the engine's MQTT
// gate instead of a broker connection of their own. cfg.mqttGate names the
// gate driver; enable finds it and keeps a weak reference, which subclasses
// check before each use. A subclass registers its topics with the gate
// (addDriverTopic) from its enable and gets their payloads in dataIncoming,
// on the gate's connection thread.
class MQTTDriver : public virtual Driver {
public:
    // The name the standard system gives its MQTT gate.
    static constexpr char const* DefaultGate = "mqtt";

    void init(IOCon* from) override;
    // Error 2 "Gate not found", or "<name> is no MQTTGate", when cfg.mqttGate
    // names no MQTT gate; otherwise the driver is enabled.
    PNewValue enable() override;
    PNewValue disable() override;
    virtual void dataIncoming(std::string const& topic, std::string const& payload) = 0;

protected:
    std::shared_ptr<MQTTDriver> selfMQTT() { return std::dynamic_pointer_cast<MQTTDriver>(self()); }

    std::weak_ptr<MQTTGate2> gate;
};

} // namespace qv2core
