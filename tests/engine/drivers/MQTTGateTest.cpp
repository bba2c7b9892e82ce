// The MQTT gate against a mosquitto of the test's own (mosquitto_pub and
// mosquitto_sub as the other clients), and against a scripted broker on a
// loopback socket where a flow must be exact.
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/mqtt/MQTTConnect.h"
#include "engine/drivers/mqtt/MQTTPacketReader.h"
#include "engine/drivers/mqtt/MQTTPublish.h"
#include "engine/drivers/mqtt/MQTTSubscribe.h"
#include "engine/value/Error.h"
#include "engine/system/System.h"
#include "tests/engine/drivers/MqttGateWorld.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/Eventually.h"
#include "tests/support/NodeRequest.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCA.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

TEST(MQTTGate2, EngineTopicsFollowTheReceiverAndKeepBroadcastsInTheUserDomain)
{
    struct Case {
        char const* receiver;
        char const* topic;
    };
    for (Case const& c : {Case{"u.p.e", "u.p.e/u.p.d"}, Case{"*.p.*", "u.p.*/u.p.d"}, Case{"*.*.*", "u.*.*/u.p.d"},
                          Case{"v.q.r", "v.q.r/u.p.d"}}) {
        SCOPED_TRACE(c.receiver);
        EXPECT_EQ(MQTTGate2::engineTopic(c.receiver, "u.p.d"), c.topic);
    }
    // The cut is made at the first slash, so a deeper topic keeps its remaining levels:
    // "garden/room/temperature" gives "room/temperature". A topic without a slash comes back
    // whole.
    EXPECT_EQ(MQTTGate2::senderOf("a.b.c/x.y.z"), "x.y.z");
    EXPECT_EQ(MQTTGate2::senderOf("garden/room/temperature"), "room/temperature");
    EXPECT_EQ(MQTTGate2::senderOf("temperature"), "temperature");
}

// A word is turned down when it is empty, holds a colon, or equals a name such as "enabled",
// "updTimer" or "connected". A slash does not count against it, which matters because senderOf can
// return words with slashes in them.
TEST(MQTTGate2, CustomTopicWordsBecomeOnlyPlainVarKeys)
{
    struct Case {
        char const* word;
        bool plain;
    };
    for (Case const& c : {Case{"temperature", true}, Case{"a:b", false}, Case{"", false}, Case{"enabled", false},
                          Case{"updTimer", false}, Case{"connected", false}, Case{"room/temp", true}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(MQTTGate2::plainVarKey(c.word), c.plain);
    }
}

TEST(MQTTGate2, EnableRefusesTheDefaultUser)
{
    // No broker is needed here: the refusal is read from the result of enable() itself, and no
    // connection is waited for.
    MqttGateWorld world(1);
    world.engine.system->member("cfg")["user"] = "default";
    PNewValue result = world.gate->enable();
    EXPECT_NE(result, Error::OK);
    // Turned into text, the error gives its code and, in brackets, its reason, so this comparison
    // pins both.
    EXPECT_EQ(static_cast<std::string>(result), "ErrorCode:2(mqtt with default user not working)");
}

TEST(MQTTGate2Broker, CustomTopicPayloadsBecomeTextAndReservedWordsAreRefused)
{
    // Declared before the world, the broker is destroyed after it, so the gate still has its
    // broker while it is being torn down.
    MosquittoBroker broker;
    MqttGateWorld world(broker.port());
    // enable() returns before the session stands; an OK result says no more than that the attempt
    // has begun. That is why connected() is waited for separately.
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(world.connected());
    // Enabled again, the gate ends its connection and makes a new one.
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(world.connected());
    // The gate subscribes to its own topics only; a custom word reaches it
    // on a topic it subscribed through the script method.
    PNewValue params(V_MAP);
    params["topic"] = "garden/#";
    params["qos"] = 1;
    ASSERT_EQ(world.gate->subscribe(params), Error::OK);
    // An OK from subscribe() does not show that the broker has registered the filter yet, and a
    // message published before that would not be delivered. The probe is therefore published again
    // on each poll until its variable appears.
    ASSERT_TRUE(eventually([&] {
        EXPECT_TRUE(mosquittoPublish(broker.port(), "garden/probe", "x", 1));
        return world.awaitVar("probe") == "x";
    }));
    // The reserved word is sent ahead of "temperature", so the wait for "temperature" below gives
    // it time to arrive before its variable is looked at.
    ASSERT_TRUE(mosquittoPublish(broker.port(), "garden/enabled", "false", 1));
    ASSERT_TRUE(mosquittoPublish(broker.port(), "garden/temperature", ":drv.sys.factoryReset()", 1));
    // The payload reads like an engine expression; it has to arrive character for character as
    // text rather than be evaluated.
    EXPECT_EQ(world.awaitVar("temperature"), ":drv.sys.factoryReset()");
    // The text "false" on garden/enabled must not replace the gate's own value; "<not text>" shows
    // that the variable did not turn into a string.
    EXPECT_EQ(mqttVarText(*world.gate, "enabled"), "<not text>");
}

TEST(MQTTGate2Broker, PublishesAtEachQosReachASubscriberAlsoAfterABrokerRestart)
{
    MosquittoBroker broker;
    MqttGateWorld world(broker.port());
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(world.connected());
    // Subscribing at QoS 2 keeps the broker from lowering the QoS of a delivery below that of the
    // publish. With -v each line starts with the topic, which lets the checks look for "out/q1
    // before". Each call starts a new process with empty output.
    auto listen = [&] {
        return std::make_unique<ChildProcess>(std::vector<std::string>{
            "mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-q", "2", "-t", "out/#", "-v"});
    };
    // The tag tells the rounds apart: "before" is used ahead of the restart and "after" behind it,
    // so a line from one round cannot satisfy the other. An ASSERT inside this lambda leaves the
    // lambda, not the test.
    auto deliver = [&](ChildProcess& sub, std::string const& tag) {
        // A subscriber that has just started may not be subscribed yet: the
        // probe is repeated until it shows.
        EXPECT_TRUE(eventually([&] {
            world.publish("out/probe", tag, 0);
            return sub.output().find("out/probe " + tag) != std::string::npos;
        }));
        for (int qos : {0, 1, 2})
            ASSERT_EQ(world.publish("out/q" + std::to_string(qos), tag, qos), Error::OK);
        // The three lines are looked for in the whole output, in whatever order they came, and the
        // output is read anew on each poll.
        EXPECT_TRUE(eventually([&] {
            std::string out = sub.output();
            return out.find("out/q0 " + tag) != std::string::npos &&
                   out.find("out/q1 " + tag) != std::string::npos && out.find("out/q2 " + tag) != std::string::npos;
        })) << sub.output();
    };
    auto sub = listen();
    deliver(*sub, "before");

    broker.stop();
    // The gate has to notice the loss first. While its state is still 2, the connected state, the
    // publish below could be accepted instead of refused.
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() != 2; }));
    // Without a connection even a QoS 1 publish is refused at once with an error; the caller
    // learns that the message was not taken.
    EXPECT_EQ(static_cast<std::string>(world.publish("out/q1", "lost", 1)), "ErrorCode:2(Currently not connected)");
    broker.start();
    // enable() is not called again after the restart, so this wait succeeds only if the gate
    // reconnects by itself.
    ASSERT_TRUE(world.connected());
    sub = listen();
    deliver(*sub, "after");

    // Custom topics are subscribed through the script method; after the
    // restart QoS 2 deliveries from a client reach the gate once more.
    PNewValue params(V_MAP);
    params["topic"] = "in/#";
    params["qos"] = 2;
    ASSERT_EQ(world.gate->subscribe(params), Error::OK);
    // Published repeatedly for the same reason as the garden probe: the new subscription may not
    // be in force at the first attempt.
    EXPECT_TRUE(eventually([&] {
        EXPECT_TRUE(mosquittoPublish(broker.port(), "in/level", "7", 2));
        return world.awaitVar("level") == "7";
    }));
}

