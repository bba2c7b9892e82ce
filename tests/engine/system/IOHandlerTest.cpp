#include "engine/assembly/RegisterLib.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/DebugLog.h"
#include "engine/value/GateWire.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/RawObject.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/StreamText.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

constexpr std::size_t T = 1024;

std::uint32_t wordAt(std::string const& bytes, std::size_t offset)
{
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

// Stream data whose writer output (class UID, length, bytes) is `size` bytes.
std::shared_ptr<StreamData> objectOfSize(std::size_t size, char fill = 'x')
{
    return std::make_shared<StreamData>(std::string(size - 8, fill));
}

// A value object whose body is `body`, as a peer may send it.
std::shared_ptr<IOObject> rawValue(std::string body)
{
    return std::make_shared<RawObject>(PVALUE, std::move(body));
}

std::string announcing(std::uint8_t type, std::uint32_t count)
{
    std::string body(1, static_cast<char>(type));
    body.append(reinterpret_cast<char const*>(&count), 4);
    return body;
}

// A list of `count` empty elements: a byte each on the wire, far more once
// decoded.
std::string emptyElements(std::uint32_t count)
{
    return announcing(V_LIST, count) + std::string(count, static_cast<char>(V_NONE));
}

// A text that just fits, then numbers: no count or length claims too much,
// the bytes simply run over.
std::shared_ptr<IOObject> overSixteenMiB()
{
    auto value = std::make_shared<PNewValue>(V_ARRAY);
    value->push_back(std::string((std::size_t(16) << 20) - 64, 't'));
    for (int i = 0; i < 20; ++i)
        value->push_back(PNewValue(0.1));
    return value;
}

using qvtest::textOf;

// A handler on its own (not the engine's), driven pass by pass, with one
// sending and one receiving gate.
class IOHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        debugWas = debugLog.exchange(false);
        registerLib();
        for (auto* gate : {&sender, &receiver}) {
            *gate = std::make_shared<MemoryGate>();
            (*gate)->init(nullptr);
            handler.addGate(*gate);
        }
    }

    // Passes until the sender has nothing queued; the packets in order.
    std::vector<MemoryGate::Packet> drain()
    {
        for (int i = 0; i < 100000 && handler.pass(); ++i) {
        }
        return sender->takePackets();
    }

    std::string stream(std::vector<MemoryGate::Packet> const& packets)
    {
        std::string bytes;
        for (auto const& [peer, packet] : packets)
            bytes += packet;
        return bytes;
    }

    // Hands `bytes` to the receiver cut before each position in `cuts`, one
    // chunk per pass; the objects it rebuilt.
    std::vector<MemoryGate::Received> deliver(std::string const& bytes, std::vector<std::size_t> const& cuts = {})
    {
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            receiver->receive("peer", bytes.substr(from, cut - from));
            from = cut;
        }
        receiver->receive("peer", bytes.substr(from));
        while (handler.pass()) {
        }
        return receiver->takeReceived();
    }

    // The debug flag is left as the test found it: later tests read it.
    void TearDown() override { debugLog.store(debugWas); }

    bool debugWas = false;
    IOHandler handler;
    std::shared_ptr<MemoryGate> sender;
    std::shared_ptr<MemoryGate> receiver;
};

TEST_F(IOHandlerTest, ObjectsBecomeChainedPacketsOfTheTransferSize)
{
    struct Case {
        std::size_t writerOutput;
        std::vector<std::size_t> packetSizes;
    };
    // Packets of T bytes and a last one of `last`.
    auto fullThen = [](std::size_t full, std::size_t last) {
        std::vector<std::size_t> sizes(full, T);
        sizes.push_back(last);
        return sizes;
    };
    // Up to 16 KiB of packets are cut as the object is queued; beyond that
    // the rest is cut as it leaves: the same packets either way.
    for (Case const& c : {Case{12, {16}}, Case{1016, {1020}}, Case{1017, {1024, 5}}, Case{2032, {1024, 1020}},
                          Case{2033, {1024, 1024, 5}}, Case{5000, {1024, 1024, 1024, 1024, 940}},
                          Case{16 * (T - 8), fullThen(15, T - 4)}, Case{16 * (T - 8) + 1, fullThen(16, 5)},
                          Case{40000, fullThen(39, 40000 - 39 * (T - 8) + 4)}}) {
        SCOPED_TRACE(c.writerOutput);
        auto object = objectOfSize(c.writerOutput);
        ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", object, false));
        std::vector<MemoryGate::Packet> packets = drain();
        std::vector<std::size_t> sizes;
        std::string payload;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            std::string const& packet = packets[i].second;
            EXPECT_EQ(packets[i].first, "peer");
            sizes.push_back(packet.size());
            bool last = i + 1 == packets.size();
            if (i == 0) {
                EXPECT_EQ(wordAt(packet, 0), GateMarker);
            } else {
                EXPECT_EQ(wordAt(packet, 0), wordAt(packets[i - 1].second, T - 4)) << "opening word of packet " << i;
            }
            if (!last) {
                EXPECT_NE(wordAt(packet, T - 4), GateMarker);
            }
            payload += packet.substr(4, last ? std::string::npos : T - 8);
        }
        EXPECT_EQ(sizes, c.packetSizes);
        EXPECT_EQ(payload, objectBufferForm(object));
    }
    // The whole of a small object on the wire.
    ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", std::make_shared<StreamData>("hi"), false));
    EXPECT_EQ(hex(stream(drain())), "9A E2 51 C7 12 00 00 00 02 00 00 00 68 69");
}

