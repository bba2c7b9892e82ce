#include "engine/drivers/mqtt/MQTTConnect.h"
#include "engine/drivers/mqtt/MQTTDisconnect.h"
#include "engine/drivers/mqtt/MQTTPublish.h"
#include "engine/drivers/mqtt/MQTTSubscribe.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

template <typename Packet, typename... Args>
std::shared_ptr<Packet> make(std::uint8_t level, Args... args)
{
    auto packet = std::make_shared<Packet>(args...);
    packet->setVersion(level);
    return packet;
}

template <typename Packet>
std::shared_ptr<Packet> parsed(std::string const& wire, std::uint8_t level)
{
    return std::dynamic_pointer_cast<Packet>(MQTTPacket::createFromString(wire, level));
}

TEST(MQTTPacket, RemainingLengthCoversTheWholeRangeOfFourBytes)
{
    struct Case {
        std::uint32_t value;
        char const* wire;
    };
    for (Case const& c : {Case{0, "00"}, Case{127, "7F"}, Case{128, "80 01"}, Case{16383, "FF 7F"},
                          Case{16384, "80 80 01"}, Case{2097151, "FF FF 7F"}, Case{2097279, "FF 80 80 01"},
                          Case{2097280, "80 81 80 01"}, Case{268435455, "FF FF FF 7F"}}) {
        SCOPED_TRACE(c.value);
        std::string const encoded = MQTTPacket::toVarLength(c.value);
        EXPECT_EQ(hex(encoded), c.wire);
        // Alone and, as in a packet, with bytes behind it.
        for (char const* behind : {"", " 00", " FF FF"}) {
            SCOPED_TRACE(behind);
            std::size_t used = 0;
            EXPECT_EQ(MQTTPacket::fromVarLength(bytes(std::string("AA ") + c.wire + behind), 1, &used),
                      std::int32_t(c.value));
            EXPECT_EQ(used, encoded.size());
        }
    }
    EXPECT_EQ(MQTTPacket::toVarLength(268435456), "");
    for (char const* wire : {"", "80", "FF FF FF", "80 80 80 80 01", "FF FF FF FF 7F"}) {
        SCOPED_TRACE(wire);
        EXPECT_EQ(MQTTPacket::fromVarLength(bytes(wire), 0), -1);
    }
}

TEST(MQTTPacket, StringsCarryATwoByteLengthAndAreReadOnlyWithinTheInput)
{
    std::string topic(300, 't');
    ASSERT_TRUE(MQTTPacket::encodeString(topic));
    EXPECT_EQ(hex(topic.substr(0, 2)), "01 2C");
    std::string longest(65535, 'x');
    EXPECT_TRUE(MQTTPacket::encodeString(longest));
    std::string tooLong(65536, 'x');
    EXPECT_FALSE(MQTTPacket::encodeString(tooLong));
    EXPECT_EQ(tooLong.size(), 65536u);
    EXPECT_EQ(MQTTPacket::getEncodedString(std::string(65536, 'x')), "");
    EXPECT_EQ(MQTTPacket::reverse16(0x1234), 0x3412);
    EXPECT_EQ(MQTTPacket::reverse32(0x12345678u), 0x78563412u);

    struct Case {
        char const* wire;
        std::size_t offset;
        std::size_t used;
        char const* text;
    };
    for (Case const& c : {Case{"00 03 61 62 63 78", 0, 5, "abc"}, Case{"78 00 00", 1, 2, ""},
                          Case{"00 04 61 62 63", 0, 0, ""}, Case{"00", 0, 0, ""}, Case{"00 01 61", 3, 0, ""},
                          Case{"00 01 61", 9, 0, ""}}) {
        SCOPED_TRACE(c.wire);
        std::string text;
        EXPECT_EQ(MQTTPacket::decodeString(bytes(c.wire), text, c.offset), c.used);
        if (c.used) {
            EXPECT_EQ(text, c.text);
        }
    }
}

