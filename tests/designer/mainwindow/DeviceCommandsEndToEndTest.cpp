// The device and driver commands of the main window's context menus,
// offscreen against the device double on loopback: each choice is checked
// at the double's journal and in the window.

#include "designer/app/Commands.h"
#include "designer/composer/winMessenger.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSleep.h"
#include "designer/dialogs/winText.h"
#include "designer/firmware/winUserSwitch.h"
#include "designer/editors/Ctrl_Events.h"
#include "designer/mainwindow/PagePlaceholder.h"
#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/panes/Ctrl_PlugIn.h"
#include "designer/monitor/winLog.h"
#include "designer/valuetools/QVBrowser.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/Screenshot.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

std::vector<std::string> const LoadingChain = {"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib",
                                               "ReadAll"};

bool hasCall(std::vector<std::string> const& calls, std::string const& start)
{
    return std::any_of(calls.begin(), calls.end(), [&](std::string const& call) { return call.rfind(start, 0) == 0; });
}

} // namespace

class DeviceCommandsEndToEndTest : public AppWithDeviceDouble {
protected:
    // The double listed, selected and loaded; its journal emptied.
    bool loaded(qvtest::DoubleOptions options = {})
    {
        if (!startDouble(std::move(options)))
            return false;
        devices().SelectedRowIndex(deviceRow());
        if (!journalIs(LoadingChain)) {
            ADD_FAILURE() << "loading chain: " << ::testing::PrintToString(device->commands());
            return false;
        }
        return settled() && device->forget();
    }
    // The double's journal holds these requests, in order. The answers to
    // the scans of the start may still come, and their requests are left
    // out.
    bool journalIs(std::vector<std::string> const& expected)
    {
        return endToEndUntil([&] {
            std::vector<std::string> cmds = device->commands();
            cmds.erase(std::remove(cmds.begin(), cmds.end(), "ScanDevices"), cmds.end());
            return cmds == expected;
        });
    }
    // Every answer to what was sent before has been handled: the link and
    // the double keep the order, so the answer to a ReadAll sent now comes
    // after them. The ReadAll stays in the journal.
    bool settled()
    {
        auto sentinel = std::make_shared<NotingHandler>();
        Commands::Cmd_ReadAll(key(), sentinel);
        return endToEndUntil([&] { return !sentinel->replies.empty(); });
    }
    QString key() const { return QString::fromStdString(device->deviceKey()); }
    // Selects the driver and waits for the configuration that selecting it
    // fetches; the journal is emptied then.
    bool selectDriver(QString const& name)
    {
        drivers().SelectedRowIndex(-1);
        device->forget();
        drivers().SelectedRowIndex(int(driverNames().indexOf(name)));
        return journalIs({"GetConfig"}) && settled() && device->forget();
    }