TEST_F(IOHandlerTest, AMessageLeavesInTheBytesOfItsSerialiserHoweverItIsShapedOrCut)
{
    // A message that fits the packets cut as it is queued is written
    // without serialisers: whatever it holds, the packets carry what its
    // serialiser writes, when it just fits one packet, when it needs two,
    // three or thousands, when its last packet is full and when it is too
    // large to be cut whole.
    auto message = [](std::function<void(Message&)> const& fill) {
        auto made = std::make_shared<Message>();
        made->setId(0x40001234u);
        made->hops = 3;
        fill(*made);
        return made;
    };
    auto address = [](char const* device) {
        return mapOf({{"device", PNewValue(device)}, {"project", PNewValue("mesh")}, {"user", PNewValue("test")}});
    };
    struct Case {
        char const* name;
        std::shared_ptr<Message> message;
    };
    std::vector<Case> const cases = {
        {"a request with a handler's code",
         message([&](Message& m) {
             m["onReceive"] = PNewValue("me.result = 1").toExecCode(nullptr, false);
             m["payload"] = std::string(64, 'x');
             m["receiver"] = address("b");
             m["sender"] = address("a");
         })},
        {"texts of every short length and a long one",
         message([](Message& m) {
             for (std::size_t n = 0; n <= 17; ++n)
                 m["k" + std::string(n, 'k')] = std::string(n, static_cast<char>('a' + n));
             m["long"] = std::string(300, 'l');
         })},
        {"numbers and nested containers",
         message([](Message& m) {
             m["count"] = 7;
             m["ratio"] = 2.5;
             m["nothing"] = PNewValue();
             m["nested"] = mapOf({{"list", listOf({PNewValue(1), PNewValue("two")})},
                                  {"array", arrayOf({PNewValue(3.5), mapOf({{"deep", PNewValue("er")}})})}});
         })},
        {"a value that is no map", message([](Message& m) { static_cast<PNewValue&>(m) = PNewValue("just text"); })},
        {"no value", message([](Message&) {})},
        {"a text longer than the packets cut as it is queued",
         message([](Message& m) {
             m["long"] = std::string(20000, 'l');
             m["short"] = "s";
         })},
    };
    // The packets' writer output, each packet's size and opening word checked.
    auto payloadOf = [](std::vector<MemoryGate::Packet> const& packets, std::size_t transferSize) {
        std::string payload;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            std::string const& packet = packets[i].second;
            bool const last = i + 1 == packets.size();
            if (!last) {
                EXPECT_EQ(packet.size(), transferSize) << "packet " << i;
            }
            EXPECT_EQ(wordAt(packet, 0), i == 0 ? GateMarker : wordAt(packets[i - 1].second, transferSize - 4))
                << "opening word of packet " << i;
            payload += packet.substr(4, last ? std::string::npos : packet.size() - 8);
        }
        return payload;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const expected = objectBufferForm(c.message);
        std::size_t const e = expected.size();
        for (std::size_t transferSize : {T, e + 8, e + 7, (e + 2) / 3 + 8, e / 2 + 8, std::size_t(16)}) {
            SCOPED_TRACE(transferSize);
            sender->TransferSize() = static_cast<std::uint32_t>(transferSize);
            ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", c.message, false));
            std::vector<MemoryGate::Packet> packets = drain();
            // Each packet carries transferSize - 8 bytes of the writer output.
            EXPECT_EQ(packets.size(), (e + transferSize - 9) / (transferSize - 8));
            EXPECT_EQ(payloadOf(packets, transferSize), expected);
        }
    }
}

TEST_F(IOHandlerTest, AStreamGateTakesAnObjectsPacketsInRunsOfTheSameBytes)
{
    sender->runs = true;
    for (std::size_t writerOutput :
         {std::size_t(12), std::size_t(1017), std::size_t(5000), std::size_t(200000), std::size_t(700000)}) {
        SCOPED_TRACE(writerOutput);
        auto object = objectOfSize(writerOutput);
        ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", object, false));
        std::vector<MemoryGate::Packet> calls = drain();
        std::string const bytes = stream(calls);
        // Each call holds whole packets of at most 256 KiB in all; together
        // they are the packets a gate of single packets gets.
        for (auto const& [peer, run] : calls) {
            EXPECT_EQ(peer, "peer");
            EXPECT_LE(run.size(), std::size_t(256) << 10);
            EXPECT_TRUE(run.size() % T == 0 || &run == &calls.back().second);
        }
        std::string payload;
        for (std::size_t at = 0; at < bytes.size(); at += T) {
            bool last = at + T >= bytes.size();
            EXPECT_EQ(wordAt(bytes, at), at == 0 ? GateMarker : wordAt(bytes, at - 4)) << "packet at " << at;
            payload += bytes.substr(at + 4, last ? std::string::npos : T - 8);
        }
        EXPECT_EQ(payload, objectBufferForm(object));
        // Every packet but the last carries T - 8 bytes between its words.
        EXPECT_EQ(bytes.size(), writerOutput + 4 + 8 * ((writerOutput - 1) / (T - 8)));
        // A receiver rebuilds it, whatever it read at once.
        std::vector<MemoryGate::Received> got = deliver(bytes, {bytes.size() / 3});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(objectBufferForm(got[0].second), objectBufferForm(object));
    }
}