// Packets built at level 4 give exactly the bytes the standard describes,
// and those bytes read back to a packet that writes them again.
TEST(MQTTPacket, Level4PacketsHaveTheirStandardBytesAndReadBack)
{
    struct Case {
        char const* name;
        std::function<std::shared_ptr<MQTTPacket>()> build;
        char const* wire;
    };
    std::vector<Case> const cases = {
        {"connect with login",
         [] {
             auto p = make<MQTTConnect>(4);
             p->setClientID("c1");
             p->setClean(true);
             p->setKeepAlive(60);
             p->setUserName("u");
             p->setPwd("p");
             return p;
         },
         "10 14 00 04 4D 51 54 54 04 C2 00 3C 00 02 63 31 00 01 75 00 01 70"},
        {"connect with will",
         [] {
             auto p = make<MQTTConnect>(4);
             p->setWillTopic("w");
             p->setWillPayload("x");
             p->setWillQos(1);
             p->setRetain(true);
             return p;
         },
         "10 12 00 04 4D 51 54 54 04 2C 00 00 00 00 00 01 77 00 01 78"},
        {"connack",
         [] {
             auto p = make<MQTTConnack>(4);
             p->setSessionPresent(true);
             p->setReturnCode(5);
             return p;
         },
         "20 02 01 05"},
        {"publish qos 0",
         [] {
             auto p = make<MQTTPublish>(4);
             p->setTopicName("a/b");
             p->setPayload("hi");
             return p;
         },
         "30 07 00 03 61 2F 62 68 69"},
        {"publish qos 1 retained",
         [] {
             auto p = make<MQTTPublish>(4);
             p->setTopicName("a/b");
             p->setPayload("hi");
             p->setQos(1);
             p->setRetain(true);
             p->setPacketIdentifier(10);
             return p;
         },
         "33 09 00 03 61 2F 62 00 0A 68 69"},
        {"publish qos 2 repeated",
         [] {
             auto p = make<MQTTPublish>(4);
             p->setTopicName("t");
             p->setQos(2);
             p->setDup(true);
             p->setPacketIdentifier(0xABCD);
             return p;
         },
         "3C 05 00 01 74 AB CD"},
        {"puback", [] { auto p = make<MQTTPuback>(4, MQTTPacket::PUBACK); p->setPacketIdentifier(1); return p; },
         "40 02 00 01"},
        {"pubrec", [] { auto p = make<MQTTPuback>(4, MQTTPacket::PUBREC); p->setPacketIdentifier(1); return p; },
         "50 02 00 01"},
        {"pubrel", [] { auto p = make<MQTTPuback>(4, MQTTPacket::PUBREL); p->setPacketIdentifier(1); return p; },
         "62 02 00 01"},
        {"pubcomp", [] { auto p = make<MQTTPuback>(4, MQTTPacket::PUBCOMP); p->setPacketIdentifier(1); return p; },
         "70 02 00 01"},
        {"subscribe with a repeated topic",
         [] {
             auto p = make<MQTTSubscribe>(4);
             p->setPacketIdentifier(2);
             p->addTopic("a", 1);
             p->addTopic("b", 2);
             p->addTopic("a", 0);
             return p;
         },
         "82 0A 00 02 00 01 62 02 00 01 61 00"},
        {"suback",
         [] {
             auto p = make<MQTTSuback>(4, MQTTPacket::SUBACK);
             p->setPacketIdentifier(2);
             p->setReasonCode(1, 0x80);
             return p;
         },
         "90 04 00 02 00 80"},
        {"unsubscribe",
         [] {
             auto p = make<MQTTUnsubscribe>(4);
             p->setPacketIdentifier(3);
             p->addTopic("a");
             p->addTopic("b");
             return p;
         },
         "A2 08 00 03 00 01 61 00 01 62"},
        {"unsuback",
         [] {
             auto p = make<MQTTSuback>(4, MQTTPacket::UNSUBACK);
             p->setPacketIdentifier(3);
             EXPECT_FALSE(p->setReasonCode(0, 0x11));
             return p;
         },
         "B0 02 00 03"},
        {"pingreq", [] { return std::make_shared<MQTTPacket>(MQTTPacket::PINGREQ); }, "C0 00"},
        {"pingresp", [] { return std::make_shared<MQTTPacket>(MQTTPacket::PINGRESP); }, "D0 00"},
        {"disconnect", [] { return make<MQTTDisconnect>(4); }, "E0 00"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const wire = bytes(c.wire);
        EXPECT_EQ(hex(c.build()->data()), c.wire);
        auto back = MQTTPacket::createFromString(wire, 4);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getHeader(), std::uint8_t(wire[0]));
        EXPECT_EQ(hex(back->data()), c.wire);
    }
}

