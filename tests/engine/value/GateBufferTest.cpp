#include "engine/system/GateRecords.h"
#include "engine/system/OStreamBuffer.h"
#include "engine/value/DebugLog.h"
#include "engine/value/GateBuffer.h"
#include "engine/value/IOCon.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iomanip>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

std::shared_ptr<MemoryGate> memoryGate()
{
    auto gate = std::make_shared<MemoryGate>();
    gate->init(nullptr);
    return gate;
}

std::vector<std::string> packetsOf(MemoryGate& gate)
{
    std::vector<std::string> packets;
    for (auto const& [peer, packet] : gate.takePackets())
        packets.push_back(packet);
    return packets;
}

TEST(GateBuffer, OutputChunksCarryALengthWordOnlyAtTheStartOfAnObject)
{
    auto gate = memoryGate();
    IOCon connection(gate, 1024, 0);
    struct Case {
        std::size_t written;
        std::vector<std::size_t> sizes;
        std::vector<std::uint32_t> words;
    };
    for (Case const& c : {Case{10, {14}, {10}}, Case{1024, {1028}, {0}}, Case{1500, {1028, 476}, {0}},
                          Case{2048, {1028, 1024}, {0}}}) {
        SCOPED_TRACE(c.written);
        connection.resetBufferSync();
        connection.writeBytes(std::string(c.written, 'q').data(), c.written);
        connection.flush();
        std::vector<std::string> packets = packetsOf(*gate);
        std::vector<std::size_t> sizes;
        for (std::string const& packet : packets)
            sizes.push_back(packet.size());
        EXPECT_EQ(sizes, c.sizes);
        std::uint32_t word;
        std::memcpy(&word, packets[0].data(), 4);
        EXPECT_EQ(word, c.words[0]);
    }
    // Without a reset the next flush is a raw continuation.
    connection.writeBytes("0123456789", 10);
    connection.flush();
    EXPECT_EQ(packetsOf(*gate), std::vector<std::string>{"0123456789"});
}

TEST(GateBuffer, InputIsCompactedOnlyWhenNeededAndReadsResume)
{
    GateBuffer buffer(1024, 0, nullptr);
    EXPECT_EQ(buffer.sbumpc(), std::char_traits<char>::eof());
    EXPECT_EQ(buffer.in_avail(), 0);

    EXPECT_TRUE(buffer.dataIn(std::string(1000, 'a')).empty());
    std::string hundred(76, 'c');
    hundred.insert(0, 24, 'b');
    EXPECT_EQ(buffer.dataIn(hundred), std::string(76, 'c'));
    std::string out(500, '\0');
    EXPECT_EQ(buffer.sgetn(out.data(), 500), 500);
    EXPECT_EQ(buffer.getFreeIBuf(), 500u);
    EXPECT_TRUE(buffer.dataIn(std::string(76, 'c')).empty());
    EXPECT_EQ(buffer.getFreeIBuf(), 0u);
    EXPECT_EQ(buffer.in_avail(), 600);

    // A read short of bytes continues where it stopped.
    buffer.resetIBuf();
    buffer.dataIn("abc");
    char read[8] = {};
    EXPECT_EQ(buffer.sgetn(read, 8), 3);
    buffer.dataIn("defgh");
    EXPECT_EQ(buffer.sgetn(read, 8), 8);
    EXPECT_EQ(std::string(read, 8), "abcdefgh");
}

TEST(GateBuffer, AMarkerIsFoundOnlyWhenWhollyThere)
{
    GateBuffer buffer(64, 0, nullptr);
    std::string marker = bytes("9A E2 51 C7");
    buffer.dataIn("xyz" + marker.substr(0, 2));
    EXPECT_EQ(buffer.find(marker), -1);
    buffer.dataIn(marker.substr(2) + "tail");
    EXPECT_EQ(buffer.find(marker), 3);
    EXPECT_EQ(buffer.getLast7(), "xyz" + marker);
    EXPECT_EQ(buffer.sbumpc(), 'x');
    EXPECT_EQ(buffer.find(marker), 2);
}

