// The USB pane joins a device on a serial cable to the mesh: the device
// double holds one end of a socat pty pair with its USB gate, the
// application's gate is connected to the other end from the pane, and a
// device scan then finds the double over the cable and loads its drivers.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/panes/Ctrl_USB.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/io/SerialHelper.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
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

    qvtest::TempDir dir;
    std::string const appEnd = dir.file("ttyCable");
    std::string const deviceEnd = dir.file("ttyCable-device");
    qvtest::ChildProcess socat{{"socat", "pty,rawer,link=" + appEnd, "pty,rawer,link=" + deviceEnd}};
    std::shared_ptr<winQVDesigner> main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    std::shared_ptr<ravik::DesktopWindow> window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
};

TEST_F(UsbSerialEndToEndTest, AfterConnectADeviceScanFindsTheDoubleOverThePtyAndLoadsItsDrivers)
{
    ASSERT_TRUE(started);
    // The application runs offline, without network gates: the cable is its
    // only way to the double.
    ASSERT_FALSE(qv2core::System::startNetworkGates);
    ASSERT_TRUE(endToEndUntil([&] { return qvtest::SocatDevice::exists(appEnd) && qvtest::SocatDevice::exists(deviceEnd); }));
    qvtest::DoubleOptions options;
    options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
    options.serialPort = deviceEnd;
    qvtest::DeviceDouble device(options);
    ASSERT_TRUE(device.start());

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

    ASSERT_TRUE(endToEndUntil(
        [&] {
            if (deviceRow(device.deviceKey()) < 0)
                main->_FileScan_Action();
            return deviceRow(device.deviceKey()) >= 0;
        },
        std::chrono::seconds(30)));
    devices()->SelectedRowIndex(deviceRow(device.deviceKey()));
    // The double's drivers arrive in its mirror.
    ASSERT_TRUE(endToEndUntil([&] {
        return Commands::MirrorValue(QString::fromStdString(device.deviceKey()), {"drv", "led", "driverID"}).Type()
               != qv2core::V_NONE;
    }));
}
