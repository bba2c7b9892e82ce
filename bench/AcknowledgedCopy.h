#pragma once

// The anchor of the transfer benchmarks: the same bytes over a loopback TCP
// connection in blocks each answered by one byte before the next (the
// stop-and-wait shape of the application's chunked transfers), or in one
// stream for scale.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace qvbench {

inline bool readAll(int fd, char* at, std::size_t size)
{
    while (size > 0) {
        ssize_t const got = ::read(fd, at, size);
        if (got <= 0)
            return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}

inline bool writeAll(int fd, char const* at, std::size_t size)
{
    while (size > 0) {
        ssize_t const put = ::write(fd, at, size);
        if (put <= 0)
            return false;
        at += put;
        size -= std::size_t(put);
    }
    return true;
}

// Seconds for the bytes over a loopback TCP connection: in blocks of
// `block` bytes each acknowledged before the next, or (stopAndWait false)
// in one stream; -1 when the peer received other bytes.
inline double socketCopy(char const* bytes, std::size_t size, std::size_t block, bool stopAndWait)
{
    int const server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(server, 1);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<char> received(size);
    std::thread peer([&] {
        int const fd = ::accept(server, nullptr, nullptr);
        int const one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (!stopAndWait) {
            readAll(fd, received.data(), size);
        } else {
            for (std::size_t at = 0; at < size; at += block) {
                readAll(fd, received.data() + at, std::min(block, size - at));
                writeAll(fd, "k", 1);
            }
        }
        ::close(fd);
    });
    int const client = ::socket(AF_INET, SOCK_STREAM, 0);
    int const one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    auto const start = std::chrono::steady_clock::now();
    if (stopAndWait) {
        char ack = 0;
        for (std::size_t at = 0; at < size; at += block) {
            writeAll(client, bytes + at, std::min(block, size - at));
            readAll(client, &ack, 1);
        }
    } else {
        writeAll(client, bytes, size);
    }
    peer.join();
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(client);
    ::close(server);
    return std::equal(received.begin(), received.end(), bytes) ? seconds : -1;
}

} // namespace qvbench
