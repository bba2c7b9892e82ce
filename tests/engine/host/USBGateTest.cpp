#include "engine/host/RavikUSBGate.h"
#include "engine/io/SerialHelper.h"
#include "engine/io/SerialPort.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/value/Error.h"
#include "ravik/rvk/PlainHost.h"
#include "tests/engine/host/HostFixture.h"
#include "tests/engine/host/HostSystemFixture.h"
#include "tests/engine/value/LogCapture.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/Eventually.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/NodeRequest.h"
#include "tests/support/ResultText.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TestCA.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace usbgatetest {

// The gate, with what it hands to the system recorded.
class RecordingUSBGate : public RavikUSBGate {
public:
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override
    {
        {
            std::lock_guard guard(lock);
            received.emplace_back(peer, object);
            threads.push_back(std::this_thread::get_id());
        }
        return RavikUSBGate::notifyReceived(peer, object);
    }
    std::size_t receivedCount()
    {
        std::lock_guard guard(lock);
        return received.size();
    }
    std::mutex lock;
    std::vector<std::pair<std::string, std::shared_ptr<IOObject>>> received;
    // The thread each object was framed on.
    std::vector<std::thread::id> threads;
};

std::string framed(std::shared_ptr<IOObject> const& object)
{
    return Gate::TIDS + objectBufferForm(object);
}

// The objects in bytes a device received, read by a transfer handler of
// their own: the texts of the stream data objects in order, and anything
// that was not part of a whole object (stray bytes, the handler's errors).
struct WireObjects {
    std::vector<std::string> texts;
    std::string faults;
};

WireObjects readObjects(std::string const& wire)
{
    WireObjects result;
    ErrorCapture errors;
    IOHandler reader;
    auto device = std::make_shared<MemoryGate>();
    device->init(nullptr);
    reader.addGate(device);
    device->receive("port", wire);
    while (reader.pass()) {
    }
    for (auto const& [peer, object] : device->takeReceived()) {
        auto data = std::dynamic_pointer_cast<StreamData>(object);
        if (data && data->data)
            result.texts.push_back(*data->data);
        else
            result.faults += "an object that is no stream data\n";
    }
    for (auto const& [peer, bytes] : device->takeStray())
        result.faults += "stray: " + hex(bytes) + "\n";
    result.faults += errors.text();
    return result;
}

std::vector<std::string> textsOf(PNewValue list)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.Size(); ++i)
        texts.push_back(static_cast<std::string>(list[static_cast<long long>(i)]));
    return texts;
}

template <class Host>
class USBGateFixture : public HostEngineFixture<Host> {
protected:
    USBGateFixture()
    {
        // The serial log is process-wide: what earlier tests of this binary
        // left there is not this fixture's.
        RavikUSBGate::takeSerialLog();
        SerialDevice::setLister([this] {
            std::vector<SerialDevice::Info> list;
            for (auto const& device : devices)
                if (device->present())
                    list.push_back({device->port, device->deviceName, device->port});
            for (auto const& info : extraDevices)
                list.push_back(info);
            return list;
        });
        gate = this->engine->template addDriver<RecordingUSBGate>("usb");
        gate->enable();
    }
    ~USBGateFixture() override
    {
        gate->disable();
        SerialDevice::setLister(nullptr);
        RavikUSBGate::takeSerialLog();
    }

    SocatDevice& attach(std::string const& name, std::string const& deviceName)
    {
        devices.push_back(std::make_unique<SocatDevice>(dir, name, deviceName));
        EXPECT_TRUE(devices.back()->opened);
        return *devices.back();
    }

    SocatDevice& attachConnected(std::string const& name, std::string const& deviceName)
    {
        SocatDevice& device = attach(name, deviceName);
        EXPECT_EQ(call("connect", device.port), Error::OK);
        return device;
    }

