// The device information window end to end, offscreen: the application
// and the device double linked over TCP on loopback. The request goes out
// as the main window's device information command sends it, and each reply
// opens a window as the main window's reply handling does.

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/monitor/winError.h"
#include "designer/viewers/winAboutDevice.h"
#include "ravik/core/Dictionary.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/viewers/ViewerTestSupport.h"
#include "tests/support/qt/Screenshot.h"

#include <algorithm>

using namespace viewertest;

// The main window's side of the exchange: a reply opens a new window, an
// error reply is left to the engine bridge's message box.
class ReplyOpensWindow : public MessageHandler {
public:
    bool MessageError(std::shared_ptr<RI20::Message>) override
    {
        ++errors;
        return false;
    }
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override
    {
        auto window = std::make_shared<winAboutDevice>();
        window->InitDevice(msg);
        window->Show();
        windows.push_back(window);
    }

    std::vector<std::shared_ptr<winAboutDevice>> windows;
    int errors = 0;
};

class DeviceInfoEndToEndTest : public AppWithDeviceDouble {
protected:
    // The request of the device information command.
    void askDeviceInfo()
    {
        Globals::qvSys->SendMessage(winAboutDevice::DeviceInfoRequest(QString::fromStdString(device->deviceKey())),
                                    handler);
    }

    // The double as the examples have it: 320 KB of RAM of which 150000
    // bytes are free, two app partitions (B marked), 1 MB of user storage
    // with 250000 bytes free, three drivers holding a pin each.
    static qvtest::DoubleOptions exampleDevice()
    {
        qvtest::DoubleOptions options;
        options.intMemory = 327680;
        options.spiMemory = 0;
        options.heapSize = 150000;
        options.partitions = {{"nvs", 24576},           {"otadata", 8192},      {"phy_init", 4096},
                              {"qvapp_0", 1966080},     {"qvapp_1(*)", 1966080}, {"storage", 1000000}};
        options.freeSpace = 250000;
        options.drivers = {{"led", 8194, 2}, {"adc1", 8198, 34}, {"strip", 8199, 5}};
        return options;
    }

    // Lets the reply of the double arrive, if one comes.
    bool windowsOpen(std::size_t count) { return endToEndUntil([&] { return handler->windows.size() >= count; }); }

    std::shared_ptr<ReplyOpensWindow> handler = std::make_shared<ReplyOpensWindow>();
};