TEST(MQTTGate2Broker, CredentialsFromTheSettingsLogInWithAWarningOverPlainTcp)
{
    MosquittoBroker broker(MosquittoBroker::Account{"gateuser", "s3cret"});
    // The capture starts before the gate is enabled, so that messages logged while connecting are
    // part of it.
    ErrorCapture errors;
    MqttGateWorld world(broker.port());
    world.gate->member("cfg")["user"] = "gateuser";
    world.gate->member("cfg")["pwd"] = "wrong";
    ASSERT_EQ(world.gate->enable(), Error::OK);
    // A refused login gives the test nothing to wait for. Half a second is allowed instead, in
    // which a login that was wrongly accepted would show as state 2.
    std::this_thread::sleep_for(500ms);
    EXPECT_NE(world.gate->connectionState(), 2);
    world.gate->disable();
    // The password is changed between disable() and enable(), so the next connection is the one
    // that logs in with it.
    world.gate->member("cfg")["pwd"] = "s3cret";
    ASSERT_EQ(world.gate->enable(), Error::OK);
    EXPECT_TRUE(world.connected());
    // The text is fetched once and kept, because both checks must look at the same log: the
    // warning has to be in it and the password must not be.
    std::string const logged = errors.text();
    EXPECT_NE(logged.find("credentials are sent without TLS"), std::string::npos);
    EXPECT_EQ(logged.find("s3cret"), std::string::npos);
}

