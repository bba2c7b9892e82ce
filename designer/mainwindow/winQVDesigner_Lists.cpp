// The device list, the driver list and the replies that reach the main
// window. For now the lists hold the local device only and no drivers.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"

void winQVDesigner::BoxDevices_SelectionChanged(ravik::DesktopListBox&)
{
    if (isSetControl)
        return;
    int const row = BoxDevices()->SelectedRowIndex();
    if (row < 0)
        Reset_Interface();
    else
        BoxDevices_Selected(row);
}

bool winQVDesigner::BoxDevices_ConstructContextualMenu(ravik::DesktopListBox&, ravik::DesktopMenuItem&, int, int)
{
    return false;
}

bool winQVDesigner::BoxDevices_ContextualMenuItemSelected(ravik::DesktopListBox&, ravik::DesktopMenuItem&)
{
    return false;
}

bool winQVDesigner::BoxDevices_PaintCellText(ravik::DesktopListBox&, ravik::Graphics&, int, int, int, int)
{
    return false;
}

bool winQVDesigner::BoxDevices_PaintCellBackground(ravik::DesktopListBox&, ravik::Graphics&, int, int)
{
    return false;
}

void winQVDesigner::BoxDriver_SelectionChanged(ravik::DesktopListBox&)
{
    if (isSetControl)
        return;
    int const row = BoxDriver()->SelectedRowIndex();
    if (row >= 0)
        BoxDriver_Selected(row);
}

void winQVDesigner::BoxDriver_DropObject(ravik::DesktopListBox&, ravik::DragItem&, int) {}

void winQVDesigner::BoxDriver_CellAction(ravik::DesktopListBox&, int, int) {}

bool winQVDesigner::BoxDriver_ContextualMenuItemSelected(ravik::DesktopListBox&, ravik::DesktopMenuItem&)
{
    return false;
}

bool winQVDesigner::BoxDriver_ConstructContextualMenu(ravik::DesktopListBox&, ravik::DesktopMenuItem&, int, int)
{
    return false;
}

bool winQVDesigner::CtrlPlugins_ConstructContextualMenu(Ctrl_Plugins&, ravik::DesktopMenuItem&, int, int)
{
    return false;
}

bool winQVDesigner::CtrlPlugins_ContextualMenuItemSelected(Ctrl_Plugins&, ravik::DesktopMenuItem&)
{
    return false;
}

bool winQVDesigner::CtrlConfig_MessageReceived(Ctrl_Config&, std::shared_ptr<RI20::Message>)
{
    return false;
}

void winQVDesigner::timerUpdateDriver_Action(ravik::Timer&) {}

void winQVDesigner::Button1_Pressed(ravik::DesktopButton&) {}

bool winQVDesigner::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void winQVDesigner::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    std::shared_ptr<RI20::Value> cmd = msg->Subscript(rvk::Variant("cmd"));
    lastCommand_ = cmd ? QString::fromStdString(static_cast<std::string>(cmd->value())) : QString();
    if (ravik::same(lastCommand_, QStringLiteral("SetUserData")))
        Commands::Cmd_ScanDevices(std::static_pointer_cast<winQVDesigner>(shared_from_this()));
}

void winQVDesigner::Show_PresentUser()
{
    QString user;
    if (Globals::qvGlobals) {
        if (std::shared_ptr<RI20::Value> value = Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.cfg.user")))
            user = QString::fromStdString(value->toText());
    }
    lblInfo()->Text(QStringLiteral("Present user is ") + user);
}

void winQVDesigner::Cmd_SleepLight(QString const&) {}

void winQVDesigner::Cmd_LogToDesigner(QString const&, bool) {}

void winQVDesigner::Cmd_ResetFactory() {}

void winQVDesigner::BoxDevices_Init()
{
    auto list = BoxDevices();
    list->ColumnCount(1);
    list->HeaderAt(0, QStringLiteral("Devices"));
}

void winQVDesigner::BoxDriver_Init()
{
    auto list = BoxDriver();
    list->ColumnCount(2);
    list->ColumnWidths(QStringLiteral("144"));
    list->HeaderAt(0, QStringLiteral("Driver installed"));
    list->HeaderAt(1, QStringLiteral("En"));
}

void winQVDesigner::BoxDevices_Show() {}

void winQVDesigner::BoxDriver_Show(bool) {}

void winQVDesigner::BoxDriver_Available(QString const&)
{
    dictDriverList = std::make_shared<ravik::Dictionary>();
}

void winQVDesigner::Cmd_DriverInstall(QString const&, std::int64_t, QString const&, bool) {}

void winQVDesigner::Cmd_DriverRemove(QString const&) {}

void winQVDesigner::Cmd_DriverEnable(QString const&, bool) {}

void winQVDesigner::BoxDriver_Selected(int) {}

void winQVDesigner::BoxDevices_Selected(int row)
{
    if (ravik::same(BoxDevices()->CellTextAt(row, 0), Globals::deviceDefault()))
        PagePanel1()->SelectedPanelIndex(PageControl);
}

void winQVDesigner::Cmd_DriverChangeName(QString const&, QString const&) {}

void winQVDesigner::Cmd_ResetDevice(QString const&) {}

void winQVDesigner::Cmd_SleepDeep(QString const&) {}

void winQVDesigner::Cmd_Speed(QString const&, QString const&) {}

void winQVDesigner::Cmd_ConfigRestore(QString const&) {}

void winQVDesigner::Cmd_DriverConfig(QString const&) {}

void winQVDesigner::Reset_Interface()
{
    Cmd_TimerUpdateStop();
}

void winQVDesigner::Cmd_AboutDevice(std::shared_ptr<RI20::Message>) {}

void winQVDesigner::Cmd_DeviceInfo(QString const&) {}

void winQVDesigner::Cmd_Scan()
{
    Reset_Interface();
    isSetControl = true;
    auto devices = BoxDevices();
    devices->RemoveAllRows();
    devices->AddRow({Globals::deviceDefault()});
    devices->RowImageAt(devices->LastAddedRowIndex(), desktop_x16());
    BoxDriver()->RemoveAllRows();
    isSetControl = false;
    Commands::Cmd_ScanDevices(std::static_pointer_cast<winQVDesigner>(shared_from_this()));
}

void winQVDesigner::Cmd_TimerUpdateStart()
{
    timerUpdateCounter = 0;
    timerUpdateDriver()->Period(5000);
    timerUpdateDriver()->RunMode(ravik::Timer::RunModes::Multiple);
}

void winQVDesigner::Cmd_TimerUpdateStop()
{
    timerUpdateDriver()->RunMode(ravik::Timer::RunModes::Off);
}

void winQVDesigner::Cmd_ResetRestartCount(QString const&) {}

void winQVDesigner::Cmd_ConfigBackUpNext() {}

void winQVDesigner::Cmd_OTAUpload(QString const&, QString const&, std::int64_t, std::int64_t) {}

void winQVDesigner::Cmd_ConfigBackUp(QString const&) {}

void winQVDesigner::Cmd_AboutHome(QString const&) {}
