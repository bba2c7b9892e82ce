// The USB pane in the running application, offscreen, over the engine's USB
// gate with socat pty pairs standing in for serial devices: the port list
// and its look, connect and disconnect with the log window and the device
// scan, the gate's errors, a vanished port, the menus, the hand-over to the
// flasher, the wait after a change, and the pane of another device's gate.

#include "designer/app/AppGlobals.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/firmware/winUploadKelvra.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/panes/Ctrl_USB.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/io/SerialHelper.h"
#include "engine/system/System.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/Eventually.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <functional>

// Exercises the USB pane inside the started application by feeding it ports that the test controls
// and reading back what the user would see. The constructor replaces the system's port list with
// the fixture's socat devices and waits for the usb gate; a test then opens a pane, passes menu
// entries to its handler by their text, and checks the list rows, the message boxes, the log tab
// or the recorder. A connect or disconnect that succeeds starts a wait during which the pane
// ignores choices, so a test that goes on working with the pane must first let that wait end.
class UsbPaneTest : public StartedAppTest {
protected:
    UsbPaneTest()
    {
        // The lister reads the fixture's members at each call, so unplugging a device or setting
        // listGhost takes effect at the next scan without installing it again.
        qv2core::SerialDevice::setLister([this] {
            std::vector<qv2core::SerialDevice::Info> found;
            // The radio is reported last here, yet the tests expect it as the first row: the order
            // on screen does not come from this list.
            for (qvtest::SocatDevice const* each : {&board, &other, &radio}) {
                if (each->present())
                    found.push_back({each->port, each->deviceName, each->port});
            }
            // A listed device whose port cannot be opened.
            if (listGhost)
                found.push_back({ghost, "ghost", ghost});
            return found;
        });
        // After a failed start gate stays null, and the tests' opening assertion on started and
        // gate reports it without a 20 second wait first.
        if (!started)
            return;
        // The gate is looked up again at each try, because it may be registered or enabled only
        // while events are processed. If the time runs out with no gate found, the pointer is
        // still null and the tests stop at their first assertion.
        until([this] {
            gate = std::dynamic_pointer_cast<qv2core::RavikUSBGate>(qv2core::System::sys->driverByName("usb"));
            return gate && gate->getEnabled();
        });
    }
    ~UsbPaneTest() override
    {
        // The windows are closed while the lister still works. The lister holds a pointer to this
        // fixture, so it has to be removed before the members it reads are destroyed.
        qvtest::closeAllWindows();
        qv2core::SerialDevice::setLister(nullptr);
    }

