// The device and driver commands of the main window's context menus,
// offscreen against the device double on loopback: each choice is checked
// at the double's journal and in the window.

#include "designer/app/Commands.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSleep.h"
#include "designer/dialogs/winText.h"
#include "designer/firmware/winUserSwitch.h"
#include "designer/mainwindow/PagePlaceholder.h"
#include "designer/monitor/winLog.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/Screenshot.h"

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
        if (!chainSeen(LoadingChain))
            return false;
        return device->forget();
    }
    QString key() const { return QString::fromStdString(device->deviceKey()); }
    void selectDriver(QString const& name) { drivers().SelectedRowIndex(int(driverNames().indexOf(name))); }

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
    std::size_t dialogCount() const { return ravik::Dialogs::Requests().size(); }
    QString lastDialogText() const { return ravik::Dialogs::Requests().back().text; }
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
        return chainSeen({"ReadAll"});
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
