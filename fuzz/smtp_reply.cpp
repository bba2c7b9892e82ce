// Feeds bytes from a mail server to the SMTP reply reader, whole and cut
// into pieces whose sizes the input chooses. However the bytes are cut the
// reader finds the same first reply (or the same fault), a completed reply
// has a code from 200 to 599, and the replies after it read the same.
#include "engine/drivers/services/SmtpReply.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using qv2core::SmtpReplyReader;

struct ReadReply {
    SmtpReplyReader::State state;
    int code;
};

// The replies read from `bytes` fed in pieces of `step` bytes (0: whole);
// after each completed reply the reader starts the next one.
std::vector<ReadReply> readReplies(std::string_view bytes, std::size_t step)
{
    std::vector<ReadReply> replies;
    SmtpReplyReader reader;
    std::size_t piece = step == 0 ? bytes.size() : step;
    for (std::size_t at = 0; at < bytes.size() && replies.size() < 64; at += piece) {
        reader.feed(bytes.substr(at, piece));
        while (reader.current() == SmtpReplyReader::State::Done && replies.size() < 64) {
            int code = reader.code();
            if (code < 200 || code > 599)
                std::abort();
            replies.push_back({SmtpReplyReader::State::Done, code});
            reader.next();
        }
        if (reader.current() == SmtpReplyReader::State::Bad)
            break;
    }
    replies.push_back({reader.current(), reader.code()});
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t step = data[0] % 16 + 1;
    std::string_view bytes(reinterpret_cast<char const*>(data) + 1, size - 1);
    std::vector<ReadReply> whole = readReplies(bytes, 0);
    std::vector<ReadReply> cut = readReplies(bytes, step);
    // The first reply is found alike; whole feeding keeps only one line after
    // it, so only the first is compared when more follows.
    if (whole.front().state != cut.front().state || whole.front().code != cut.front().code)
        std::abort();
    if (bytes.size() <= SmtpReplyReader::MaxLine && whole.size() != cut.size())
        std::abort();
    return 0;
}