TEST_F(IOHandlerTest, ReceivingResumesAtAnyCut)
{
    // Text of a peer that is no engine, then three objects back to back,
    // the middle one spanning three packets.
    for (auto size : {100u, 2500u, 40u})
        handler.sendObjectOverGate(sender, "peer", objectOfSize(size, static_cast<char>('a' + size % 7)), false);
    std::string const console = "boot> console of a peer that is no engine> ";
    std::string wire = console + stream(drain()) + "ok";
    std::vector<std::string> expected = {std::string(92, 'c'), std::string(2492, 'b'), std::string(32, 'f')};

    std::mt19937 random(7);
    std::vector<std::vector<std::size_t>> cutSets;
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < wire.size(); ++i)
        everyByte.push_back(i);
    cutSets.push_back(everyByte);
    // One cut anywhere and the rest in one chunk: what waits at the cut (a
    // marker begun, the words between two packets) is completed from the
    // front of the long chunk, which goes on from there.
    for (std::size_t i = 1; i < wire.size(); ++i)
        cutSets.push_back({i});
    for (int round = 0; round < 30; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 1 + random() % 40; at < wire.size(); at += 1 + random() % 1500)
            cuts.push_back(at);
        cutSets.push_back(cuts);
    }
    for (auto const& cuts : cutSets) {
        std::vector<MemoryGate::Received> received = deliver(wire, cuts);
        ASSERT_EQ(received.size(), 3u) << cuts.size() << " cuts";
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(received[i].first, "peer");
            EXPECT_EQ(textOf(received[i].second), expected[i]);
        }
        // The last bytes wait: they might begin a marker.
        EXPECT_EQ(receiver->takeStray()["peer"], console);
        receiver->receive("peer", "!!!!");
        handler.pass();
        EXPECT_EQ(receiver->takeStray()["peer"], "ok!");
        handler.removeGate(receiver);
        handler.addGate(receiver);
    }
}

TEST_F(IOHandlerTest, AMessageOfManyPacketsReadsBackEqualWhereverItsChunksEnd)
{
    // Messages whose fields fall across packet boundaries in every way:
    // texts, keys, numbers and nested containers cut, at a large and at a
    // small transfer size. Each arrives in one chunk, cut at every packet
    // boundary, and cut one byte before and one byte after each boundary.
    auto message = [](std::function<void(Message&)> const& fill) {
        auto made = std::make_shared<Message>();
        made->setId(0x40005678u);
        fill(*made);
        return made;
    };
    std::vector<std::pair<char const*, std::shared_ptr<Message>>> const cases = {
        {"a 16 KiB piece",
         message([](Message& m) {
             m["cmd"] = "OTAUpload";
             m["offset"] = 32768;
             std::string data(16384, '\0');
             for (std::size_t i = 0; i < data.size(); ++i)
                 data[i] = static_cast<char>(i * 131 + 17);
             m["data"] = data;
         })},
        {"many short keys and numbers",
         message([](Message& m) {
             for (int i = 0; i < 400; ++i)
                 m["k" + std::to_string(i)] = i % 3 == 0 ? PNewValue(i * 0.5) : PNewValue(std::string(i % 11, 'v'));
         })},
        {"nested containers",
         message([](Message& m) {
             PNewValue list(V_LIST);
             for (int i = 0; i < 150; ++i)
                 list.push_back(mapOf({{"n", PNewValue(i)}, {"t", PNewValue(std::string(i % 23, 't'))}}));
             m["rows"] = list;
             m["after"] = std::string(2000, 'a');
         })},
    };
    for (auto const& [name, sent] : cases) {
        SCOPED_TRACE(name);
        std::string const expected = objectBufferForm(sent);
        for (std::size_t transferSize : {T, std::size_t(64)}) {
            SCOPED_TRACE(transferSize);
            sender->TransferSize() = static_cast<std::uint32_t>(transferSize);
            receiver->TransferSize() = static_cast<std::uint32_t>(transferSize);
            ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", sent, false));
            std::string const wire = stream(drain());
            ASSERT_GT(wire.size(), 2 * transferSize);
            std::vector<std::vector<std::size_t>> cutSets = {{}};
            for (int shift : {0, -1, 1}) {
                std::vector<std::size_t> cuts;
                for (std::size_t boundary = transferSize; boundary < wire.size(); boundary += transferSize)
                    cuts.push_back(boundary + shift);
                cutSets.push_back(cuts);
            }
            for (auto const& cuts : cutSets) {
                std::vector<MemoryGate::Received> received = deliver(wire, cuts);
                ASSERT_EQ(received.size(), 1u) << cuts.size() << " cuts";
                EXPECT_EQ(objectBufferForm(received[0].second), expected) << cuts.size() << " cuts";
                EXPECT_TRUE(receiver->takeStray().empty());
            }
        }
    }
}