    // With the default argument the pane belongs to the application's own device and works the
    // real gate; with another device's name it only shows mirrored values.
    std::shared_ptr<Ctrl_USB> open(QString const& device = Globals::deviceDefault())
    {
        auto pane = std::make_shared<Ctrl_USB>();
        pane->driverID = 4097;
        pane->driverType = QStringLiteral("usb");
        pane->deviceName = device;
        pane->driverName = QStringLiteral("usb");
        // Embedding already lists the ports, or shows the gate's error, as the tests read both
        // without a scan of their own. The names of device and driver appear in that error, so
        // they are set before this call.
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    // The rows: the port, with "*" after a bold italic one.
    static QStringList ports(Ctrl_USB& pane)
    {
        QStringList rows;
        ravik::DesktopListBox& list = *pane.BoxData();
        for (int row = 0; row < list.RowCount(); ++row) {
            bool const marked = list.CellBoldAt(row, 0) && list.CellItalicAt(row, 0);
            // Bold and italic must come as a pair. A row with just one of them fails here and is
            // returned without the star.
            EXPECT_EQ(list.CellBoldAt(row, 0), list.CellItalicAt(row, 0));
            rows << list.CellTextAt(row, 0) + (marked ? "*" : "");
        }
        return rows;
    }
    static QStringList entries(ravik::DesktopMenuItem const& menu)
    {
        QStringList texts;
        for (int n = 0; n < menu.Count(); ++n) {
            auto const item = menu.MenuAt(n);
            // Separators come through as "-", and a disabled entry gets a suffix, so one list
            // comparison checks order, text and state together.
            texts << item->Text() + (item->Enabled() ? "" : " (off)");
        }
        return texts;
    }
    static QStringList functionMenu(Ctrl_USB& pane) { return entries(*pane.btnFunctions()->Menu()); }
    static QStringList contextMenu(Ctrl_USB& pane)
    {
        // A new base menu for each call keeps the entries of an earlier call out of the result.
        ravik::DesktopMenuItem base;
        EXPECT_TRUE(pane.BoxData_ConstructContextualMenu(base));
        return entries(base);
    }
    static void select(Ctrl_USB& pane, std::string const& port)
    {
        ravik::DesktopListBox& list = *pane.BoxData();
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.CellTextAt(row, 0) == QString::fromStdString(port)) {
                list.SelectedRowIndex(row);
                return;
            }
        }
        // This failure does not end the test: the code after it runs on with whatever row was
        // selected before.
        ADD_FAILURE() << "no row " << port;
    }
    static void choose(Ctrl_USB& pane, QString const& entry)
    {
        // The item is built from the text and not taken from the pane's menu, so a test can also
        // pass entries the menu would not offer, such as "update;drv.sys.reset()".
        ravik::DesktopMenuItem item(entry);
        pane.MenuFunctions_Action(item);
    }
    static QStringList boxes()
    {
        QStringList texts;
        // Requests pile up over the whole test, which is why later checks expect two or three
        // boxes. Other kinds, such as opened windows, are left out.
        for (ravik::DialogRequest const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }
    static bool until(std::function<bool()> const& condition)
    {
        return qvtest::eventually(
            [&] {
                // Events are flushed before each look at the condition; without that, timers and
                // queued work in this thread would not get their turn while the test waits.
                qvtest::flushEvents();
                return condition();
            },
            std::chrono::seconds(20));
    }
    static int logTab() { return ravik::DesktopWindow::Implicit<winLog>()->TabPanel1()->SelectedPanelIndex(); }
    // How many requests of that command the recorder lists as sent.
    static int recorded(QString const& command)
    {
        ravik::DesktopListBox& list = *ravik::DesktopWindow::Implicit<winRecorder>()->BoxQVM();
        int count = 0;
        for (int row = 0; row < list.RowCount(); ++row)
            count += list.CellTextAt(row, 1) == command ? 1 : 0;
        return count;
    }

    // The directory stands first because members are built in this order: the devices and the
    // ghost path below are placed in it, and they are gone again before it is removed.
    qvtest::TempDir dir;
    qvtest::SocatDevice board{dir, "ttyACM3", "board-3"};
    qvtest::SocatDevice other{dir, "ttyACM4", "board-4"};
    // The word Bluetooth in the name is what makes the pane treat this port as not valid, while it
    // is still listed.
    qvtest::SocatDevice radio{dir, "rfcomm-Bluetooth0", "radio"};
    // Just a path: nothing creates a file there, so opening it fails.
    std::string const ghost = dir.file("ttyGhost");
    bool listGhost = false;
    std::shared_ptr<qv2core::RavikUSBGate> gate;
    std::shared_ptr<ravik::DesktopWindow> window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
};