TEST(MQTTPacket, ReadPacketsGiveBackTheirFields)
{
    auto connect = parsed<MQTTConnect>(bytes("10 14 00 04 4D 51 54 54 04 C2 00 3C 00 02 63 31 00 01 75 00 01 70"), 4);
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->getClientID(), "c1");
    EXPECT_EQ(connect->getUserName(), "u");
    EXPECT_EQ(connect->getPwd(), "p");
    EXPECT_TRUE(connect->getClean());
    EXPECT_EQ(connect->getKeepAlive(), 60);
    EXPECT_FALSE(connect->getWill());

    auto will = parsed<MQTTConnect>(bytes("10 12 00 04 4D 51 54 54 04 2C 00 00 00 00 00 01 77 00 01 78"), 4);
    ASSERT_TRUE(will);
    EXPECT_TRUE(will->getWill());
    EXPECT_TRUE(will->getRetain());
    EXPECT_EQ(will->getWillQos(), 1);
    EXPECT_EQ(will->getWillTopic(), "w");
    EXPECT_EQ(will->getWillPayload(), "x");

    auto publish = parsed<MQTTPublish>(bytes("3C 07 00 01 74 AB CD 70 6C"), 4);
    ASSERT_TRUE(publish);
    EXPECT_EQ(publish->getQos(), 2);
    EXPECT_TRUE(publish->getDup());
    EXPECT_EQ(publish->getPacketIdentifier(), 0xABCD);
    EXPECT_EQ(hex(publish->getTopicName()), "00 01 74");
    EXPECT_EQ(publish->getPayload(), "pl");
    EXPECT_EQ(parsed<MQTTPublish>(bytes("30 03 00 01 74"), 4)->getPacketIdentifier(), -1);

    auto suback = parsed<MQTTSuback>(bytes("90 05 00 07 00 02 80"), 4);
    ASSERT_TRUE(suback);
    EXPECT_EQ(suback->getPacketIdentifier(), 7);
    EXPECT_EQ(suback->getTopicCount(), 3u);
    EXPECT_EQ(suback->getReasoncCode(1), 2);
    EXPECT_EQ(suback->getReasoncCode(2), 128);
    EXPECT_EQ(suback->getReasoncCode(3), -1);

    auto subscribe = parsed<MQTTSubscribe>(bytes("82 0A 00 02 00 01 62 02 00 01 61 00"), 4);
    ASSERT_TRUE(subscribe);
    EXPECT_EQ(subscribe->getTopics(), (std::map<std::string, std::uint8_t>{{"a", 0}, {"b", 2}}));
    auto unsubscribe = parsed<MQTTUnsubscribe>(bytes("A2 08 00 03 00 01 62 00 01 61"), 4);
    ASSERT_TRUE(unsubscribe);
    EXPECT_EQ(unsubscribe->getTopics(), (std::vector<std::string>{"b", "a"}));

    // A received PUBREL keeps its header byte, reserved flags included.
    auto pubrel = MQTTPacket::createFromString(bytes("60 02 00 01"), 4);
    ASSERT_TRUE(pubrel);
    EXPECT_EQ(pubrel->getHeader(), 0x60);
    EXPECT_EQ(pubrel->getType(), MQTTPacket::PUBREL);

    EXPECT_EQ(parsed<MQTTConnack>(bytes("20 02 00 05"), 4)->getError(), 5);
    auto ping = MQTTPacket::createFromString(bytes("D0 00"), 4);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->getType(), MQTTPacket::PINGRESP);
}