// A receiving thread appends while a reader thread looks at and consumes
// the unread bytes, as a connection's reader does: every byte arrives once,
// in order, even while the input is compacted under the reader.
TEST(GateBuffer, AReaderOnAnotherThreadSeesTheBytesInOrderWhileInputIsCompacted)
{
    GateBuffer buffer(64, 4, nullptr);
    buffer.setThreadSafe();
    constexpr std::size_t Total = 200000;
    auto expected = [](std::size_t i) { return static_cast<char>(i % 251); };
    std::atomic<bool> appended{false};
    std::atomic<bool> stop{false};
    std::thread appender([&] {
        std::string sequence(Total, '\0');
        for (std::size_t i = 0; i < Total; ++i)
            sequence[i] = expected(i);
        std::string_view rest(sequence);
        for (std::size_t step = 0; !rest.empty() && !stop.load(); ++step) {
            std::size_t piece = std::min<std::size_t>(rest.size(), 1 + step % 13);
            std::string_view left = buffer.dataIn(rest.substr(0, piece));
            rest.remove_prefix(piece - left.size());
            if (!left.empty())
                std::this_thread::yield();
        }
        appended = true;
    });
    std::size_t read = 0;
    bool inOrder = true;
    for (std::size_t step = 0; read < Total && inOrder; ++step) {
        bool allAppended = appended.load();
        std::string seen = buffer.peek(1 + step % 7);
        if (seen.empty() && allAppended)
            break; // bytes were lost
        for (std::size_t i = 0; i < seen.size(); ++i)
            inOrder = inOrder && seen[i] == expected(read + i);
        if (step % 2) {
            buffer.skip(seen.size());
            read += seen.size();
        } else {
            char bytes[5];
            std::size_t n = std::min<std::size_t>(seen.size(), 5);
            if (n > 0 && buffer.sgetn(bytes, static_cast<std::streamsize>(n)) == static_cast<std::streamsize>(n)) {
                for (std::size_t i = 0; i < n; ++i)
                    inOrder = inOrder && bytes[i] == expected(read + i);
                read += n;
            }
        }
        if (buffer.find(std::string(4, '\xFF')) != -1)
            inOrder = false; // no such pattern is ever appended
    }
    stop = true;
    appender.join();
    EXPECT_TRUE(inOrder) << "at byte " << read;
    EXPECT_EQ(read, Total);
}

TEST(OStreamBuffer, SendsLinesAndPiecesAsStreamData)
{
    auto gate = memoryGate();
    gate->setOwnSendThread(true); // its queue keeps what is sent
    struct Case {
        std::uint32_t maxSize;
        std::string written;
        bool flush;
        std::vector<std::string> sent;
    };
    std::string z10(10, 'z');
    for (Case const& c : {Case{10, std::string(25, 'z'), false, {z10, z10}},
                          Case{10, std::string(25, 'z'), true, {z10, z10, "zzzzz"}}, Case{10, "abcd\n", false, {"abcd\n"}}}) {
        SCOPED_TRACE(c.written);
        std::ostream stream(nullptr);
        OStreamBuffer buffer(stream, gate, "dev/Log", c.maxSize);
        stream.rdbuf(&buffer);
        stream << c.written;
        if (c.flush)
            stream.flush();
        std::vector<std::string> sent;
        for (auto const& [peer, object] : gate->takeQueued()) {
            EXPECT_EQ(peer, "dev/Log");
            auto data = std::dynamic_pointer_cast<StreamData>(object);
            ASSERT_TRUE(data && data->data);
            sent.push_back(*data->data);
        }
        EXPECT_EQ(sent, c.sent);
        stream.rdbuf(nullptr);
    }
    // Characters put one by one (put, padding, endl) join the text written
    // around them, in pieces of at most the size.
    {
        std::ostream stream(nullptr);
        OStreamBuffer buffer(stream, gate, "dev/Log", 4);
        stream.rdbuf(&buffer);
        stream.put('x');
        stream << std::setw(5) << "ab";
        stream.put('y') << std::flush;
        stream << 'a' << 'b';
        stream.put('c').put('d').put('e') << std::endl;
        std::vector<std::string> sent;
        for (auto const& [peer, object] : gate->takeQueued()) {
            auto data = std::dynamic_pointer_cast<StreamData>(object);
            ASSERT_TRUE(data && data->data);
            sent.push_back(*data->data);
        }
        EXPECT_EQ(sent, (std::vector<std::string>{"x   ", "aby", "abcd", "e\n"}));
        EXPECT_TRUE(stream.good());
        stream.rdbuf(nullptr);
    }
    // A gate that is gone, or a size of 0 that no piece fits, puts the
    // stream into its failure state and sends nothing.
    for (auto const& [target, size] : {std::pair{std::shared_ptr<MemoryGate>(), 10u}, std::pair{gate, 0u}}) {
        std::ostream stream(nullptr);
        OStreamBuffer buffer(stream, target, "dev/Log", size);
        stream.rdbuf(&buffer);
        stream << "lost" << std::flush;
        EXPECT_TRUE(stream.fail());
        stream.clear();
        stream << "line\n";
        EXPECT_TRUE(stream.fail());
        stream.rdbuf(nullptr);
    }
    EXPECT_TRUE(gate->takeQueued().empty());
}

} // namespace