TEST(MQTTGate2Broker, TheTlsSettingGivesAVerifiedTlsConnectionOnAnyPort)
{
    TestCA ca;
    ASSERT_TRUE(ca.ok());
    TempDir dir;
    // The port is picked beforehand because the configuration file has to name it before the
    // broker starts.
    unsigned const port = freeLoopbackPort();
    {
        // The stream lives in a block of its own: its destructor flushes and closes the file
        // before mosquitto is started on it.
        std::ofstream config(dir.file("tls.conf"));
        config << "listener " << port << " 127.0.0.1\n"
               << "allow_anonymous true\npersistence false\n"
               // As root the broker would switch accounts and no longer read
               // the private folders.
               << "user " << ::getpwuid(::getuid())->pw_name << "\n"
               << "certfile " << ca.certFile() << "\nkeyfile " << ca.keyFile() << "\n";
    }
    ChildProcess tlsBroker({"mosquitto", "-c", dir.file("tls.conf")});
    // The gate is not started until the listener answers, so a failure to connect further down is
    // not just a broker that is still starting.
    ASSERT_TRUE(waitForListener(port)) << tlsBroker.output();
    // The trust file belongs to the IOSocket class and not to one gate. It is pointed at the
    // test's CA before the first gate connects, and the former value is kept for the end of the
    // test.
    std::string const trusted = IOSocket::trustFile();
    IOSocket::setTrustFile(ca.caFile());
    {
        MqttGateWorld world{int(port)};
        world.gate->member("cfg")["url"] = "mqtt://localhost";
        world.gate->member("cfg")["tls"] = true;
        ASSERT_EQ(world.gate->enable(), Error::OK);
        EXPECT_TRUE(world.connected());
    }
    {
        // A plain connection to the same listener never completes.
        MqttGateWorld world{int(port)};
        // The same address and port as above with "tls" left out, so the setting is the single
        // difference between the two gates.
        world.gate->member("cfg")["url"] = "mqtt://localhost";
        ASSERT_EQ(world.gate->enable(), Error::OK);
        std::this_thread::sleep_for(500ms);
        EXPECT_NE(world.gate->connectionState(), 2);
    }
    IOSocket::setTrustFile(trusted);
}

// A broker played by the test on a loopback socket: it accepts the gate's
// connection and reads and writes single packets.
class ScriptedMqttBroker {
public:
    // The zeroed address carries port 0, which makes the kernel choose a free port; getsockname
    // then reads it back. The socket listens from construction on, so a gate may connect before
    // accept() is called and waits in the backlog meanwhile.
    ScriptedMqttBroker()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4);
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    // The client descriptor is still -1 when no gate was ever accepted, hence the check.
    ~ScriptedMqttBroker()
    {
        if (client >= 0)
            ::close(client);
        ::close(listener);
    }

    // Waits up to 15 s for a connection, which then replaces the previous one. The reader and the
    // queue are emptied with it, since half a packet or an unread packet of the old connection
    // would otherwise be taken for traffic of the new one. On a timeout the old client stays as it
    // was.
    bool accept()
    {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 15000) <= 0)
            return false;
        if (client >= 0)
            ::close(client);
        client = ::accept(listener, nullptr, nullptr);
        reader.reset();
        received.clear();
        return client >= 0;
    }
    // Accepts and answers the CONNECT; the SUBSCRIBE that follows is left
    // unanswered.
    std::shared_ptr<MQTTSubscribe> acceptSession()
    {
        if (!accept())
            return nullptr;
        // The first packet of an MQTT connection has to be the CONNECT; a timeout, a close or
        // another packet gives the caller null.
        auto connect = next();
        if (!connect || connect->getType() != MQTTPacket::CONNECT)
            return nullptr;
        // Version 4 is the protocol level of MQTT 3.1.1, and the same number is passed to the
        // reader in next(). The return code is left at its default.
        MQTTConnack ack;
        ack.setVersion(4);
        send(ack);
        // The cast covers two failures at once: null from next() stays null, and a packet of
        // another type becomes null.
        return std::dynamic_pointer_cast<MQTTSubscribe>(next());
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error result; without it SIGPIPE
    // could end the whole test process. The ASSERT records the failure and leaves this function,
    // while the calling test runs on.
    void send(MQTTPacket const& packet)
    {
        std::string wire = packet.data();
        ASSERT_EQ(::send(client, wire.data(), wire.size(), MSG_NOSIGNAL), ssize_t(wire.size()));
    }
    // Sends bytes as they are given, for what a single packet object cannot express: two packets
    // in one write, or a malformed one.
    void sendRaw(std::string const& wire)
    {
        ASSERT_EQ(::send(client, wire.data(), wire.size(), MSG_NOSIGNAL), ssize_t(wire.size()));
    }
    // Packets already parsed are handed out first, in order of arrival. Otherwise the socket is
    // read until at least one packet is complete. Null means that the time ran out, the gate
    // closed the connection or the read failed.
    std::shared_ptr<MQTTPacket> next(int limitMs = 15000)
    {
        auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (received.empty() && std::chrono::steady_clock::now() < end) {
            // The short poll lets the loop look at its deadline about every 50 ms while the gate
            // is silent.
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            char chunk[4096];
            ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return nullptr;
            std::string_view input(chunk, std::size_t(n));
            // One recv may hold several packets or only part of one. The reader moves the view
            // forward as it consumes bytes, so the loop goes on until the chunk is used up; the
            // start of an unfinished packet stays in the reader for the next recv.
            while (!input.empty()) {
                auto result = reader.read(input, 4);
                if (result.status == MQTTPacketReader::Status::Packet)
                    received.push_back(result.packet);
            }
        }
        if (received.empty())
            return nullptr;
        auto packet = received.front();
        received.pop_front();
        return packet;
    }
    // Reads everything the gate sent until it closed the connection; false
    // when it did not close it within 30 s.
    bool readsToTheEnd()
    {
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            char chunk[65536];
            // An orderly close (0) and a reset (-1) both count as the end. The bytes are dropped
            // without passing through the reader, so packets are not to be expected from next() on
            // this connection afterwards.
            if (::recv(client, chunk, sizeof chunk, 0) <= 0)
                return true;
        }
        return false;
    }
    // Whether the gate closed the connection.
    bool closedByGate()
    {
        pollfd waiting{client, POLLIN, 0};
        if (::poll(&waiting, 1, 15000) <= 0)
            return false;
        char byte;
        // The byte is only peeked at and stays in the socket. Unread data makes the answer false
        // even if a close follows it, so callers first take the packets they expect with next(). A
        // reset gives -1 and does not count as a close here.
        return ::recv(client, &byte, 1, MSG_PEEK) == 0;
    }

    int port = 0;