// Level 5: properties, reason codes and AUTH, read back field for field.
TEST(MQTTPacket, Level5PacketsCarryPropertiesAndReasonCodes)
{
    struct Case {
        char const* name;
        std::function<std::shared_ptr<MQTTPacket>()> build;
        char const* wire; // exact bytes where the case fixes them
    };
    std::vector<Case> const cases = {
        {"publish with topic alias",
         [] {
             auto p = make<MQTTPublish>(5);
             p->setTopicName("t");
             p->setProperty(MQTTProperties::TopicAlias, 2);
             p->setPayload("x");
             return p;
         },
         "30 08 00 01 74 03 23 00 02 78"},
        {"publish with subscription identifier 300",
         [] {
             auto p = make<MQTTPublish>(5);
             p->setTopicName("t");
             p->setProperty(MQTTProperties::SubscriptionIdentifier, 300);
             return p;
         },
         "30 07 00 01 74 03 0B AC 02"},
        {"publish with every kind of property",
         [] {
             auto p = make<MQTTPublish>(5);
             p->setTopicName("a/b");
             p->setQos(1);
             p->setPacketIdentifier(9);
             p->setProperty(MQTTProperties::PayloadFormatIndicator, 1);
             p->setProperty(MQTTProperties::MessageExpiryInterval, 70000);
             p->setProperty(MQTTProperties::ContentType, "text/plain");
             p->setProperty(MQTTProperties::CorrelationData, std::string("\x00\x01", 2));
             p->setUserProperty(MQTTProperties::UserProperty, "k", "v1");
             p->setUserProperty(MQTTProperties::UserProperty, "k", "v2");
             p->setPayload(std::string("\x00\xFF", 2));
             return p;
         },
         nullptr},
        {"connect with properties and a will",
         [] {
             auto p = make<MQTTConnect>(5);
             p->setClientID("dev");
             p->setProperty(MQTTProperties::SessionExpiryInterval, 3600);
             p->setProperty(MQTTProperties::RequestProblemInformation, 1);
             p->setProperty(MQTTProperties::AuthenticationMethod, "m");
             p->setUserProperty(0, "key", "value");
             p->setWillProperty(MQTTProperties::WillDelayInterval, 5);
             p->setWillProperty(MQTTProperties::ContentType, "text/plain");
             p->setWillUserProperty("wk", "wv");
             p->setWillTopic("gone");
             p->setPwd("secret");
             return p;
         },
         nullptr},
        {"connack with assigned identifier",
         [] {
             auto p = make<MQTTConnack>(5);
             p->setReturnCode(0x87);
             p->setProperty(MQTTProperties::AssignedClientIdentifier, "auto-1");
             p->setProperty(MQTTProperties::ReceiveMaximum, 20);
             return p;
         },
         nullptr},
        {"puback with reason string",
         [] {
             auto p = make<MQTTPuback>(5, MQTTPacket::PUBACK);
             p->setPacketIdentifier(4);
             p->setReasonCode(0x10);
             p->setProperty(MQTTProperties::ReasonString, "none");
             return p;
         },
         "40 0B 00 04 10 07 1F 00 04 6E 6F 6E 65"},
        {"subscribe with options",
         [] {
             auto p = make<MQTTSubscribe>(5);
             p->setPacketIdentifier(6);
             p->setProperty(MQTTProperties::SubscriptionIdentifier, 5);
             p->addTopic("s", 2, true, true, 2);
             return p;
         },
         "82 09 00 06 02 0B 05 00 01 73 2E"},
        {"unsuback with codes",
         [] {
             auto p = make<MQTTSuback>(5, MQTTPacket::UNSUBACK);
             p->setPacketIdentifier(8);
             p->setReasonCode(std::string("\x00\x11", 2));
             return p;
         },
         "B0 05 00 08 00 00 11"},
        {"unsubscribe with user property",
         [] {
             auto p = make<MQTTUnsubscribe>(5);
             p->setPacketIdentifier(8);
             p->setUserProperty(0, "a", "b");
             p->addTopic("x");
             return p;
         },
         "A2 0D 00 08 07 26 00 01 61 00 01 62 00 01 78"},
        {"disconnect with reason",
         [] {
             auto p = make<MQTTDisconnect>(5);
             p->setReasonCode(0x8E);
             p->setProperty(MQTTProperties::ServerReference, "b2");
             return p;
         },
         "E0 07 8E 05 1C 00 02 62 32"},
        {"auth",
         [] {
             auto p = make<MQTTAuth>(5);
             p->setReasonCode(0x18);
             p->setProperty(MQTTProperties::AuthenticationMethod, "m");
             p->setProperty(MQTTProperties::AuthenticationData, std::string("\x01", 1));
             return p;
         },
         "F0 0A 18 08 15 00 01 6D 16 00 01 01"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const wire = c.build()->data();
        ASSERT_FALSE(wire.empty());
        if (c.wire) {
            EXPECT_EQ(hex(wire), c.wire);
        }
        auto back = MQTTPacket::createFromString(wire, 5);
        ASSERT_TRUE(back);
        EXPECT_EQ(hex(back->data()), hex(wire));
        ASSERT_TRUE(back->getProperties());
        EXPECT_EQ(back->getProperties()->entries(), c.build()->getProperties()->entries());
        EXPECT_EQ(back->getProperties()->userEntries(), c.build()->getProperties()->userEntries());
    }

    auto connect = parsed<MQTTConnect>(cases[3].build()->data(), 5);
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->getVersion(), 5);
    EXPECT_EQ(connect->getPwd(), "secret"); // a password without user name is valid at level 5
    EXPECT_EQ(connect->getWillTopic(), "gone");
    std::string value;
    ASSERT_TRUE(connect->getWillProperties()->getProperty(MQTTProperties::WillDelayInterval, value));
    EXPECT_EQ(hex(value), "00 00 00 05");
    value = "key";
    ASSERT_TRUE(connect->getProperties()->getProperty(MQTTProperties::UserProperty, value));
    EXPECT_EQ(value, MQTTPacket::getEncodedString("value"));

    EXPECT_EQ(parsed<MQTTDisconnect>(bytes("E0 07 8E 05 1C 00 02 62 32"), 5)->getError(), 0x8E);
    EXPECT_EQ(parsed<MQTTDisconnect>(bytes("E0 01 04"), 5)->getError(), 0);
    EXPECT_EQ(parsed<MQTTConnack>(cases[4].build()->data(), 5)->getError(), 0x87);
    // Level 5 lets acknowledgements and DISCONNECT leave out what is zero.
    EXPECT_EQ(parsed<MQTTPuback>(bytes("40 02 00 04"), 5)->getReasonCode(), 0);
    EXPECT_EQ(parsed<MQTTPuback>(bytes("50 03 00 04 92"), 5)->getReasonCode(), 0x92);
    EXPECT_EQ(parsed<MQTTDisconnect>(bytes("E0 00"), 5)->getReasonCode(), 0);
}

