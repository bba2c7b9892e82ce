#include "engine/value/LogBuffer.h"

#include "engine/value/DebugLog.h"

#include "tests/engine/value/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace std::chrono_literals;

namespace {

// Lets a test hold the buffer's lock the way an operation does.
class HeldBuffer : public protStringBuffer {
public:
    using protStringBuffer::Access;
};

using Traits = std::char_traits<char>;

} // namespace

TEST(LogBuffer, CollectsWritesAndEmptiesOnFetch)
{
    protStringBuffer buffer;
    std::ostream out(&buffer);
    out << "abc";
    EXPECT_EQ(buffer.str(), "abc");
    EXPECT_EQ(buffer.str(), "");

    out << "0123456789";
    EXPECT_EQ(buffer.size(), 10u);
    // A NUL character goes in like any other and keeps the stream usable.
    out.put('\0') << "x";
    EXPECT_TRUE(out.good());
    EXPECT_EQ(buffer.str(), std::string("0123456789\0x", 12));
}

TEST(LogBuffer, WriteThatPassesTheLimitReplacesEverythingByTheOverflowText)
{
    std::string const overflow = "Log-Buffer size overflow occured";
    std::string const almost(protStringBuffer::Limit - 5, 'a');
    struct Case {
        std::string added;
        bool overflows;
    };
    for (Case const& c : {Case{"12345", false}, Case{"123456", true}}) {
        protStringBuffer buffer;
        ASSERT_EQ(buffer.sputn(almost.data(), almost.size()), static_cast<std::streamsize>(almost.size()));
        // The write is reported as done either way.
        EXPECT_EQ(buffer.sputn(c.added.data(), c.added.size()), static_cast<std::streamsize>(c.added.size()));
        if (c.overflows) {
            buffer.sputn("after", 5);
            EXPECT_EQ(buffer.str(), overflow + "after");
        } else {
            EXPECT_EQ(buffer.size(), protStringBuffer::Limit);
        }
    }

    protStringBuffer full;
    std::string const limit(protStringBuffer::Limit, 'b');
    full.sputn(limit.data(), limit.size());
    EXPECT_NE(full.sputc('c'), Traits::eof());
    EXPECT_EQ(full.str(), overflow);
}

TEST(LogBuffer, ReadingMovesTextFromTheFront)
{
    protStringBuffer buffer;
    buffer.sputn("abcdef", 6);
    char part[4] = {};
    EXPECT_EQ(buffer.sgetn(part, 4), 4);
    EXPECT_EQ(std::string(part, 4), "abcd");
    EXPECT_EQ(buffer.size(), 2u);

    char rest[10] = {};
    EXPECT_EQ(buffer.sgetn(rest, 10), 2);
    EXPECT_EQ(std::string(rest, 2), "ef");
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(LogBuffer, CannotSeekOrReadCharacterWise)
{
    protStringBuffer buffer;
    buffer.sputn("abc", 3);
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::beg), std::streampos(std::streamoff(-1)));
    EXPECT_EQ(buffer.pubseekpos(1), std::streampos(std::streamoff(-1)));
    EXPECT_EQ(buffer.sgetc(), Traits::eof());
    EXPECT_EQ(buffer.sbumpc(), Traits::eof());
    EXPECT_EQ(buffer.sputbackc('z'), Traits::eof());
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(buffer.str(), "abc");
}

TEST(LogBuffer, LockHeldElsewhereDropsWritesButNotText)
{
    HeldBuffer buffer;
    buffer.sputn("kept", 4);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::atomic<std::streamsize> ownWrite{-1};
    std::thread holder([&] {
        HeldBuffer::Access access(buffer);
        held = access.granted();
        // The holder itself writes without waiting for its own lock.
        ownWrite = buffer.sputn("+own", 4);
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(qvtest::eventually([&] { return ownWrite >= 0; }));
    ASSERT_TRUE(held);
    EXPECT_EQ(ownWrite, 4);

    EXPECT_EQ(buffer.str(), "no lock to log mutex");
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.sputn("lost", 4), 0);
    EXPECT_EQ(buffer.sputc('x'), Traits::eof());
    char into[4];
    EXPECT_EQ(buffer.sgetn(into, 4), 0);
    std::ostream out(&buffer);
    out << "lost";
    EXPECT_TRUE(out.bad());

    release = true;
    holder.join();
    EXPECT_EQ(buffer.str(), "kept+own");
}

TEST(LogBuffer, ConcurrentWritersAndADrainerNeitherLoseNorRepeatLines)
{
    constexpr int Writers = 4;
    constexpr int Lines = 2000;
    protStringBuffer buffer;
    std::atomic<int> dropped{0};
    std::atomic<bool> writing{true};
    std::string drained;

    std::thread drainer([&] {
        while (writing)
            drained += buffer.str();
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < Lines; ++i) {
                std::string line = std::to_string(w) + ":" + std::to_string(i) + "\n";
                // A write can only be lost by a lock time-out, and then it says so.
                if (buffer.sputn(line.data(), line.size()) == 0)
                    ++dropped;
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    writing = false;
    drainer.join();
    drained += buffer.str();

    std::multiset<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = drained.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(drained.substr(start, end - start));
    EXPECT_EQ(start, drained.size()) << "a line was cut";
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), lines.size()) << "a line came out twice";
    EXPECT_EQ(static_cast<int>(lines.size()) + dropped, Writers * Lines);
}

TEST(LogBuffer, TheEngineBufferCollectsTheLogStream)
{
    std::streambuf* previous = std::clog.rdbuf(&putils::myBuf);
    putils::myBuf.str();
    std::clog << "engine line" << std::endl;
    std::clog.rdbuf(previous);
    EXPECT_EQ(putils::myBuf.str(), "engine line\n");
}

TEST(DebugLog, RoutineLinesStayOutUntilTheLogIsSwitchedOn)
{
    protStringBuffer buffer;
    std::streambuf* previous = std::clog.rdbuf(&buffer);
    debugLine("routine");
    std::string whileOff = buffer.str();
    debugLog.store(true); // what drv.sys.setDebugLog(true) does
    debugLine("asked for");
    debugLog.store(false);
    std::clog.rdbuf(previous);
    EXPECT_EQ(whileOff, "");
    EXPECT_EQ(buffer.str(), "asked for\n");
}