    // Opens a list's context menu as a right click does and chooses the
    // entry (a sub-menu's entry too), then acts the user's part in the
    // dialogs that follow; false when nothing was chosen.
    bool choose(ravik::DesktopListBox& list, QString const& caption,
                std::vector<ravik::Dialogs::WindowAnswer> const& dialogs = {})
    {
        ravik::Dialogs::QueueChoice(caption);
        for (auto const& answer : dialogs)
            ravik::Dialogs::QueueWindowAnswer(answer);
        return list.ShowContextualMenu(5, 5);
    }
    static ravik::Dialogs::WindowAnswer answerAsk(QString const& text)
    {
        return [text](ravik::DesktopWindow& dialog) {
            auto& ask = dynamic_cast<winAsk&>(dialog);
            ask.fldAnswer()->Text(text);
            ask.btnOK()->Press();
        };
    }
    // The message boxes shown so far, and the text of the last one.
    static std::vector<QString> boxes() { return messageBoxTexts(); }
    static std::size_t dialogCount() { return boxes().size(); }
    static QString lastDialogText() { return boxes().empty() ? QString() : boxes().back(); }
    QString status() { return control<ravik::DesktopLabel>("lblInfo").Text(); }
    // What the double's journal holds of one call.
    bool callSeen(std::string const& start)
    {
        return endToEndUntil([&] { return hasCall(device->callTexts(), start); });
    }
    // Nothing reached the double before a request sent now: the link keeps
    // the order, so a ReadAll that arrives first proves it.
    bool nothingSentBefore()
    {
        Commands::Cmd_ReadAll(key(), main);
        return journalIs({"ReadAll"});
    }
    // The menu a right click would show, as "caption" and
    // "caption[sub,sub]" joined by "|".
    static QString captions(ravik::DesktopMenuItem const& item)
    {
        QStringList out;
        for (int i = 0; i < item.Count(); ++i) {
            auto const child = item.MenuAt(i);
            out << (child->Count() > 0
                        ? child->Text() + QLatin1Char('[') + captions(*child).replace(QLatin1Char('|'), QLatin1Char(','))
                              + QLatin1Char(']')
                        : child->Text());
        }
        return out.join(QLatin1Char('|'));
    }
    QString driverMenu()
    {
        ravik::DesktopMenuItem base;
        main->BoxDriver_ConstructContextualMenu(drivers(), base, 0, 0);
        return captions(base);
    }
    QString deviceMenu()
    {
        ravik::DesktopMenuItem base;
        main->BoxDevices_ConstructContextualMenu(devices(), base, 0, 0);
        return captions(base);
    }
    // The double's OTA flag in the application's device mirror.
    void mirrorOta(std::optional<bool> ota)
    {
        qv2core::PNewValue sys = qv2core::System::globalVals["dev"][device->deviceKey()]["drv"]["sys"];
        if (ota)
            sys["ota"] = *ota;
        else
            sys.erase(std::string("ota"));
    }
    QString logText() { return ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text(); }
};

TEST_F(DeviceCommandsEndToEndTest, TheDriverMenuOffersWhatTheSelectedDriverTakes)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    QString const plain = QStringLiteral("Get Config|Change Name|-|Remove|Messenger");
    QString const gate = QStringLiteral("Get Config|Change Name|-|Log[On,Off]|-|Remove|Messenger");
    struct Case {
        char const* name;
        bool deviceSelected;
        QString driver; // empty: no driver row selected
        QString menu;
    };
    for (Case const& c : {Case{"system driver", true, QStringLiteral("sys"), {}},
                          Case{"plain driver", true, QStringLiteral("led"), plain},
                          Case{"gate with logTo", true, QStringLiteral("tcpServer"), gate},
                          Case{"no driver", true, {}, {}}, Case{"no device", false, {}, {}}}) {
        SCOPED_TRACE(c.name);
        if (!c.deviceSelected)
            devices().SelectedRowIndex(-1);
        // Selecting a driver fetches its configuration: the menu follows
        // the driver's map as it arrives.
        drivers().SelectedRowIndex(c.driver.isEmpty() ? -1 : int(driverNames().indexOf(c.driver)));
        EXPECT_TRUE(endToEndUntil([&] { return driverMenu() == c.menu; }, std::chrono::seconds(5)))
            << driverMenu().toStdString();
        // An empty menu pops up nothing, so nothing can be chosen.
        if (c.menu.isEmpty()) {
            EXPECT_FALSE(drivers().ShowContextualMenu(5, 5));
        }
    }
}

