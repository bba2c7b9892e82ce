// The MQTT gate after a lost broker: it connects again soon and backs off
// while the broker keeps failing, it logs every loss and refusal with its
// cause, and what a broker kept (a retained publish) is no request of now:
// it is not run, and engines publish nothing retained themselves. Against a
// mosquitto of the test's own, and a small broker in Python that closes every
// connection right after acknowledging it.
#include "engine/drivers/MQTTGate2.h"
#include "engine/value/Error.h"
#include "tests/engine/drivers/MqttGateWorld.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/Eventually.h"
#include "tests/support/FreePort.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

using Clock = std::chrono::steady_clock;

// The number of times `text` occurs in `lines`.
std::size_t occurrences(std::string const& lines, std::string const& text)
{
    std::size_t count = 0;
    for (std::size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + text.size()))
        ++count;
    return count;
}

} // namespace

TEST(MQTTRecovery, TrafficGoesOnSoonAfterTheBrokerIsBack)
{
    MosquittoBroker broker;
    // The retry interval of a fresh gate: the longest pause, not the first.
    MqttGateWorld world(broker.port(), 20000);
    ErrorCapture errors;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(world.connected());
    ASSERT_TRUE(mosquittoPublish(broker.port(), "u.p.d/before", "1"));
    ASSERT_TRUE(world.varBecomes("before", "1"));

    broker.stop();
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() != 2; }));
    broker.start();
    auto const back = Clock::now();
    ASSERT_TRUE(world.connected());
    ASSERT_TRUE(mosquittoPublish(broker.port(), "u.p.d/after", "2"));
    ASSERT_TRUE(world.varBecomes("after", "2"));
    EXPECT_LT(Clock::now() - back, std::chrono::seconds(2));
    std::string const lines = errors.text();
    EXPECT_NE(lines.find("mqtt connection to the broker at 127.0.0.1:" + std::to_string(broker.port())
                         + " lost: the broker closed the connection"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("mqtt connects again to 127.0.0.1:"), std::string::npos) << lines;
}

// Every connection ends as soon as the broker accepted it: each end is a log
// line with its cause, and the gate tries again at once at first and with
// longer pauses the longer it goes on.
TEST(MQTTRecovery, ABrokerThatClosesEveryConnectionAfterItsAcknowledgementIsRetriedWithGrowingPauses)
{
    unsigned const port = freeLoopbackPort();
    ChildProcess closer({"python3", "-c",
                         "import socket, sys, time\n"
                         "s = socket.socket()\n"
                         "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                         "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                         "s.listen(8)\n"
                         "print('listening', flush=True)\n"
                         "start = time.monotonic()\n"
                         "while True:\n"
                         "    c, _ = s.accept()\n"
                         "    c.settimeout(5)\n"
                         "    try:\n"
                         "        c.recv(65536)\n"
                         "        c.sendall(b'\\x20\\x02\\x00\\x00')\n"
                         "    except OSError:\n"
                         "        pass\n"
                         "    print('accepted %.3f' % (time.monotonic() - start), flush=True)\n"
                         "    c.close()\n",
                         std::to_string(port)});
    ASSERT_TRUE(eventually([&] { return closer.output().find("listening") != std::string::npos; }))
        << closer.output();
    MqttGateWorld world(int(port), 20000);
    ErrorCapture errors;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    std::vector<double> accepted;
    ASSERT_TRUE(eventually(
        [&] {
            accepted.clear();
            std::istringstream lines(closer.output());
            for (std::string word, at; lines >> word;)
                if (word == "accepted" && lines >> at)
                    accepted.push_back(std::stod(at));
            return accepted.size() >= 4;
        },
        20s))
        << closer.output();
    world.gate->disable();
    double const first = accepted[1] - accepted[0];
    double const third = accepted[3] - accepted[2];
    EXPECT_LT(first, 1.0) << "the first try again comes soon";
    EXPECT_GT(third, first) << "the pauses grow";
    std::string const lines = errors.text();
    EXPECT_GE(occurrences(lines, " lost: the broker closed the connection"), 3u) << lines;
    EXPECT_GE(occurrences(lines, "mqtt connects again to 127.0.0.1:" + std::to_string(port) + " in "), 3u) << lines;
}