    PNewValue call(std::string const& method, std::string const& port)
    {
        PNewValue params;
        params["port"] = port;
        if (method == "connect")
            return gate->connect(params);
        if (method == "disconnect")
            return gate->disconnect(params);
        return gate->update(params);
    }

    // The host's main loop and the transfer thread, one turn each, until
    // the condition holds.
    bool pumpUntil(std::function<bool()> const& done)
    {
        return eventually([&] {
            this->host.waitForWork(std::chrono::milliseconds(1));
            this->host.runDue();
            System::ioHandler.pass();
            RavikUSBGate::writePendingOutput();
            return done();
        });
    }

    PNewValue var(char const* key) { return gate->member("var")[key]; }

    TempDir dir;
    std::vector<std::unique_ptr<SocatDevice>> devices;
    std::vector<SerialDevice::Info> extraDevices;
    std::shared_ptr<RecordingUSBGate> gate;
};

using USBGateTest = USBGateFixture<rvk::PlainHost>;

// A host whose loop cannot watch descriptors: its timers poll the ports.
class HostWithoutWatches : public rvk::PlainHost {
public:
    WatchId watchReadable(int, std::function<void()>) override { return 0; }
};

using USBGateWithoutWatches = USBGateFixture<HostWithoutWatches>;

} // namespace usbgatetest

using namespace usbgatetest;

TEST_F(USBGateTest, FramedObjectsArriveAsMessagesAndPlainTextGoesToTheDeviceLog)
{
    SocatDevice& device = attachConnected("ttyUSB0", "board-1");
    EXPECT_EQ(textsOf(var("connected")), std::vector<std::string>{device.port});

    std::shared_ptr<Message> message = Message::createMessage();
    std::string const wire = framed(message);
    ASSERT_LT(wire.size(), 512u);
    // The transfer thread holds back the last bytes in case they begin a
    // frame, so the device prints on after its last line.
    device.send("boot ok\r\n" + wire + "ready\n...");

    std::string log;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& [name, text] : RavikUSBGate::takeSerialLog()) {
            EXPECT_EQ(name, "board-1");
            log += text;
        }
        return gate->receivedCount() == 1 && log == "boot ok\r\nready\n";
    })) << log;
    std::lock_guard guard(gate->lock);
    EXPECT_EQ(gate->received[0].first, "board-1");
    auto arrived = std::dynamic_pointer_cast<Message>(gate->received[0].second);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->getId(), message->getId());
}

TEST_F(USBGateTest, PacketsGoToThePortTheReceiverLastSpokeOnElseToEveryPort)
{
    SocatDevice& first = attachConnected("ttyUSB0", "board-1");
    SocatDevice& second = attachConnected("ttyACM0", "board-2");

    auto toAll = std::make_shared<StreamData>("to every port");
    ASSERT_TRUE(gate->sendObject("u.p.unheard", toAll));
    ASSERT_TRUE(pumpUntil([&] { return first.received() == framed(toAll) && second.received() == framed(toAll); }))
        << hex(first.received()) << " / " << hex(second.received());

    std::shared_ptr<Message> hello = Message::createMessage();
    second.send(framed(hello));
    ASSERT_TRUE(pumpUntil([&] { return gate->receivedCount() == 1; }));
    first.clearReceived();
    second.clearReceived();
    auto toSecond = std::make_shared<StreamData>("only to board-2");
    ASSERT_TRUE(gate->sendObject(hello->getSenderString(), toSecond));
    ASSERT_TRUE(pumpUntil([&] { return second.received() == framed(toSecond); }));
    // The pump writes every port in the same turn, so nothing is on its way.
    EXPECT_EQ(first.received(), "");
}

