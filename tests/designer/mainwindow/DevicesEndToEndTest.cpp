// The application and the device double end to end, offscreen: the scan
// finds the double over a TCP link on loopback, its row is listed, selecting
// it loads its drivers through the reply chain, a palette drop or a double
// click on a tile installs a driver on it, and its fault switches end the
// chain as they should.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/dialogs/winAsk.h"
#include "designer/mainwindow/PagePlaceholder.h"
#include "designer/panes/Ctrl_PlugIn.h"
#include "designer/panes/Ctrl_Plugins.h"
#include "designer/panes/CtrlControl.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winLog.h"
#include "designer/ui/IconSet.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QTest>

#include <arpa/inet.h>

#include <algorithm>
#include <functional>

class DevicesEndToEndTest : public AppWithDeviceDouble {};

TEST_F(DevicesEndToEndTest, TheDoubleIsFoundListedLoadedAndTakesADriverInstall)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());

    int const row = deviceRow();
    auto const icon = devices().RowImageAt(row);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon, cap_x16());
    EXPECT_NE(icon, desktop_x16());
    EXPECT_EQ(icon->Width(), 16);

    devices().SelectedRowIndex(row);
    std::vector<std::string> const chain = {"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"};
    ASSERT_TRUE(chainSeen(chain));
    // The double's own drivers and its TCP server gate, each with a pane.
    EXPECT_EQ(driverNames(), (QStringList{"adc1", "led", "sys", "tcpServer"}));
    QStringList panes;
    for (auto const& pane : control<Ctrl_Controls>("CtrlControls").arrayCtrl)
        panes << pane->driverName;
    EXPECT_EQ(panes, driverNames());
    QStringList tiles;
    for (auto const& tile : control<Ctrl_Plugins>("CtrlPlugins").arrayPlugins)
        tiles << tile->name;
    EXPECT_EQ(tiles, (QStringList{"adc", "dio", "neopixel"}));
    EXPECT_EQ(control<Ctrl_Config>("CtrlConfig").deviceName().toStdString(), device->deviceKey());
    EXPECT_EQ(control<Ctrl_Events>("CtrlEvents").deviceName.toStdString(), device->deviceKey());
    EXPECT_EQ(control<Ctrl_Messages>("CtrlMessages").deviceName().toStdString(), device->deviceKey());
    EXPECT_EQ(control<Ctrl_Macros>("CtrlMacros").deviceName.toStdString(), device->deviceKey());
    EXPECT_FALSE(main->isSilentDevice(QString::fromStdString(device->deviceKey())));
    qvtest::screenshot(main->widget(), QStringLiteral("devices-main-window"));

    device->forget();
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& dialog) {
        auto& ask = dynamic_cast<winAsk&>(dialog);
        ask.fldAnswer()->Text(QStringLiteral("strip"));
        ask.btnOK()->Press();
    });
    main->dropDriverTile(QStringLiteral("neopixel"), 8199);
    ASSERT_TRUE(endToEndUntil([&] {
        auto const calls = device->callTexts();
        return std::any_of(calls.begin(), calls.end(), [](std::string const& call) {
            return call.find("sys.loadDriver(strip,8199,") == 0;
        });
    })) << ::testing::PrintToString(device->callTexts());
    EXPECT_EQ(device->commands(), std::vector<std::string>{"DriverInstall"});
    // The reply puts the new driver into the mirror and the driver list
    // (the last command seen may be a later message of the double by then).
    EXPECT_TRUE(endToEndUntil([&] { return driverNames().contains(QStringLiteral("strip")); }))
        << driverNames().join(' ').toStdString();
}