// A refusal and a broker that cannot be reached are logged too.
TEST(MQTTRecovery, ARefusedOrUnreachableBrokerIsLoggedWithItsCause)
{
    MosquittoBroker broker(MosquittoBroker::Account{"owner", "secret"});
    MqttGateWorld world(broker.port(), 50);
    world.gate->member("cfg")["user"] = "owner";
    world.gate->member("cfg")["pwd"] = "wrong";
    ErrorCapture errors;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    std::string lines;
    EXPECT_TRUE(eventually([&] {
        lines += errors.text();
        return lines.find(" lost: the broker refused the connection: code 5") != std::string::npos;
    })) << lines;
    world.gate->disable();
    broker.stop();
    ASSERT_EQ(world.gate->enable(), Error::OK);
    EXPECT_TRUE(eventually([&] {
        lines += errors.text();
        return lines.find("mqtt could not connect to the broker at 127.0.0.1:" + std::to_string(broker.port()))
            != std::string::npos;
    })) << lines;
}

// A request kept by the broker on a device's request topic reaches the
// device at every start; it is not run, with a line that names its topic
// and sender. The same request sent now is run, and what the engines send
// (requests and answers) is not kept.
TEST(MQTTRecovery, ARetainedRequestIsNotRunAndEnginesPublishNothingRetained)
{
    MosquittoBroker broker;
    std::string const port = std::to_string(broker.port());
    NodeOptions options;
    options.mqttPort = unsigned(broker.port());
    EngineNodes peers;
    peers.add("peer", options);
    ASSERT_TRUE(peers.start());
    EngineNode& peer = peers["peer"];
    std::string const request = "{m = lib.newMessage(); m.receiver.device = \"dev\"; m.onReceive = lib.val.toExec("
        + quoted("{home.ran = true; me.result = 1}")
        + "); m.onResponse = lib.val.toExec(" + quoted("{home.answer = me.result}")
        + "); return(drv.sys.sendMessage(m))}";

    // The bytes of the request as the peer publishes them, kept by the
    // broker with the retain flag on the device's topic.
    TempDir dir;
    std::string const topic = "test.mesh.dev/test.mesh.peer";
    ChildProcess listener({"sh", "-c",
                           "exec mosquitto_sub -h 127.0.0.1 -p " + port + " -t " + topic + " -C 1 -N > "
                               + dir.file("request")});
    // Sent until the listener, once subscribed, has taken one.
    int status = -1;
    for (int attempt = 0; attempt < 40 && status < 0; ++attempt) {
        ASSERT_TRUE(peer.run(request));
        status = listener.waitExit(250);
    }
    ASSERT_EQ(status, 0) << listener.output();
    ChildProcess keep({"mosquitto_pub", "-h", "127.0.0.1", "-p", port, "-r", "-t", topic, "-f", dir.file("request")});
    ASSERT_EQ(keep.waitExit(10000), 0) << keep.output();

    EngineNodes devices;
    devices.add("dev", options);
    ASSERT_TRUE(devices.start());
    EngineNode& dev = devices["dev"];
    EXPECT_TRUE(dev.waitFor("error mqtt retained message on " + topic + " from test.mesh.peer not run", 10s));
    EXPECT_EQ(dev.get("home.ran"), "NIL");

    ASSERT_TRUE(peer.run(request));
    EXPECT_TRUE(eventually([&] { return peer.get("home.answer") == "1"; }));
    EXPECT_EQ(dev.get("home.ran"), "true");

    // What the broker keeps: the test's own publish alone.
    ChildProcess kept({"mosquitto_sub", "-h", "127.0.0.1", "-p", port, "-t", "#", "-F", "%t", "--retained-only", "-W",
                       "2"});
    kept.waitExit(10000);
    // (mosquitto_sub ends its wait with "Timed out".)
    EXPECT_EQ(kept.output(), topic + "\nTimed out\n");
}