// A CONNECT whose flags announce a password must carry it; MQTT 3.1.1 has
// no password without a user name, so there neither is written.
TEST(MQTTPacket, Level4ConnectWritesAPasswordOnlyAfterAUserName)
{
    auto connect = make<MQTTConnect>(4);
    connect->setPwd("secret");
    EXPECT_EQ(hex(connect->data()), "10 0C 00 04 4D 51 54 54 04 00 00 00 00 00");
    EXPECT_TRUE(MQTTPacket::createFromString(connect->data(), 4));
    connect->setUserName("u");
    auto back = parsed<MQTTConnect>(connect->data(), 4);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getUserName(), "u");
    EXPECT_EQ(back->getPwd(), "secret");
    connect->setUserName("");
    connect->setPwd("");
    EXPECT_EQ(connect->getFlags(), 0);
}

TEST(MQTTPacket, MalformedPacketsGiveNoPacket)
{
    struct Case {
        char const* name;
        char const* wire;
        std::uint8_t level;
        bool framing; // refused for its remaining length
    };
    for (Case const& c : {
             Case{"empty", "", 4, true},
             Case{"header only", "C0", 4, true},
             Case{"one byte short", "C0 01", 4, true},
             Case{"first byte of the next packet", "C0 00 C0", 4, true},
             Case{"five length bytes", "C0 80 80 80 80 00", 4, true},
             Case{"type 0", "00 00", 4, false},
             Case{"auth below level 5", "F0 00", 4, false},
             Case{"topic past the end", "30 02 00 05", 4, false},
             Case{"qos 1 ending after the topic", "32 03 00 01 74", 4, false},
             Case{"qos 1 with half an identifier", "32 04 00 01 74 00", 4, false},
             Case{"qos 3", "36 05 00 01 74 00 01", 4, false},
             Case{"short puback", "40 01 00", 4, false},
             Case{"short connack", "20 01 00", 4, false},
             Case{"subscribe entry without options", "82 05 00 01 00 01 61", 4, false},
             Case{"unsubscribe topic past the end", "A2 04 00 01 00 05", 4, false},
             Case{"short suback", "90 01 00", 4, false},
             Case{"connect with another protocol name", "10 0C 00 04 4D 51 54 58 04 00 00 00 00 00", 4, false},
             Case{"connect with a byte left over", "10 0D 00 04 4D 51 54 54 04 00 00 00 00 00 00", 4, false},
             Case{"connect announcing a user name it lacks", "10 0C 00 04 4D 51 54 54 04 80 00 00 00 00", 4, false},
             Case{"connect announcing a will it lacks", "10 0E 00 04 4D 51 54 54 04 04 00 00 00 00 00 01", 4,
                  false},
             Case{"connect cut in its keep-alive", "10 09 00 04 4D 51 54 54 04 00 00", 4, false},
             Case{"level 5 connect without properties", "10 0C 00 04 4D 51 54 54 05 00 00 00 00 00", 4, false},
             Case{"property list past the end", "30 05 00 01 74 05 01", 5, false},
             Case{"undefined property", "30 06 00 01 74 02 7F 00", 5, false},
             Case{"number cut by the list's end", "30 07 00 01 74 02 23 00 00", 5, false},
             Case{"string cut by the list's end", "30 07 00 01 74 03 03 00 05", 5, false},
             Case{"user property without value", "30 08 00 01 74 04 26 00 01 61", 5, false},
             Case{"subscription identifier of five bytes", "30 0A 00 01 74 06 0B 80 80 80 80 01", 5, false},
             Case{"level 5 connack without properties", "20 02 00 00", 5, false},
             Case{"disconnect with a bad property", "E0 03 00 01 00", 5, false},
         }) {
        SCOPED_TRACE(c.name);
        ErrorCapture errors;
        EXPECT_FALSE(MQTTPacket::createFromString(bytes(c.wire), c.level));
        EXPECT_EQ(errors.text().find("Remaining length error") != std::string::npos, c.framing);
    }
}