TEST_F(IOHandlerTest, BytesAfterAnObjectThatEndsBeforeItsPacketDoesPassOnAsText)
{
    // A peer that pads the packet an object ends in to the full transfer
    // size and goes on as if more packets followed: the object is read, and
    // what follows it up to the next marker is the peer's text, wherever the
    // chunks end.
    std::uint32_t const word = 0x01020304;
    std::string const wordBytes(reinterpret_cast<char const*>(&word), 4);
    struct Case {
        char const* what;
        std::size_t writerOutput;
    };
    for (Case const& c : {Case{"in its first packet", 40}, Case{"after a boundary", (T - 8) + 10}}) {
        SCOPED_TRACE(c.what);
        handler.sendObjectOverGate(sender, "peer", objectOfSize(c.writerOutput, 'p'), false);
        std::string wire = stream(drain());
        handler.sendObjectOverGate(sender, "peer", std::make_shared<StreamData>("next"), false);
        std::string const next = stream(drain());
        std::size_t const end = wire.size();
        std::string const padding(T - end % T - 4, '.');
        std::string const text = padding + wordBytes + wordBytes + "console line";
        wire += text + next;
        for (std::vector<std::size_t> const& cuts :
             {std::vector<std::size_t>{}, std::vector<std::size_t>{end - 1, end + 1},
              std::vector<std::size_t>{end + padding.size() + 2}}) {
            std::vector<MemoryGate::Received> received = deliver(wire, cuts);
            ASSERT_EQ(received.size(), 2u);
            EXPECT_EQ(textOf(received[0].second), std::string(c.writerOutput - 8, 'p'));
            EXPECT_EQ(textOf(received[1].second), "next");
            EXPECT_EQ(receiver->takeStray()["peer"], text);
        }
    }
}

TEST_F(IOHandlerTest, ShortChunksWaitAndStrayTextIsPassedOnOnce)
{
    handler.sendObjectOverGate(sender, "peer", std::make_shared<StreamData>("hi"), false);
    std::string object = stream(drain());
    // A marker cut after two bytes, a chunk of three bytes alone.
    std::vector<MemoryGate::Received> received = deliver("abc" + object, {3, 5});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(textOf(received[0].second), "hi");
    EXPECT_EQ(receiver->takeStray()["peer"], "abc");
}

TEST_F(IOHandlerTest, ABrokenChainDropsTheObjectAndTheNextMarkerStartsOver)
{
    handler.sendObjectOverGate(sender, "peer", objectOfSize(3000, 'a'), false);
    handler.sendObjectOverGate(sender, "peer", objectOfSize(50, 'b'), false);
    std::vector<MemoryGate::Packet> packets = drain();
    ASSERT_EQ(packets.size(), 4u);

    struct Case {
        char const* what;
        std::size_t packet;
        std::size_t offset;
    };
    for (Case const& c : {Case{"closing word", 0, T - 2}, Case{"opening word", 1, 1}, Case{"later boundary", 2, 0}}) {
        SCOPED_TRACE(c.what);
        std::vector<MemoryGate::Packet> broken = packets;
        broken[c.packet].second[c.offset] ^= 0x5A;
        ErrorCapture errors;
        std::vector<MemoryGate::Received> received = deliver(stream(broken));
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(textOf(received[0].second), std::string(42, 'b'));
        EXPECT_NE(errors.text().find("transfer test fail,reset"), std::string::npos);
        receiver->takeStray();
    }
}

TEST_F(IOHandlerTest, OversizedAndOverNestedObjectsAreDroppedAndReported)
{
    // The engine's own writers refuse such a value; a peer may still send it.
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += std::string("\x1A\x01\x00\x00\x00", 5);
    nested += "\x38";
    struct Case {
        char const* what;
        std::shared_ptr<IOObject> object;
        char const* report;
    };
    for (Case const& c : {Case{"over 16 MiB", overSixteenMiB(), "exceeds"},
                          Case{"a text over 16 MiB", objectOfSize((std::size_t(17) << 20)), "could not be read"},
                          Case{"nested 300 deep", rawValue(nested), "could not be read"},
                          Case{"3 million empty elements", rawValue(emptyElements(3'000'000)), "could not be read"},
                          Case{"more entries than 16 MiB hold", rawValue(announcing(V_MAP, 4'000'000)),
                               "could not be read"},
                          Case{"a text longer than 16 MiB", rawValue(announcing(V_STRING, 100'000'000)),
                               "could not be read"}}) {
        SCOPED_TRACE(c.what);
        handler.sendObjectOverGate(sender, "peer", c.object, false);
        handler.sendObjectOverGate(sender, "peer", std::make_shared<StreamData>("next"), false);
        std::string wire = stream(drain());
        ErrorCapture errors;
        std::vector<MemoryGate::Received> received = deliver(wire);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(textOf(received[0].second), "next");
        EXPECT_NE(errors.text().find(c.report), std::string::npos) << errors.text();
        receiver->takeStray();
    }
}