TEST_F(USBGateTest, ARemovedPtyIsDroppedWithoutError)
{
    SocatDevice& first = attachConnected("ttyUSB0", "board-1");
    SocatDevice& second = attachConnected("ttyUSB1", "board-2");
    auto queued = std::make_shared<StreamData>("for both");
    ASSERT_TRUE(gate->sendObject("u.p.any", queued));
    System::ioHandler.pass();

    first.unplug();
    EXPECT_EQ(call("update", ""), Error::OK);
    EXPECT_EQ(textsOf(var("connected")), std::vector<std::string>{second.port});
    EXPECT_EQ(textsOf(var("disconnected")), std::vector<std::string>{});
    EXPECT_EQ(gate->connectedPorts(), std::vector<std::string>{second.port});
    // What waited for the vanished port is dropped with it; the other port
    // still gets its copy.
    ASSERT_TRUE(pumpUntil([&] { return second.received() == framed(queued); }));
    EXPECT_EQ(resultText(call("disconnect", first.port)), "E:Not connected to " + first.port);
    host.runFor(std::chrono::milliseconds(20));
}

TEST_F(USBGateTest, APortWhoseLineHungUpIsDroppedByTheNextScanEvenWhenItsNameIsBack)
{
    // A board that resets (or a cable pulled and plugged in again) comes
    // back under the same name while the gate still holds the old line.
    SocatDevice& board = attachConnected("ttyUSB0", "board-1");
    std::string const port = board.port;
    board.unplug();
    devices.clear();
    SocatDevice& back = attach("ttyUSB0", "board-1");
    ASSERT_EQ(back.port, port);
    // The gate notices the hang-up on the host's loop, as it polls the port.
    host.runFor(std::chrono::milliseconds(50));

    EXPECT_EQ(call("update", ""), Error::OK);
    EXPECT_EQ(textsOf(var("connected")), std::vector<std::string>{});
    EXPECT_EQ(textsOf(var("disconnected")), std::vector<std::string>{port});
    ASSERT_EQ(resultText(call("connect", port)), "OK");
    auto hello = std::make_shared<StreamData>("after the reset");
    ASSERT_TRUE(gate->sendObject("u.p.any", hello));
    EXPECT_TRUE(pumpUntil([&] { return back.received() == framed(hello); })) << hex(back.received());
}

TEST_F(USBGateTest, ConnectAndDisconnectAnswers)
{
    SocatDevice& device = attach("ttyUSB0", "board-1");
    extraDevices.push_back({"/nonexistent/ttyUSB7", "ghost", "/nonexistent/ttyUSB7"});
    struct Case {
        char const* method;
        std::string port;
        std::string answer;
    };
    std::string upper = device.port;
    upper.back() = 'X';
    for (Case const& c : {Case{"connect", "nope", "E:Port not found"},
                          Case{"connect", upper, "E:Port not found"},
                          Case{"connect", "/nonexistent/ttyUSB7", "E:Connect failed: Port not found."},
                          Case{"disconnect", device.port, "E:Not connected to " + device.port},
                          Case{"connect", device.port, "OK"},
                          Case{"connect", device.port, "E:Allready connected."},
                          Case{"disconnect", device.port, "OK"}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.port);
        EXPECT_EQ(resultText(call(c.method, c.port)), c.answer);
    }
    // A port that failed to open is not recorded as connected.
    EXPECT_EQ(textsOf(var("connected")), std::vector<std::string>{});
    EXPECT_EQ(textsOf(var("disconnected")), (std::vector<std::string>{"/nonexistent/ttyUSB7", device.port}));

    gate->disable();
    for (char const* method : {"connect", "disconnect", "update"})
        EXPECT_EQ(resultText(call(method, device.port)), "E:USB not enabled") << method;
}