TEST_F(UsbPaneTest, ConnectMovesThePortToTheBoldItalicGroupAndShowsTheSerialLog)
{
    ASSERT_TRUE(started && gate && board.opened && other.opened && radio.opened);
    auto pane = open();
    // All three ports are free and stand in the order of their names: rfcomm before ttyACM3 before
    // ttyACM4.
    EXPECT_EQ(ports(*pane), (QStringList{QString::fromStdString(radio.port), QString::fromStdString(board.port),
                                         QString::fromStdString(other.port)}));
    EXPECT_EQ(pane->BoxData()->HeaderAt(0), QStringLiteral("USB Ports"));

    select(*pane, board.port);
    choose(*pane, QStringLiteral("Connect"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    // The connected port moves behind the free ones, although by name it would stand before
    // ttyACM4.
    EXPECT_EQ(ports(*pane), (QStringList{QString::fromStdString(radio.port), QString::fromStdString(other.port),
                                         QString::fromStdString(board.port) + "*"}));
    EXPECT_EQ(logTab(), int(winLog::TabSerial));
    qvtest::screenshot(pane->widget(), QStringLiteral("usb-pane-ports"));

    // While the change settles every choice is ignored.
    ASSERT_TRUE(pane->Settling());
    select(*pane, board.port);
    choose(*pane, QStringLiteral("Disconnect"));
    // The star is still there, so the disconnect chosen during the wait was dropped and not merely
    // delayed on screen.
    EXPECT_TRUE(ports(*pane).contains(QString::fromStdString(board.port) + "*"));
    ASSERT_TRUE(until([&] { return !pane->Settling(); }));

    // A second connect is refused by the gate; the list is not scanned
    // again, so a port unplugged meanwhile is still listed.
    other.unplug();
    select(*pane, board.port);
    choose(*pane, QStringLiteral("Connect"));
    // The pane puts the operation, port, driver and device in front, and the gate's own reason
    // follows after the line break.
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Connecting ") + QString::fromStdString(board.port) + QStringLiteral(" on driver usb failed on device ")
                                   + Globals::deviceDefault() + QStringLiteral(":\rAllready connected.")});
    // A refused connect starts no wait, so the scan chosen next is carried out at once.
    EXPECT_FALSE(pane->Settling());
    EXPECT_TRUE(ports(*pane).contains(QString::fromStdString(other.port)));
    // The next scan drops it.
    choose(*pane, QStringLiteral("Scan USB Devices"));
    EXPECT_FALSE(ports(*pane).contains(QString::fromStdString(other.port)));

    // Disconnect shows the API log and, once settled, scans for devices.
    int const scansBefore = recorded(QStringLiteral("ScanDevices"));
    // The count above is taken after the connect has settled, so that only a scan caused by the
    // disconnect can raise it.
    select(*pane, board.port);
    choose(*pane, QStringLiteral("Disconnect"));
    EXPECT_EQ(logTab(), int(winLog::TabAPI));
    EXPECT_EQ(ports(*pane), (QStringList{QString::fromStdString(radio.port), QString::fromStdString(board.port)}));
    // Nothing is sent while the wait runs. Once Settling turns false the scan must already be
    // recorded, as no events are processed between that check and the last one.
    EXPECT_EQ(recorded(QStringLiteral("ScanDevices")), scansBefore);
    ASSERT_TRUE(until([&] { return !pane->Settling(); }));
    EXPECT_EQ(recorded(QStringLiteral("ScanDevices")), scansBefore + 1);
}

TEST_F(UsbPaneTest, APaneDiscardedWhileAChangeSettlesIsGoneQuietly)
{
    ASSERT_TRUE(started && gate && board.opened);
    int const scansBefore = recorded(QStringLiteral("ScanDevices"));
    {
        // The inner block drops the test's own pointer after Close, so the test itself does not
        // keep the pane alive during the wait that follows.
        auto pane = open();
        select(*pane, board.port);
        choose(*pane, QStringLiteral("Connect"));
        choose(*pane, QStringLiteral("Disconnect"));
        ASSERT_TRUE(pane->Settling());
        pane->Close();
    }
    // Past the wait nothing runs for the pane.
    qvtest::eventually([] { qvtest::flushEvents(); return false; }, std::chrono::milliseconds(Ctrl_USB::SettleMs + 300));
    // The condition above stays false on purpose, so the call uses up its full time, 300 ms more
    // than SettleMs. A timer left over from the pane would have fired by now.
    EXPECT_EQ(recorded(QStringLiteral("ScanDevices")), scansBefore);
}

TEST_F(UsbPaneTest, MenusOfferThePortsActionsOnlyForAValidSelection)
{
    ASSERT_TRUE(started && gate && board.opened && radio.opened);
    auto pane = open();
    QStringList const bare{"Scan USB Devices", "Connect Port...", "-", "usb"};
    EXPECT_EQ(functionMenu(*pane), bare);
    // Without a selected row the context menu offers the scan and the connect by path; once a row
    // is selected, the checks below expect these two to be gone.
    EXPECT_EQ(contextMenu(*pane),
              (QStringList{"Scan USB Devices", "Connect Port...", "Connect (off)", "-", "Install OS (off)"}));

    select(*pane, radio.port);
    EXPECT_FALSE(pane->Check_ValidPort());
    EXPECT_EQ(functionMenu(*pane), bare);
    EXPECT_EQ(contextMenu(*pane), (QStringList{"Connect (off)", "-", "Install OS (off)"}));

    select(*pane, board.port);
    // With a valid port the submenu named after the driver moves from index 3 to index 9, the
    // index used further down to look at its commands.
    EXPECT_EQ(functionMenu(*pane),
              (QStringList{"Scan USB Devices", "Connect Port...", "-", "Install OS", "Erase Flash", "-", "Connect",
                           "Disconnect", "-", "usb"}));
    EXPECT_EQ(contextMenu(*pane), (QStringList{"Connect", "-", "Install OS"}));
    // The gate's commands fill the submenu.
    EXPECT_GT(pane->btnFunctions()->Menu()->MenuAt(9)->Count(), 0);

    struct Case {
        char const* port;
        bool valid;
    };
    // Bluetooth and wlan are refused anywhere in the name and in any mix of case, as in
    // "my-wlan-stick" and "/dev/BlueTooth-x". Ordinary Windows and Linux port names pass.
    Case const cases[] = {{"/dev/rfcomm-bluetooth", false}, {"WLAN0", false}, {"my-wlan-stick", false},
                          {"/dev/BlueTooth-x", false},      {"COM3", true},   {"/dev/ttyUSB0", true}};
    for (Case const& c : cases) {
        // The row is put in by hand, so the check works on the selected text alone and the port
        // need not exist.
        pane->BoxData()->RemoveAllRows();
        pane->BoxData()->AddRow({QString::fromLatin1(c.port)});
        pane->BoxData()->SelectedRowIndex(0);
        EXPECT_EQ(pane->Check_ValidPort(), c.valid) << c.port;
    }
}