// A remaining length above 2,097,280 bytes is written in four bytes and
// read back whole.
TEST(MQTTPacket, LargePacketsUseTheFourByteRemainingLength)
{
    MQTTPublish publish;
    publish.setVersion(4);
    publish.setTopicName("big");
    publish.setPayload(std::string(2097280, 'p'));
    std::string const wire = publish.data();
    ASSERT_EQ(wire.size(), 1 + 4 + 5 + 2097280u);
    EXPECT_EQ(hex(wire.substr(0, 5)), "30 85 81 80 01");
    auto back = parsed<MQTTPublish>(wire, 4);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPayload().size(), 2097280u);
}

// Engine data is published and read without packet objects: the bytes must
// be those of the codec at every width of the remaining length.
TEST(MQTTPacket, Qos0PublishWrittenAndReadInPlaceMatchesTheCodec)
{
    std::string const before = "a packet before";
    std::string out;
    for (std::size_t payloadSize : {std::size_t(0), std::size_t(1), std::size_t(125), std::size_t(126),
                                    std::size_t(16381), std::size_t(16382), std::size_t(2097149),
                                    std::size_t(2097150)}) {
        for (std::string const& topic : {std::string(), std::string("test.mesh.b/test.mesh.a"), std::string(300, 't')}) {
            SCOPED_TRACE(std::to_string(payloadSize) + " bytes on a topic of " + std::to_string(topic.size()));
            std::string payload(payloadSize, 'p');
            if (!payload.empty())
                payload.front() = '\0';
            out = before;
            MQTTPublish publish;
            publish.setVersion(4);
            ASSERT_TRUE(publish.setTopicName(topic));
            publish.setPayload(payload);
            ASSERT_TRUE(MQTTPublish::appendQos0(out, topic, payload));
            ASSERT_EQ(out.substr(before.size()), publish.data());
            EXPECT_EQ(out.substr(0, before.size()), before);
            out.erase(0, before.size());
            auto parts = MQTTPublish::readQos0(out);
            ASSERT_TRUE(parts);
            EXPECT_EQ(parts->topic, topic);
            EXPECT_EQ(parts->payload, payload);
        }
    }
    // Retained messages read alike. The parts are views into the packet,
    // which must outlive them.
    std::string const retainedPacket = bytes("31 05 00 01 74 68 69");
    auto retained = MQTTPublish::readQos0(retainedPacket);
    ASSERT_TRUE(retained);
    EXPECT_EQ(retained->topic, "t");
    EXPECT_EQ(retained->payload, "hi");
    out = before;
    EXPECT_FALSE(MQTTPublish::appendQos0(out, std::string(65536, 't'), "x"));
    EXPECT_EQ(out, before);
}

TEST(MQTTPacket, Qos0ReadInPlaceLeavesEveryOtherPacketToTheCodec)
{
    for (char const* wire : {"",
                             "32 07 00 01 74 00 01 68 69", // QoS 1: an identifier follows the topic
                             "38 05 00 01 74 68 69",       // the duplicate flag, not sent with QoS 0
                             "40 02 00 01",                // PUBACK
                             "30 01 00",                   // too short for the topic length
                             "30 05 00 04 74 68 69",       // the topic runs past the packet
                             "30 06 00 01 74 68 69",       // the remaining length runs past the bytes
                             "30 04 00 01 74 68 69"}) {    // bytes beyond the remaining length
        SCOPED_TRACE(wire);
        EXPECT_FALSE(MQTTPublish::readQos0(bytes(wire)));
    }
}

TEST(MQTTPacket, PacketsThatCannotBeWrittenGiveNoBytes)
{
    auto puback = make<MQTTPuback>(4, MQTTPacket::PUBACK);
    EXPECT_EQ(puback->data(), "");
    auto publish = make<MQTTPublish>(4);
    publish->setTopicName("t");
    EXPECT_TRUE(publish->setQos(1));
    EXPECT_EQ(publish->data(), "");
    EXPECT_FALSE(publish->setQos(3));
    EXPECT_EQ(publish->getQos(), 1);
    publish->setPacketIdentifier(1);
    EXPECT_FALSE(publish->data().empty());
    EXPECT_FALSE(publish->setPacketIdentifier(65536));
    EXPECT_FALSE(publish->setPacketIdentifier(-2));
    EXPECT_EQ(publish->getPacketIdentifier(), 1);
}

