// The MQTT gate keeps its broker connection through what the broker sends
// (a retained message above the reader's limit) and notices when the
// connection goes silent: a relay between gate and mosquitto cuts the
// forwarding without closing anything, as a network cut does.
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/mqtt/MQTTPacketReader.h"
#include "engine/value/Error.h"
#include "tests/engine/drivers/MqttGateWorld.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/Eventually.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"

#include <gtest/gtest.h>

#include <fstream>
#include <chrono>
#include <string>
#include <thread>

using namespace qv2core;
using namespace qvtest;

TEST(MQTTGate2Link, ARetainedMessageAboveTheLimitIsSkippedAndTheConnectionGoesOn)
{
    MosquittoBroker broker;
    // Retained on the engine's own topic, the broker delivers it on every
    // subscription: a gate that gave up its connection over it would meet
    // it again at each reconnection.
    TempDir dir;
    std::string const big = dir.file("big");
    std::ofstream(big, std::ios::binary) << std::string(MQTTPacketReader::DefaultMaxPacketBytes, 'B');
    ChildProcess retained({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-r", "-t",
                           "u.p.d/big", "-f", big});
    ASSERT_EQ(retained.waitExit(60000), 0) << retained.output();

    TcpRelay relay(unsigned(broker.port()));
    MqttGateWorld world(int(relay.port()));
    ErrorCapture errors;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    std::string lines;
    ASSERT_TRUE(eventually([&] {
        lines += errors.text();
        return lines.find("mqtt packet of ") != std::string::npos;
    })) << lines;
    EXPECT_NE(lines.find(" bytes from the broker skipped: above the limit of "), std::string::npos) << lines;

    ASSERT_TRUE(mosquittoPublish(broker.port(), "u.p.d/temperature", "21"));
    EXPECT_TRUE(world.varBecomes("temperature", "21"));
    EXPECT_EQ(mqttVarText(*world.gate, "big"), "<none>");
    EXPECT_EQ(world.gate->connectionState(), 2);
    EXPECT_EQ(relay.accepted(), 1u);
}

// The pings go out from the gate's thread whoever reads their answers.
class MQTTGate2Alive : public MqttReaderTest {};

TEST_P(MQTTGate2Alive, ASilentConnectionIsLostWithinTheKeepAliveAndMadeAnew)
{
    MosquittoBroker broker;
    TcpRelay relay(unsigned(broker.port()));
    MqttGateWorld world(int(relay.port()));
    world.gate->member("cfg")["keepAlive"] = 1;
    ErrorCapture errors;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(world.connected());
    EXPECT_TRUE(readsAsChosen(*world.gate));
    // Answered pings keep the connection through several keep-alives.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(world.gate->connectionState(), 2);
    EXPECT_EQ(relay.accepted(), 1u);
    EXPECT_EQ(world.publish("out/live", "1", 0), Error::OK);

    relay.silence();
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() != 2; }));
    EXPECT_NE(errors.text().find("lost: the broker did not answer the ping within 1 s"), std::string::npos);
    // Nothing goes out while the connection is being made anew.
    EXPECT_EQ(static_cast<std::string>(world.publish("out/cut", "lost", 0)), "ErrorCode:2(Currently not connected)");

    relay.resume();
    ASSERT_TRUE(world.connected());
    EXPECT_EQ(world.publish("out/back", "1", 0), Error::OK);
    ASSERT_TRUE(mosquittoPublish(broker.port(), "u.p.d/after", "back"));
    EXPECT_TRUE(world.varBecomes("after", "back"));
    EXPECT_GE(relay.accepted(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Readers, MQTTGate2Alive, ::testing::Values(MqttReader::GateThread, MqttReader::HostLoop),
                         [](auto const& info) { return mqttReaderName(info.param); });

// A fresh gate announces a keep-alive of one minute.
TEST(MQTTGate2Link, AFreshGateKeepsItsConnectionAliveEveryMinute)
{
    TestEngine engine;
    auto gate = engine.addDriver<MQTTGate2>("mqtt");
    EXPECT_EQ(static_cast<long long>(gate->member("cfg")["keepAlive"]), 60);
}
