#include "engine/host/RavikUSBGate.h"
#include "engine/io/SerialHelper.h"
#include "engine/io/SerialPort.h"
#include "engine/script/Error.h"
#include "engine/system/Message.h"
#include "engine/system/GateRecords.h"
#include "tests/engine/host/HostFixture.h"
#include "tests/engine/host/HostSystemFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/ResultText.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TestCA.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

// The gate, with what it hands to the system recorded.
class RecordingUSBGate : public RavikUSBGate {
public:
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override
    {
        {
            std::lock_guard guard(lock);
            received.emplace_back(peer, object);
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
};

std::string framed(std::shared_ptr<IOObject> const& object)
{
    return Gate::TIDS + objectBufferForm(object);
}

std::vector<std::string> textsOf(PNewValue list)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.Size(); ++i)
        texts.push_back(static_cast<std::string>(list[static_cast<long long>(i)]));
    return texts;
}

class USBGateTest : public HostFixture {
protected:
    USBGateTest()
    {
        SerialDevice::setLister([this] {
            std::vector<SerialDevice::Info> list;
            for (auto const& device : devices)
                if (device->present())
                    list.push_back({device->port, device->deviceName, device->port});
            for (auto const& info : extraDevices)
                list.push_back(info);
            return list;
        });
        gate = engine->addDriver<RecordingUSBGate>("usb");
        gate->enable();
    }
    ~USBGateTest() override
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

    // The host's main thread and the transfer thread, one turn each, until
    // the condition holds.
    bool pumpUntil(std::function<bool()> const& done)
    {
        return eventually([&] {
            host.runDue();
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

} // namespace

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

TEST_F(USBGateTest, OutputBeyondThePortQueueWaitsForThePump)
{
    SocatDevice& device = attachConnected("ttyUSB0", "board-1");
    // Two blocks that do not fit the queue together: the second waits until
    // the pump has taken the first, and neither is lost.
    std::string const one(RavikUSBGate::MaxPendingOutput / 2 + 1, 'a');
    std::string const two(RavikUSBGate::MaxPendingOutput / 2 + 1, 'b');
    std::atomic<int> handed{0};
    std::thread transfer([&] {
        gate->dataOut("u.p.d", one);
        ++handed;
        gate->dataOut("u.p.d", two);
        ++handed;
    });
    std::string got;
    bool const complete = pumpUntil([&] {
        got = device.received();
        return got.size() >= one.size() + two.size() && handed.load() == 2;
    });
    transfer.join();
    ASSERT_TRUE(complete) << got.size();
    EXPECT_EQ(got, one + two);
}

namespace {

class USBGateOnTheHostSystem : public HostSystemFixture {
protected:
    ~USBGateOnTheHostSystem() override { SerialDevice::setLister(nullptr); }
    TempDir dir;
};

} // namespace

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
