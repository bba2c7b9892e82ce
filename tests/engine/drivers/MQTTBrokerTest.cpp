// The codec against a real broker: a plain loopback socket speaks to a
// mosquitto of the test's own.
#include "engine/drivers/mqtt/MQTTConnect.h"
#include "engine/drivers/mqtt/MQTTDisconnect.h"
#include "engine/drivers/mqtt/MQTTPacketReader.h"
#include "engine/drivers/mqtt/MQTTPublish.h"
#include "engine/drivers/mqtt/MQTTSubscribe.h"
#include "tests/support/MosquittoBroker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qv2core;
using namespace qvtest;

namespace {

// One blocking TCP connection to the broker. Waiting for a packet has a
// generous limit only so that a broker that never answers fails the test
// instead of hanging it.
class LoopbackClient {
public:
    // Does not throw: a failed socket or connect leaves connected false, which the tests check
    // first. The restart test relies on this to see that a stopped broker refuses the connection.
    LoopbackClient(int port, std::uint8_t level) : level(level)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopbackClient()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // True only when the packet encoded to at least one byte and all of them were handed to the
    // socket.
    bool send(MQTTPacket const& packet)
    {
        std::string const wire = packet.data();
        std::size_t sent = 0;
        while (sent < wire.size()) {
            // The call may take just part of a large packet, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the broker into an error result; otherwise SIGPIPE would end
            // the whole test process.
            ssize_t n = ::send(fd, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return !wire.empty();
    }

    // The next packet from the broker; none when the connection ends, the
    // stream breaks, or nothing comes within the limit.
    std::shared_ptr<MQTTPacket> next()
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // One read from the socket can hold several packets, so those already decoded are
            // handed out first, in order of arrival.
            if (!received.empty()) {
                auto packet = received.front();
                received.pop_front();
                return packet;
            }
            pollfd waiting{fd, POLLIN, 0};
            // The short wait lets the loop look at the deadline ten times a second. An interrupted
            // poll is simply tried again.
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            char chunk[65536];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return nullptr;
            // The reader takes this view by reference and shortens it by what it consumed, which
            // is what ends the loop below. An incomplete packet stays in the reader between
            // chunks: a payload of 3,000,000 bytes needs at least 46 of them.
            std::string_view input(chunk, std::size_t(n));
            while (!input.empty()) {
                auto result = reader.read(input, level);
                if (result.status == MQTTPacketReader::Status::Packet)
                    received.push_back(result.packet);
                else if (result.status != MQTTPacketReader::Status::NeedMore)
                    return nullptr;
            }
        }
        return nullptr;
    }

    // The next packet of `type`; packets of other types are kept for later.
    template <typename Packet = MQTTPacket>
    std::shared_ptr<Packet> expect(std::uint8_t type)
    {
        // Set aside here and not put back at once, because next() serves the queue first and would
        // return the same packet again and again.
        std::deque<std::shared_ptr<MQTTPacket>> others;
        std::shared_ptr<MQTTPacket> packet;
        while ((packet = next()) && packet->getType() != type)
            others.push_back(packet);
        // They arrived before whatever is still queued, so they go back to the front in their old
        // order. This happens on failure too, so nothing received is lost.
        received.insert(received.begin(), others.begin(), others.end());
        // Null when no packet came, and also when the packet is of another class than the caller
        // asked for.
        return std::dynamic_pointer_cast<Packet>(packet);
    }