TEST_F(USBGateTest, AnyTerminalDeviceJoinsByItsPathThoughTheSystemDoesNotListIt)
{
    // A pty pair the lister does not give, as a board on a built-in UART, a
    // Bluetooth link or a pty is to a lister of USB adapters.
    SocatDevice board(dir, "ttyAMA0", "unused");
    ASSERT_TRUE(board.opened);
    ASSERT_EQ(resultText(call("connect", board.port)), "OK");
    EXPECT_EQ(textsOf(var("connected")), std::vector<std::string>{board.port});
    // Present while its path is: a scan keeps it.
    EXPECT_EQ(call("update", ""), Error::OK);
    EXPECT_EQ(textsOf(var("connected")), std::vector<std::string>{board.port});
    EXPECT_EQ(textsOf(var("disconnected")), std::vector<std::string>{});

    // Its input is filed under the path's last step.
    board.send("hello\n...");
    std::string log;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& [name, text] : RavikUSBGate::takeSerialLog()) {
            EXPECT_EQ(name, "ttyAMA0");
            log += text;
        }
        return log == "hello\n";
    })) << log;

    // A second name of the same device would split its input.
    std::string const alias = dir.file("by-id-board");
    ASSERT_EQ(::symlink(board.port.c_str(), alias.c_str()), 0);
    EXPECT_EQ(resultText(call("connect", alias)), "E:Allready connected as " + board.port + ".");
    // What names no terminal says so.
    std::string const notes = dir.file("notes.txt");
    std::FILE* file = std::fopen(notes.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(resultText(call("connect", notes)), "E:Connect failed: Not a terminal device.");
    EXPECT_EQ(gate->connectedPorts(), std::vector<std::string>{board.port});

    // Gone with its path.
    board.unplug();
    EXPECT_EQ(call("update", ""), Error::OK);
    EXPECT_EQ(textsOf(var("connected")), std::vector<std::string>{});
    EXPECT_EQ(gate->connectedPorts(), std::vector<std::string>{});
}

TEST_F(USBGateTest, HostCodeThatOpensThePortDecidesTheConnection)
{
    SocatDevice& device = attach("ttyUSB0", "board-1");
    std::shared_ptr<SerialHelper> offered;
    bool accept = false;
    gate->hostObject()->safeConnect = [&](std::shared_ptr<rvk::Object> const& con) {
        offered = std::dynamic_pointer_cast<SerialHelper>(con);
        return accept && offered->Connect();
    };
    EXPECT_EQ(resultText(call("connect", device.port)), "E:Connect failed");
    ASSERT_NE(offered, nullptr);
    EXPECT_FALSE(offered->hasDataReceived());
    EXPECT_EQ(offered->Baud, 115200);
    EXPECT_EQ(gate->connectedPorts(), std::vector<std::string>{});

    accept = true;
    ASSERT_EQ(call("connect", device.port), Error::OK);
    EXPECT_TRUE(offered->hasDataReceived());
    device.send("hello\n...");
    std::string log;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& [name, text] : RavikUSBGate::takeSerialLog())
            log += text;
        return log == "hello\n";
    }));
}

TEST_F(USBGateTest, InputIsFramedOnTheHostsLoopAndOutputLeavesWithoutThePump)
{
    SocatDevice& device = attachConnected("ttyUSB0", "board-1");
    std::shared_ptr<Message> message = Message::createMessage();
    device.send(framed(message));
    // The host's loop alone: it reads the port and frames the object itself.
    ASSERT_TRUE(eventually([&] {
        host.waitForWork(std::chrono::milliseconds(1));
        host.runDue();
        return gate->receivedCount() == 1;
    }));
    {
        std::lock_guard guard(gate->lock);
        EXPECT_EQ(gate->threads[0], std::this_thread::get_id());
    }

    // The transfer thread alone: its write reaches the line at once.
    auto reply = std::make_shared<StreamData>("no pump needed");
    ASSERT_TRUE(gate->sendObject(message->getSenderString(), reply));
    EXPECT_TRUE(eventually([&] {
        System::ioHandler.pass();
        return device.received() == framed(reply);
    })) << hex(device.received());
}

