// The device commands of the main window's menus: restart, deep sleep,
// light sleep, clock speed, the drivers' configuration dump and the log
// forwarding of a gate driver. The local device is acted on at once where
// a command has a local form; a remote one gets an engine message whose
// reply comes back through the reply dispatch.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winSleep.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"

namespace {

std::shared_ptr<RI20::Value> deviceCommandText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

// Script code of ours: a text that begins with ":" is compiled.
std::shared_ptr<RI20::Value> deviceCommandScript(QString const& script)
{
    return std::make_shared<RI20::Value>(rvk::Variant(script.toStdString()));
}

bool deviceCommandDigits(QString const& text)
{
    if (text.isEmpty())
        return false;
    for (QChar const c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

void winQVDesigner::Cmd_ResetDevice(QString const& device)
{
    if (Commands::IsLocalDevice(device)) {
        BoxDevices_Show();
        return;
    }
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant("onReceive"), deviceCommandScript(QStringLiteral(":me.result = drv.sys.reset()")));
    msg->Subscript(rvk::Variant("cmd"), deviceCommandText(QStringLiteral("Reset")));
    Globals::qvSys->SendMessage(msg, self());

    // The device is forgotten until it answers a scan again, and its
    // loading ends. Its key came from the network: it is erased as a plain
    // key, never read as a path.
    stopAwaiting(device);
    qv2core::PNewValue mirror = Commands::TreeValue({QStringLiteral("dev")});
    if (mirror.Type() == qv2core::V_MAP)
        mirror.erase(device.toStdString());
    BoxDevices_Show();
    BoxDriver()->RemoveAllRows();
    CtrlControls()->Reset();
    CtrlConfig()->Reset();
    CtrlEvents()->Reset(true);
    CtrlMacros()->Reset(true);
    CtrlMessages()->Reset(true);
}

void winQVDesigner::Cmd_SleepDeep(QString const& device)
{
    ravik::DesktopWindow::Implicit<winSleep>()->ShowModal();
    // The time enters the script, so it must be the dialog's plain digits.
    QString const milliseconds = Globals_lib::dState;
    if (!deviceCommandDigits(milliseconds))
        return;
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant("onReceive"),
                   deviceCommandScript(QStringLiteral(":drv.sys.deepSleep(") + milliseconds + QLatin1Char(')')));
    msg->Subscript(rvk::Variant("cmd"), deviceCommandText(QStringLiteral("DeepSleep")));
    Globals::qvSys->SendMessage(msg, self());
}

void winQVDesigner::Cmd_SleepLight(QString const&) {}

void winQVDesigner::Cmd_Speed(QString const& device, QString const& caption)
{
    QString speed = caption;
    qsizetype const unit = speed.indexOf(QStringLiteral("MHz"));
    if (unit >= 0)
        speed.remove(unit, 3);
    if (Commands::IsLocalDevice(device) || !deviceCommandDigits(speed))
        return;
    // Addressed from the mirror by plain keys.
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant("onReceive"),
                   deviceCommandScript(QStringLiteral(":{me.result = drv.sys.setSpeed(") + speed
                                       + QStringLiteral("); me.syscfg=drv.sys.cfg;}")));
    // A refusal carries no configuration: the mirror keeps the one it has.
    msg->Subscript(rvk::Variant("onResponse"),
                   deviceCommandScript(QStringLiteral(
                       ":{h=me.sender.project+\"_\"+me.sender.device;"
                       "if (lib.val.isError(me.result)==false) dev[h].drv.sys.cfg=me.syscfg;}")));
    msg->Subscript(rvk::Variant("cmd"), deviceCommandText(QStringLiteral("Speed")));
    Globals::qvSys->SendMessage(msg, self());
}

void winQVDesigner::Cmd_DriverConfig(QString const& device)
{
    if (Commands::IsLocalDevice(device))
        return;
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant(":cmd"), deviceCommandText(QStringLiteral("DriverConfig")));
    msg->Subscript(rvk::Variant(":device"), deviceCommandText(device));
    msg->Subscript(rvk::Variant("onReceive"),
                   deviceCommandScript(QStringLiteral(
                       ":{helper;foreach(d,drv) {helper[d.key] = d.value.cfg;}; "
                       "me.result=lib.val.toJSON(helper,true,false);}")));
    Globals::qvSys->SendMessage(msg, self());
}

void winQVDesigner::Cmd_LogToDesigner(QString const& driver, bool on)
{
    int const row = BoxDevices()->SelectedRowIndex();
    if (row < 0)
        return;
    QString const device = BoxDevices()->CellTextAt(row, 0);
    // The desktop's log is shown already and the desktop has no address of
    // its own to send to.
    if (Commands::IsLocalDevice(device))
        return;
    // The driver's name becomes part of the script.
    if (!ScriptText::IsIdentifier(driver)) {
        lblInfo()->Text(QStringLiteral("Driver ") + driver + QStringLiteral(" has a name that cannot be switched"));
        return;
    }
    QString const user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"}));
    QString const project = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "project"}));
    QString const target = user + QLatin1Char('.') + project + (on ? QStringLiteral(".designer") : QStringLiteral(".off"));
    QString const arguments = ScriptText::Literal(target) + (on ? QStringLiteral(", 1000") : QStringLiteral(", 0"));
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant(":onReceive"),
                   deviceCommandScript(QStringLiteral(":me.result = drv.") + driver + QStringLiteral(".logTo(")
                                       + arguments + QLatin1Char(')')));
    msg->Subscript(rvk::Variant("cmd"), deviceCommandText(QStringLiteral("LogOn")));
    Globals::qvSys->SendMessage(msg, self());
}