// A value of `depth` arrays around the empty value.
PNewValue arraysDeep(unsigned depth)
{
    PNewValue deep;
    for (unsigned level = 0; level < depth; ++level) {
        PNewValue outer(V_ARRAY);
        RegisterCopy(outer.Vector().emplace_back(), deep);
        deep = std::move(outer);
    }
    return deep;
}

TEST_F(IOHandlerTest, ObjectsNoReaderTakesAreNotSent)
{
    // Whether the object spans several packets or fits one (which is cut as
    // it is queued), the same objects are refused.
    // An object larger than the packets cut as it is queued is refused
    // also when what lies beyond them is what no reader takes.
    struct Case {
        char const* what;
        unsigned depth;
        std::uint32_t transferSize;
        bool sent;
        std::size_t textBefore = 0;
    };
    for (Case const& c : {Case{"beyond the limit, several packets", MaxSerialDepth + 1, T, false},
                          Case{"beyond the limit, one packet", MaxSerialDepth + 1, 1 << 16, false},
                          Case{"at the limit, several packets", MaxSerialDepth, T, true},
                          Case{"at the limit, one packet", MaxSerialDepth, 1 << 16, true},
                          Case{"beyond the limit after 20 KB", MaxSerialDepth, T, false, 20000},
                          Case{"at the limit after 20 KB", MaxSerialDepth - 1, T, true, 20000}}) {
        SCOPED_TRACE(c.what);
        sender->TransferSize() = c.transferSize;
        receiver->TransferSize() = c.transferSize;
        auto const deep = std::make_shared<PNewValue>(arraysDeep(c.depth));
        if (c.textBefore != 0) {
            PNewValue around(V_ARRAY);
            around.push_back(std::string(c.textBefore, 't'));
            RegisterCopy(around.Vector().emplace_back(), *deep);
            *deep = std::move(around);
        }
        ErrorCapture errors;
        EXPECT_EQ(handler.sendObjectOverGate(sender, "peer", deep, false), c.sent);
        handler.sendObjectOverGate(sender, "peer", std::make_shared<StreamData>("next"), false);
        std::vector<MemoryGate::Received> received = deliver(stream(drain()));
        ASSERT_EQ(received.size(), c.sent ? 2u : 1u);
        if (c.sent) {
            EXPECT_EQ(objectBufferForm(received[0].second), objectBufferForm(deep));
        }
        EXPECT_EQ(textOf(received.back().second), "next");
        EXPECT_EQ(errors.text().find("not sent") != std::string::npos, !c.sent) << errors.text();
        EXPECT_TRUE(receiver->takeStray().empty());
    }
}

TEST_F(IOHandlerTest, AnObjectCutAsItWasQueuedFollowsAChangedTransferSize)
{
    // Queued whole in one packet of 1020 bytes, or in three packets, or in
    // 16 KiB of packets and a rest; the gate's packets shrink before it
    // leaves, or grow.
    struct Case {
        std::size_t writerOutput;
        std::uint32_t transferSize;
        std::vector<std::size_t> packetSizes;
    };
    for (Case const& c : {Case{1016, 512, {512, 512, 12}}, Case{1016, 2048, {1020}},
                          Case{2500, 2048, {2048, 464}}, Case{2500, 512, {512, 512, 512, 512, 488}},
                          Case{20000, 8192, {8192, 8192, 3636}}}) {
        SCOPED_TRACE(c.transferSize);
        SCOPED_TRACE(c.writerOutput);
        sender->TransferSize() = T;
        auto object = objectOfSize(c.writerOutput);
        ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", object, false));
        sender->TransferSize() = c.transferSize;
        receiver->TransferSize() = c.transferSize;
        std::vector<MemoryGate::Packet> packets = drain();
        std::vector<std::size_t> sizes;
        for (auto const& [peer, packet] : packets)
            sizes.push_back(packet.size());
        EXPECT_EQ(sizes, c.packetSizes);
        std::vector<MemoryGate::Received> got = deliver(stream(packets));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(objectBufferForm(got[0].second), objectBufferForm(object));
    }
}

TEST_F(IOHandlerTest, PeersTakeTurnsPacketByPacketUnlessTheyShareAStream)
{
    for (bool oneLink : {false, true}) {
        SCOPED_TRACE(oneLink ? "one stream" : "a stream per peer");
        sender->oneLink = oneLink;
        handler.sendObjectOverGate(sender, "a", objectOfSize(2000), false);
        handler.sendObjectOverGate(sender, "a", objectOfSize(20), false);
        handler.sendObjectOverGate(sender, "b", objectOfSize(2000), false);
        std::string order;
        for (auto const& [peer, packet] : drain())
            order += peer + (wordAt(packet, 0) == GateMarker ? "*" : "") + " ";
        // "*": the packet opens an object.
        EXPECT_EQ(order, oneLink ? "a* a a* b* b " : "a* b* a b a* ");
    }
    // An object begun on a shared stream ends before another peer's
    // begins, also when that peer's turn comes first.
    sender->oneLink = true;
    handler.sendObjectOverGate(sender, "b", objectOfSize(2000), false);
    handler.pass();
    handler.sendObjectOverGate(sender, "a", objectOfSize(20), false);
    std::string order;
    for (auto const& [peer, packet] : drain())
        order += peer + (wordAt(packet, 0) == GateMarker ? "*" : "") + " ";
    EXPECT_EQ(order, "b* b a* ");
}

