// The driver commands of the main window: install, remove, enable and
// rename a driver. The local device's engine is changed at once; a remote
// device gets an engine message, and its answer comes back through the
// reply dispatch. An error of either kind is shown the same way.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"

namespace {

std::shared_ptr<RI20::Value> driverCommandText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

// Script code of ours: a text that begins with ":" is compiled.
std::shared_ptr<RI20::Value> driverCommandScript(QString const& script)
{
    return std::make_shared<RI20::Value>(rvk::Variant(script.toStdString()));
}

} // namespace

bool winQVDesigner::localCommandFailed(QString const& cmd, std::shared_ptr<RI20::Value> const& result)
{
    if (!result || result->Type() != qv2core::V_ERROR)
        return false;
    reportDeviceError(Globals::deviceDefault(), cmd, QString::fromStdString(result->toText()));
    return true;
}

void winQVDesigner::Cmd_DriverInstall(QString const& device, std::int64_t driverID, QString const& name, bool permanent)
{
    if (Commands::IsLocalDevice(device)) {
        std::shared_ptr<RI20::Value> result =
            Commands::RunAt(QStringLiteral(":drv.sys.loadDriver"),
                            {driverCommandText(name), std::make_shared<RI20::Value>(rvk::Variant(driverID)),
                             std::make_shared<RI20::Value>(rvk::Variant(permanent))});
        if (!localCommandFailed(QStringLiteral("DriverInstall"), result))
            BoxDriver_Show(false);
        return;
    }
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant("driverName"), driverCommandText(name));
    msg->Subscript(rvk::Variant(":onReceive"),
                   driverCommandScript(QStringLiteral(":me.result = drv.sys.loadDriver(me.driverName,")
                                       + QString::number(driverID) + QLatin1Char(',')
                                       + (permanent ? QStringLiteral("true") : QStringLiteral("false"))
                                       + QLatin1Char(')')));
    // A refused name must not overwrite the mirror's driver of that name.
    msg->Subscript(rvk::Variant(":onResponse"),
                   driverCommandScript(QStringLiteral(
                       ":{h=me.sender.project+\"_\"+me.sender.device;"
                       "if (lib.val.isError(me.result)==false) dev[h].drv[me.driverName]=me.result;}")));
    msg->Subscript(rvk::Variant("cmd"), driverCommandText(QStringLiteral("DriverInstall")));
    Globals::qvSys->SendMessage(msg, self());
}

void winQVDesigner::Cmd_DriverRemove(QString const& driver)
{
    int const row = BoxDevices()->SelectedRowIndex();
    if (row < 0)
        return;
    QString const device = BoxDevices()->CellTextAt(row, 0);
    if (Commands::IsLocalDevice(device)) {
        localCommandFailed(QStringLiteral("DriverRemove"),
                           Commands::RunAt(QStringLiteral(":drv.sys.removeDriver"), {driverCommandText(driver)}));
        BoxDriver_Show(false);
        return;
    }
    auto msg = Commands::GetQVM(device, QStringLiteral(":home.smsg.DriverRemove"));
    if (!msg)
        throw ravik::NilObjectException(QStringLiteral(":home.smsg.DriverRemove is no message"));
    msg->Subscript(rvk::Variant("driver"), driverCommandText(driver));
    Globals::qvSys->SendMessage(msg, self());
}

void winQVDesigner::Cmd_DriverEnable(QString const& driver, bool enabled)
{
    int const row = BoxDevices()->SelectedRowIndex();
    if (row < 0)
        return;
    QString const device = BoxDevices()->CellTextAt(row, 0);
    // The driver's name is part of the path or script that switches it.
    if (!loadableNames(device, driver))
        return;
    QString const flag = enabled ? QStringLiteral("true") : QStringLiteral("false");
    if (Commands::IsLocalDevice(device)) {
        Commands::RunAt(QStringLiteral(":drv.") + driver + QStringLiteral(".enabled"),
                        {std::make_shared<RI20::Value>(rvk::Variant(enabled))});
        LocalDriverUpdated(driver);
        return;
    }
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant(":onReceive"),
                   driverCommandScript(QStringLiteral(":{me.result = drv.") + driver + QStringLiteral(".enabled(")
                                       + flag + QStringLiteral("); me.pinMap=drv.sys.pinMap();}")));
    msg->Subscript(rvk::Variant("cmd"), driverCommandText(QStringLiteral("DriverEnable")));
    Globals::qvSys->SendMessage(msg, self());
}

void winQVDesigner::Cmd_DriverChangeName(QString const& driver, QString const& newName)
{
    int const row = BoxDevices()->SelectedRowIndex();
    if (row < 0)
        return;
    QString const device = BoxDevices()->CellTextAt(row, 0);
    if (Commands::IsLocalDevice(device)) {
        localCommandFailed(QStringLiteral("DriverRename"),
                           Commands::RunAt(QStringLiteral(":drv.sys.renameDriver"),
                                           {driverCommandText(driver), driverCommandText(newName)}));
        BoxDriver_Show(false);
        return;
    }
    auto msg = Commands::GetQVM(device, QStringLiteral(":home.smsg.DriverRename"));
    if (!msg)
        throw ravik::NilObjectException(QStringLiteral(":home.smsg.DriverRename is no message"));
    msg->Subscript(rvk::Variant("oldName"), driverCommandText(driver));
    msg->Subscript(rvk::Variant("newName"), driverCommandText(newName));
    Globals::qvSys->SendMessage(msg, self());
    Cmd_TimerUpdateStop();
}
