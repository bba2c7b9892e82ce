// The flasher in the running application: the engine's USB gate holds the
// board's port (a socat pty) until the flasher takes it, esptool's stand-in
// writes to the board, and the port goes back to the gate when the flasher
// closes.

#include "designer/app/AppGlobals.h"
#include "designer/monitor/winLog.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/io/SerialHelper.h"
#include "engine/value/Error.h"
#include "engine/system/System.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/firmware/FlasherFixture.h"
#include "tests/support/FakeBoard.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

using ravik::DesktopWindow;

class FlasherHandOverTest : public StartedAppTest, protected FlasherHelpers {
protected:
    FlasherHandOverTest()
    {
        qv2core::SerialDevice::setLister([this] {
            std::vector<qv2core::SerialDevice::Info> found;
            for (qvtest::SocatDevice const* each : {&device, &other})
                found.push_back({each->port, each->deviceName, each->port});
            return found;
        });
        if (!started)
            return;
        useStandIn(*Globals::Prefs);
        os = std::make_unique<OSFolderFixture>(home.file(QStringLiteral("App Data")));
        until([this] {
            gate = std::dynamic_pointer_cast<qv2core::RavikUSBGate>(qv2core::System::sys->driverByName("usb"));
            return gate && gate->getEnabled();
        });
    }
    ~FlasherHandOverTest() override
    {
        qvtest::closeAllWindows();
        qv2core::SerialDevice::setLister(nullptr);
    }

    bool connect(qvtest::SocatDevice const& which)
    {
        qv2core::PNewValue params;
        params["port"] = which.port;
        return gate->connect(params) == qv2core::Error::OK;
    }
    // The gate's list of the ports it holds, as scripts read it.
    static QStringList listed()
    {
        std::shared_ptr<RI20::Value> const list = Globals::qvGlobals->Subscript(rvk::Variant(":drv.usb.var.connected"));
        QStringList ports;
        for (std::int64_t i = 0; list && i < list->Size(); ++i)
            ports << QString::fromStdString(static_cast<std::string>(list->Subscript(rvk::Variant(i))->value()));
        return ports;
    }
    // Whether this process has the pty behind the port open.
    static bool holdsOpen(qvtest::SocatDevice const& which)
    {
        QString const pty = QFileInfo(QString::fromStdString(which.port)).canonicalFilePath();
        for (QFileInfo const& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
            if (fd.symLinkTarget() == pty)
                return true;
        }
        return false;
    }

    qvtest::TempDir dir;
    qvtest::SocatDevice device{dir, "ttyACM3", "board-3"};
    qvtest::SocatDevice other{dir, "ttyACM4", "board-4"};
    QString const port = QString::fromStdString(device.port);
    std::unique_ptr<OSFolderFixture> os;
    std::shared_ptr<qv2core::RavikUSBGate> gate;
};

