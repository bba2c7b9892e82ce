/*
 * Feeds SMTP reply bytes to an incremental reader and checks the state and code it reaches. The
 * reader reports `More` until a reply's last line is complete, then `Done` with its code, or `Bad`
 * for input that is no reply. Limits and replies arriving together are tested separately.
 */
#include "engine/drivers/services/SmtpReply.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv2core;

namespace {

// `code` is 0 in each case that does not end in `Done`.
struct ReplyCase {
    char const* bytes;
    SmtpReplyReader::State state;
    int code;
};

TEST(SmtpReplyReader, ReadsTheCodeOfTheLastLineAndRefusesWhatIsNoReply)
{
    using S = SmtpReplyReader::State;
    // A hyphen after the code announces more lines, a space or nothing marks the last. All lines
    // must carry the same code, so 250 followed by 251 is `Bad`.
    ReplyCase const cases[] = {
        {"250 ok\r\n", S::Done, 250},
        {"250\r\n", S::Done, 250},
        {"250-first\r\n250-second\r\n250 last\r\n", S::Done, 250},
        {"220-fake\n220 ready\n", S::Done, 220},
        {"250-first\r\n", S::More, 0},
        {"250 ok", S::More, 0},
        {"250-first\r\n251 other\r\n", S::Bad, 0},
        {"25 short\r\n", S::Bad, 0},
        {"abc ok\r\n", S::Bad, 0},
        {"150 too low\r\n", S::Bad, 0},
        {"250_ok\r\n", S::Bad, 0},
        {"\r\n", S::Bad, 0},
    };
    for (ReplyCase const& c : cases) {
        std::string bytes = c.bytes;
        // Whole, and one byte at a time: chunking changes nothing.
        SmtpReplyReader whole;
        EXPECT_EQ(whole.feed(bytes), c.state) << bytes;
        EXPECT_EQ(whole.code(), c.code) << bytes;
        SmtpReplyReader split;
        for (char byte : bytes)
            split.feed(std::string_view(&byte, 1));
        EXPECT_EQ(split.current(), c.state) << bytes;
        EXPECT_EQ(split.code(), c.code) << bytes;
    }
}

TEST(SmtpReplyReader, CapsLineLengthAndLineCountAndKeepsTheNextReply)
{
    SmtpReplyReader longLine;
    // No line break follows, so the limit applies to unfinished lines too.
    EXPECT_EQ(longLine.feed("250 " + std::string(SmtpReplyReader::MaxLine, 'x')), SmtpReplyReader::State::Bad);

    SmtpReplyReader manyLines;
    std::string lines;
    for (std::size_t i = 0; i <= SmtpReplyReader::MaxLines; ++i)
        lines += "250-more\r\n";
    EXPECT_EQ(manyLines.feed(lines), SmtpReplyReader::State::Bad);

    SmtpReplyReader pipelined;
    // The second reply stays buffered until `next`, which needs no further bytes.
    EXPECT_EQ(pipelined.feed("250 one\r\n354 two\r\n"), SmtpReplyReader::State::Done);
    EXPECT_EQ(pipelined.code(), 250);
    pipelined.next();
    EXPECT_EQ(pipelined.current(), SmtpReplyReader::State::Done);
    EXPECT_EQ(pipelined.code(), 354);
}

} // namespace
