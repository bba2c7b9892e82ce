// Loading the configurations of the selected device's drivers in the
// background, one driver per timer tick, and the configuration page's
// relay that reloads a device after it confirmed a saved configuration.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"

void winQVDesigner::timerUpdateDriver_Action(ravik::Timer&)
{
    int const deviceRow = BoxDevices()->SelectedRowIndex();
    if (deviceRow < 0)
        return;
    // The tick that finds the preference off still goes on: it may send
    // one more request.
    if (!Globals::Prefs || !Globals::Prefs->GetBoolean(QStringLiteral("driverScan"), false))
        Cmd_TimerUpdateStop();
    auto drivers = BoxDriver();
    if (timerUpdateCounter > drivers->RowCount() - 1) {
        Cmd_TimerUpdateStop();
        Show_PresentUser();
        return;
    }
    QString const device = BoxDevices()->CellTextAt(deviceRow, 0);
    QString const driver = drivers->CellTextAt(int(timerUpdateCounter), 0);
    ++timerUpdateCounter;
    if (ravik::same(driver, QStringLiteral("sys")))
        return;
    // The driver's node, by plain keys: the names come from the device.
    qv2core::PNewValue const node = Commands::IsLocalDevice(device)
                                        ? Commands::TreeValue({QStringLiteral("drv"), driver})
                                        : Commands::MirrorValue(device, {QStringLiteral("drv"), driver});
    if (node.Type() != qv2core::V_MAP || node.contains(std::string("addEvent")))
        return;
    lblInfo()->Text(QStringLiteral("Loading in background driver ") + driver);
    Commands::Cmd_GetConfig(device, driver, self(), true);
}

bool winQVDesigner::CtrlConfig_MessageReceived(Ctrl_Config& pane, std::shared_ptr<RI20::Message> msg)
{
    std::shared_ptr<RI20::Value> cmd = msg->Contains(rvk::Variant("cmd")) ? msg->Subscript(rvk::Variant("cmd")) : nullptr;
    QString const text = cmd ? QString::fromStdString(static_cast<std::string>(cmd->value())) : QString();
    int const row = BoxDevices()->SelectedRowIndex();
    if (!ravik::same(text, QStringLiteral("SaveConfig")) || row < 0)
        return false;
    // The save is confirmed and the page stays on the driver, which is
    // loaded anew from the device.
    QString const device = QString::fromStdString(msg->CombinedSender());
    bool const shown = ravik::same(pane.deviceName(), device) && !pane.driverName().isEmpty();
    lblInfo()->Text(shown ? QStringLiteral("Settings of ") + pane.driverName() + QStringLiteral(" saved on device ") + device
                          : QStringLiteral("Settings saved on device ") + device);
    if (shown)
        Commands::Cmd_GetConfig(device, pane.driverName(), self(), false);
    return false;
}

void winQVDesigner::CtrlConfig_SavedLocally(Ctrl_Config& pane)
{
    lblInfo()->Text(QStringLiteral("Settings of ") + pane.driverName() + QStringLiteral(" saved"));
    LocalDriverUpdated(pane.driverName());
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