TEST_F(DeviceInfoEndToEndTest, TheDoublesReplyOpensItsReportWithTheLinkingGateAndItsPins)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble(exampleDevice()));
    QString const key = QString::fromStdString(device->deviceKey());
    // The loading chain fills the mirror as the device list does.
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    ASSERT_TRUE(endToEndUntil([&] { return !Commands::TextOf(Commands::MirrorValue(key, {"drv", "sys", "var", "heapSize"})).isEmpty(); }));
    device->forget();

    askDeviceInfo();
    ASSERT_TRUE(windowsOpen(1));
    EXPECT_EQ(device->commands(), std::vector<std::string>{"DeviceInfo"});
    std::vector<std::string> const calls = device->callTexts();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sys.deviceInfo()"), calls.end());
    // The response script copied the pin map into the mirror.
    EXPECT_EQ(Commands::KeysOf(Commands::MirrorValue(key, {"pinMap"})), (QStringList{"2", "34", "5"}));

    std::shared_ptr<winAboutDevice> const window = handler->windows[0];
    EXPECT_EQ(window->Title(), "About test_dev1");
    ravik::DesktopListBox& list = *window->BoxAbout();
    QStringList const rows = treeRows(list);
    for (char const* row : {"0:Device Name|test_dev1", "0:MAC Address|24:0A:C4:01:02:03", "0:Enviroment|ESP32",
                            "0:Kelvra Version|2.0.5", "0:Free RAM|146.48 KB", "0:Used RAM|173.52 KB",
                            "0:Installed RAM|320.00 KB", "0:External SPI RAM|0 Bytes", "0:App storage A|1.92 MB",
                            "0:App storage B(*)|1.92 MB", "0:User storage|976.56 KB", "0:User storage used|732.42 KB",
                            "0:User storage free|244.14 KB", "0:Total Flash Size|4.84 MB", "0:+Pins used|3"})
        EXPECT_TRUE(rows.contains(QLatin1String(row))) << row;
    QString const owner = QString::fromStdString(device->address());
    EXPECT_TRUE(rows.contains("0:Owner|" + owner));

    // The routing table's entry of the double: the TCP link it came over.
    auto table = std::dynamic_pointer_cast<ravik::Dictionary>(
        ravik::QtHost::frameworkObject(*Globals::qvSys->GetConnectionData()));
    ASSERT_TRUE(table && table->HasKey(owner));
    auto route = table->Value(owner).ObjectValue<ravik::Dictionary>();
    QString const hops = route->Value(QStringLiteral("Hops")).StringValue();
    EXPECT_EQ(rowsBetween(rows, "Connection", "Hops"), (QStringList{"0:Connection|", "0:Gate|tcpLink", "0:Hops|" + hops}));
    int const separatorBefore = rowOf(list, "Connection") - 1;
    EXPECT_EQ(list.CellTextAt(separatorBefore, 0), winAboutDevice::SeparatorLabel);
    EXPECT_EQ(list.CellTextAt(rowOf(list, "RAM") - 1, 0), winAboutDevice::SeparatorLabel);

    int const pins = rowOf(list, "Pins used");
    list.RowExpandedAt(pins, true);
    list.RowExpandedAt(pins, false);
    list.RowExpandedAt(pins, true);
    EXPECT_EQ(treeRows(list).mid(pins + 1), (QStringList{"1:2|led", "1:34|adc1", "1:5|strip"}));
    qvtest::screenshot(window->widget(), QStringLiteral("about-device-double"));

    // A second request opens a second window; closing one keeps the other.
    askDeviceInfo();
    ASSERT_TRUE(windowsOpen(2));
    EXPECT_NE(handler->windows[1], window);
    EXPECT_EQ(handler->windows[1]->Title(), "About test_dev1");
    window->MenuAction(QStringLiteral("FileClose"));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_FALSE(handler->windows[1]->IsClosed());
}

TEST_F(DeviceInfoEndToEndTest, AnErrorReplyShowsItsTextAndASilentDeviceGetsNoWindow)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble(exampleDevice()));
    ASSERT_TRUE(device->setFault({"error", "DeviceInfo", 0, 1, "info store busy"}));
    std::size_t const dialogs = ravik::Dialogs::Requests().size();
    askDeviceInfo();
    ASSERT_TRUE(endToEndUntil([&] { return ravik::Dialogs::Requests().size() > dialogs; }));
    EXPECT_TRUE(ravik::Dialogs::Requests().back().text.contains(QStringLiteral("info store busy")));
    EXPECT_EQ(handler->errors, 1);
    EXPECT_TRUE(openWindowsOf<winAboutDevice>().empty());

    // A request the device leaves unanswered, then one it answers: the
    // double takes them in order, so by the second reply the first would
    // have come. Only the second opens a window, and nothing waited.
    ASSERT_TRUE(device->setFault({"silent", "DeviceInfo", 0, 1, ""}));
    device->forget();
    askDeviceInfo();
    askDeviceInfo();
    ASSERT_TRUE(windowsOpen(1));
    qvtest::flushEvents();
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"DeviceInfo", "DeviceInfo"}));
    EXPECT_EQ(handler->windows.size(), 1u);
    EXPECT_EQ(openWindowsOf<winAboutDevice>().size(), 1u);
}

TEST_F(DeviceInfoEndToEndTest, AReplyWithoutAPartitionMapOpensTheRowsSoFarAndSaysSo)
{
    ASSERT_TRUE(started);
    qvtest::DoubleOptions options = exampleDevice();
    options.noPartitions = true;
    ASSERT_TRUE(startDouble(options));
    askDeviceInfo();
    ASSERT_TRUE(windowsOpen(1));
    QStringList const rows = treeRows(*handler->windows[0]->BoxAbout());
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.mid(rows.size() - 2), (QStringList{"0:Flash|", "0:Partition map|missing"}));
    EXPECT_TRUE(rows.contains("0:Installed RAM|320.00 KB"));
    EXPECT_TRUE(handler->windows[0]->Visible());
    // Nothing reached the handler of unhandled failures, whose window would
    // end the application.
    EXPECT_TRUE(openWindowsOf<winError>().empty());
}
