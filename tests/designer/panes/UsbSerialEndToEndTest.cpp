// The USB pane joins a device on a serial cable to the mesh: the device
// double holds one end of a socat pty pair with its USB gate, the
// application's gate is connected to the other end from the pane (a listed
// port, or one the system does not list, by its path), and a device scan
// then finds the double over the cable and loads its drivers.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/dialogs/winAsk.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/Ctrl_USB.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/io/SerialHelper.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/PagePanel.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/DeviceDouble.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"

class UsbSerialEndToEndTest : public StartedAppTest {
protected:
    UsbSerialEndToEndTest()
    {
        qv2core::SerialDevice::setLister([this] {
            std::vector<qv2core::SerialDevice::Info> found;
            if (qvtest::SocatDevice::exists(appEnd))
                found.push_back({appEnd, "cable", appEnd});
            return found;
        });
    }
    ~UsbSerialEndToEndTest() override { qv2core::SerialDevice::setLister(nullptr); }

    std::shared_ptr<ravik::DesktopListBox> devices() const
    {
        std::shared_ptr<ravik::DesktopListBox> list;
        main->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (!list && each.Name() == QLatin1String("BoxDevices"))
                list = std::dynamic_pointer_cast<ravik::DesktopListBox>(each.shared_from_this());
        });
        return list;
    }
    int deviceRow(std::string const& key) const
    {
        auto const list = devices();
        for (int row = 0; list && row < list->RowCount(); ++row) {
            if (list->CellTextAt(row, 0) == QString::fromStdString(key))
                return row;
        }
        return -1;
    }

    // The double, with the application's user, on the cable's far end.
    bool startDoubleOnTheCable()
    {
        if (!endToEndUntil([&] { return qvtest::SocatDevice::exists(appEnd) && qvtest::SocatDevice::exists(deviceEnd); }))
            return false;
        qvtest::DoubleOptions options;
        options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
        options.serialPort = deviceEnd;
        cableDouble = std::make_unique<qvtest::DeviceDouble>(options);
        return cableDouble->start();
    }
    // Runs scans until the double is listed, then checks that its drivers
    // arrive in its mirror.
    void expectDoubleJoins(qvtest::DeviceDouble& device)
    {
        ASSERT_TRUE(endToEndUntil(
            [&] {
                if (deviceRow(device.deviceKey()) < 0)
                    main->_FileScan_Action();
                return deviceRow(device.deviceKey()) >= 0;
            },
            std::chrono::seconds(30)));
        devices()->SelectedRowIndex(deviceRow(device.deviceKey()));
        EXPECT_TRUE(endToEndUntil([&] {
            return Commands::MirrorValue(QString::fromStdString(device.deviceKey()), {"drv", "led", "driverID"}).Type()
                   != qv2core::V_NONE;
        }));
    }

    qvtest::TempDir dir;
    std::string const appEnd = dir.file("ttyCable");
    std::string const deviceEnd = dir.file("ttyCable-device");
    qvtest::ChildProcess socat{{"socat", "pty,rawer,link=" + appEnd, "pty,rawer,link=" + deviceEnd}};
    std::shared_ptr<winQVDesigner> main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    std::shared_ptr<ravik::DesktopWindow> window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
    std::unique_ptr<qvtest::DeviceDouble> cableDouble;
};

TEST_F(UsbSerialEndToEndTest, AfterConnectADeviceScanFindsTheDoubleOverThePtyAndLoadsItsDrivers)
{
    ASSERT_TRUE(started);
    // The application runs offline, without network gates: the cable is its
    // only way to the double.
    ASSERT_FALSE(qv2core::System::startNetworkGates);
    ASSERT_TRUE(startDoubleOnTheCable());
    qvtest::DeviceDouble& device = *cableDouble;

    auto pane = std::make_shared<Ctrl_USB>();
    pane->driverID = 4097;
    pane->deviceName = Globals::deviceDefault();
    pane->driverName = QStringLiteral("usb");
    pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
    ASSERT_TRUE(endToEndUntil([&] {
        pane->Cmd_Scan();
        return pane->BoxData()->RowCount() == 1;
    }));
    pane->BoxData()->SelectedRowIndex(0);
    ravik::DesktopMenuItem connect(QStringLiteral("Connect"));
    pane->MenuFunctions_Action(connect);
    ASSERT_TRUE(pane->BoxData()->CellBoldAt(0, 0));

    expectDoubleJoins(device);
}

TEST_F(UsbSerialEndToEndTest, APtyTheSystemDoesNotListJoinsByThePathTypedIntoTheUsbPane)
{
    ASSERT_TRUE(started);
    // The machine lists no port at all: the pty is reached by its path only.
    qv2core::SerialDevice::setLister([] { return std::vector<qv2core::SerialDevice::Info>{}; });
    ASSERT_TRUE(startDoubleOnTheCable());
    qvtest::DeviceDouble& device = *cableDouble;

    // The desktop's own device on the Control page shows the USB pane.
    devices()->SelectedRowIndex(0);
    main->PagePanel1()->SelectedPanelIndex(winQVDesigner::PageControl);
    std::shared_ptr<Ctrl_USB> pane;
    ASSERT_TRUE(endToEndUntil([&] {
        main->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (auto page = dynamic_cast<Ctrl_Controls*>(&each))
                for (auto const& shown : page->arrayCtrl)
                    if (!pane)
                        pane = std::dynamic_pointer_cast<Ctrl_USB>(shown);
        });
        return pane != nullptr;
    }));
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);

    // The path as a user types it, without quotes.
    ravik::Dialogs::QueueWindowAnswer([&](ravik::DesktopWindow& window) {
        auto& ask = dynamic_cast<winAsk&>(window);
        ask.fldAnswer()->Text(QString::fromStdString(appEnd));
        ask.btnOK()->Press();
    });
    ravik::DesktopMenuItem entry(Ctrl_USB::ConnectPathEntry);
    pane->MenuFunctions_Action(entry);
    ASSERT_TRUE(ravik::Dialogs::AllAnswered());
    ASSERT_EQ(pane->BoxData()->RowCount(), 1);
    EXPECT_EQ(pane->BoxData()->CellTextAt(0, 0), QString::fromStdString(appEnd));
    EXPECT_TRUE(pane->BoxData()->CellBoldAt(0, 0));

    expectDoubleJoins(device);
}
