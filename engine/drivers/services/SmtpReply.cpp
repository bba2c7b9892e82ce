#include "engine/drivers/services/SmtpReply.h"

namespace qv2core {

SmtpReplyReader::State SmtpReplyReader::addLine(std::string_view line)
{
    if (state != State::More)
        return state;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    auto digit = [&line](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    if (line.size() < 3 || line.size() > MaxLine || !digit(0) || !digit(1) || !digit(2) || line[0] < '2' ||
        line[0] > '5' || ++lines > MaxLines)
        return state = State::Bad;
    int lineCode = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (replyCode != 0 && lineCode != replyCode)
        return state = State::Bad;
    replyCode = lineCode;
    if (line.size() == 3 || line[3] == ' ')
        return state = State::Done;
    if (line[3] != '-')
        return state = State::Bad;
    return state;
}

SmtpReplyReader::State SmtpReplyReader::feed(std::string_view bytes)
{
    while (state == State::More && !bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::string_view piece = bytes.substr(0, end);
        if (partial.size() + piece.size() > MaxLine + 1)
            return state = State::Bad;
        partial.append(piece);
        if (end == std::string_view::npos)
            return state;
        bytes.remove_prefix(end + 1);
        std::string line;
        line.swap(partial);
        addLine(line);
    }
    // Bytes after the end of the reply wait for the next one, as much as one
    // line can hold.
    if (!bytes.empty() && partial.size() <= MaxLine)
        partial.append(bytes.substr(0, MaxLine + 1 - partial.size()));
    return state;
}

void SmtpReplyReader::next()
{
    state = State::More;
    replyCode = 0;
    lines = 0;
    // Kept bytes of the next reply are whole lines or a partial one; they
    // are read again by the next feed.
    std::string kept;
    kept.swap(partial);
    if (!kept.empty())
        feed(kept);
}

} // namespace qv2core