TEST_F(UsbPaneTest, InstallOSHandsThePortToTheFlasherAndOnlyTheFunctionMenuSaysSo)
{
    ASSERT_TRUE(started && gate && board.opened);
    QString const std = Globals::folderOS->NativePath() + QStringLiteral("/Devices/std");
    QDir().mkpath(std);
    QFile image(std + QStringLiteral("/firmware.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    // The flasher's title is expected to show 2.1.0, the text between the semicolon and the zero
    // bytes. The zeros are appended as a separate array because building a QByteArray from a
    // literal stops at its first zero.
    image.write(QByteArray("\x01header Xy*_&;2.1.0") + QByteArray(8, '\0'));
    image.close();

    auto pane = open();
    auto status = ravik::DesktopWindow::Implicit<winQVDesigner>()->lblInfo();
    // A known text to compare with: the context menu's Install OS must leave it alone, while the
    // same entry of the function menu replaces it.
    status->Text(QStringLiteral("before"));
    select(*pane, board.port);
    ravik::DesktopMenuItem install(QStringLiteral("Install OS"));
    pane->BoxData_ContextualMenuItemSelected(install);
    EXPECT_EQ(status->Text(), QStringLiteral("before"));
    auto flasher = ravik::DesktopWindow::Implicit<winUploadKelvra>();
    EXPECT_EQ(flasher->portName, QString::fromStdString(board.port));
    EXPECT_EQ(flasher->driverName, QStringLiteral("usb"));
    EXPECT_EQ(flasher->lblTitle()->Text(), "Upload to port " + QString::fromStdString(board.port) + " with OS version 2.1.0");
    flasher->Close();

    choose(*pane, QStringLiteral("Install OS"));
    EXPECT_EQ(status->Text(), QStringLiteral("Opening upload window..."));

    choose(*pane, QStringLiteral("Erase Flash"));
    flasher = ravik::DesktopWindow::Implicit<winUploadKelvra>();
    EXPECT_EQ(flasher->lblTitle()->Text(), "Complete erase flash for device " + QString::fromStdString(board.port));
}

TEST_F(UsbPaneTest, ADisabledGateIsReportedAndListsNothing)
{
    ASSERT_TRUE(started && gate);
    // The gate is disabled before the pane exists, because opening the pane already scans.
    gate->disable();
    auto pane = open();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Scanning the ports of driver usb failed on device ") + Globals::deviceDefault()
                                   + QStringLiteral(":\rUSB not enabled")});
    EXPECT_TRUE(ports(*pane).isEmpty());
}

