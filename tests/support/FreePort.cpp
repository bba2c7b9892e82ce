#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

namespace qvtest {

namespace {

// The ports handed out come from [FirstPort, end), end being the start of the
// ephemeral range.
constexpr unsigned FirstPort = 12000;
constexpr unsigned DefaultEphemeralStart = 32768;

unsigned ephemeralStart()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned low = 0;
    if (range >> low && low > FirstPort + 1000)
        return low;
    return DefaultEphemeralStart;
}

bool bindable(unsigned port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    // A listener of an earlier test that left connections in TIME_WAIT does
    // not make the port unusable: servers bind with SO_REUSEADDR too.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Holds the lock of `port` for the rest of the process (the descriptor is
// never closed; the kernel lets the lock go when the process ends, however
// it ends), or returns false when another live process holds it.
bool reserve(std::string const& folder, unsigned port)
{
    std::string const path = folder + "/" + std::to_string(port);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

unsigned freeLoopbackPort()
{
    static std::mutex lock;
    static unsigned next = 0;
    std::lock_guard<std::mutex> hold(lock);
    std::string const folder = "/tmp/qvtest-ports";
    ::mkdir(folder.c_str(), 01777);
    ::chmod(folder.c_str(), 01777);
    unsigned const end = ephemeralStart();
    unsigned const count = end - FirstPort;
    // Processes start their search at different places, so that they seldom
    // try the same ports; a process goes on from where it stopped, so that it
    // never hands out one port twice.
    if (next == 0)
        next = static_cast<unsigned>(::getpid()) * 7919u % count;
    for (unsigned tried = 0; tried < count; ++tried) {
        unsigned const port = FirstPort + next;
        next = (next + 1) % count;
        if (bindable(port) && reserve(folder, port) && bindable(port))
            return port;
    }
    throw std::runtime_error("no free loopback port");
}

} // namespace qvtest
