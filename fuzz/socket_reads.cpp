// Feeds arbitrary bytes through a connected socket pair into the reads of a
// client socket, mixing line reads, count reads, reads of what is there and
// duration reads, the way a protocol on one connection does. Nothing may be
// lost, doubled or reordered: what the reads return, with the terminators
// they drop, is exactly what was sent. No read returns more than its cap:
// a count read its count, a line read that succeeds its longest line, a read
// of what is there or a duration read its most number of bytes.
//
// Input: one byte t (the terminator is 1 + t % 3 bytes taken from the
// bytes after it), then pairs of a step byte and a size byte: the step's
// low 2 bits choose the read (line, count, what is there, duration), the size
// byte the count or how many bytes the peer writes before it; step bit 2
// limits a line read to the size byte % 32 bytes, and a read of what is
// there or a duration read to the size byte % 64 + 1 bytes. The rest after
// the last whole pair is sent at the end.
#include "engine/io/IOSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using qv2core::IOSocket;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t termLength = 1 + data[0] % 3;
    if (size < 1 + termLength)
        return 0;
    std::string terminator(reinterpret_cast<char const*>(data + 1), termLength);
    std::string_view rest(reinterpret_cast<char const*>(data + 1 + termLength), size - 1 - termLength);

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends) != 0)
        return 0;
    IOSocket socket(ends[0]);
    std::string sent, received, out;
    std::size_t sendAt = 0;
    // The peer writes `count` more bytes of the stream (the input after the
    // steps is the stream).
    std::size_t steps = std::min<std::size_t>(rest.size() / 2, 64) * 2;
    std::string_view stream = rest.substr(steps);
    auto peerWrites = [&](std::size_t count) {
        count = std::min(count, stream.size() - sendAt);
        if (count == 0)
            return;
        ssize_t n = ::send(ends[1], stream.data() + sendAt, count, MSG_NOSIGNAL);
        if (n > 0) {
            sent.append(stream.substr(sendAt, static_cast<std::size_t>(n)));
            sendAt += static_cast<std::size_t>(n);
        }
    };
    for (std::size_t i = 0; i < steps; i += 2) {
        auto step = static_cast<std::uint8_t>(rest[i]);
        auto amount = static_cast<std::uint8_t>(rest[i + 1]);
        peerWrites(amount);
        bool capped = (step & 4) != 0;
        std::size_t most = capped ? amount % 64 + 1 : IOSocket::DefaultMaxReadBytes;
        switch (step & 3) {
        case 0: {
            std::size_t longest = capped ? amount % 32 : IOSocket::DefaultMaxLineBytes;
            if (socket.read(out, terminator, 0, longest)) {
                if (out.size() > longest)
                    std::abort();
                received += out + terminator;
            } else {
                received += out;
            }
            break;
        }
        case 1:
            socket.read(out, std::uint64_t(amount % 64), 0);
            if (out.size() > amount % 64u)
                std::abort();
            received += out;
            break;
        case 2:
            if (socket.read(out, most)) {
                if (out.size() > most)
                    std::abort();
                received += out;
            }
            break;
        default:
            out.clear();
            socket.readMs(out, 0, most);
            if (out.size() > most)
                std::abort();
            received += out;
            break;
        }
    }
    peerWrites(stream.size());
    ::shutdown(ends[1], SHUT_WR);
    // Whatever is still kept or unread comes out by a last count read.
    if (socket.read(out, std::uint64_t(sent.size() - received.size()), 1000) || !out.empty())
        received += out;
    if (received != sent)
        std::abort();
    ::close(ends[1]);
    return 0;
}