// The Library page says how a driver is installed, and a double click on a
// tile, on its icon or on its own area, installs it as a drop does; without
// a device selected it asks for one first.
TEST_F(DevicesEndToEndTest, ADoubleClickOnALibraryTileInstallsItsDriverAsADropDoes)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    main->_ViewLibrary_Action();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    auto& palette = control<Ctrl_Plugins>("CtrlPlugins");
    EXPECT_EQ(palette.GroupBox1()->Caption(), Ctrl_Plugins::HowToInstall);
    qvtest::screenshot(main->widget(), QStringLiteral("library-page-says-how-to-install"));
    auto tile = [&](char const* type) {
        for (auto const& each : palette.arrayPlugins)
            if (each->name == QLatin1String(type))
                return each;
        return std::shared_ptr<Ctrl_PlugIn>();
    };
    struct Case {
        char const* type;
        char const* answer;
        std::function<QWidget*(Ctrl_PlugIn&)> part;
        QPoint at;
        std::string call;
    };
    Case const cases[] = {
        {"neopixel", "strip", [](Ctrl_PlugIn& t) { return t.picIcon()->widget(); }, QPoint(32, 32), "sys.loadDriver(strip,8199,"},
        {"dio", "pin", [](Ctrl_PlugIn& t) { return t.widget(); }, QPoint(5, 5), "sys.loadDriver(pin,8194,"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(tile(c.type));
        device->forget();
        ravik::Dialogs::QueueWindowAnswer([answer = QString::fromLatin1(c.answer)](ravik::DesktopWindow& dialog) {
            auto& ask = dynamic_cast<winAsk&>(dialog);
            ask.fldAnswer()->Text(answer);
            ask.btnOK()->Press();
        });
        QTest::mouseDClick(c.part(*tile(c.type)), Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_TRUE(endToEndUntil([&] {
            auto const calls = device->callTexts();
            return std::any_of(calls.begin(), calls.end(), [&](std::string const& call) { return call.find(c.call) == 0; });
        })) << ::testing::PrintToString(device->callTexts());
        EXPECT_EQ(device->commands(), std::vector<std::string>{"DriverInstall"});
        EXPECT_TRUE(endToEndUntil([&] { return driverNames().contains(QLatin1String(c.answer)); }))
            << driverNames().join(' ').toStdString();
    }

    // No device selected: the same question as a drop's, and nothing sent.
    main->_ViewLibrary_Action();
    std::shared_ptr<Ctrl_PlugIn> const left = palette.arrayPlugins.empty() ? nullptr : palette.arrayPlugins.front();
    ASSERT_TRUE(left);
    devices().SelectedRowIndex(-1);
    device->forget();
    QTest::mouseDClick(left->picIcon()->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(32, 32));
    ASSERT_FALSE(messageBoxTexts().empty());
    EXPECT_EQ(messageBoxTexts().back(), QStringLiteral("Please select a device first"));
    EXPECT_TRUE(device->commands().empty());
}

TEST_F(DevicesEndToEndTest, AnErrorReplyIsShownWithTheDeviceAndTheDeviceStaysLoadable)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    QString const key = QString::fromStdString(device->deviceKey());
    ASSERT_TRUE(device->setFault({"error", "GetConfig", 0, 1, "config store busy"}));
    std::size_t const dialogs = ravik::Dialogs::Requests().size();
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(endToEndUntil([&] { return ravik::Dialogs::Requests().size() > dialogs; }));
    QString const shown = ravik::Dialogs::Requests().back().text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Device ") + key + QStringLiteral(" answered GetConfig with an error:")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("config store busy"))) << shown.toStdString();
    // The mirror still addresses the device.
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(key, {"drv", "sys", "cfg", "device"})).toStdString(),
              device->options().device);

    // Selected again, the device loads as if nothing had happened.
    reselect();
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    EXPECT_TRUE(endToEndUntil([&] { return driverNames().contains(QStringLiteral("led")); }));
    EXPECT_FALSE(main->isSilentDevice(key));
    qvtest::screenshot(main->widget(), QStringLiteral("main-window-after-an-error-reply"));
}

TEST_F(DevicesEndToEndTest, FaultSwitchesEndTheChainAndUnaskedResponsesChangeNothing)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    QString const key = QString::fromStdString(device->deviceKey());

    // An error result: the error is shown and nothing further is asked.
    ASSERT_TRUE(device->setFault({"error", "GetEvents", 0, 0, "the double says no"}));
    std::size_t const dialogs = ravik::Dialogs::Requests().size();
    reselect();
    ASSERT_TRUE(endToEndUntil([&] { return ravik::Dialogs::Requests().size() > dialogs; }));
    EXPECT_TRUE(ravik::Dialogs::Requests().back().text.contains(QStringLiteral("the double says no")));
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"GetConfig", "GetEvents"}));
    EXPECT_FALSE(main->isSilentDevice(key));

    // No answer: the device is marked and the chain ends with a message.
    ASSERT_TRUE(device->clearFaults());
    ASSERT_TRUE(device->setFault({"silent", "GetMacros", 0, 0, {}}));
    winQVDesigner::AnswerTimeoutMs = 1000;
    reselect();
    ASSERT_TRUE(endToEndUntil([&] { return main->isSilentDevice(key); }));
    EXPECT_EQ(control<ravik::DesktopLabel>("lblInfo").Text(),
              QStringLiteral("Device ") + key + QStringLiteral(" does not answer GetMacros; loading stopped"));
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"GetConfig", "GetEvents", "GetMacros"}));

    // A response under an id the application never used, whose command
    // would reload the device: the chain runs once, as asked.
    ASSERT_TRUE(device->clearFaults());
    ASSERT_TRUE(device->setFault({"unsolicited", "GetConfig", 0, 1, "DriverRename"}));
    winQVDesigner::AnswerTimeoutMs = 10000;
    reselect();
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "ReadAll"}));
    EXPECT_FALSE(main->isSilentDevice(key));
    QStringList const log = ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](QString const& line) {
        return line.contains(key) && line.contains(QStringLiteral("sent a response nobody asked for"));
    })) << log.join(QLatin1Char('|')).toStdString();
}