TEST_F(UsbPaneTest, TheGateOfAnotherDeviceShowsItsMirrorOnlyAndIsNotWorked)
{
    ASSERT_TRUE(started && gate && board.opened);
    for (char const* kind : {"disconnected", "connected"}) {
        qv2core::PNewValue list(qv2core::V_ARRAY);
        list[0] = std::string(kind[0] == 'd' ? "COM7" : "COM9");
        // The values are placed in the mirror of lab_esp before the pane opens, since its rows are
        // read right afterwards. The free port becomes COM7 and the connected one COM9.
        qv2core::System::globalVals["dev"]["lab_esp"]["drv"]["usb"]["var"][kind] = list;
    }
    auto pane = open(QStringLiteral("lab_esp"));
    EXPECT_EQ(ports(*pane), (QStringList{"COM7", "COM9*"}));
    pane->BoxData()->SelectedRowIndex(0);
    // COM7 has the form of a valid port, so the missing actions here come from the pane's device
    // and not from the port's name.
    EXPECT_EQ(functionMenu(*pane), (QStringList{"Scan USB Devices", "-", "usb"}));
    EXPECT_EQ(contextMenu(*pane), (QStringList{"Connect (off)", "-", "Install OS (off)"}));
    // Not even a port of the same name on the desktop is connected.
    pane->Cmd_Connect(QString::fromStdString(board.port));
    EXPECT_FALSE(pane->Settling());
    // The path starts at the application's own device, so this shows that its gate has not taken
    // the port.
    EXPECT_EQ(Globals::qvGlobals->Subscript(rvk::Variant(":drv.usb.var.connected"))->Size(), 0);
}

TEST_F(UsbPaneTest, APortThatCannotBeOpenedShowsTheGatesReasonAndStaysDisconnected)
{
    ASSERT_TRUE(started && gate);
    // This has to be set before opening, as the ghost must be in the first list for select to find
    // it.
    listGhost = true;
    auto pane = open();
    select(*pane, ghost);
    choose(*pane, QStringLiteral("Connect"));
    ASSERT_EQ(boxes().size(), 1);
    // Just the beginning is compared: the reason after "Connect failed: " may differ between
    // systems.
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("Connecting ") + QString::fromStdString(ghost) + QStringLiteral(" on driver usb failed on device ")
                                      + Globals::deviceDefault() + QStringLiteral(":\rConnect failed: ")))
        << boxes()[0].toStdString();
    EXPECT_FALSE(pane->Settling());
    // The name without a star means the port is listed as free.
    EXPECT_TRUE(ports(*pane).contains(QString::fromStdString(ghost)));
    EXPECT_NE(logTab(), int(winLog::TabSerial));
}

TEST_F(UsbPaneTest, AGateCommandAsksForItsParametersAndShowsAnErrorResult)
{
    ASSERT_TRUE(started && gate && board.opened);
    auto pane = open();
    // A command with a parameter: its value is asked for, and the gate's
    // error is shown.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& window) {
        auto& dialog = static_cast<winMessageParams&>(window);
        // The inner quotes belong to the value. Parameters are written as script, so a text needs
        // them, as the last part of this test shows.
        dialog.BoxParam()->CellTextAt(0, 1, "\"nowhere\"");
        dialog.btnOK()->Press();
    });
    choose(*pane, QStringLiteral("disconnect(port)"));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("The command disconnect of driver usb failed on device ") + Globals::deviceDefault()
                                   + QStringLiteral(":\rNot connected to nowhere")});

    // Cancel runs nothing; a command that succeeds shows nothing.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& window) {
        static_cast<winMessageParams&>(window).btnCancel()->Press();
    });
    choose(*pane, QStringLiteral("connect(port)"));
    choose(*pane, QStringLiteral("update()"));
    // Still the one box from before: neither the cancelled connect nor the successful update added
    // any.
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(Globals::qvGlobals->Subscript(rvk::Variant(":drv.usb.var.connected"))->Size() == 0);

    // A name that is no plain name never reaches the engine.
    choose(*pane, QStringLiteral("update;drv.sys.reset()"));
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes()[1].startsWith(QStringLiteral("Nothing is run"))) << boxes()[1].toStdString();

    // A value that is no script, a path typed without its quotes: the box
    // names the call, the compiler's reason and how a text is written.
    ravik::Dialogs::QueueWindowAnswer([&](ravik::DesktopWindow& window) {
        auto& dialog = static_cast<winMessageParams&>(window);
        // The path starts with a slash, which the script compiler takes for an operator; hence the
        // reason "Illegal operator at begin" in the box.
        dialog.BoxParam()->CellTextAt(0, 1, QString::fromStdString(board.port));
        dialog.btnOK()->Press();
    });
    choose(*pane, QStringLiteral("connect(port)"));
    ASSERT_EQ(boxes().size(), 3);
    EXPECT_EQ(boxes()[2], "The command connect could not be run: connect(" + QString::fromStdString(board.port)
                              + ") is no valid script (Illegal operator at begin). A text, such as the path of a port, "
                                "goes in double quotes: \"/dev/ttyUSB0\".");
}
