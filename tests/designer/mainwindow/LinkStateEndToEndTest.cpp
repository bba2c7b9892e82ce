// A TCP client gate that a user adds to the desktop, as the main window
// shows its link: installed from a tile, its server typed into the Config
// page and saved (the status line confirms, the page stays), then the
// driver list, the gate's Control pane and the log follow the link as it
// connects, is lost when the device double stops and is found again when
// it is back.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/dialogs/winAsk.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winLog.h"
#include "designer/panes/ConfigTreeEditor.h"
#include "designer/panes/Ctrl_Master.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/PagePanel.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/panes/SettingsCells.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

class LinkStateEndToEndTest : public AppWithDeviceDouble {
protected:
    static constexpr char const* Gate = "tcpClient";

    int gateRow() { return int(driverNames().indexOf(QString::fromLatin1(Gate))); }
    // What the driver list draws beside the gate's name.
    QString listed()
    {
        int const row = gateRow();
        return row < 0 ? QStringLiteral("<no row>") : drivers().CellTagAt(row, 0).StringValue();
    }
    QString onPane()
    {
        for (auto const& pane : control<Ctrl_Controls>("CtrlControls").arrayCtrl)
            if (pane->driverName == QLatin1String(Gate))
                if (auto master = std::dynamic_pointer_cast<Ctrl_Master>(pane))
                    return master->fldLink()->Text();
        return QStringLiteral("<no pane>");
    }
    // The state shown on the list and on the pane alike.
    bool shows(QString const& state)
    {
        return endToEndUntil([&] { return listed() == state && onPane() == state; }, std::chrono::seconds(40));
    }
    QString appLog() { return ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text(); }
    Ctrl_Config& config() { return control<Ctrl_Config>("CtrlConfig"); }
};

TEST_F(LinkStateEndToEndTest, TheGatesLinkIsShownConnectingConnectedLostAndFoundAgain)
{
    ASSERT_TRUE(started);
    qvtest::DoubleOptions options;
    options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
    qvtest::DeviceDouble server(options);
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(main->lblNoDevices()->Visible());

    // The desktop takes a TCP client gate from its tile.
    devices().SelectedRowIndex(0);
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& window) {
        auto& ask = dynamic_cast<winAsk&>(window);
        ask.fldAnswer()->Text(QString::fromLatin1(Gate));
        ask.btnOK()->Press();
    });
    main->dropDriverTile(QStringLiteral("tcpClient"), 61455);
    ASSERT_TRUE(endToEndUntil([&] { return gateRow() >= 0; })) << driverNames().join(',').toStdString();
    // Ticked, it starts and looks for a server it has not been told.
    drivers().SelectedRowIndex(gateRow());
    EXPECT_FALSE(drivers().CellCheckBoxValueAt(gateRow(), 1));
    drivers().CellCheckBoxValueAt(gateRow(), 1, true);
    main->BoxDriver_CellAction(drivers(), gateRow(), 1);
    EXPECT_TRUE(shows("connecting")) << listed().toStdString() << " / " << onPane().toStdString();
    EXPECT_TRUE(drivers().CellCheckBoxValueAt(gateRow(), 1));

    // Its server typed into the Config page and saved.
    main->_ViewConfig_Action();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    ASSERT_EQ(config().driverName(), QString::fromLatin1(Gate));
    RI20ValueEdit& editor = *config().BoxConfig().control();
    ASSERT_TRUE(settingscells::typeInto(editor, "server", QString::fromStdString(server.linkAddress())));
    config().btnSaveConfig()->Press();
    EXPECT_EQ(main->lblInfo()->Text(), QStringLiteral("Settings of tcpClient saved"));
    EXPECT_EQ(Commands::TextOf(Commands::TreeValue({"drv", Gate, "cfg", "server"})), QString::fromStdString(server.linkAddress()));

    EXPECT_TRUE(shows("connected")) << listed().toStdString() << " / " << onPane().toStdString();
    // The page stayed on the gate.
    EXPECT_EQ(main->PagePanel1()->SelectedPanelIndex(), int(winQVDesigner::PageConfig));
    EXPECT_EQ(config().driverName(), QString::fromLatin1(Gate));
    EXPECT_TRUE(drivers().CellCheckBoxValueAt(gateRow(), 1));
    qvtest::screenshot(main->widget(), QStringLiteral("link-state-connected"));

    // The double is found over the link.
    ASSERT_TRUE(endToEndUntil(
        [&] {
            if (devices().RowCount() < 2)
                main->_FileScan_Action();
            return devices().RowCount() >= 2;
        },
        std::chrono::seconds(30)));
    EXPECT_FALSE(main->lblNoDevices()->Visible());
    devices().SelectedRowIndex(0);
    drivers().SelectedRowIndex(gateRow());

    // The log names the device behind the link.
    QString const device = QStringLiteral("Device ") + QString::fromStdString(server.address());
    QString const link = QStringLiteral("its link tcpClient to ") + QString::fromStdString(server.linkAddress());
    EXPECT_TRUE(appLog().contains("The link tcpClient to " + QString::fromStdString(server.linkAddress()) + " connected\n"))
        << appLog().toStdString();

    server.stop();
    EXPECT_TRUE(shows("lost")) << listed().toStdString() << " / " << onPane().toStdString();
    EXPECT_TRUE(endToEndUntil([&] { return appLog().contains(device + " lost: " + link + " went down\n"); }))
        << appLog().toStdString();

    ASSERT_TRUE(server.restart());
    EXPECT_TRUE(shows("connected")) << listed().toStdString() << " / " << onPane().toStdString();
    EXPECT_TRUE(endToEndUntil([&] { return appLog().contains(device + " found again: " + link + " is back\n"); }))
        << appLog().toStdString();
    EXPECT_EQ(config().driverName(), QString::fromLatin1(Gate));
}