private:
    int listener = -1;
    int client = -1;
    // Holds the state of a partly received packet between two recv calls, so it belongs to one
    // connection and is reset in accept().
    MQTTPacketReader reader;
    std::deque<std::shared_ptr<MQTTPacket>> received;
};

// The caller chooses the identifier and the DUP flag, so that one delivery can be played twice
// under the same identifier with different payloads.
std::shared_ptr<MQTTPublish> scriptedQos2Publish(std::uint16_t id, std::string const& topic,
                                                 std::string const& payload, bool dup)
{
    auto publish = std::make_shared<MQTTPublish>();
    publish->setVersion(4);
    publish->setTopicName(topic);
    publish->setQos(2);
    publish->setPacketIdentifier(id);
    publish->setPayload(payload);
    publish->setDup(dup);
    return publish;
}

// Each flow runs with the gate's thread reading the broker's socket and with
// the host's loop reading it.
class MQTTGate2Flow : public MqttReaderTest {
protected:
    // The gate enabled and its session taken by the broker until the gate
    // is connected: the gate's SUBSCRIBE, null when that did not happen.
    std::shared_ptr<MQTTSubscribe> connected(ScriptedMqttBroker& broker, MqttGateWorld& world)
    {
        if (world.gate->enable() != Error::OK)
            return nullptr;
        // The session is answered on the test's own thread, which works because enable() does not
        // wait for the CONNACK.
        auto subscribe = broker.acceptSession();
        if (!subscribe || !eventually([&] { return world.gate->connectionState() == 2; }))
            return nullptr;
        // Checks that the connection is really read by the reader the test parameter names;
        // otherwise both runs could exercise the same path.
        EXPECT_TRUE(readsAsChosen(*world.gate));
        return subscribe;
    }
};

TEST_P(MQTTGate2Flow, UnacknowledgedPublishesAreResentWithDupAndGivenUpAfterTheLimit)
{
    ScriptedMqttBroker broker;
    // The second argument makes the gate resend after 40 ms, which keeps the wait for all the
    // resends short.
    MqttGateWorld world(broker.port, 40);
    ASSERT_EQ(world.gate->enable(), Error::OK);
    auto subscribe = broker.acceptSession();
    ASSERT_TRUE(subscribe);
    // The SUBSCRIBE is answered in this test because the loop below accepts nothing but PUBLISH
    // packets; a repeated SUBSCRIBE among them would fail the cast.
    MQTTSuback suback(MQTTPacket::SUBACK);
    suback.setVersion(4);
    suback.setPacketIdentifier(subscribe->getPacketIdentifier());
    suback.setReasonCode(std::string(4, '\0'));
    broker.send(suback);
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
    EXPECT_TRUE(readsAsChosen(*world.gate));
    ASSERT_EQ(world.publish("t/x", "one", 1), Error::OK);

    auto topicOf = [](MQTTPublish const& publish) {
        // The topic name comes out of the packet in its encoded form and has to be decoded before
        // it can be compared with plain text.
        std::string topic;
        MQTTPacket::decodeString(publish.getTopicName(), topic, 0);
        return topic;
    };
    std::vector<std::shared_ptr<MQTTPublish>> copies;
    // No PUBACK is ever sent, so the original and each of its resends should arrive: one packet
    // plus MaxResends copies.
    while (copies.size() < 1u + MQTTGate2::MaxResends) {
        auto packet = std::dynamic_pointer_cast<MQTTPublish>(broker.next());
        ASSERT_TRUE(packet);
        copies.push_back(packet);
    }
    // Past the limit the gate is quiet about the packet: what comes next,
    // a few resend intervals later, is a new publish.
    std::this_thread::sleep_for(40ms * 5);
    // The closing publish has QoS 0 and so needs no acknowledgement. A further copy of "t/x" would
    // be read ahead of it and fail the topic check.
    ASSERT_EQ(world.publish("t/end", "", 0), Error::OK);
    auto after = std::dynamic_pointer_cast<MQTTPublish>(broker.next());
    ASSERT_TRUE(after);
    EXPECT_EQ(topicOf(*after), "t/end");
    EXPECT_FALSE(copies[0]->getDup());
    // The original goes out without DUP. Each copy carries DUP and the original's identifier, by
    // which the receiver can recognise it as the same message.
    for (std::size_t i = 1; i < copies.size(); ++i) {
        EXPECT_TRUE(copies[i]->getDup());
        EXPECT_EQ(copies[i]->getPacketIdentifier(), copies[0]->getPacketIdentifier());
        EXPECT_EQ(copies[i]->getPayload(), "one");
    }
}