TEST_F(DeviceCommandsEndToEndTest, TheDeviceMenuFollowsTheRowAndTheMirror)
{
    ASSERT_TRUE(started);
    qvtest::DoubleOptions options;
    options.env = "ESP32S3";
    ASSERT_TRUE(startDouble(options));
    QString const energy = QStringLiteral(
        "About|ReadAll|-|Change User Data|-|Energy Saver[Deep Sleep,Light Sleep,80MHz,160MHz,240MHz]|-|Reset|"
        "Reset Restart Count|Factory Reset|-|");
    QString const remote = energy + QStringLiteral("Configuration[Restore,-,BackUp,BackUpAll,-,Driver Config]");
    QString const restoreOnly = energy + QStringLiteral("Configuration[Restore]");
    struct Case {
        char const* name;
        int row;     // -1: none selected; 0: the local device; 1: the double
        QString key; // the row's key, when not the double's own
        std::optional<bool> ota;
        QString menu;
    };
    for (Case const& c : {Case{"no row", -1, {}, std::nullopt, {}},
                          Case{"local", 0, {}, std::nullopt, "About|ReadAll|-|PlugIn Log[On,Off]|-|Factory Reset"},
                          Case{"remote, no ota", 1, {}, std::nullopt, remote},
                          Case{"remote, ota false", 1, {}, false, remote},
                          Case{"remote, ota true", 1, {}, true, remote + "|OTA Upload"},
                          Case{"default project", 1, QStringLiteral("default_dev1"), std::nullopt, restoreOnly},
                          Case{"default anywhere, any case", 1, QStringLiteral("myDEFAULT_dev1"), std::nullopt,
                               restoreOnly}}) {
        SCOPED_TRACE(c.name);
        mirrorOta(c.ota);
        int const doubleRow = deviceRow() >= 0 ? deviceRow() : 1;
        devices().CellTextAt(doubleRow, 0, c.key.isEmpty() ? key() : c.key);
        devices().SelectedRowIndex(c.row == 1 ? doubleRow : c.row);
        EXPECT_EQ(deviceMenu(), c.menu);
        if (c.ota == true) {
            ravik::DesktopMenuItem base;
            main->BoxDevices_ConstructContextualMenu(devices(), base, 0, 0);
            EXPECT_EQ(base.MenuAt(base.Count() - 1)->Tag().StringValue(), QStringLiteral("ESP32S3"));
        }
        devices().CellTextAt(doubleRow, 0, key());
    }
}

TEST_F(DeviceCommandsEndToEndTest, RenameAndRemoveOnTheDoubleChangeItsDriversAndTheList)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());

    // A 15-character answer renames to its first 12 characters; the list
    // is loaded again from the double.
    ASSERT_TRUE(selectDriver(QStringLiteral("led")));
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Change Name"), {answerAsk(QStringLiteral("statusLight1234"))}));
    ASSERT_TRUE(callSeen("sys.renameDriver(led,statusLight1)")) << ::testing::PrintToString(device->callTexts());
    ASSERT_TRUE(endToEndUntil([&] { return driverNames() == QStringList{"adc1", "statusLight1", "sys", "tcpServer"}; }))
        << driverNames().join(',').toStdString();
    // The device is loaded again, to the end of its chain.
    ASSERT_TRUE(journalIs({"DriverRename", "GetConfig", "GetEvents", "GetMacros", "GetMessages", "ReadAll"}))
        << ::testing::PrintToString(device->commands());
    ASSERT_TRUE(settled());
    EXPECT_EQ(device->run("{return(lib.val.contains(drv,\"statusLight1\"));}"), "true");

    // A taken name: the engine's text is shown, list and mirror stay.
    ASSERT_TRUE(selectDriver(QStringLiteral("adc1")));
    std::size_t const dialogs = dialogCount();
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Change Name"), {answerAsk(QStringLiteral("statusLight1"))}));
    ASSERT_TRUE(endToEndUntil([&] { return dialogCount() > dialogs; }));
    EXPECT_TRUE(lastDialogText().startsWith(QStringLiteral("Device ") + key() + QStringLiteral(" answered DriverRename with an error:")))
        << lastDialogText().toStdString();
    EXPECT_TRUE(hasCall(device->callTexts(), "sys.renameDriver(adc1,statusLight1)"));
    EXPECT_EQ(driverNames(), (QStringList{"adc1", "statusLight1", "sys", "tcpServer"}));
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(key(), {"drv", "adc1", "driverID"})), QStringLiteral("8198"));

    // Remove asks first: Cancel sends nothing, OK removes the driver.
    ASSERT_TRUE(selectDriver(QStringLiteral("adc1")));
    auto press = [](bool ok) {
        return [ok](ravik::DesktopWindow& dialog) {
            auto& box = dynamic_cast<winMsg&>(dialog);
            (ok ? box.btnOk() : box.btnCancel())->Press();
        };
    };
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Remove"), {press(false)}));
    EXPECT_TRUE(nothingSentBefore());
    ASSERT_TRUE(device->forget());
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Remove"), {press(true)}));
    ASSERT_TRUE(callSeen("sys.removeDriver(adc1)")) << ::testing::PrintToString(device->commands())
                                                    << ::testing::PrintToString(device->callTexts());
    ASSERT_TRUE(endToEndUntil([&] { return driverNames() == QStringList{"statusLight1", "sys", "tcpServer"}; }))
        << driverNames().join(',').toStdString();
    EXPECT_EQ(Commands::MirrorValue(key(), {"drv", "adc1"}).Type(), qv2core::V_NONE);
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(DeviceCommandsEndToEndTest, AnInstallUnderATakenNameShowsTheErrorAndLeavesListAndMirror)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    QStringList const before = driverNames();
    std::size_t const dialogs = dialogCount();
    ravik::Dialogs::QueueWindowAnswer(answerAsk(QStringLiteral("led")));
    main->dropDriverTile(QStringLiteral("neopixel"), 8199);
    ASSERT_TRUE(endToEndUntil([&] { return dialogCount() > dialogs; }));
    EXPECT_TRUE(lastDialogText().contains(QStringLiteral("Driver Name allready exists"))) << lastDialogText().toStdString();
    EXPECT_TRUE(hasCall(device->callTexts(), "sys.loadDriver(led,8199,"));
    EXPECT_EQ(driverNames(), before);
    // The refused name did not overwrite the driver of that name.
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(key(), {"drv", "led", "driverID"})), QStringLiteral("8194"));
}

