// Factory reset of the selected device after the user has confirmed: the
// desktop's own engine is reset at once, a remote device is sent the reset
// and forgotten before it answers.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"

void winQVDesigner::Cmd_ResetFactory()
{
    int const row = BoxDevices()->SelectedRowIndex();
    if (row < 0)
        return;
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
        QStringLiteral("Factory Reset"),
        QStringLiteral("Do you really want to reset this Quorvel to factory settings? ") + Globals_lib::crlf
            + Globals_lib::crlf + QStringLiteral("Check if you have a backup. This cannot be undone."));
    if (!ravik::same(Globals_lib::dState, QStringLiteral("OK")))
        return;
    QString const device = BoxDevices()->CellTextAt(row, 0);

    if (Commands::IsLocalDevice(device)) {
        // The engine's data and saved drivers go; an engine without a save
        // folder says so.
        localCommandFailed(QStringLiteral("FactoryReset"),
                           Commands::RunAt(QStringLiteral(":drv.sys.factoryReset"),
                                           {std::make_shared<RI20::Value>(rvk::Variant(true))}));
        BoxDevices_Show();
        return;
    }

    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant(":onReceive"),
                   std::make_shared<RI20::Value>(rvk::Variant(":{drv.sys.factoryReset(true); drv.sys.reset();}")));
    auto cmd = std::make_shared<RI20::Value>();
    cmd->setText("factoryReset");
    msg->Subscript(rvk::Variant("cmd"), cmd);
    Globals::qvSys->SendMessage(msg, self());

    // The key came from the network: its mirror entry is erased as a plain
    // key, never through a script or a path made of it.
    qv2core::PNewValue mirror = Commands::TreeValue({QStringLiteral("dev")});
    if (mirror.Type() == qv2core::V_MAP)
        mirror.erase(device.toStdString());
    // Taking the row away is no user's selection.
    isSetControl = true;
    BoxDevices()->RemoveRowAt(row);
    isSetControl = false;
    Reset_Interface();
}