TEST(MQTTPacket, SettersRefuseWhatThePacketCannotCarry)
{
    struct Case {
        char const* name;
        std::function<bool(MQTTPublish&)> set;
        char const* error; // the reported error, or none
    };
    for (Case const& c : {
             Case{"numeric value for a text property",
                  [](MQTTPublish& p) { return p.setProperty(MQTTProperties::ContentType, 1u); },
                  "mqtt error(1):not a numeric Property"},
             Case{"byte property above 255",
                  [](MQTTPublish& p) { return p.setProperty(MQTTProperties::PayloadFormatIndicator, 256u); },
                  "mqtt error(1):value too large"},
             Case{"two-byte property above 65535",
                  [](MQTTPublish& p) { return p.setProperty(MQTTProperties::TopicAlias, 65536u); },
                  "mqtt error(1):value too large"},
             Case{"variable integer above its range",
                  [](MQTTPublish& p) { return p.setProperty(MQTTProperties::SubscriptionIdentifier, 268435456u); },
                  "mqtt error(1):value too large"},
             Case{"text value for a numeric property",
                  [](MQTTPublish& p) { return p.setProperty(MQTTProperties::TopicAlias, "x"); },
                  "mqtt error(1):not a string Property"},
             Case{"property of another packet type",
                  [](MQTTPublish& p) { return p.setProperty(MQTTProperties::SessionExpiryInterval, 1u); }, nullptr},
             Case{"user property through setProperty",
                  [](MQTTPublish& p) { return p.setProperty(MQTTProperties::UserProperty, "x"); }, nullptr},
             Case{"topic too long", [](MQTTPublish& p) { return p.setTopicName(std::string(65536, 't')); },
                  nullptr},
         }) {
        SCOPED_TRACE(c.name);
        MQTTPublish publish;
        ErrorCapture errors;
        EXPECT_FALSE(c.set(publish));
        EXPECT_TRUE(publish.getProperties()->empty());
        EXPECT_EQ(errors.text(), c.error ? std::string(c.error) + "\n" : "");
    }

    MQTTPacket ping(MQTTPacket::PINGREQ);
    EXPECT_FALSE(ping.setProperty(MQTTProperties::ReasonString, "x"));
    EXPECT_FALSE(ping.setUserProperty(0, "k", "v"));

    ErrorCapture errors;
    MQTTConnect connect;
    EXPECT_FALSE(connect.setVersion(16));
    EXPECT_EQ(connect.getVersion(), 5);
    connect.setWillQos(1);
    EXPECT_FALSE(connect.setWillQos(3));
    EXPECT_EQ(connect.getWillQos(), 1);
    EXPECT_TRUE(connect.getWill());
    EXPECT_FALSE(connect.setWillProperty(MQTTProperties::PayloadFormatIndicator, 256u));
    EXPECT_FALSE(connect.setWillProperty(MQTTProperties::SessionExpiryInterval, 1u));
    EXPECT_EQ(errors.text(), "mqtt error(1):Illegal Protocol Version\nmqtt error(1):Illegal Qos > 2\n"
                             "mqtt error(1):value too large\n");

    MQTTSubscribe subscribe;
    EXPECT_FALSE(subscribe.addTopic("a", 3));
    EXPECT_FALSE(subscribe.addTopic("a", 0, false, false, 3));
    EXPECT_TRUE(subscribe.getTopics().empty());
}

TEST(MQTTPacket, EachTypeAcceptsTheStandardsProperties)
{
    struct Case {
        std::shared_ptr<MQTTPacket> packet;
        std::vector<int> ids;
    };
    for (Case const& c : {
             Case{std::make_shared<MQTTConnect>(), {17, 21, 22, 23, 25, 33, 34, 38, 39}},
             Case{std::make_shared<MQTTConnack>(), {17, 18, 19, 21, 22, 26, 28, 31, 33, 34, 36, 37, 38, 39, 40, 41, 42}},
             Case{std::make_shared<MQTTPublish>(), {1, 2, 3, 8, 9, 11, 35, 38}},
             Case{std::make_shared<MQTTPuback>(MQTTPacket::PUBREL), {31, 38}},
             Case{std::make_shared<MQTTSubscribe>(), {11, 38}},
             Case{std::make_shared<MQTTUnsubscribe>(), {38}},
             Case{std::make_shared<MQTTSuback>(MQTTPacket::UNSUBACK), {31, 38}},
             Case{std::make_shared<MQTTDisconnect>(), {17, 28, 31, 38}},
             Case{std::make_shared<MQTTAuth>(), {21, 22, 31, 38}},
             Case{std::make_shared<MQTTPacket>(MQTTPacket::PINGREQ), {}},
         }) {
        SCOPED_TRACE(int(c.packet->getType()));
        std::vector<int> accepted;
        for (int id = 0; id < 256; ++id)
            if (c.packet->hasProperty(std::uint8_t(id)))
                accepted.push_back(id);
        EXPECT_EQ(accepted, c.ids);
    }
}

