// Selecting a device or a driver loads it into the main window's pages:
// the local device at once from the value tree, a remote device through
// the chain of replies that starts with its configuration.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/firmware/winUserSwitch.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/ContextualClick.h"

bool winQVDesigner::loadableNames(QString const& device, QString const& driver)
{
    QString refused;
    if (!Commands::IsLocalDevice(device) && !ScriptText::IsDeviceKey(device))
        refused = QStringLiteral("Device ") + device;
    else if (!driver.isEmpty() && !ScriptText::IsIdentifier(driver))
        refused = QStringLiteral("Driver ") + driver;
    if (refused.isEmpty())
        return true;
    lblInfo()->Text(refused + QStringLiteral(" has a name that cannot be loaded"));
    return false;
}

void winQVDesigner::BoxDevices_SelectionChanged(ravik::DesktopListBox& list)
{
    if (isSetControl)
        return;
    int const row = list.SelectedRowIndex();
    if (row < 0) {
        Reset_Interface();
        return;
    }
    // The click that opens the context menu loads nothing.
    if (ravik::IsContextualClick())
        return;
    BoxDevices_Selected(row);
}

void winQVDesigner::BoxDevices_Selected(int row)
{
    QString const device = BoxDevices()->CellTextAt(row, 0);
    if (Commands::IsLocalDevice(device)) {
        BoxDriver_Show(false);
        BoxDriver_Available(device);
        CtrlControls()->Init(device, dictDriverList, QStringLiteral("sys"));
        ShowLinkStates();
        CtrlConfig()->Init(device, QStringLiteral("sys"));
        CtrlEvents()->Init(device, QStringLiteral("sys"));
        CtrlMacros()->Init(device, QStringLiteral("sys"));
        CtrlMessages()->Init(device, QStringLiteral("sys"));
        showPage(PageControl);
        return;
    }

    Reset_Interface();
    if (!loadableNames(device, {}))
        return;
    QString const user = Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "cfg", "user"}));
    if (user.contains(QStringLiteral("default"), Qt::CaseInsensitive)) {
        // A device still on the default user is not loaded: its user data
        // are changed first, or a saved configuration is restored.
        auto dialog = ravik::DesktopWindow::Implicit<winUserSwitch>();
        dialog->Init(device, true);
        dialog->ShowModal();
        if (ravik::same(Globals_lib::dState, QStringLiteral("Restore")))
            Cmd_ConfigRestore(device);
        return;
    }
    Commands::Cmd_GetConfig(device, QStringLiteral("sys"), self(), false);
    awaitAnswer(device, QStringLiteral("GetConfig"));
}

void winQVDesigner::Reset_Interface()
{
    BoxDriver()->RemoveAllRows();
    CtrlControls()->Reset();
    CtrlPlugins()->Reset();
    CtrlEvents()->Reset(true);
    CtrlMessages()->Reset(true);
    CtrlMacros()->Reset(true);
    CtrlConfig()->Reset();
    Cmd_TimerUpdateStop();
}

void winQVDesigner::BoxDriver_SelectionChanged(ravik::DesktopListBox& list)
{
    if (isSetControl || ravik::IsContextualClick())
        return;
    BoxDriver_Selected(list.SelectedRowIndex());
}

void winQVDesigner::BoxDriver_Selected(int row)
{
    int const deviceRow = BoxDevices()->SelectedRowIndex();
    if (deviceRow < 0)
        return;
    if (row < 0) {
        CtrlConfig()->Reset();
        return;
    }
    QString const device = BoxDevices()->CellTextAt(deviceRow, 0);
    QString const driver = BoxDriver()->CellTextAt(row, 0);
    if (!loadableNames(device, driver))
        return;
    if (!Commands::IsLocalDevice(device)) {
        Commands::Cmd_GetConfig(device, driver, self(), false);
        awaitAnswer(device, QStringLiteral("GetConfig"));
        return;
    }
    CtrlControls()->Init(device, dictDriverList, driver);
    ShowLinkStates();
    CtrlConfig()->Init(device, driver);
    CtrlEvents()->Init(device, driver);
    CtrlMacros()->Init(device, driver);
    CtrlMessages()->Init(device, driver);
    CtrlControls()->Update(device, driver, nullptr);
}
