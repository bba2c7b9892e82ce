/*
 * Drives one terminal device through a non-blocking descriptor. open checks the speed and the kind
 * of node before it touches the device, sets raw mode and stores the descriptor last; the other
 * calls go by fd_, where -1 means closed. Reads and writes note a dead line in hungUp_, which
 * stays set until the next open, so an owner can still ask for it after closing. write waits for
 * room up to a deadline, while writeSome leaves the waiting to its caller.
 */
#include "engine/io/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qv2core {

SerialPort::~SerialPort()
{
    close();
}

unsigned SerialPort::speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
    }
}

bool SerialPort::open(std::string const& path, Settings const& settings, std::string& error)
{
    close();
    hungUp_ = false;
    speed_t const speed = speedOf(settings.baud);
    // A rate outside the table, for example 14400, gives 0. On Linux 0 is also B0, which tells a
    // terminal to hang up, so it must not reach cfsetospeed below.
    if (speed == 0) {
        error = "Invalid options.";
        return false;
    }
    // Only a terminal is opened: any other node (a file, a pipe, a device
    // of another kind) could act on being opened.
    struct stat node{};
    if (::stat(path.c_str(), &node) != 0) {
        error = errno == EACCES ? "Access denied." : "Port not found.";
        return false;
    }
    if (!S_ISCHR(node.st_mode)) {
        error = NotATerminal;
        return false;
    }
    // O_NONBLOCK keeps open from waiting for a carrier and lets reads and writes return at once.
    // O_NOCTTY keeps the line from becoming the process's controlling terminal.
    int const fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int const cause = errno;
        if (cause == EACCES || cause == EPERM)
            error = "Access denied.";
        else if (cause == ENOENT || cause == ENODEV || cause == ENXIO)
            error = "Port not found.";
        else
            error = std::string("The port could not be opened: ") + std::strerror(cause) + ".";
        return false;
    }
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        error = NotATerminal;
        return false;
    }
    ::cfmakeraw(&tio);
    // The size is a field of several bits, so it has to be cleared before a new size is set;
    // otherwise the old and new bits would mix.
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | CRTSCTS);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // A bits value outside 0..3 falls back to eight data bits. CLOCAL ignores the modem status
    // lines and CREAD turns the receiver on.
    tio.c_cflag |= (settings.bits >= 0 && settings.bits <= 3 ? sizes[settings.bits] : CS8) | CLOCAL | CREAD;
    if (settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (settings.xon)
        tio.c_iflag |= IXON | IXOFF;
    else
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        error = "Invalid options.";
        return false;
    }
    // Stored after the last step that can fail, so a failed open leaves isOpen false.
    fd_ = fd;
    return true;
}

void SerialPort::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::size_t SerialPort::bytesAvailable() const
{
    int count = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<std::size_t>(count);
}

std::string SerialPort::readAll()
{
    std::string out;
    if (fd_ < 0)
        return out;
    char buffer[4096];
    for (;;) {
        ssize_t const got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // With VMIN and VTIME at 0 a tty reads 0 bytes when nothing waits, so
        // 0 alone says nothing; a line that hung up (a pty whose other side
        // is gone, an unplugged device) reports EIO or POLLHUP.
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            hungUp_ = true;
        } else if (got == 0) {
            pollfd line{fd_, POLLIN, 0};
            if (::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR)))
                hungUp_ = true;
        }
        return out;
    }
}

bool SerialPort::write(std::string_view bytes, int timeoutMs)
{
    if (fd_ < 0)
        return false;
    // One deadline covers the whole call: with 2000 ms, a first wait of 1500 ms leaves 500 ms for
    // the rest, however many pieces the line takes.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!bytes.empty()) {
        ssize_t const put = ::write(fd_, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            hungUp_ = true;
            return false;
        }
        // The result of the wait below is not needed: after a timeout the loop tries one more
        // write and then finds no time left here. Bytes already taken by the line stay sent when
        // this gives false.
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd room{fd_, POLLOUT, 0};
        ::poll(&room, 1, static_cast<int>(left));
        if (room.revents & (POLLHUP | POLLERR)) {
            hungUp_ = true;
            return false;
        }
    }
    return true;
}

// A full line gives 0 and leaves hungUp_ alone, so the caller can keep the rest and try again; -1
// means the port is closed or the line failed.
long SerialPort::writeSome(std::string_view bytes)
{
    if (fd_ < 0)
        return -1;
    for (;;) {
        ssize_t const put = ::write(fd_, bytes.data(), bytes.size());
        if (put >= 0)
            return static_cast<long>(put);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        hungUp_ = true;
        return -1;
    }
}

void SerialPort::setLine(int bit, bool on)
{
    if (fd_ < 0)
        return;
    // The ioctl takes a pointer to a mask and changes the lines named in it, so DTR and RTS can be
    // set independently of each other.
    int lines = bit;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &lines);
}

void SerialPort::setDTR(bool on)
{
    setLine(TIOCM_DTR, on);
}

void SerialPort::setRTS(bool on)
{
    setLine(TIOCM_RTS, on);
}

} // namespace qv2core