TEST_F(DeviceCommandsEndToEndTest, ARestartEmptiesRowListAndPagesAtOnceAndTheDoubleStartsOnceMore)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    std::string const starts = device->get("drv.sys.var.starts").value_or("?");
    // The reply comes late, so what the window shows before it is seen.
    ASSERT_TRUE(device->setFault({"slow", "Reset", 2000, 1, {}}));
    ASSERT_TRUE(choose(devices(), QStringLiteral("Reset")));

    EXPECT_EQ(deviceRow(), -1);
    EXPECT_EQ(drivers().RowCount(), 0);
    EXPECT_TRUE(control<Ctrl_Controls>("CtrlControls").arrayCtrl.empty());
    EXPECT_TRUE(control<Ctrl_Config>("CtrlConfig").deviceName().isEmpty());
    // The Event, Message and Macro pages keep their device's name but show
    // nothing of it.
    Ctrl_Events& events = control<Ctrl_Events>("CtrlEvents");
    EXPECT_EQ(events.popLocation()->RowCount(), 0);
    EXPECT_EQ(events.BoxEvents()->RowCount(), 0);
    Ctrl_Messages& messages = control<Ctrl_Messages>("CtrlMessages");
    EXPECT_EQ(messages.popLocation()->RowCount(), 0);
    EXPECT_EQ(messages.BoxMessages()->RowCount(), 0);
    Ctrl_Macros& macros = control<Ctrl_Macros>("CtrlMacros");
    EXPECT_EQ(macros.popLocation()->RowCount(), 0);
    EXPECT_EQ(macros.BoxMacros()->RowCount(), 0);
    EXPECT_EQ(macros.popDeviceOnline()->RowCount(), 0);
    EXPECT_EQ(macros.popDeviceDriver()->RowCount(), 0);
    EXPECT_EQ(Commands::MirrorValue(key(), {}).Type(), qv2core::V_NONE);
    ASSERT_TRUE(callSeen("sys.reset()"));
    EXPECT_EQ(device->get("drv.sys.var.starts"), std::to_string(std::stoll(starts) + 1));
    // A scan lists the device again.
    EXPECT_TRUE(relist());
}