    bool connected = false;

private:
    int fd = -1;
    // Passed to the reader with every chunk, since the layout of several packets differs between
    // levels 4 and 5.
    std::uint8_t level;
    MQTTPacketReader reader;
    std::deque<std::shared_ptr<MQTTPacket>> received;
};

// Sets the protocol level on a new packet, or on one passed in when its constructor needs
// arguments, as MQTTPuback does with its type.
template <typename Packet>
std::shared_ptr<Packet> at(std::uint8_t level, std::shared_ptr<Packet> packet = std::make_shared<Packet>())
{
    packet->setVersion(level);
    return packet;
}

std::shared_ptr<MQTTConnect> connectPacket(std::uint8_t level, std::string const& client)
{
    auto connect = at<MQTTConnect>(level);
    connect->setClientID(client);
    // Starts without any session state the broker may hold for this client identifier.
    connect->setClean(true);
    connect->setKeepAlive(60);
    return connect;
}

// The same class stands for PUBACK, PUBREC, PUBREL and PUBCOMP; the type passed in tells them
// apart.
std::shared_ptr<MQTTPuback> ack(std::uint8_t level, MQTTPacket::Type type, std::int32_t id)
{
    auto packet = at(level, std::make_shared<MQTTPuback>(type));
    packet->setPacketIdentifier(id);
    return packet;
}

// Publishes at `qos` to a topic the client subscribed and walks both
// flows: ours to the broker and the broker's delivery back to us.
void roundTrip(LoopbackClient& client, std::uint8_t level, std::uint8_t qos, std::string const& payload)
{
    SCOPED_TRACE(int(qos));
    auto publish = at<MQTTPublish>(level);
    publish->setTopicName("qv/test");
    publish->setPayload(payload);
    publish->setQos(qos);
    // A QoS 0 publish carries no identifier. The others get 101 and 102, the numbers the broker's
    // acknowledgements are checked against.
    if (qos > 0)
        publish->setPacketIdentifier(100 + qos);
    // User properties exist from level 5 on, so level 4 leaves them out here and in the check of
    // the delivery.
    if (level >= 5)
        publish->setUserProperty(0, "origin", "codec");
    ASSERT_TRUE(client.send(*publish));

    if (qos == 1) {
        auto puback = client.expect<MQTTPuback>(MQTTPacket::PUBACK);
        ASSERT_TRUE(puback);
        EXPECT_EQ(puback->getPacketIdentifier(), 101);
    } else if (qos == 2) {
        // QoS 2 takes four steps: PUBLISH, PUBREC, PUBREL, PUBCOMP. The broker may hold the
        // message back until PUBREL arrives, so this half must be finished before waiting for the
        // delivery.
        auto pubrec = client.expect<MQTTPuback>(MQTTPacket::PUBREC);
        ASSERT_TRUE(pubrec);
        EXPECT_EQ(pubrec->getPacketIdentifier(), 102);
        ASSERT_TRUE(client.send(*ack(level, MQTTPacket::PUBREL, 102)));
        auto pubcomp = client.expect<MQTTPuback>(MQTTPacket::PUBCOMP);
        ASSERT_TRUE(pubcomp);
        EXPECT_EQ(pubcomp->getPacketIdentifier(), 102);
    }

    // The delivery may have come in ahead of the acknowledgement; expect() has then kept it in the
    // queue.
    auto delivered = client.expect<MQTTPublish>(MQTTPacket::PUBLISH);
    ASSERT_TRUE(delivered);
    // The getter returns the topic in its encoded form, so the expected text is encoded as well.
    // The payload is compared as it is.
    EXPECT_EQ(delivered->getTopicName(), MQTTPacket::getEncodedString("qv/test"));
    EXPECT_EQ(delivered->getPayload(), payload);
    EXPECT_EQ(delivered->getQos(), qos);
    if (level >= 5) {
        // Goes in as the name of the property to look up and comes back holding its value.
        std::string value = "origin";
        ASSERT_TRUE(delivered->getProperties()->getProperty(MQTTProperties::UserProperty, value));
        EXPECT_EQ(value, MQTTPacket::getEncodedString("codec"));
    }
    // The broker numbers its deliveries itself, so the answers must carry this identifier and not
    // the 101 or 102 of our own publish.
    std::int32_t const id = delivered->getPacketIdentifier();
    if (qos == 1) {
        ASSERT_TRUE(client.send(*ack(level, MQTTPacket::PUBACK, id)));
    } else if (qos == 2) {
        ASSERT_TRUE(client.send(*ack(level, MQTTPacket::PUBREC, id)));
        auto pubrel = client.expect<MQTTPuback>(MQTTPacket::PUBREL);
        ASSERT_TRUE(pubrel);
        EXPECT_EQ(pubrel->getPacketIdentifier(), id);
        // Completes the delivery, so that the next round trip on this connection does not begin
        // with a flow still open.
        ASSERT_TRUE(client.send(*ack(level, MQTTPacket::PUBCOMP, id)));
    }
}

// One broker serves both levels in turn, with a connection and a client identifier for each. The
// steps depend on each other: the round trips need the subscription to "qv/test", and its QoS of 2
// lets all three levels of delivery through unreduced.
TEST(MQTTBroker, CodecCarriesAWholeSessionAtBothLevels)
{
    MosquittoBroker broker;
    for (std::uint8_t level : {4, 5}) {
        SCOPED_TRACE(int(level));
        LoopbackClient client(broker.port(), level);
        ASSERT_TRUE(client.connected);
        ASSERT_TRUE(client.send(*connectPacket(level, "codec-" + std::to_string(level))));
        auto connack = client.expect<MQTTConnack>(MQTTPacket::CONNACK);
        ASSERT_TRUE(connack);
        EXPECT_EQ(connack->getReturnCode(), 0);

        auto subscribe = at<MQTTSubscribe>(level);
        subscribe->setPacketIdentifier(7);
        subscribe->addTopic("qv/test", 2);
        subscribe->addTopic("qv/other/#", 1);
        ASSERT_TRUE(client.send(*subscribe));
        auto suback = client.expect<MQTTSuback>(MQTTPacket::SUBACK);
        ASSERT_TRUE(suback);
        EXPECT_EQ(suback->getPacketIdentifier(), 7);
        EXPECT_EQ(suback->getTopicCount(), 2u);
        // The codes come in the order the topics were added, and each is the QoS granted: 2 for
        // the first and 1 for the second.
        EXPECT_EQ(suback->getReasoncCode(0), 2);
        EXPECT_EQ(suback->getReasoncCode(1), 1);

        for (std::uint8_t qos : {0, 1, 2})
            roundTrip(client, level, qos, "payload " + std::to_string(qos));
        // Beyond 2,097,280 bytes the remaining length needs its fourth byte.
        roundTrip(client, level, 1, std::string(3'000'000, 'L'));

        ASSERT_TRUE(client.send(MQTTPacket(MQTTPacket::PINGREQ)));
        EXPECT_TRUE(client.expect(MQTTPacket::PINGRESP));

        auto unsubscribe = at<MQTTUnsubscribe>(level);
        unsubscribe->setPacketIdentifier(8);
        unsubscribe->addTopic("qv/test");
        ASSERT_TRUE(client.send(*unsubscribe));
        auto unsuback = client.expect<MQTTSuback>(MQTTPacket::UNSUBACK);
        ASSERT_TRUE(unsuback);
        EXPECT_EQ(unsuback->getPacketIdentifier(), 8);
        // At level 4 an UNSUBACK carries nothing but the identifier; level 5 adds a reason code
        // for each topic, here one.
        EXPECT_EQ(unsuback->getTopicCount(), level >= 5 ? 1u : 0u);

        ASSERT_TRUE(client.send(*at<MQTTDisconnect>(level)));
        EXPECT_FALSE(client.next()); // the broker closes the connection
    }
}

TEST(MQTTBroker, PasswordFileDecidesWhoLogsIn)
{
    MosquittoBroker broker({"engine", "s3cret"});
    // One login attempt with the code the CONNACK must carry.
    struct Case {
        char const* user;
        char const* password;
        std::uint8_t level;
        std::uint8_t returnCode;
    };
    // A refused login is reported by a different number at each level: 5 at level 4 and 0x87 at
    // level 5, both meaning not authorized.
    for (Case const& c : {Case{"engine", "s3cret", 4, 0}, Case{"engine", "wrong", 4, 5}, Case{"", "", 4, 0},
                          Case{"engine", "s3cret", 5, 0}, Case{"engine", "wrong", 5, 0x87}}) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + " at " + std::to_string(c.level));
        // Made anew for each row, because a connection allows a single CONNECT and a refusing
        // broker closes it.
        LoopbackClient client(broker.port(), c.level);
        ASSERT_TRUE(client.connected);
        auto connect = connectPacket(c.level, "login");
        connect->setUserName(c.user);
        connect->setPwd(c.password);
        ASSERT_TRUE(client.send(*connect));
        auto connack = client.expect<MQTTConnack>(MQTTPacket::CONNACK);
        ASSERT_TRUE(connack);
        EXPECT_EQ(connack->getReturnCode(), c.returnCode);
    }
}

TEST(MQTTBroker, RestartsOnTheSamePort)
{
    MosquittoBroker broker;
    // Read before the stop, so that the port after the restart can be compared with it.
    int const port = broker.port();
    broker.stop();
    // The temporary client closes its socket at the end of this statement and leaves nothing open
    // when the broker starts again.
    EXPECT_FALSE(LoopbackClient(port, 4).connected);
    broker.start();
    EXPECT_EQ(broker.port(), port);
    LoopbackClient client(port, 4);
    ASSERT_TRUE(client.connected);
    ASSERT_TRUE(client.send(*connectPacket(4, "again")));
    auto connack = client.expect<MQTTConnack>(MQTTPacket::CONNACK);
    ASSERT_TRUE(connack);
    EXPECT_EQ(connack->getReturnCode(), 0);
}

} // namespace
