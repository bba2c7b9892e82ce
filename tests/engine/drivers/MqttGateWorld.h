#pragma once

#include "engine/drivers/MQTTGate2.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestEngine.h"

#include <memory>
#include <string>

namespace qvtest {

// The text of var.<key> of a driver; "<none>" or "<not text>" otherwise.
inline std::string mqttVarText(qv2core::Driver& driver, std::string const& key)
{
    qv2core::PNewValue var = driver.member("var");
    if (!var.contains(key))
        return "<none>";
    qv2core::PNewValue value = var[key];
    return value.Type() == qv2core::V_STRING ? static_cast<std::string>(value) : "<not text>";
}

// A test engine with identity u.p.d and one MQTT gate "mqtt".
struct MqttGateWorld {
    explicit MqttGateWorld(int port, unsigned retryMs = 200)
    {
        engine.setIdentity("u", "p", "d");
        gate = engine.addDriver<qv2core::MQTTGate2>("mqtt");
        gate->member("cfg")["port"] = port;
        gate->setRetryIntervalMs(retryMs);
    }
    ~MqttGateWorld() { gate->disable(); }

    bool connected() { return eventually([this] { return gate->connectionState() == 2; }); }
    qv2core::PNewValue publish(std::string const& topic, std::string const& payload, int qos)
    {
        qv2core::PNewValue params(qv2core::V_MAP);
        params["topic"] = qv2core::MQTTGate2::storedText(topic);
        params["payload"] = qv2core::MQTTGate2::storedText(payload);
        params["qos"] = qos;
        return gate->publish(params);
    }
    // Runs update until var.<key> holds text.
    std::string awaitVar(std::string const& key)
    {
        std::string text;
        eventually([&] {
            qv2core::PNewValue none;
            gate->update(none);
            text = mqttVarText(*gate, key);
            return text != "<none>";
        });
        return text;
    }

    TestEngine engine;
    std::shared_ptr<qv2core::MQTTGate2> gate;
};

} // namespace qvtest