TEST_F(DeviceCommandsEndToEndTest, DeepSleepSendsTheDialogsTimeAndTheDoubleSleepsThrough)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    auto sleepFor = [](QString const& days, bool ok) {
        return [days, ok](ravik::DesktopWindow& dialog) {
            auto& sleep = dynamic_cast<winSleep&>(dialog);
            sleep.fldDay()->Text(days);
            if (ok)
                sleep.btnOK()->Press();
            else
                sleep.Close();
        };
    };
    // Closed without OK: nothing is sent.
    ASSERT_TRUE(choose(devices(), QStringLiteral("Deep Sleep"), {sleepFor(QStringLiteral("1"), false)}));
    EXPECT_TRUE(nothingSentBefore());
    ASSERT_TRUE(device->forget());

    ASSERT_TRUE(choose(devices(), QStringLiteral("Deep Sleep"), {sleepFor(QStringLiteral("1"), true)}));
    ASSERT_TRUE(callSeen("sys.deepSleep(86400000)")) << ::testing::PrintToString(device->callTexts());
    // Asleep, the double takes no request and answers none.
    ASSERT_TRUE(device->forget());
    auto asker = std::make_shared<NotingHandler>();
    Commands::Cmd_ReadAll(key(), asker);
    ASSERT_TRUE(endToEndUntil([&] {
        auto const requests = device->requests();
        return !requests.empty() && requests.back().fault == "asleep";
    }));
    EXPECT_FALSE(endToEndUntil([&] { return !asker->replies.empty() || !asker->errors.empty(); }, std::chrono::seconds(1)));
}

TEST_F(DeviceCommandsEndToEndTest, TheClockSpeedReachesTheDoubleAndItsConfigurationTheMirror)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    // Light sleep does nothing at all.
    ASSERT_TRUE(choose(devices(), QStringLiteral("Light Sleep")));
    EXPECT_TRUE(nothingSentBefore());
    ASSERT_TRUE(device->forget());

    ASSERT_TRUE(choose(devices(), QStringLiteral("240MHz")));
    ASSERT_TRUE(callSeen("sys.setSpeed(240)"));
    ASSERT_TRUE(endToEndUntil([&] {
        return Commands::TextOf(Commands::MirrorValue(key(), {"drv", "sys", "cfg", "speed"})) == QLatin1String("240");
    }));
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(key(), {"drv", "sys", "cfg", "device"})).toStdString(),
              device->options().device);

    // A refusal is shown with the device's text and keeps the mirror.
    ASSERT_TRUE(device->setFault({"error", "Speed", 0, 1, "clock locked"}));
    std::size_t const dialogs = dialogCount();
    ASSERT_TRUE(choose(devices(), QStringLiteral("80MHz")));
    ASSERT_TRUE(endToEndUntil([&] { return dialogCount() > dialogs; }));
    EXPECT_TRUE(lastDialogText().contains(QStringLiteral("clock locked"))) << lastDialogText().toStdString();
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(key(), {"drv", "sys", "cfg", "speed"})), QStringLiteral("240"));
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(key(), {"drv", "sys", "cfg", "device"})).toStdString(),
              device->options().device);
}

