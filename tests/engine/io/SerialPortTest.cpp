/*
 * Drives SerialPort through real opens, reads, writes and a hang-up, with ptys standing in for
 * hardware. SerialHelper is tested by the codes its failed connects leave, and SerialDevice by the
 * devices a replaceable lister hands it. That lister is static state shared by the whole process,
 * so the last test puts the system's own back before comparing counts.
 */
#include "engine/io/SerialHelper.h"
#include "engine/io/SerialPort.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace qv2core;

namespace {

// A pty: the port opens the terminal side by its name; the test plays the
// device on the other side.
struct SerialPtyPair {
    SerialPtyPair()
    {
        char name[256] = {};
        int terminal = -1;
        // The terminal side is closed again because the port under test opens it by name. If
        // openpty fails, the path stays empty.
        if (::openpty(&device, &terminal, name, nullptr, nullptr) == 0) {
            path = name;
            ::close(terminal);
        }
    }
    ~SerialPtyPair()
    {
        // A test that closes the device itself sets it to -1, so the same number is not closed
        // twice after something else may have received it.
        if (device >= 0)
            ::close(device);
    }
    std::string readDevice()
    {
        std::string got;
        char buffer[256];
        ssize_t n = 0;
        // A read that does not fill the buffer ends the loop, since the descriptor blocks and
        // another read would wait for more bytes. Call this only once the port has written
        // something.
        while ((n = ::read(device, buffer, sizeof buffer)) > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
            if (n < static_cast<ssize_t>(sizeof buffer))
                break;
        }
        return got;
    }
    int device = -1;
    std::string path;
};

} // namespace

TEST(SerialPort, OpensRawAtTheRequestedLineSettings)
{
    // A pty keeps eight data bits whatever it is asked, so only the stop
    // bits vary here.
    struct Case {
        int stopBits;
        bool twoStops;
    };
    // Stop bits of -1 must give the same line as 1, with CSTOPB clear; only 2 sets it.
    for (Case c : {Case{-1, false}, Case{1, false}, Case{2, true}}) {
        SerialPtyPair pty;
        ASSERT_FALSE(pty.path.empty());
        SerialPort port;
        std::string error;
        ASSERT_TRUE(port.open(pty.path, {115200, 3, c.stopBits, false}, error)) << error;
        termios tio{};
        ASSERT_EQ(::tcgetattr(port.fd(), &tio), 0);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
        // With ICANON on, input would wait for a line end, and ECHO would send the device its own
        // bytes back.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
    }
}

TEST(SerialPort, MovesBytesUnchangedBothWays)
{
    SerialPtyPair pty;
    SerialPort port;
    std::string error;
    ASSERT_TRUE(port.open(pty.path, {}, error)) << error;
    // The length is given because the literal contains a zero byte, where a plain C string would
    // end. Carriage return, 0x11 and 0x13 are bytes that ICRNL or IXON would alter or swallow.
    std::string const binary("\x9A\xE2\r\n\0\x11\x13 text", 11);
    ASSERT_EQ(::write(pty.device, binary.data(), binary.size()), static_cast<ssize_t>(binary.size()));
    std::string got;
    // Bytes may arrive in several pieces, so the reads are joined, for about one second at most
    // (200 rounds of 5 ms).
    for (int i = 0; i < 200 && got.size() < binary.size(); ++i) {
        got += port.readAll();
        ::usleep(5000);
    }
    EXPECT_EQ(got, binary);
    EXPECT_TRUE(port.write(binary));
    EXPECT_EQ(pty.readDevice(), binary);
    EXPECT_FALSE(port.hungUp());
}

TEST(SerialPort, ReportsWhyItCannotOpenAndAHangUp)
{
    SerialPort port;
    std::string error;
    EXPECT_FALSE(port.open("/nonexistent/ttyUSB9", {}, error));
    EXPECT_EQ(error, "Port not found.");
    EXPECT_FALSE(port.isOpen());
    SerialPtyPair pty;
    // The pty exists, so only the rate of 12345 can be refused here. The same port object then
    // opens normally, so failed opens leave it usable.
    EXPECT_FALSE(port.open(pty.path, {12345, 3, 1, false}, error));
    EXPECT_EQ(error, "Invalid options.");

    ASSERT_TRUE(port.open(pty.path, {}, error)) << error;
    ::close(pty.device);
    pty.device = -1;
    EXPECT_EQ(port.readAll(), "");
    EXPECT_TRUE(port.hungUp());
    EXPECT_FALSE(port.write("x", 100));
}

TEST(SerialPort, OpensTerminalDevicesOnlyAndSaysWhatElseItWasGiven)
{
    qvtest::TempDir dir;
    std::string const file = dir.file("plain");
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    std::string const fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SerialPtyPair pty;
    std::string const link = dir.file("ttyLinked");
    ASSERT_EQ(::symlink(pty.path.c_str(), link.c_str()), 0);

    struct Case {
        std::string path;
        // An empty text means the open must succeed and leave no error. /dev/null shows that being
        // a character device is not enough, and the link that symlinks are followed.
        std::string error;
    };
    // A pipe would wait for a writer if it were opened; it is refused first.
    for (Case const& c : {Case{file, SerialPort::NotATerminal}, Case{dir.path(), SerialPort::NotATerminal},
                          Case{fifo, SerialPort::NotATerminal}, Case{"/dev/null", SerialPort::NotATerminal},
                          Case{pty.path, ""}, Case{link, ""}}) {
        SCOPED_TRACE(c.path);
        SerialPort port;
        std::string error;
        EXPECT_EQ(port.open(c.path, {}, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(port.isOpen(), c.error.empty());
    }
}

TEST(SerialHelper, ConnectFailuresCarryTheFrameworkNumbers)
{
    SerialHelper helper;
    // No device is set yet, which gives 105; a device whose path does not exist gives 101.
    EXPECT_FALSE(helper.Connect());
    EXPECT_EQ(helper.LastErrorCode, 105);
    helper.SetDevice(std::make_shared<SerialDevice>(SerialDevice::Info{"/nonexistent/x", "x", "/nonexistent/x"}));
    EXPECT_FALSE(helper.Connect());
    EXPECT_EQ(helper.LastErrorCode, 101);
    EXPECT_FALSE(helper.isOpen());
}

TEST(SerialDevice, ADeviceForAPathIsNamedByItsLastStep)
{
    std::shared_ptr<SerialDevice> const device = SerialDevice::ForPath("/tmp/links/ttyCable");
    EXPECT_EQ(device->info.inputDriverName, "/tmp/links/ttyCable");
    EXPECT_EQ(device->info.name, "ttyCable");
    EXPECT_EQ(device->info.path, "/tmp/links/ttyCable");
}

TEST(SerialDevice, ListsWhatTheListerGivesUntilReset)
{
    SerialDevice::setLister([] {
        return std::vector<SerialDevice::Info>{{"/dev/a", "devA", "/dev/a"}, {"/dev/b", "devB", "/dev/b"}};
    });
    EXPECT_EQ(SerialDevice::LastIndex(), 1);
    ASSERT_NE(SerialDevice::At(1), nullptr);
    EXPECT_EQ(SerialDevice::At(1)->info.name, "devB");
    EXPECT_EQ(SerialDevice::At(2), nullptr);
    EXPECT_EQ(SerialDevice::At(-1), nullptr);
    SerialDevice::setLister(nullptr);
    // The last index is one less than the count, so a machine without ports gives -1 + 1 = 0.
    EXPECT_EQ(SerialDevice::LastIndex() + 1, static_cast<std::int64_t>(SerialDevice::systemDevices().size()));
}
