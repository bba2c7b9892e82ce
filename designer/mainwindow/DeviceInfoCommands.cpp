// The information windows of a device and of the desktop itself, and the
// reset of a device's restart counter. The local device is never sent a
// message: its window is filled at once.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/viewers/winAboutDevice.h"
#include "engine/host/RI20Classes.h"

void winQVDesigner::Cmd_DeviceInfo(QString const& device)
{
    if (Commands::IsLocalDevice(device)) {
        Cmd_AboutHome(device);
        return;
    }
    Globals::qvSys->SendMessage(winAboutDevice::DeviceInfoRequest(device), self());
}

void winQVDesigner::Cmd_AboutHome(QString const& device)
{
    auto window = std::make_shared<winAboutDevice>();
    window->InitHome(device);
    window->Show();
}

void winQVDesigner::Cmd_AboutDevice(std::shared_ptr<RI20::Message> msg)
{
    // One window per reply: earlier ones stay open.
    auto window = std::make_shared<winAboutDevice>();
    window->InitDevice(msg);
    window->Show();
}

void winQVDesigner::Cmd_ResetRestartCount(QString const& device)
{
    if (Commands::IsLocalDevice(device)) {
        BoxDevices_Show();
        return;
    }
    // The reply has no case in the dispatch: the list shows the count of
    // the next scan.
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant("onReceive"),
                   std::make_shared<RI20::Value>(rvk::Variant(":me.result = drv.sys.resetRestartCount()")));
    auto cmd = std::make_shared<RI20::Value>();
    cmd->setText("Reset");
    msg->Subscript(rvk::Variant("cmd"), cmd);
    Globals::qvSys->SendMessage(msg, self());
}