TEST_P(MQTTGate2Flow, EngineDataLeavesInOrderAPublishPerPacketOnTheTopicOfTheCurrentIdentity)
{
    ScriptedMqttBroker broker;
    MqttGateWorld world(broker.port, 300);
    ASSERT_TRUE(connected(broker, world));

    // A run of engine packets (1024 bytes each, the last one shorter) goes
    // out a PUBLISH per packet; a prepared topic takes its bytes whole.
    std::string big;
    // 1024 + 1024 + 952 gives 3000 bytes, so the text splits into three packets. Each has its own
    // letter, which makes a swapped or misplaced cut visible.
    for (char c : {'x', 'y', 'z'})
        big += std::string(c == 'z' ? 952 : 1024, c);
    ASSERT_EQ(world.gate->TransferSize(), 1024u);
    ASSERT_EQ(world.gate->dataOut("u.p.e", "first"), 5u);
    // The return value counts the bytes taken, 3000 here, and not the three packets they leave in.
    ASSERT_EQ(world.gate->dataOut("u.p.e", big), big.size());
    // A receiver that already contains the slash is taken as a finished topic: the same 3000 bytes
    // now leave in one PUBLISH, beyond the transfer size.
    ASSERT_EQ(world.gate->dataOut("u.p.e/u.p.d", big), big.size());
    ASSERT_EQ(world.gate->dataOut("*.*.*", "all"), 3u);
    // The identity changed as a driver update changes it, with nothing else
    // told: the next object leaves from the new address.
    world.engine.system->member("cfg")["device"] = "f";
    PNewValue none;
    world.engine.system->update(none);
    ASSERT_EQ(world.gate->dataOut("u.p.e", "moved"), 5u);

    struct Sent {
        char const* topic;
        std::string payload;
    };
    // The five dataOut calls give seven publishes: one, three for the split text, one for the
    // prepared topic, one for the broadcast and one from the new address. They are read strictly
    // in sequence, so the order is checked along with the content.
    for (Sent const& expected :
         {Sent{"u.p.e/u.p.d", "first"}, Sent{"u.p.e/u.p.d", big.substr(0, 1024)}, Sent{"u.p.e/u.p.d", big.substr(1024, 1024)},
          Sent{"u.p.e/u.p.d", big.substr(2048)}, Sent{"u.p.e/u.p.d", big}, Sent{"u.*.*/u.p.d", "all"},
          Sent{"u.p.e/u.p.f", "moved"}}) {
        SCOPED_TRACE(expected.topic);
        auto publish = std::dynamic_pointer_cast<MQTTPublish>(broker.next());
        ASSERT_TRUE(publish);
        std::string topic;
        MQTTPacket::decodeString(publish->getTopicName(), topic, 0);
        EXPECT_EQ(topic, expected.topic);
        EXPECT_EQ(publish->getQos(), 0);
        EXPECT_EQ(publish->getPayload(), expected.payload);
    }
}

TEST_P(MQTTGate2Flow, Qos0PublishesThatShareASegmentAreEachDelivered)
{
    ScriptedMqttBroker broker;
    MqttGateWorld world(broker.port, 300);
    ASSERT_TRUE(connected(broker, world));
    // The first one retained; both are read where their bytes stand.
    MQTTPublish temperature, humidity;
    for (auto* publish : {&temperature, &humidity})
        publish->setVersion(4);
    temperature.setTopicName("u.p.d/temperature");
    temperature.setPayload("21");
    temperature.setRetain(true);
    humidity.setTopicName("u.p.d/humidity");
    humidity.setPayload("40");
    // Both packets go out in a single write, so one read of the gate can return them together. It
    // has to carry on with the rest after the first packet instead of waiting for new bytes.
    broker.sendRaw(temperature.data() + humidity.data());
    EXPECT_EQ(world.awaitVar("temperature"), "21");
    EXPECT_EQ(world.awaitVar("humidity"), "40");
}

TEST_P(MQTTGate2Flow, RepeatedQos2DeliveryArrivesOnceAndIdsOfBothSidesAreKeptApart)
{
    ScriptedMqttBroker broker;
    // With 300 ms between resends there is room for the whole QoS 2 exchange on loopback before
    // the unanswered SUBSCRIBE is repeated, which is the order the checks below rely on.
    MqttGateWorld world(broker.port, 300);
    auto subscribe = connected(broker, world);
    ASSERT_TRUE(subscribe);
    // The broker's identifier equals the one of the gate's SUBSCRIBE, which
    // stays unanswered.
    auto const id = static_cast<std::uint16_t>(subscribe->getPacketIdentifier());
    // A QoS 2 delivery runs PUBLISH, PUBREC, PUBREL, PUBCOMP. Until the PUBREL the identifier
    // stays in use, and a PUBLISH that repeats it is the same message.
    broker.send(*scriptedQos2Publish(id, "x/word", "first", false));
    auto rec = broker.next();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->getType(), MQTTPacket::PUBREC);
    EXPECT_EQ(rec->getPacketIdentifier(), id);
    // The repeat has another payload on purpose: if it were delivered too, "word" would read
    // "second". It must still be answered with a PUBREC, as the first answer might have been lost.
    broker.send(*scriptedQos2Publish(id, "x/word", "second", true));
    rec = broker.next();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->getType(), MQTTPacket::PUBREC);
    // The MQTTPuback class also serves for the PUBREL; the type passed in decides which packet it
    // is.
    MQTTPuback release(MQTTPacket::PUBREL);
    release.setVersion(4);
    release.setPacketIdentifier(id);
    broker.send(release);
    std::shared_ptr<MQTTPacket> after = broker.next();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->getType(), MQTTPacket::PUBCOMP);
    EXPECT_EQ(world.awaitVar("word"), "first");
    // The gate's SUBSCRIBE is still waiting for its SUBACK and comes again.
    after = broker.next();
    ASSERT_TRUE(after);
    ASSERT_EQ(after->getType(), MQTTPacket::SUBSCRIBE);
    EXPECT_EQ(after->getPacketIdentifier(), id);
    EXPECT_EQ(world.awaitVar("word"), "first");
}