TEST_F(DeviceCommandsEndToEndTest, TheConfigurationDumpShowsEveryDriversSettingsWithSecretsHidden)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    ASSERT_EQ(device->run("{drv.led.cfg.apiKey = \"led-key-77\"; drv.adc1.cfg.password = \"Hunter-2\"; return(1);}"),
              "1");
    ASSERT_TRUE(choose(devices(), QStringLiteral("Driver Config")));
    std::shared_ptr<winText> const text = winText::Instance();
    QString const title = key() + QStringLiteral("_DriverConfig");
    ASSERT_TRUE(endToEndUntil([&] { return text->Title() == title; }));
    QString const shown = text->fldText()->Text();
    for (char const* driver : {"\"led\"", "\"adc1\"", "\"sys\"", "\"tcpServer\"", "\"apiKey\"", "\"password\""})
        EXPECT_TRUE(shown.contains(QLatin1String(driver))) << driver << "\n" << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\"***\"")));
    EXPECT_FALSE(shown.contains(QStringLiteral("led-key-77")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Hunter-2")));
    EXPECT_EQ(text->fType, QStringLiteral("json"));
    qvtest::screenshot(text->widget(), QStringLiteral("driver-config-dump"));

    // The local device gets no dump.
    devices().SelectedRowIndex(0);
    ASSERT_TRUE(device->forget());
    text->Title(QStringLiteral("untouched"));
    ASSERT_TRUE(main->BoxDevices_ContextualMenuItemSelected(devices(), *std::make_shared<ravik::DesktopMenuItem>(
                                                                         QStringLiteral("Driver Config"))));
    EXPECT_TRUE(nothingSentBefore());
    EXPECT_EQ(text->Title(), QStringLiteral("untouched"));
}

TEST_F(DeviceCommandsEndToEndTest, TheGatesLogReachesTheLogWindowUntilItIsSwitchedOff)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(selectDriver(QStringLiteral("tcpServer")));

    std::size_t const dialogs = dialogCount();
    ASSERT_TRUE(choose(drivers(), QStringLiteral("On")));
    ASSERT_TRUE(journalIs({"LogOn"}));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(device->run("{lib.log(\"first line from the double\"); return(1);}"));
    ASSERT_TRUE(endToEndUntil([&] { return logText().contains(QStringLiteral("first line from the double")); }))
        << logText().toStdString();

    // Off: no error, the lines stop and the double still answers.
    ASSERT_TRUE(device->forget());
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Off")));
    ASSERT_TRUE(journalIs({"LogOn"}));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(device->run("{lib.log(\"second line from the double\"); return(1);}"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(logText().contains(QStringLiteral("second line from the double")));
    EXPECT_EQ(dialogCount(), dialogs);
}

TEST_F(DeviceCommandsEndToEndTest, TheLogsOfTwoDevicesReachTheLogWindowEachUnderItsDevicesName)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    qvtest::DeviceDouble* const first = device;
    LinkedDouble other;
    other.linkName = "tcpLink2";
    qvtest::DoubleOptions second;
    second.device = "dev2";
    ASSERT_TRUE(other.start(*main, second));
    for (qvtest::DeviceDouble* each : {first, other.device.get()}) {
        SCOPED_TRACE(each->deviceKey());
        device = each;
        ASSERT_TRUE(device->forget());
        devices().SelectedRowIndex(0);
        devices().SelectedRowIndex(each == first ? linked.rowOf(*main) : other.rowOf(*main));
        ASSERT_TRUE(journalIs(LoadingChain)) << ::testing::PrintToString(device->commands());
        ASSERT_TRUE(settled());
        ASSERT_TRUE(selectDriver(QStringLiteral("tcpServer")));
        ASSERT_TRUE(choose(drivers(), QStringLiteral("On")));
        ASSERT_TRUE(journalIs({"LogOn"}));
        ASSERT_TRUE(settled());
    }
    for (qvtest::DeviceDouble* each : {first, other.device.get()})
        ASSERT_TRUE(each->run("{lib.log(\"ping from " + each->options().device + "\"); return(1);}"));
    for (qvtest::DeviceDouble* each : {first, other.device.get()}) {
        QString const line = QString::fromStdString(each->address() + " ping from " + each->options().device);
        EXPECT_TRUE(endToEndUntil([&] { return logText().contains(line); })) << logText().toStdString();
    }
    device = first;
}

TEST_F(DeviceCommandsEndToEndTest, TheDesktopsOwnGatesOfferNoLogSwitch)
{
    ASSERT_TRUE(started);
    devices().SelectedRowIndex(0);
    QStringList const gates = driverNames().filter(QRegularExpression(QStringLiteral("^(mqtt|udp)")));
    ASSERT_FALSE(gates.isEmpty()) << driverNames().join(',').toStdString();
    for (QString const& gate : gates) {
        SCOPED_TRACE(gate.toStdString());
        drivers().SelectedRowIndex(int(driverNames().indexOf(gate)));
        EXPECT_FALSE(driverMenu().contains(QStringLiteral("Log"))) << driverMenu().toStdString();
    }
}

TEST_F(DeviceCommandsEndToEndTest, LocalDriversAreInstalledRenamedAndRemovedInTheEngineAtOnce)
{
    ASSERT_TRUE(started);
    devices().SelectedRowIndex(0);
    QString const local = devices().CellTextAt(0, 0);
    ravik::Dialogs::QueueWindowAnswer(answerAsk(QStringLiteral("fetcher")));
    main->dropDriverTile(QStringLiteral("httpclient"), 61450);
    ASSERT_TRUE(driverNames().contains(QStringLiteral("fetcher"))) << driverNames().join(',').toStdString();

    // Errors of the local engine are shown as a device's are.
    struct Case {
        char const* name;
        std::function<void()> act;
        QString cmd;
    };
    for (Case const& c :
         {Case{"install under a taken name",
               [&] {
                   ravik::Dialogs::QueueWindowAnswer(answerAsk(QStringLiteral("fetcher")));
                   main->dropDriverTile(QStringLiteral("httpclient"), 61450);
               },
               QStringLiteral("DriverInstall")},
          Case{"rename to a taken name",
               [&] {
                   drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("fetcher"))));
                   ASSERT_TRUE(choose(drivers(), QStringLiteral("Change Name"), {answerAsk(QStringLiteral("mqtt"))}));
               },
               QStringLiteral("DriverRename")}}) {
        SCOPED_TRACE(c.name);
        QStringList const before = driverNames();
        std::size_t const shown = dialogCount();
        c.act();
        ASSERT_EQ(dialogCount(), shown + 1);
        EXPECT_TRUE(lastDialogText().startsWith(QStringLiteral("Device ") + local + QStringLiteral(" answered ") + c.cmd
                                                + QStringLiteral(" with an error:")))
            << lastDialogText().toStdString();
        EXPECT_EQ(driverNames(), before);
    }

    // A 15-character name keeps its first 12.
    drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("fetcher"))));
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Change Name"), {answerAsk(QStringLiteral("fetcherNumber15"))}));
    EXPECT_TRUE(driverNames().contains(QStringLiteral("fetcherNumbe"))) << driverNames().join(',').toStdString();
    EXPECT_FALSE(driverNames().contains(QStringLiteral("fetcher")));
    EXPECT_NE(Commands::TreeValue({"drv", "fetcherNumbe"}).Type(), qv2core::V_NONE);

    drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("fetcherNumbe"))));
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Remove"), {[](ravik::DesktopWindow& dialog) {
                           dynamic_cast<winMsg&>(dialog).btnOk()->Press();
                       }}));
    EXPECT_FALSE(driverNames().contains(QStringLiteral("fetcherNumbe")));
    EXPECT_EQ(Commands::TreeValue({"drv", "fetcherNumbe"}).Type(), qv2core::V_NONE);
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(DeviceCommandsEndToEndTest, ChangeUserDataOpensTheDialogForTheRowAndRescansAfterOk)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    auto userSwitch = [](bool save) {
        return [save](ravik::DesktopWindow& dialog) {
            auto& window = dynamic_cast<winUserSwitch&>(dialog);
            EXPECT_EQ(window.Title(), QStringLiteral("Change User Data"));
            EXPECT_FALSE(window.btnRestore()->Visible());
            EXPECT_EQ(window.fldDevice()->Text(), QStringLiteral("dev1"));
            (save ? window.btnSave() : window.btnCancel())->Press();
        };
    };
    // Cancel changes nothing.
    ASSERT_TRUE(choose(devices(), QStringLiteral("Change User Data"), {userSwitch(false)}));
    EXPECT_TRUE(nothingSentBefore());
    EXPECT_GE(deviceRow(), 0);
    ASSERT_TRUE(device->forget());

    control<ravik::DesktopLabel>("lblInfo").Text(QStringLiteral("Info"));
    ASSERT_TRUE(choose(devices(), QStringLiteral("Change User Data"), {userSwitch(true)}));
    EXPECT_EQ(status(), QStringLiteral("Present user is ")
                            + Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})));
    ASSERT_TRUE(callSeen("sys.setUserData(")) << ::testing::PrintToString(device->callTexts());
    // The rescan lists the device again.
    EXPECT_TRUE(endToEndUntil([&] {
        auto const cmds = device->commands();
        return std::find(cmds.begin(), cmds.end(), "ScanDevices") != cmds.end();
    })) << ::testing::PrintToString(device->commands());
    EXPECT_TRUE(endToEndUntil([&] { return deviceRow() >= 0; }));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(DeviceCommandsEndToEndTest, ASilentDoubleChangesNothingAndHoldsNothingUp)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(selectDriver(QStringLiteral("adc1")));
    ASSERT_TRUE(device->setFault({"silent", "*", 0, 0, {}}));
    QStringList const before = driverNames();
    QString const speed = Commands::TextOf(Commands::MirrorValue(key(), {"drv", "sys", "cfg", "speed"}));
    std::size_t const shown = dialogCount();
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Remove"), {[](ravik::DesktopWindow& dialog) {
                           dynamic_cast<winMsg&>(dialog).btnOk()->Press();
                       }}));
    ASSERT_TRUE(choose(devices(), QStringLiteral("80MHz")));
    ASSERT_TRUE(choose(devices(), QStringLiteral("Driver Config")));
    ASSERT_TRUE(endToEndUntil([&] {
        auto const requests = device->requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](qvtest::RecordedRequest const& r) { return r.fault == "silent"; })
               >= 3;
    }));
    // The window answers at once all the same.
    EXPECT_EQ(driverNames(), before);
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(key(), {"drv", "sys", "cfg", "speed"})), speed);
    EXPECT_EQ(dialogCount(), shown);
    ASSERT_TRUE(device->clearFaults());
    ASSERT_TRUE(device->forget());
    EXPECT_TRUE(nothingSentBefore());
}