TEST_F(FlasherHandOverTest, AWriteTakesThePortShowsItsProgressAndGivesThePortBack)
{
    ASSERT_TRUE(started && gate && device.opened);
    ASSERT_TRUE(connect(device));
    ASSERT_TRUE(listed().contains(port));
    ASSERT_TRUE(holdsOpen(device));

    auto const window = flasher();
    window->Init_Upload(port, "usb", "2.1.0");
    EXPECT_FALSE(listed().contains(port));
    EXPECT_FALSE(holdsOpen(device));

    qvtest::FakeBoard board(device, {"ESP32", "ESP32-D0WD-V3 (revision v3.1)", "Wi-Fi, BT, Dual Core", "16MB"});
    board.holdWrites(true);
    choose(*window->popChip(), "M5Core2");
    choose(*window->popPart(), "8MB");
    choose(*window->popBaud(), "921600");
    QString title;
    answerBox("OK", &title);
    window->btnUpload()->Press();
    EXPECT_EQ(title, "Uploading the device...");
    EXPECT_EQ(window->Height(), 175);
    EXPECT_FALSE(window->btnUpload()->Visible());
    EXPECT_FALSE(window->btnScan()->Visible());
    EXPECT_EQ(window->lblChip()->Text(), "esp32");
    EXPECT_EQ(window->lblFeatures()->Text(), "Flash = 8MB");

    // The board holds the write at its middle: the figures of that point.
    ASSERT_TRUE(until([&] { return board.waiting() && window->lblProgress()->Text() == "Writing 1/2 KB 48.8%"; }))
        << window->lblProgress()->Text().toStdString();
    EXPECT_TRUE(window->ProgressBar1()->Visible());
    EXPECT_FALSE(window->ProgressBar1()->Indeterminate());
    EXPECT_EQ(window->ProgressBar1()->Value(), 1000);
    EXPECT_EQ(window->ProgressBar1()->MaximumValue(), 2048);
    qvtest::screenshot(window->widget(), QStringLiteral("flasher-write-run"));
    QString const logged = DesktopWindow::Implicit<winLog>()->fldAppLog()->Text();
    EXPECT_TRUE(logged.contains(" --port " + ravik::Shell::Escaped(port) + " --chip esp32 --baud 921600 "));
    EXPECT_TRUE(logged.contains("48.8% 1000/2048 bytes"));

    board.release();
    ASSERT_TRUE(until([&] { return window->IsClosed(); }));
    EXPECT_EQ(window->lblProgress()->Text(), "Done uploading. Please wait a few seconds...");
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_TRUE(listed().contains(port));
    EXPECT_TRUE(holdsOpen(device));
}

TEST_F(FlasherHandOverTest, ClosingDuringARunStopsEsptoolAndGivesThePortBack)
{
    ASSERT_TRUE(started && gate && device.opened);
    ASSERT_TRUE(connect(device));
    auto const window = flasher();
    window->Init_Upload(port, "usb", "2.1.0");
    qvtest::FakeBoard board(device, {});
    board.holdWrites(true);
    choose(*window->popChip(), "esp32");
    answerBox("OK");
    window->btnUpload()->Press();
    ASSERT_TRUE(until([&] { return board.waiting(); }));
    qint64 const pid = standInRun().pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), 0), 0);

    EXPECT_TRUE(window->MenuAction("FileClose"));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
    EXPECT_FALSE(window->ESPTool()->IsRunning());
    EXPECT_TRUE(listed().contains(port));
    qvtest::flushEvents();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

TEST_F(FlasherHandOverTest, TheHandOverMovesOnlyThatPortOfThatDriver)
{
    ASSERT_TRUE(started && gate && device.opened && other.opened);
    ASSERT_TRUE(connect(device));
    ASSERT_TRUE(connect(other));
    QString const otherPort = QString::fromStdString(other.port);

    // A name that is no driver's, nor a path into one, finds nothing.
    auto const window = flasher();
    window->Init_Erase(port, "usb.var");
    EXPECT_TRUE(listed().contains(port));

    window->Init_Erase(port, "usb");
    EXPECT_FALSE(listed().contains(port));
    EXPECT_TRUE(listed().contains(otherPort));
    EXPECT_TRUE(holdsOpen(other));
    // Released once, a second release finds nothing and says nothing.
    window->USB_Disconnect();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

    // Connecting a port the driver holds shows the driver's error as text.
    window->portName = otherPort;
    window->USB_Connect();
    QString const refused = QStringLiteral("Giving port ") + otherPort + QStringLiteral(" back to driver usb failed on device ")
                            + Globals::deviceDefault() + QStringLiteral(":\rAllready connected.");
    EXPECT_EQ(messages(), QStringList{refused});
    window->portName = port;

    // Closing gives the port back to the driver it was taken from.
    window->Close();
    EXPECT_TRUE(listed().contains(port));
    // A port the driver did not hold is not connected when the flasher
    // closes.
    qv2core::PNewValue params;
    params["port"] = other.port;
    ASSERT_EQ(gate->disconnect(params), qv2core::Error::OK);
    auto const unheld = flasher();
    unheld->Init_Erase(otherPort, "usb");
    unheld->Close();
    EXPECT_FALSE(listed().contains(otherPort));
    EXPECT_EQ(messages(), QStringList{refused});
}
