#include "engine/drivers/mqtt/MQTTPacketReader.h"
#include "engine/drivers/mqtt/MQTTPublish.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

using Status = MQTTPacketReader::Status;

struct Outcome {
    std::vector<Status> statuses;     // everything but NeedMore, in order
    std::vector<std::string> packets; // hex of each packet's bytes
    std::size_t mostBuffered = 0;
};

// Feeds `stream` in pieces of `piece` bytes (the rest at once when 0).
Outcome readAll(MQTTPacketReader& reader, std::string const& stream, std::size_t piece, std::uint8_t level = 4)
{
    Outcome outcome;
    for (std::size_t at = 0; at < stream.size();) {
        std::size_t const size = piece ? std::min(piece, stream.size() - at) : stream.size() - at;
        std::string_view input(stream.data() + at, size);
        at += size;
        for (;;) {
            auto result = reader.read(input, level);
            outcome.mostBuffered = std::max(outcome.mostBuffered, reader.buffered());
            if (result.status == Status::NeedMore) {
                EXPECT_TRUE(input.empty());
                break;
            }
            outcome.statuses.push_back(result.status);
            outcome.packets.push_back(hex(result.bytes));
            if (result.status == Status::Packet) {
                EXPECT_EQ(hex(result.packet->data()), hex(result.bytes));
            }
            if (result.status == Status::Broken) {
                EXPECT_TRUE(input.empty());
            }
            if (input.empty())
                break;
        }
    }
    return outcome;
}

std::vector<std::string> const packets = {
    "10 14 00 04 4D 51 54 54 04 C2 00 3C 00 02 63 31 00 01 75 00 01 70",
    "20 02 00 00",
    "82 0A 00 02 00 01 62 02 00 01 61 00",
    "C0 00",
    "33 09 00 03 61 2F 62 00 0A 68 69",
    "62 02 00 01",
    "E0 00",
};

std::string stream()
{
    std::string all;
    for (std::string const& packet : packets)
        all += bytes(packet);
    return all;
}

// However the stream is cut, the same packets come out, and the reader holds
// no more than the packet it is reading.
TEST(MQTTPacketReader, ResumesAcrossAnyCut)
{
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u, 0u}) {
        SCOPED_TRACE(piece);
        MQTTPacketReader reader;
        ErrorCapture errors;
        Outcome outcome = readAll(reader, stream(), piece);
        EXPECT_EQ(outcome.packets, packets);
        EXPECT_EQ(outcome.statuses, std::vector<Status>(packets.size(), Status::Packet));
        EXPECT_LE(outcome.mostBuffered, bytes(packets[0]).size());
        EXPECT_EQ(reader.buffered(), 0u);
        EXPECT_EQ(errors.text(), "");
    }
}

// A packet the codec refuses is reported alone, and a packet above the
// limit is skipped with only its head kept; the stream goes on after both.
// A header that cannot make sense breaks the stream at the byte that shows
// it, without waiting for more.
TEST(MQTTPacketReader, ReportsRefusedSkippedPacketsAndBrokenStreams)
{
    struct Case {
        char const* name;
        char const* stream;
        std::size_t limit;
        std::vector<Status> statuses;
    };
    for (Case const& c : {
             Case{"type 0 between packets", "C0 00 00 01 FF D0 00", 1000,
                  {Status::Packet, Status::Refused, Status::Packet}},
             Case{"publish with a bad topic", "30 02 00 05 C0 00", 1000, {Status::Refused, Status::Packet}},
             Case{"five length bytes", "C0 00 30 80 80 80 80", 1000, {Status::Packet, Status::Broken}},
             Case{"a packet above the limit, unfinished", "C0 00 30 63", 100, {Status::Packet}},
             Case{"a packet above the limit, then more", "C0 00 32 0B 00 01 74 00 07 61 62 63 64 65 66 D0 00", 8,
                  {Status::Packet, Status::Skipped, Status::Packet}},
             Case{"a packet at the limit", "30 61", 99, {}},
         }) {
        SCOPED_TRACE(c.name);
        for (std::size_t piece : {1u, 0u}) {
            MQTTPacketReader reader(c.limit);
            ErrorCapture errors;
            Outcome outcome = readAll(reader, bytes(c.stream), piece);
            EXPECT_EQ(outcome.statuses, c.statuses);
            EXPECT_LE(outcome.mostBuffered, c.limit);
        }
    }

    // The head of a skipped PUBLISH names its topic and identifier.
    MQTTPacketReader small(8);
    std::string const big = bytes("32 0B 00 01 74 00 07 61 62 63 64 65 66");
    std::string_view rest = big;
    MQTTPacketReader::Result skipped = small.read(rest, 4);
    EXPECT_EQ(skipped.status, Status::Skipped);
    EXPECT_EQ(hex(skipped.bytes), "32 0B 00 01 74 00 07 61");
    EXPECT_EQ(skipped.skippedSize, big.size());
    EXPECT_TRUE(rest.empty());

    MQTTPacketReader reader(100);
    std::string const broken = bytes("30 80 80 80 80");
    std::string_view input = broken;
    EXPECT_EQ(reader.read(input, 4).status, Status::Broken);
    std::string const ping = bytes("C0 00");
    input = ping;
    EXPECT_EQ(reader.read(input, 4).status, Status::Broken);
    EXPECT_TRUE(input.empty());
    reader.reset();
    input = ping;
    EXPECT_EQ(reader.read(input, 4).status, Status::Packet);
}

// The largest length the wire allows is taken as announced; the buffer grows
// with the bytes that arrive, not with the announcement.
TEST(MQTTPacketReader, TakesTheLargestRemainingLength)
{
    MQTTPacketReader reader(MQTTPacketReader::MaxPacketBytes);
    std::string const start = bytes("30 FF FF FF 7F 00 01 74") + "payload";
    std::string_view input = start;
    EXPECT_EQ(reader.read(input, 4).status, Status::NeedMore);
    EXPECT_EQ(reader.buffered(), start.size());

    MQTTPublish publish;
    publish.setVersion(4);
    publish.setTopicName("t");
    publish.setPayload(std::string(3'000'000, 'x'));
    std::string const wire = publish.data();
    MQTTPacketReader large;
    Outcome outcome = readAll(large, wire + bytes("C0 00"), 65536);
    ASSERT_EQ(outcome.statuses, (std::vector<Status>{Status::Packet, Status::Packet}));
}

} // namespace
