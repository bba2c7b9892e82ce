#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv2core {

// One serial line through termios: raw bytes, no echo, no line discipline.
// The descriptor is non-blocking; reads take what is there, writes wait for
// room only up to a bound. Not thread-safe: one owner drives it.
class SerialPort {
public:
    // Line settings as the framework numbers them: data bits 5..8 are 0..3;
    // a stop-bit value other than 2 selects one stop bit.
    struct Settings {
        int baud = 115200;
        int bits = 3;
        int stopBits = 1;
        bool xon = false;
    };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(SerialPort const&) = delete;
    SerialPort& operator=(SerialPort const&) = delete;

    // Why a node that is no terminal device is not opened.
    static constexpr char const* NotATerminal = "Not a terminal device.";

    // Opens and configures the device, a terminal device (a serial line or
    // a pty); on failure `error` says why and the port stays closed.
    bool open(std::string const& path, Settings const& settings, std::string& error);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // True once the far end went away (hang-up or an I/O error on read).
    bool hungUp() const { return hungUp_; }

    std::size_t bytesAvailable() const;
    // Everything that can be read now, unchanged.
    std::string readAll();
    // Writes all of `bytes`, waiting for room at most `timeoutMs` in total;
    // false when the line failed or stayed full.
    bool write(std::string_view bytes, int timeoutMs = 2000);
    // Writes what the line takes now without waiting: the count written, or
    // -1 when the line failed.
    long writeSome(std::string_view bytes);
    // Sets or clears a modem control line; lines a device lacks (a pty) are
    // ignored.
    void setDTR(bool on);
    void setRTS(bool on);
    int fd() const { return fd_; }

    // The termios speed constant for a baud rate; 0 for one termios lacks.
    static unsigned speedOf(int baud);

private:
    void setLine(int bit, bool on);
    int fd_ = -1;
    bool hungUp_ = false;
};

} // namespace qv2core