TEST_F(IOHandlerTest, ObjectsQueuedUnderSendHereLeaveFromTheQueuingThreadTakingTurns)
{
    // The handler's thread is not running: only the holding thread moves
    // packets, and only over gates that may be written from any thread.
    for (bool anyThread : {true, false}) {
        SCOPED_TRACE(anyThread ? "gate moves on any thread" : "gate moves on the handler's thread");
        sender->anyThread = anyThread;
        {
            IOHandler::SendHere sendHere(handler);
            handler.sendObjectOverGate(sender, "a", objectOfSize(2000), false);
            {
                // An inner hold leaves the sending to the outer one.
                IOHandler::SendHere inner(handler);
                handler.sendObjectOverGate(sender, "b", objectOfSize(2000), false);
            }
            EXPECT_TRUE(sender->takePackets().empty());
        }
        std::string order;
        for (auto const& [peer, packet] : sender->takePackets())
            order += peer + (wordAt(packet, 0) == GateMarker ? "*" : "") + " ";
        EXPECT_EQ(order, anyThread ? "a* b* a b " : "");
        std::vector<MemoryGate::Packet> rest = drain();
        EXPECT_EQ(rest.size(), anyThread ? 0u : 4u);
    }
    // sendHeld moves what is held so far; the hold goes on.
    sender->anyThread = true;
    {
        IOHandler::SendHere sendHere(handler);
        handler.sendObjectOverGate(sender, "a", objectOfSize(20), false);
        IOHandler::SendHere::sendHeld();
        EXPECT_EQ(sender->takePackets().size(), 1u);
        handler.sendObjectOverGate(sender, "b", objectOfSize(20), false);
        EXPECT_TRUE(sender->takePackets().empty());
    }
    EXPECT_EQ(sender->takePackets().size(), 1u);
}

TEST_F(IOHandlerTest, ALargeObjectMovesOnTheThreadThatSentOrReadItUpToABound)
{
    // The handler's thread is not running: what the calling thread does not
    // move stays for it.
    struct Case {
        char const* what;
        bool runs;
        std::size_t writerOutput;
        // Packets the calling thread moves: all of them, or about 4 MiB.
        bool whole;
    };
    Case const cases[] = {
        {"1 MiB through a stream gate", true, std::size_t(1) << 20, true},
        {"6 MiB through a stream gate", true, std::size_t(6) << 20, false},
        {"10 packets through a gate of single packets", false, 10 * (T - 8), false},
    };
    sender->anyThread = true;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        sender->runs = c.runs;
        auto object = objectOfSize(c.writerOutput);
        {
            IOHandler::SendHere sendHere(handler);
            ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", object, false));
        }
        std::size_t const sentHere = stream(sender->takePackets()).size();
        std::string const rest = stream(drain());
        std::size_t const total = c.writerOutput + 4 + 8 * ((c.writerOutput - 1) / (T - 8));
        EXPECT_EQ(sentHere + rest.size(), total);
        if (c.whole) {
            EXPECT_TRUE(rest.empty());
        } else if (c.runs) {
            EXPECT_GE(sentHere, std::size_t(4) << 20);
            EXPECT_FALSE(rest.empty());
        } else {
            // Single packets keep the few passes of a caller.
            EXPECT_EQ(sentHere, 4 * T);
        }
    }

    // An object that comes a packet per chunk is rebuilt by the thread that
    // read the chunks.
    auto object = objectOfSize(40 * (T - 8));
    ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", object, false));
    std::vector<MemoryGate::Packet> packets = drain();
    ASSERT_EQ(packets.size(), 40u);
    for (auto const& [peer, packet] : packets)
        receiver->receive("peer", packet);
    handler.passNowOver(receiver);
    std::vector<MemoryGate::Received> got = receiver->takeReceived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(objectBufferForm(got[0].second), objectBufferForm(object));
}

TEST_F(IOHandlerTest, RegistrationBoundsWhatIsSentAndReceived)
{
    auto stranger = std::make_shared<MemoryGate>();
    stranger->init(nullptr);
    {
        ErrorCapture errors;
        EXPECT_FALSE(handler.sendObjectOverGate(stranger, "peer", objectOfSize(20), false));
        EXPECT_EQ(errors.text(), "Trying to send over unregistered Gate\n");
    }
    // A gate removed while an object is half out loses it; registered
    // again it starts afresh with the marker.
    handler.sendObjectOverGate(sender, "peer", objectOfSize(3000), false);
    handler.pass();
    ASSERT_EQ(sender->takePackets().size(), 1u);
    handler.removeGate(sender);
    handler.addGate(sender);
    handler.sendObjectOverGate(sender, "peer", objectOfSize(20), false);
    std::vector<MemoryGate::Packet> packets = drain();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(wordAt(packets[0].second, 0), GateMarker);
}