TEST_P(MQTTGate2Flow, AMissingConnackEndsTheConnectionAndTheGateConnectsAgain)
{
    ScriptedMqttBroker broker;
    MqttGateWorld world(broker.port, 50);
    // Set before enable() so that the first connection already runs under it; 200 ms is far below
    // the 15 s that closedByGate() waits.
    world.gate->setConnackTimeoutMs(200);
    ASSERT_EQ(world.gate->enable(), Error::OK);
    // Plain accept() is used instead of acceptSession(), because the latter would answer the
    // CONNECT.
    ASSERT_TRUE(broker.accept());
    // The CONNECT has to be taken off the socket here, or closedByGate() would find its bytes and
    // report the connection as open.
    auto connect = broker.next();
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->getType(), MQTTPacket::CONNECT);
    EXPECT_TRUE(readsAsChosen(*world.gate));
    EXPECT_TRUE(broker.closedByGate());
    EXPECT_TRUE(broker.acceptSession());
}

TEST_P(MQTTGate2Flow, DisableSaysGoodbyeAndTheDisconnectMethodReconnects)
{
    ScriptedMqttBroker broker;
    MqttGateWorld world(broker.port, 50);
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(broker.acceptSession());
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
    EXPECT_TRUE(readsAsChosen(*world.gate));
    PNewValue none;
    // This ends the current connection but leaves the gate enabled, so a new session follows
    // without another enable().
    EXPECT_TRUE(static_cast<bool>(world.gate->disconnectScript(none)));
    auto goodbye = broker.next();
    ASSERT_TRUE(goodbye);
    EXPECT_EQ(goodbye->getType(), MQTTPacket::DISCONNECT);
    ASSERT_TRUE(broker.acceptSession());
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
    // disable() also sends a DISCONNECT and closes, but afterwards the gate rests in state 0
    // rather than connecting again.
    world.gate->disable();
    goodbye = broker.next();
    ASSERT_TRUE(goodbye);
    EXPECT_EQ(goodbye->getType(), MQTTPacket::DISCONNECT);
    EXPECT_TRUE(broker.closedByGate());
    EXPECT_EQ(world.gate->connectionState(), 0);
}

TEST_P(MQTTGate2Flow, AMalformedStreamFromTheBrokerEndsTheConnection)
{
    ScriptedMqttBroker broker;
    MqttGateWorld world(broker.port, 50);
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(broker.acceptSession());
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
    EXPECT_TRUE(readsAsChosen(*world.gate));
    // A remaining length longer than four bytes can never be read.
    broker.sendRaw(std::string("\x30\xFF\xFF\xFF\xFF\x01", 6));
    EXPECT_TRUE(broker.closedByGate());
    EXPECT_TRUE(broker.acceptSession());
}

// A PUBLISH above the reader's limit is skipped and acknowledged at its QoS,
// so that the broker neither sends it again nor keeps it in flight; the
// connection serves on.
TEST_P(MQTTGate2Flow, APublishAboveTheLimitIsSkippedAndAcknowledged)
{
    ScriptedMqttBroker broker;
    MqttGateWorld world(broker.port, 50);
    ErrorCapture errors;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(broker.acceptSession());
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
    EXPECT_TRUE(readsAsChosen(*world.gate));
    // The gate repeats its unanswered SUBSCRIBE meanwhile.
    auto nextAck = [&broker] {
        // Ends on the first packet that is not a SUBSCRIBE, or when next() returns null.
        for (auto packet = broker.next(); packet; packet = broker.next())
            if (packet->getType() != MQTTPacket::SUBSCRIBE)
                return packet;
        // An explicitly typed null pointer, because both returns of the lambda must have the same
        // type for it to be deduced.
        return std::shared_ptr<MQTTPacket>();
    };
    struct Case {
        std::uint8_t qos;
        std::string payload;
        MQTTPacket::Type answer;
    };
    // The payload alone is as large as the limit; the topic and the identifier that go with it
    // push the packet above it.
    std::string const tooLarge(MQTTPacketReader::DefaultMaxPacketBytes, 'B');
    // The small publish comes last to show that the reader found the exact end of the skipped
    // packets: one byte off and it would not be parsed.
    for (Case const& c : {Case{1, tooLarge, MQTTPacket::PUBACK}, Case{2, tooLarge, MQTTPacket::PUBREC},
                          Case{1, "small", MQTTPacket::PUBACK}}) {
        SCOPED_TRACE(std::to_string(c.qos) + " " + std::to_string(c.payload.size()));
        MQTTPublish publish;
        publish.setVersion(4);
        // The payload's size becomes part of the variable's name, so each size has its own
        // variable: "small" has five characters and lands in "word5".
        publish.setTopicName("u.p.d/word" + std::to_string(c.payload.size()));
        publish.setQos(c.qos);
        // QoS 1 uses identifier 41 and QoS 2 uses 42. The last case may use 41 again because the
        // PUBACK of the first case has released it.
        publish.setPacketIdentifier(40 + c.qos);
        publish.setPayload(c.payload);
        broker.send(publish);
        auto answer = nextAck();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->getType(), c.answer);
        EXPECT_EQ(answer->getPacketIdentifier(), 40 + c.qos);
    }
    EXPECT_EQ(world.awaitVar("word5"), "small");
    // The skipped payload was acknowledged towards the broker, yet it must not have left a
    // variable behind.
    EXPECT_EQ(mqttVarText(*world.gate, "word" + std::to_string(tooLarge.size())), "<none>");
    EXPECT_NE(errors.text().find("skipped: above the limit"), std::string::npos);
    EXPECT_EQ(world.gate->connectionState(), 2);
}