TEST(MQTTPacket, WillFollowsItsFlag)
{
    MQTTConnect connect;
    connect.setVersion(4);
    connect.setWillProperty(MQTTProperties::ContentType, "t");
    EXPECT_TRUE(connect.getWill());
    EXPECT_EQ(connect.getWillTopic(), "");
    connect.setWill(false);
    EXPECT_FALSE(connect.getWill());
    EXPECT_FALSE(connect.getWillProperties());
    EXPECT_EQ(hex(connect.data()), "10 0C 00 04 4D 51 54 54 04 00 00 00 00 00");

    connect.setWillUserProperty("a", "1");
    connect.setWillUserProperty("b", "2");
    EXPECT_TRUE(connect.removeWillUserProperty("a"));
    EXPECT_FALSE(connect.removeWillUserProperty("a"));
    ASSERT_EQ(connect.getWillProperties()->userEntries().size(), 1u);
    std::string value = "b";
    EXPECT_TRUE(connect.getWillProperties()->getProperty(MQTTProperties::UserProperty, value));
    EXPECT_EQ(value, MQTTPacket::getEncodedString("2"));
}

TEST(MQTTPacket, TopicListsReplaceEqualTopicsAndKeepOrder)
{
    MQTTUnsubscribe unsubscribe;
    unsubscribe.addTopic("a");
    unsubscribe.addTopic("b");
    unsubscribe.addTopic("a");
    EXPECT_EQ(unsubscribe.getTopics(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(unsubscribe.removeTopic("b"));
    EXPECT_FALSE(unsubscribe.removeTopic("b"));
    EXPECT_EQ(unsubscribe.getTopics(), (std::vector<std::string>{"a"}));

    MQTTSubscribe subscribe;
    subscribe.setVersion(4);
    subscribe.addTopic("a", 1, true, true, 2); // level 4 has only the QoS
    EXPECT_EQ(subscribe.getTopics().at("a"), 1);
    EXPECT_TRUE(subscribe.removeTopic("a"));
    EXPECT_TRUE(subscribe.getTopics().empty());
}

} // namespace

namespace {

// A received list: later entries of one identifier win, user properties
// keep their order, and the list is read from its offset to its own end.
TEST(MQTTProperties, ReadListsKeepTheLastValueAndEveryUserProperty)
{
    std::string const wire = bytes("AA 14 23 00 01 26 00 01 6B 00 01 31 23 00 02 26 00 01 6B 00 01 32 FF");
    MQTTProperties list;
    EXPECT_EQ(list.fromData(wire, 1), 21);
    std::string value;
    ASSERT_TRUE(list.getProperty(MQTTProperties::TopicAlias, value));
    EXPECT_EQ(hex(value), "00 02");
    EXPECT_EQ(list.userEntries().size(), 2u);
    value = "k";
    ASSERT_TRUE(list.getProperty(MQTTProperties::UserProperty, value));
    EXPECT_EQ(value, MQTTPacket::getEncodedString("1"));
    EXPECT_EQ(hex(list.toData()), "11 23 00 02 26 00 01 6B 00 01 31 26 00 01 6B 00 01 32");

    EXPECT_TRUE(list.removeUserProperty(MQTTPacket::getEncodedString("k")));
    value = "k";
    ASSERT_TRUE(list.getProperty(MQTTProperties::UserProperty, value));
    EXPECT_EQ(value, MQTTPacket::getEncodedString("2"));
    EXPECT_TRUE(list.removeProperty(MQTTProperties::TopicAlias));
    value.clear();
    EXPECT_FALSE(list.getProperty(MQTTProperties::TopicAlias, value));
    EXPECT_FALSE(list.setProperty(0x7F, "x"));

    MQTTProperties empty;
    EXPECT_EQ(empty.fromData(bytes("00"), 0), 1);
    EXPECT_EQ(empty.fromData(bytes("00"), 1), -1);
    EXPECT_EQ(hex(empty.toData()), "00");
}

} // namespace