TEST_F(USBGateTest, OutputBeyondThePortQueueArrivesWholeAndInOrder)
{
    SocatDevice& device = attachConnected("ttyUSB0", "board-1");
    // Objects that together overfill the port's queue while the device has
    // not read yet: the later ones wait in the transfer thread's queue, and
    // once the device reads, every object arrives whole and in order.
    std::vector<std::string> sent;
    for (char c = 'a'; c < 'a' + 24; ++c) {
        sent.emplace_back(4000, c);
        ASSERT_TRUE(gate->sendObject("u.p.d", std::make_shared<StreamData>(sent.back())));
    }
    while (System::ioHandler.pass()) {
    }
    WireObjects got;
    ASSERT_TRUE(pumpUntil([&] {
        got = readObjects(device.received());
        return got.texts.size() >= sent.size();
    })) << got.texts.size();
    EXPECT_EQ(got.texts, sent);
    EXPECT_EQ(got.faults, "");
}

// A device that reads nothing takes nothing: the line and then the port's
// queue fill, objects wait in the transfer thread's queue without holding
// it, then are dropped whole, each with a log line. The device gets only
// whole objects, and the transfer thread serves another gate all along.
TEST_F(USBGateTest, ToADeviceThatReadsNothingObjectsGoWholeOrAreDroppedWholeAndOtherGatesGoOn)
{
    SocatDevice& device = attachConnected("ttyUSB0", "board-1");
    gate->setFullPortWaitMs(200);
    auto other = engine->addDriver<MemoryGate>("other");
    other->up();
    LogCapture log;

    std::vector<std::string> sent;
    for (int i = 0; i < 40; ++i) {
        sent.push_back(std::to_string(i) + ":" + std::string(4000, 'x'));
        ASSERT_TRUE(gate->sendObject("u.p.d", std::make_shared<StreamData>(sent.back())));
    }
    // More packets than the port's queue holds.
    for (int i = 0; i < 70; ++i)
        System::ioHandler.pass();

    // Another gate's object of 40 packets goes out while the USB objects
    // wait: no pass waits for the pump.
    ASSERT_TRUE(other->sendObject("peer", std::make_shared<StreamData>(std::string(40 * 1016, 'o'))));
    std::size_t otherPackets = 0;
    bool otherDone = false;
    ASSERT_TRUE(eventually([&] {
        System::ioHandler.pass();
        for (auto const& [peer, packet] : other->takePackets()) {
            ++otherPackets;
            otherDone = packet.size() < 1024;
        }
        return otherDone;
    })) << otherPackets;

    // Past the wait, what is left is dropped whole, each object with a line.
    std::string lines;
    auto dropped = [&] {
        lines += log.text();
        std::size_t count = 0;
        for (std::size_t at = lines.find("dropped on"); at != std::string::npos; at = lines.find("dropped on", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(eventually([&] {
        while (System::ioHandler.pass()) {
        }
        return dropped() > 0;
    }));
    std::size_t const droppedCount = dropped();

    WireObjects got;
    ASSERT_TRUE(pumpUntil([&] {
        got = readObjects(device.received());
        return got.texts.size() + droppedCount >= sent.size();
    })) << got.texts.size() << " + " << droppedCount;
    EXPECT_EQ(got.faults, "");
    ASSERT_GT(got.texts.size(), 0u);
    EXPECT_EQ(got.texts, std::vector<std::string>(sent.begin(), sent.begin() + long(got.texts.size())));
    EXPECT_EQ(got.texts.size() + droppedCount, sent.size());

    // With the device reading again, the port takes objects again.
    device.clearReceived();
    ASSERT_TRUE(gate->sendObject("u.p.d", std::make_shared<StreamData>("after")));
    ASSERT_TRUE(pumpUntil([&] { return readObjects(device.received()).texts == std::vector<std::string>{"after"}; }));
    other->down();
}

TEST_F(USBGateWithoutWatches, AHostThatCannotWatchThePortHasItsInputReadByTimers)
{
    SocatDevice& device = attachConnected("ttyUSB0", "board-1");
    std::shared_ptr<Message> message = Message::createMessage();
    device.send("boot\n" + framed(message));
    std::string log;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& [name, text] : RavikUSBGate::takeSerialLog())
            log += text;
        return gate->receivedCount() == 1 && log == "boot\n";
    })) << log;
}