// Publishing never waits for the broker: what the socket does not take waits
// in the gate. A broker that takes nothing for seconds is given up and the
// gate connects anew.
TEST_P(MQTTGate2Flow, ABrokerThatTakesNothingHoldsUpNoPublisherAndIsGivenUp)
{
    ScriptedMqttBroker broker;
    MqttGateWorld world(broker.port, 50);
    // A keep-alive of 0 switches that mechanism off in MQTT, so the connection is given up over
    // the data it cannot pass on and not over an unanswered ping.
    world.gate->member("cfg")["keepAlive"] = 0;
    ErrorCapture errors;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(broker.acceptSession());
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
    EXPECT_TRUE(readsAsChosen(*world.gate));
    // Far more than the socket buffers of both ends hold, while the broker
    // reads nothing.
    std::string const payload(64 << 10, 'p');
    // 256 publishes of 64 KiB make 16 MiB. Each must return OK although the broker reads nothing
    // in the meantime.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(world.publish("t/flood", payload, 0), Error::OK) << i;
    std::string lines;
    EXPECT_TRUE(eventually([&] {
        // The log text is gathered over the polls, so the search does not depend on whether a call
        // returns earlier text again.
        lines += errors.text();
        return lines.find("lost: the broker takes nothing") != std::string::npos;
    })) << lines;
    // Takes what still stood in the socket buffers until the close shows behind it; peeking with
    // closedByGate() would stop at the first waiting byte.
    EXPECT_TRUE(broker.readsToTheEnd());
    EXPECT_TRUE(broker.acceptSession());
    EXPECT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
}

INSTANTIATE_TEST_SUITE_P(Readers, MQTTGate2Flow, ::testing::Values(MqttReader::GateThread, MqttReader::HostLoop),
                         [](auto const& info) { return mqttReaderName(info.param); });

TEST(MQTTGate2, EngineDataIsQueuedByItsSenderExceptOwnEchoesAndWhileTransferIsOff)
{
    // Nothing is expected to listen on this port. enable() succeeds all the same, and dataIn() is
    // called directly in place of a message from a broker.
    MqttGateWorld world(int(freeLoopbackPort()), 60000);
    ASSERT_EQ(world.gate->enable(), Error::OK);
    std::string peer, bytes;
    // The gate's own address is u.p.d, so this is its own broadcast coming back to it; it is
    // dropped, and getIncData() finds nothing waiting.
    world.gate->dataIn("u.p.*/u.p.d", "mine");
    EXPECT_FALSE(world.gate->getIncData(peer, bytes));
    world.gate->dataIn("u.p.*/u.p.e", "theirs");
    ASSERT_TRUE(world.gate->getIncData(peer, bytes));
    EXPECT_EQ(peer, "u.p.e");
    EXPECT_EQ(bytes, "theirs");
    world.gate->disable();
    // With "qvEnable" off the same packet that was queued a moment ago is discarded, although the
    // gate itself is enabled.
    world.gate->member("cfg")["qvEnable"] = false;
    ASSERT_EQ(world.gate->enable(), Error::OK);
    world.gate->dataIn("u.p.*/u.p.e", "theirs");
    EXPECT_FALSE(world.gate->getIncData(peer, bytes));
}

