#pragma once

#include "engine/drivers/MQTTGate2.h"
#include "ravik/rvk/PlainHost.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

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
    // Runs update until var.<key> reads `text`.
    bool varBecomes(std::string const& key, std::string const& text)
    {
        return eventually([&] {
            qv2core::PNewValue none;
            gate->update(none);
            return mqttVarText(*gate, key) == text;
        });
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

// Publishes a text with mosquitto_pub to the broker on the port of
// 127.0.0.1 at `qos`; whether it went out.
inline bool mosquittoPublish(int port, std::string const& topic, std::string const& payload, int qos = 0)
{
    ChildProcess pub({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(port), "-q", std::to_string(qos),
                      "-t", topic, "-m", payload});
    return pub.waitExit(10000) == 0;
}

// A host's loop on a thread of its own, the current host while it lives: a
// gate that hands its socket to the loop is read there, as in an
// application.
class HostLoop {
public:
    HostLoop()
    {
        std::promise<void> started;
        std::future<void> running = started.get_future();
        thread = std::thread([this, &started] {
            rvk::PlainHost host;
            rvk::Host::setCurrent(&host);
            started.set_value();
            while (!stop.load()) {
                host.waitForWork(std::chrono::milliseconds(20));
                host.runDue();
            }
            rvk::Host::setCurrent(nullptr);
        });
        running.wait();
    }
    ~HostLoop()
    {
        stop.store(true);
        thread.join();
    }
    HostLoop(HostLoop const&) = delete;
    HostLoop& operator=(HostLoop const&) = delete;

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Who reads the broker's socket in a test that runs both ways.
enum class MqttReader { GateThread, HostLoop };

inline std::string mqttReaderName(MqttReader reader)
{
    return reader == MqttReader::HostLoop ? "HostLoop" : "GateThread";
}

// Runs the host's loop when the test's parameter asks for it; readsAsChosen
// tells whether the broker's socket is read where the parameter says.
class MqttReaderTest : public ::testing::TestWithParam<MqttReader> {
protected:
    MqttReaderTest()
    {
        if (GetParam() == MqttReader::HostLoop)
            loop = std::make_unique<HostLoop>();
    }
    bool readsAsChosen(qv2core::MQTTGate2& gate)
    {
        if (GetParam() == MqttReader::GateThread)
            return !gate.loopReads();
        return eventually([&gate] { return gate.loopReads(); });
    }

    std::unique_ptr<HostLoop> loop;
};

} // namespace qvtest
