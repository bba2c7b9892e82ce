// The Wi-Fi and GPS panes in the application, offscreen, against the device
// double's Wi-Fi and GPS stubs: a scan listed in the device's order, a
// network joined with a name and a password that need escaping, which the
// driver receives unchanged, and the driver's position read into the GPS
// pane.

#include "designer/app/AppGlobals.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/Ctrl_GPS.h"
#include "designer/panes/Ctrl_Wifi.h"
#include "designer/panes/WifiPasswords.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/ui/DesktopHTMLViewer.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopProgressWheel.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"

#include <algorithm>

class ConnectivityPanesEndToEndTest : public AppWithDeviceDouble {
protected:
    // Starts the double with a Wi-Fi driver "wifi" and a GPS driver "gps"
    // and selects it until both panes are there.
    bool load(std::string const& prepare = {})
    {
        qvtest::DoubleOptions options;
        options.drivers = {{"wifi", 8195}, {"gps", 8234}};
        if (!startDouble(options))
            return false;
        if (!prepare.empty() && !device->run(prepare))
            return false;
        device->forget();
        devices().SelectedRowIndex(deviceRow());
        return endToEndUntil([&] { return pane<Ctrl_Wifi>("wifi") && pane<Ctrl_GPS>("gps"); });
    }
    template <class Pane>
    std::shared_ptr<Pane> pane(QString const& driver)
    {
        for (auto const& each : control<Ctrl_Controls>("CtrlControls").arrayCtrl) {
            if (each->driverName == driver)
                return std::dynamic_pointer_cast<Pane>(each);
        }
        return nullptr;
    }
    static bool shown(QString const& text)
    {
        auto const& requests = ravik::Dialogs::Requests();
        return std::any_of(requests.begin(), requests.end(), [&](ravik::DialogRequest const& r) {
            return r.kind == ravik::DialogRequest::Kind::Message && r.text == text;
        });
    }
    static void choose(Ctrl_Master& pane, QString const& entry)
    {
        ravik::DesktopMenuItem item(entry);
        pane.MenuFunctions_Action(item);
    }
    static int rowOf(ravik::DesktopListBox& list, QString const& name)
    {
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.CellTextAt(row, 0) == name)
                return row;
        }
        return -1;
    }
};

TEST_F(ConnectivityPanesEndToEndTest, ANetworkNamedWithQuotesIsJoinedWithItsPasswordUnchanged)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load());
    auto const wifi = pane<Ctrl_Wifi>("wifi");
    choose(*wifi, QStringLiteral("Scan"));
    EXPECT_TRUE(wifi->btnWait()->Visible());
    ASSERT_TRUE(endToEndUntil([&] { return !wifi->btnWait()->Visible(); }));
    ravik::DesktopListBox& list = *wifi->BoxData();
    QStringList names;
    for (int row = 0; row < list.RowCount(); ++row)
        names << list.CellTextAt(row, 0);
    EXPECT_EQ(names.size(), 3);
    EXPECT_TRUE(names.contains("Kitchen") && names.contains("Attic") && names.contains("a\"b\\c")) << names.join(',').toStdString();

    QString const network = QStringLiteral("a\"b\\c");
    QString const password = QStringLiteral("p\"w\\");
    list.SelectedRowIndex(rowOf(list, network));
    wifi->fldPassword()->Text(password);
    choose(*wifi, QStringLiteral("Connect"));
    ASSERT_TRUE(endToEndUntil([] { return shown(QStringLiteral("Connected")); }));
    EXPECT_EQ(device->run("{return(drv.wifi.lastConnect());}"), std::string("a\"b\\c\np\"w\\"));
    EXPECT_EQ(ravik::CredentialStore::Read(WifiPasswords::Account(network)), password);
    // The device's journal has the password masked, as the stub keeps it.
    for (std::string const& line : device->callTexts())
        EXPECT_EQ(line.find("p\"w"), std::string::npos) << line;
}

TEST_F(ConnectivityPanesEndToEndTest, TheGpsPaneListsThePositionTheDeviceReports)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load("{drv.gps.var.latitude = 47.1234; drv.gps.var.longitude = 8.5;}"));
    auto const gps = pane<Ctrl_GPS>("gps");
    QStringList names;
    ASSERT_TRUE(endToEndUntil([&] {
        names.clear();
        for (int row = 0; row < gps->BoxData()->RowCount(); ++row)
            names << gps->BoxData()->CellTextAt(row, 0) + "=" + gps->BoxData()->CellTextAt(row, 1);
        return names.contains("latitude=47.1234") && names.contains("longitude=8.5");
    })) << names.join(',').toStdString();
    // No key is stored: the viewer says where to enter one.
    EXPECT_TRUE(gps->HTMLViewer1()->PlainText().contains(QStringLiteral("Google maps api key missing")));
}