namespace usbgatetest {

class USBGateOnTheHostSystem : public HostSystemFixture {
protected:
    ~USBGateOnTheHostSystem() override { SerialDevice::setLister(nullptr); }
    TempDir dir;
};

} // namespace usbgatetest

TEST_F(USBGateOnTheHostSystem, TheStandardGateReachesDevicesThroughThePump)
{
    SocatDevice device(dir, "ttyACM3", "board-3");
    ASSERT_TRUE(device.opened);
    SerialDevice::setLister([&] {
        return std::vector<SerialDevice::Info>{{device.port, device.deviceName, device.port}};
    });
    std::map<std::string, std::string> log;
    prepare = [&](RI20::QVSys& sys) {
        sys.USBLog = [&](std::string const& name, std::string const& text) { log[name] += text; };
    };
    start();
    // The standard system's script loads the gate in the pump.
    std::shared_ptr<RavikUSBGate> gate;
    ASSERT_TRUE(pumpUntil([&] {
        gate = std::dynamic_pointer_cast<RavikUSBGate>(System::sys->driverByName("usb"));
        return gate && gate->getEnabled();
    }));
    PNewValue params;
    params["port"] = device.port;
    ASSERT_EQ(gate->connect(params), Error::OK);

    device.send("console line\n...");
    auto out = std::make_shared<StreamData>("to the board");
    ASSERT_TRUE(gate->sendObject("u.p.board", out));
    EXPECT_TRUE(pumpUntil([&] { return log["board-3"] == "console line\n" && device.received() == framed(out); }))
        << log["board-3"] << " / " << hex(device.received());
}

TEST_F(USBGateTest, InputStaysInThePortWhileTransferIsOffAndNothingArrivesAfterDisconnect)
{
    SocatDevice& device = attach("ttyUSB0", "board-1");
    std::shared_ptr<SerialHelper> helper;
    gate->hostObject()->safeConnect = [&](std::shared_ptr<rvk::Object> const& con) {
        helper = std::dynamic_pointer_cast<SerialHelper>(con);
        return helper->Connect();
    };
    ASSERT_EQ(call("connect", device.port), Error::OK);
    gate->disable();
    gate->member("cfg")["qvEnable"] = false;
    gate->enable();

    device.send("kept in the port");
    ASSERT_TRUE(pumpUntil([&] { return helper->BytesAvailable() == 16; }));
    host.runFor(std::chrono::milliseconds(3 * SerialHelper::PollMs));
    EXPECT_EQ(helper->BytesAvailable(), 16);
    EXPECT_TRUE(RavikUSBGate::takeSerialLog().empty());

    ASSERT_EQ(call("disconnect", device.port), Error::OK);
    EXPECT_FALSE(helper->hasDataReceived());
    EXPECT_FALSE(helper->isOpen());
}

TEST(USBEngines, TwoEnginesOnASerialCableExchangeARequestAndItsResponse)
{
    // Each engine holds its end of the cable with its USB gate, as the
    // desktop holds a board's port.
    TempDir dir;
    std::string const desk = dir.file("desk-usb");
    std::string const board = dir.file("board-usb");
    ChildProcess cable({"socat", "pty,rawer,link=" + desk, "pty,rawer,link=" + board});
    ASSERT_TRUE(eventually([&] { return SocatDevice::exists(desk) && SocatDevice::exists(board); }));
    EngineNodes nodes;
    NodeOptions a;
    a.usbPort = desk;
    NodeOptions b;
    b.usbPort = board;
    nodes.add("a", a);
    nodes.add("b", b);
    ASSERT_TRUE(nodes.start());
    expectDoublingExchange(nodes, "b", "a");
    EXPECT_TRUE(nodes["a"].saw("log USB is mapping test.mesh.b to desk-usb"));
}