// A gate that hands every object it receives straight back out, from inside
// the pass that delivered it, the way a hub forwards.
class ForwardingGate : public MemoryGate {
public:
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override
    {
        if (leaveDuringPass) {
            handler->removeGate(selfGate());
            return true;
        }
        forwarded = handler->sendObjectOverGate(selfGate(), "onward", object, true);
        return true;
    }
    IOHandler* handler = nullptr;
    bool forwarded = false;
    bool leaveDuringPass = false;
};

TEST_F(IOHandlerTest, QueuesDroppedOnOneGateLeaveTheOthersAndLaterSendsMoving)
{
    // The sender's queue for "peer" is dropped in each way while the other
    // gate has objects queued too: those still leave, and so does what is
    // sent to the same peer afterwards.
    struct Case {
        char const* what;
        std::function<void()> drop;
    };
    Case const cases[] = {
        {"peer forgotten", [&] { handler.forgetPeer(sender, "peer"); }},
        {"gate removed and added again",
         [&] {
             handler.removeGate(sender);
             handler.addGate(sender);
         }},
        {"transfer size below any packet",
         [&] {
             ErrorCapture errors;
             sender->TransferSize() = 8;
             handler.pass();
             sender->TransferSize() = T;
             EXPECT_NE(errors.text().find("objects dropped"), std::string::npos);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t size : {std::size_t(20), std::size_t(3000)}) {
            ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", objectOfSize(size), false));
            ASSERT_TRUE(handler.sendObjectOverGate(receiver, "other", objectOfSize(size), false));
        }
        c.drop();
        ASSERT_TRUE(handler.sendObjectOverGate(sender, "peer", std::make_shared<StreamData>("next"), false));
        std::vector<MemoryGate::Packet> sent = drain();
        std::vector<MemoryGate::Packet> other = receiver->takePackets();
        std::vector<MemoryGate::Received> got = deliver(stream(sent));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(textOf(got[0].second), "next");
        // The other gate's two objects: one packet, then three.
        EXPECT_EQ(other.size(), 4u);
        EXPECT_EQ(stream(other).size(), std::size_t(20 + 4) + 3000 + 4 + 8 * 2);
    }
}

TEST_F(IOHandlerTest, GatesMayQueueAndLeaveFromInsideAPass)
{
    auto hub = std::make_shared<ForwardingGate>();
    hub->init(nullptr);
    hub->handler = &handler;
    handler.addGate(hub);
    handler.sendObjectOverGate(sender, "peer", objectOfSize(30), false);
    std::string wire = stream(drain());
    hub->receive("peer", wire);
    handler.pass();
    EXPECT_TRUE(hub->forwarded);
    handler.pass();
    std::vector<MemoryGate::Packet> out = hub->takePackets();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, "onward");
    EXPECT_EQ(out[0].second, wire);

    // Leaving: the gate goes down while the handler delivers to it.
    hub->leaveDuringPass = true;
    hub->receive("peer", wire);
    handler.pass();
    ErrorCapture errors;
    EXPECT_FALSE(handler.sendObjectOverGate(hub, "peer", objectOfSize(30), false));
    EXPECT_EQ(errors.text(), "Trying to send over unregistered Gate\n");
}

// A gate that, while a pass delivers an object to it, offers more bytes to
// the handler at once, as a reader inside a pass would.
class OfferingGate : public MemoryGate {
public:
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override
    {
        takenInsidePass = handler->receiveNow(selfGate(), peer, offer);
        return MemoryGate::notifyReceived(peer, object);
    }
    IOHandler* handler = nullptr;
    std::string offer;
    bool takenInsidePass = true;
};

// Bytes a gate hands over at once are rebuilt as those its queue gives a
// pass: whole, continued by the queue at any cut, after what its queue held
// of the same object; a gate the handler does not serve, or a call from
// inside a pass, takes nothing.
TEST_F(IOHandlerTest, BytesHandedOverAtOnceReadAsThoseOfTheGatesQueue)
{
    handler.sendObjectOverGate(sender, "peer", objectOfSize(100, 'a'), false);
    handler.sendObjectOverGate(sender, "peer", objectOfSize(2500, 'b'), false);
    std::string const wire = stream(drain());
    std::string const peer = "peer";
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(50), std::size_t(1500), wire.size()}) {
        SCOPED_TRACE(cut);
        if (cut > 0)
            receiver->receive(peer, wire.substr(0, cut));
        // What the queue holds of the first bytes is read before the rest.
        while (cut > 0 && cut < wire.size() && handler.pass()) {
        }
        if (cut < wire.size()) {
            EXPECT_TRUE(handler.receiveNow(receiver, peer, std::string_view(wire).substr(cut)));
        }
        while (handler.pass()) {
        }
        std::vector<MemoryGate::Received> received = receiver->takeReceived();
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(textOf(received[0].second), std::string(92, 'a'));
        EXPECT_EQ(textOf(received[1].second), std::string(2492, 'b'));
    }

    auto stranger = std::make_shared<MemoryGate>();
    stranger->init(nullptr);
    EXPECT_FALSE(handler.receiveNow(stranger, peer, wire));
    EXPECT_TRUE(stranger->takeReceived().empty());

    auto offering = std::make_shared<OfferingGate>();
    offering->init(nullptr);
    offering->handler = &handler;
    offering->offer = wire;
    handler.addGate(offering);
    offering->receive(peer, wire.substr(0, 100 + 4));
    handler.pass();
    EXPECT_FALSE(offering->takenInsidePass);
    EXPECT_EQ(offering->takeReceived().size(), 1u);

    // What the objects taken queue over the gate leaves in the same call.
    auto hub = std::make_shared<ForwardingGate>();
    hub->init(nullptr);
    hub->handler = &handler;
    handler.addGate(hub);
    EXPECT_TRUE(handler.receiveNow(hub, peer, wire));
    EXPECT_TRUE(hub->forwarded);
    std::vector<MemoryGate::Packet> out = hub->takePackets();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().first, "onward");
}