TEST(MQTTGate2, EachSendersWaitingPacketsAreTakenAsOneStreamInOrder)
{
    // Each publish carries one packet; the I/O handler rebuilds objects from
    // a stream per sender, so what waits of one sender is taken in one
    // chunk: never joined across another sender, never reordered, bounded.
    std::size_t const cap = MQTTGate2::MaxIncomingChunk;
    // Ten bytes short of the bound: the 20 that follow would make cap + 10, so they wait for the
    // next chunk, where the single "y" joins them for 21 bytes.
    std::string const nearlyFull(cap - 10, 'f');
    // One byte above the bound. It cannot be split without breaking the packet, so it is handed
    // out alone and whole.
    std::string const overCap(cap + 1, 'o');
    struct Case {
        char const* what;
        std::vector<std::pair<std::string, std::string>> arriving; // sender, payload
        std::vector<std::pair<std::string, std::string>> taken;    // peer, chunk
    };
    std::vector<Case> const cases = {
        {"one sender", {{"u.p.e", "1"}, {"u.p.e", "22"}, {"u.p.e", "333"}}, {{"u.p.e", "122333"}}},
        {"senders taking turns",
         {{"u.p.e", "1"}, {"u.p.f", "2"}, {"u.p.e", "3"}, {"u.p.e", "4"}},
         {{"u.p.e", "1"}, {"u.p.f", "2"}, {"u.p.e", "34"}}},
        {"a chunk stops below the bound",
         {{"u.p.e", nearlyFull}, {"u.p.e", std::string(20, 'x')}, {"u.p.e", "y"}},
         {{"u.p.e", nearlyFull}, {"u.p.e", std::string(20, 'x') + "y"}}},
        {"a payload above the bound goes whole", {{"u.p.e", overCap}, {"u.p.e", "z"}}, {{"u.p.e", overCap}, {"u.p.e", "z"}}},
    };
    MqttGateWorld world(int(freeLoopbackPort()), 60000);
    ASSERT_EQ(world.gate->enable(), Error::OK);
    // The cases share one gate. Each drains the queue until getIncData() returns false, so the
    // next one starts with nothing waiting.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto const& [sender, payload] : c.arriving)
            world.gate->dataIn("u.p.d/" + sender, payload);
        std::vector<std::pair<std::string, std::string>> taken;
        for (std::string peer, bytes; world.gate->getIncData(peer, bytes);)
            taken.emplace_back(peer, bytes);
        // Comparing the list of pairs checks where one chunk ends and the next begins, and not
        // just the joined bytes.
        EXPECT_EQ(taken, c.taken);
    }
    world.gate->disable();
}

// Two engine nodes, "a" and "b", meeting through one broker of their own.
struct EnginesOnOneBroker {
    // The broker is declared before the nodes, so it is running when they start and is destroyed
    // after them.
    MosquittoBroker broker;
    EngineNodes nodes;

    bool start()
    {
        NodeOptions options;
        options.mqttPort = unsigned(broker.port());
        nodes.add("a", options);
        nodes.add("b", options);
        return nodes.start();
    }
};

TEST(MQTTEngines, EnginesOnTwoBridgedBrokersExchangeARequestAndItsResponse)
{
    // A fleet met through brokers joined by their own bridge: each engine
    // knows only its broker's address.
    MosquittoBroker first;
    // The bridge is given the first broker's port, so that broker has to exist before this one.
    MosquittoBroker second(MosquittoBroker::Bridge{first.port()});
    EngineNodes nodes;
    NodeOptions onFirst;
    onFirst.mqttPort = unsigned(first.port());
    NodeOptions onSecond;
    onSecond.mqttPort = unsigned(second.port());
    nodes.add("a", onFirst);
    nodes.add("b", onSecond);
    ASSERT_TRUE(nodes.start());
    // Run in both directions, so that a request and a response each cross the bridge from either
    // side.
    expectDoublingExchange(nodes, "a", "b");
    expectDoublingExchange(nodes, "b", "a");
}

TEST(MQTTEngines, AnObjectOfManyPacketsCrossesTheBrokerWholeBothWays)
{
    EnginesOnOneBroker engines;
    ASSERT_TRUE(engines.start());
    EngineNodes& nodes = engines.nodes;
    // A small exchange goes first and shows that the engines reach each other; a failure further
    // down then points to the size of the message.
    expectDoublingExchange(nodes, "a", "b");
    // Some twenty packets each way: the request carries the text, the
    // response carries it back.
    std::string payload;
    // Each entry has seven digits and a comma, so 2500 entries give exactly 20000 bytes, a little
    // under twenty packets of 1024. As the numbers all differ, a packet that was lost, doubled or
    // swapped changes the text.
    for (int i = 0; payload.size() < 20000; ++i)
        payload += std::to_string(1000000 + i) + ",";
    // The script runs on "a" and returns the message's id. On "b", onReceive copies the payload
    // into the result; back on "a", onResponse stores that result in home.answer, where the last
    // check reads it.
    std::optional<std::string> id =
        nodes["a"].run("{m = lib.newMessage(); m.receiver.device = \"b\"; m.payload = \"" + payload +
                       "\"; m.onReceive = lib.val.toExec(\"me.result = me.payload\");"
                       " m.onResponse = lib.val.toExec(\"home.answer = me.result\");"
                       " return(drv.sys.sendMessage(m));}");
    // A failed send can return an error text instead of an id. The first character is checked to
    // be a digit because std::stoul throws on text that does not begin with a number.
    ASSERT_TRUE(id && !id->empty() && std::isdigit(static_cast<unsigned char>((*id)[0])));
    ASSERT_TRUE(nodes["a"].waitForMessage(std::stoul(*id), 10s));
    EXPECT_EQ(nodes["a"].get(":home.answer"), payload);
}

TEST(MQTTEngines, TwoEnginesExchangeARequestAndItsResponseThroughTheBroker)
{
    EnginesOnOneBroker engines;
    ASSERT_TRUE(engines.start());
    EngineNodes& nodes = engines.nodes;
    expectDoublingExchange(nodes, "a", "b");
}

} // namespace