TEST_F(DeviceCommandsEndToEndTest, MenuEntriesWithoutAMessageOfTheirOwnSendWhatTheySay)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loaded());
    // ReadAll asks the double; on the local row it sends nothing, and
    // neither do the plug-in log switches.
    ASSERT_TRUE(choose(devices(), QStringLiteral("ReadAll")));
    EXPECT_TRUE(journalIs({"ReadAll"}));
    ASSERT_TRUE(device->forget());
    devices().SelectedRowIndex(0);
    for (char const* caption : {"ReadAll", "On", "Off"})
        ASSERT_TRUE(choose(devices(), QString::fromLatin1(caption))) << caption;
    // The local menu offers no clock speed; chosen all the same, it sends
    // nothing.
    ravik::DesktopMenuItem speed(QStringLiteral("240MHz"));
    EXPECT_TRUE(main->BoxDevices_ContextualMenuItemSelected(devices(), speed));
    EXPECT_TRUE(nothingSentBefore());

    // Get Config fetches the driver's configuration again.
    ASSERT_TRUE(device->forget());
    devices().SelectedRowIndex(deviceRow());
    // The script library is mirrored already.
    ASSERT_TRUE(journalIs({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "ReadAll"}));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(selectDriver(QStringLiteral("led")));
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Get Config")));
    ASSERT_TRUE(journalIs({"GetConfig"}));
    EXPECT_EQ(device->requests().front().fields["driver"], "led");

    // Messenger opens the composer for the device and the driver.
    ASSERT_TRUE(choose(drivers(), QStringLiteral("Messenger")));
    auto const composer = ravik::DesktopWindow::Implicit<winMessenger>();
    EXPECT_TRUE(composer->Visible());
    EXPECT_EQ(composer->deviceName, key());
    EXPECT_EQ(composer->driverName, QStringLiteral("led"));
    composer->Close();
}
