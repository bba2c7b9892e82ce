// The driver list's context menu: actions on the selected driver of the
// selected device, built anew at each opening and dispatched by caption.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/GlobalPickers.h"
#include "designer/composer/winMessenger.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "ravik/core/TextCompare.h"

namespace {

// Longest driver name a rename keeps.
constexpr int DriverNameLength = 12;

} // namespace

bool winQVDesigner::BoxDriver_ConstructContextualMenu(ravik::DesktopListBox& list, ravik::DesktopMenuItem& base, int,
                                                      int)
{
    int const deviceRow = BoxDevices()->SelectedRowIndex();
    int const driverRow = list.SelectedRowIndex();
    if (deviceRow < 0 || driverRow < 0)
        return true;
    QString const device = BoxDevices()->CellTextAt(deviceRow, 0);
    QString const driver = list.CellTextAt(driverRow, 0);
    if (ravik::same(driver, QStringLiteral("sys")))
        return true;
    auto add = [&base](QString const& caption) {
        auto item = std::make_shared<ravik::DesktopMenuItem>(caption);
        base.AddMenu(item);
        return item;
    };
    QString const sep = ravik::DesktopMenuItem::TextSeparator;
    add(QStringLiteral("Get Config"));
    add(QStringLiteral("Change Name"));
    // A device's gate sends its log to the desktop; the desktop's own log
    // is in the log window already, and has no address to go to.
    std::shared_ptr<ravik::Dictionary> const map = Globals::GetDict_Drivers(device, driver);
    if (!Commands::IsLocalDevice(device) && map && map->HasKey(ravik::Variant(QStringLiteral("LogTo")))) {
        add(sep);
        auto log = add(QStringLiteral("Log"));
        log->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("On")));
        log->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Off")));
    }
    add(sep);
    add(QStringLiteral("Remove"));
    add(QStringLiteral("Messenger"));
    return true;
}

bool winQVDesigner::BoxDriver_ContextualMenuItemSelected(ravik::DesktopListBox& list, ravik::DesktopMenuItem& item)
{
    int const deviceRow = BoxDevices()->SelectedRowIndex();
    int const driverRow = list.SelectedRowIndex();
    if (deviceRow < 0 || driverRow < 0)
        return true;
    QString const device = BoxDevices()->CellTextAt(deviceRow, 0);
    QString const driver = list.CellTextAt(driverRow, 0);
    QString const caption = item.Text();
    auto is = [&caption](char const* name) { return ravik::same(caption, QLatin1String(name)); };

    if (is("Get Config")) {
        // Fetched again as selecting the driver fetches it.
        BoxDriver_Selected(driverRow);
    } else if (is("Change Name")) {
        ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(
            QStringLiteral("Driver Name"), QStringLiteral("Change the name of your driver"), driver);
        QString const answer = Globals_lib::dState;
        if (!answer.isEmpty())
            Cmd_DriverChangeName(driver, answer.left(DriverNameLength));
    } else if (is("Remove")) {
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(QStringLiteral("Driver Remove"),
                                                              QStringLiteral("Are you sure to remove driver"));
        if (ravik::same(Globals_lib::dState, QStringLiteral("Ok")))
            Cmd_DriverRemove(driver);
    } else if (is("Messenger")) {
        auto composer = ravik::DesktopWindow::Implicit<winMessenger>();
        composer->Init_New(device, driver);
        composer->Show();
    } else if (is("On")) {
        Cmd_LogToDesigner(driver, true);
    } else if (is("Off")) {
        Cmd_LogToDesigner(driver, false);
    }
    return true;
}
