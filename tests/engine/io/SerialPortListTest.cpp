// The machine's serial ports as the kernel describes them, read from a
// stand-in of its folders: a tty class folder, a device folder whose nodes
// lead to ptys (the only terminals a test can make), and a folder of
// stable links.

#include "engine/io/SerialPortList.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using namespace qv2core;

namespace serialportlisttest {

class Pty {
public:
    Pty()
    {
        char name[256] = {};
        if (::openpty(&master, &terminal, name, nullptr, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        ::close(master);
        ::close(terminal);
    }
    int master = -1;
    int terminal = -1;
    std::string path;
};

class SerialPortListTest : public ::testing::Test {
protected:
    SerialPortListTest()
    {
        for (std::string const& folder : {roots.ttyClass, roots.devices, roots.stableLinks})
            ::mkdir(folder.c_str(), 0700);
    }

    // A tty the kernel lists: with a driver behind it (a "device" entry)
    // or not, with a UART type when given, and its node.
    enum class Node { Terminal, File, None };
    void tty(std::string const& name, bool driver, int uartType = -1, Node node = Node::Terminal)
    {
        std::string const entry = roots.ttyClass + "/" + name;
        ::mkdir(entry.c_str(), 0700);
        if (driver)
            ::mkdir((entry + "/device").c_str(), 0700);
        if (uartType >= 0)
            std::ofstream(entry + "/type") << uartType << "\n";
        std::string const path = roots.devices + "/" + name;
        if (node == Node::Terminal)
            EXPECT_EQ(::symlink(pty.path.c_str(), path.c_str()), 0);
        else if (node == Node::File)
            std::ofstream(path) << "";
    }
    void stableLink(std::string const& name, std::string const& target)
    {
        EXPECT_EQ(::symlink(target.c_str(), (roots.stableLinks + "/" + name).c_str()), 0);
    }
    std::vector<std::string> listed()
    {
        std::vector<std::string> found;
        for (SerialPortEntry const& entry : listSerialPorts(roots)) {
            EXPECT_EQ(entry.inputDriverName, entry.path);
            found.push_back(entry.name + " " + entry.path);
        }
        return found;
    }

    qvtest::TempDir dir;
    SerialPortRoots roots{dir.file("class-tty"), dir.file("dev"), dir.file("by-id")};
    Pty pty;
};

} // namespace serialportlisttest

using serialportlisttest::SerialPortListTest;

TEST_F(SerialPortListTest, EveryTtyWithADriverAndEveryStableLinkIsAPort)
{
    ASSERT_FALSE(pty.path.empty());
    tty("ttyUSB0", true);
    tty("ttyACM1", true);
    tty("ttyS0", true, 4);
    tty("ttyAMA0", true);
    tty("rfcomm0", true);
    // No driver behind it: a virtual console, the console itself.
    tty("tty3", false);
    tty("console", false);
    // The 8250 driver's ports without a UART.
    tty("ttyS1", true, 0);
    // A node that is no character device, and one that is missing.
    tty("ttyUSB7", true, -1, Node::File);
    tty("ttyUSB8", true, -1, Node::None);
    stableLink("usb-Maker_Board_0001-if00-port0", roots.devices + "/ttyUSB0");
    stableLink("usb-Gone_0002-if00-port0", roots.devices + "/ttyUSB9");

    std::string const dev = roots.devices + "/";
    EXPECT_EQ(listed(), (std::vector<std::string>{
                            "rfcomm0 " + dev + "rfcomm0",
                            "ttyACM1 " + dev + "ttyACM1",
                            "ttyAMA0 " + dev + "ttyAMA0",
                            "ttyS0 " + dev + "ttyS0",
                            "ttyUSB0 " + dev + "ttyUSB0",
                            "usb-Maker_Board_0001-if00-port0 " + roots.stableLinks + "/usb-Maker_Board_0001-if00-port0",
                        }));
}

TEST_F(SerialPortListTest, MissingFoldersListNothing)
{
    roots = {dir.file("no-class"), dir.file("no-dev"), dir.file("no-links")};
    EXPECT_EQ(listed(), std::vector<std::string>{});
}