// A gate whose channel breaks in a write, as a connection that fails: it
// goes down from inside dataOut, while the pass walks its peers.
class BreakingInWriteGate : public MemoryGate {
public:
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override
    {
        ++writes;
        if (peer == breakOn) {
            handler->removeGate(selfGate());
            return 0;
        }
        return MemoryGate::dataOut(peer, bytes);
    }
    IOHandler* handler = nullptr;
    std::string breakOn;
    int writes = 0;
};

TEST_F(IOHandlerTest, AGateThatBreaksWhileSendingLeavesWithItsRecordsAfterThePass)
{
    auto gate = std::make_shared<BreakingInWriteGate>();
    gate->init(nullptr);
    gate->handler = &handler;
    gate->breakOn = "b";
    handler.addGate(gate);
    for (char const* peer : {"a", "b", "c", "d"})
        ASSERT_TRUE(handler.sendObjectOverGate(gate, peer, objectOfSize(3000), false));
    handler.pass();
    // "a" sent its first packet, "b" broke the gate: nothing more went out.
    EXPECT_EQ(gate->writes, 2);
    EXPECT_EQ(gate->takePackets().size(), 1u);
    {
        ErrorCapture errors;
        EXPECT_FALSE(handler.sendObjectOverGate(gate, "a", objectOfSize(20), false));
        EXPECT_EQ(errors.text(), "Trying to send over unregistered Gate\n");
    }
    // Registered again it has lost what was queued and starts afresh.
    gate->breakOn.clear();
    handler.addGate(gate);
    ASSERT_TRUE(handler.sendObjectOverGate(gate, "c", objectOfSize(20), false));
    while (handler.pass()) {
    }
    std::vector<MemoryGate::Packet> packets = gate->takePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].first, "c");
    EXPECT_EQ(wordAt(packets[0].second, 0), GateMarker);
}

// The handler's own thread moves objects between two gates wired back to
// back until it is stopped.
class WiredGate : public MemoryGate {
public:
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override
    {
        if (auto far = other.lock()) {
            far->receive("near", std::string(bytes));
            handler->wakeUp();
        }
        return bytes.size();
    }
    std::weak_ptr<MemoryGate> other;
    IOHandler* handler = nullptr;
};

TEST(IOHandlerThread, MovesObjectsBetweenGatesUntilStopped)
{
    registerLib();
    bool const debugWas = debugLog.exchange(false);
    IOHandler handler;
    auto a = std::make_shared<WiredGate>();
    auto b = std::make_shared<WiredGate>();
    for (auto const& gate : {a, b}) {
        gate->init(nullptr);
        gate->handler = &handler;
        handler.addGate(gate);
    }
    a->other = b;
    b->other = a;
    handler.start();
    constexpr int Count = 20;
    for (int i = 0; i < Count; ++i)
        ASSERT_TRUE(handler.sendObjectOverGate(a, "far", objectOfSize(8 + 600 * i, static_cast<char>('a' + i)), false));
    std::vector<MemoryGate::Received> received;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.size() < Count && std::chrono::steady_clock::now() < deadline) {
        for (auto& entry : b->takeReceived())
            received.push_back(entry);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    handler.stop();
    debugLog.store(debugWas);
    ASSERT_EQ(received.size(), static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(textOf(received[i].second), std::string(600 * i, static_cast<char>('a' + i)));
}

// A gate that only counts how often the handler polls it.
class PolledGate : public MemoryGate {
public:
    bool getIncData(std::string&, std::string&) override
    {
        ++polls;
        return false;
    }
    std::atomic<int> polls{0};
};

TEST(IOHandlerThread, AnIdleHandlerWaitsInsteadOfPolling)
{
    registerLib();
    IOHandler handler;
    auto gate = std::make_shared<PolledGate>();
    gate->init(nullptr);
    handler.addGate(gate);
    handler.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int polls = gate->polls.load();
    handler.stop();
    // A handler that spins polls millions of times in that half second; one
    // that waits between idle passes a few dozen at most.
    EXPECT_GT(polls, 0);
    EXPECT_LT(polls, 200);
}

} // namespace
