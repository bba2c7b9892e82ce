// The replies that reach the main window: the loading chain of a remote
// device (GetConfig, GetEvents, GetMacros, GetMessages, GetLib, ReadAll),
// the device scan, the run-time value reports and the driver changes. The
// chain is watched: a device that stops answering ends it with a message
// and is marked in the device list.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/TreeWalk.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/mainwindow/DeviceList.h"
#include "designer/monitor/winLog.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

namespace {

QString deviceReplyText(RI20::Message& msg, char const* key)
{
    if (!msg.Contains(rvk::Variant(key)))
        return {};
    std::shared_ptr<RI20::Value> value = msg.Subscript(rvk::Variant(key));
    return value ? QString::fromStdString(static_cast<std::string>(value->value())) : QString();
}

bool deviceReplyFlag(RI20::Message& msg, char const* key)
{
    if (!msg.Contains(rvk::Variant(key)))
        return false;
    std::shared_ptr<RI20::Value> value = msg.Subscript(rvk::Variant(key));
    return value && value->Type() != qv2core::V_NONE && static_cast<bool>(value->value());
}

bool deviceReplyIsAnyOf(QString const& cmd, std::initializer_list<char const*> names)
{
    for (char const* name : names) {
        if (ravik::same(cmd, QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

bool winQVDesigner::isSilentDevice(QString const& device) const
{
    return !device.isEmpty() && silentDevices_.contains(device);
}

void winQVDesigner::awaitAnswer(QString const& device, QString const& cmd)
{
    if (!answerTimer_) {
        answerTimer_ = std::make_shared<ravik::Timer>();
        answerTimer_->Action.AddHandler([this](ravik::Timer&) { answerOverdue(); });
    }
    awaitedDevice_ = device;
    awaitedCommand_ = cmd;
    answerTimer_->RunMode(ravik::Timer::RunModes::Off);
    answerTimer_->Period(AnswerTimeoutMs);
    answerTimer_->RunMode(ravik::Timer::RunModes::Single);
}

void winQVDesigner::answerArrived(QString const& device, QString const& cmd)
{
    if (silentDevices_.removeAll(device) > 0)
        BoxDevices()->Refresh();
    if (!awaitedDevice_.isEmpty() && ravik::same(device, awaitedDevice_) && ravik::same(cmd, awaitedCommand_)) {
        awaitedDevice_.clear();
        awaitedCommand_.clear();
        if (answerTimer_)
            answerTimer_->RunMode(ravik::Timer::RunModes::Off);
    }
}

void winQVDesigner::answerOverdue()
{
    if (awaitedDevice_.isEmpty())
        return;
    QString const text = QStringLiteral("Device ") + awaitedDevice_ + QStringLiteral(" does not answer ")
                         + awaitedCommand_ + QStringLiteral("; loading stopped");
    if (!silentDevices_.contains(awaitedDevice_))
        silentDevices_.append(awaitedDevice_);
    awaitedDevice_.clear();
    awaitedCommand_.clear();
    Cmd_TimerUpdateStop();
    lblInfo()->Text(text);
    ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(text + QLatin1Char('\n'));
    BoxDevices()->Refresh();
}

bool winQVDesigner::MessageError(std::shared_ptr<RI20::Message> msg)
{
    // The chain ends here. The box says which device refused what, with the
    // device's own text as it came.
    QString const device = QString::fromStdString(msg->CombinedSender());
    QString const cmd = deviceReplyText(*msg, "cmd");
    answerArrived(device, cmd);
    std::shared_ptr<RI20::Value> const result = msg->Subscript(rvk::Variant("result"));
    ravik::MessageBox(QStringLiteral("Device ") + device + QStringLiteral(" answered ") + cmd
                      + QStringLiteral(" with an error:") + Globals_lib::cr
                      + (result ? QString::fromStdString(result->toText()) : QString()));
    return true;
}

void winQVDesigner::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    lastCommand_ = deviceReplyText(*msg, "cmd");
    if (!msg->Contains(rvk::Variant("cmd")))
        return;
    QString const cmd = lastCommand_;
    QString const device = QString::fromStdString(msg->CombinedSender());
    bool const isReport = deviceReplyIsAnyOf(cmd, {"Report", "MultiReport", "ReportTo", "ReportDriversTo"});
    if (!msg->isResponse() && !isReport)
        return;
    if (msg->isResponse())
        answerArrived(device, cmd);

    if (ravik::same(cmd, QStringLiteral("SetUserData"))) {
        Commands::Cmd_ScanDevices(self());
    } else if (ravik::same(cmd, QStringLiteral("ScanDevices"))) {
        BoxDevices_Show();
    } else if (ravik::same(cmd, QStringLiteral("GetConfig"))) {
        QString const driver = deviceReplyText(*msg, "driver");
        if (!loadableNames(device, driver))
            return;
        bool const isSys = ravik::same(driver, QStringLiteral("sys"));
        if (isSys) {
            BoxDriver_Show(true);
            BoxDriver_Available(device);
            CtrlControls()->Init(device, dictDriverList, QStringLiteral("sys"));
            CtrlConfig()->Init(device, QStringLiteral("sys"));
            Commands::Cmd_GetEvents(device, self());
            awaitAnswer(device, QStringLiteral("GetEvents"));
            if (Globals::Prefs && Globals::Prefs->GetBoolean(QStringLiteral("driverScan"), false))
                Cmd_TimerUpdateStart();
        }
        CtrlControls()->Update(device, driver, nullptr);
        if (!deviceReplyFlag(*msg, "driverScan") && !isSys) {
            CtrlConfig()->Init(device, driver);
            CtrlEvents()->Init(device, driver);
            CtrlMacros()->Init(device, driver);
            CtrlMessages()->Init(device, driver);
        }
    } else if (ravik::same(cmd, QStringLiteral("GetEvents"))) {
        CtrlEvents()->Init(device, QStringLiteral("sys"));
        Commands::Cmd_GetMacros(device, self());
        awaitAnswer(device, QStringLiteral("GetMacros"));
    } else if (ravik::same(cmd, QStringLiteral("GetMacros"))) {
        CtrlMacros()->Init(device, QStringLiteral("sys"));
        Commands::Cmd_GetMessages(device, self());
        awaitAnswer(device, QStringLiteral("GetMessages"));
    } else if (ravik::same(cmd, QStringLiteral("GetMessages"))) {
        CtrlMessages()->Init(device, QStringLiteral("sys"));
        if (Commands::Cmd_GetLib(device, false, self())) {
            awaitAnswer(device, QStringLiteral("GetLib"));
        } else {
            Commands::Cmd_ReadAll(device, self());
            awaitAnswer(device, QStringLiteral("ReadAll"));
        }
    } else if (ravik::same(cmd, QStringLiteral("GetLib"))) {
        Commands::Cmd_ReadAll(device, self());
        awaitAnswer(device, QStringLiteral("ReadAll"));
    } else if (ravik::same(cmd, QStringLiteral("ReadAll")) || isReport) {
        std::shared_ptr<RI20::Value> result =
            msg->Contains(rvk::Variant("result")) ? msg->Subscript(rvk::Variant("result")) : nullptr;
        CtrlControls()->Update(device, QString(), result ? TreeWalk::dictionaryOf(result) : nullptr);
    } else if (deviceReplyIsAnyOf(cmd, {"DriverInstall", "DriverRemove"})) {
        BoxDriver_Show(false);
    } else if (ravik::same(cmd, QStringLiteral("DriverRename"))) {
        int const row = BoxDevices()->SelectedRowIndex();
        if (row >= 0)
            BoxDevices_Selected(row);
    } else if (deviceReplyIsAnyOf(cmd, {"DriverEnable", "pinMap"})) {
        // The sender's key becomes a key of the mirror, never a path.
        if (Globals::qvGlobals && ScriptText::IsIdentifier(device)) {
            std::shared_ptr<RI20::Value> dev = Globals::qvGlobals->Subscript(rvk::Variant("dev"));
            std::shared_ptr<RI20::Value> entry = dev ? dev->Subscript(rvk::Variant(device.toStdString())) : nullptr;
            if (entry)
                entry->Subscript(rvk::Variant("pinMap"), msg->Subscript(rvk::Variant("pinMap")));
        }
    } else if (ravik::same(cmd, QStringLiteral("Speed"))) {
        if (ravik::same(CtrlConfig()->driverName(), QStringLiteral("sys")))
            CtrlConfig()->Init(device, QStringLiteral("sys"));
    }
}

void winQVDesigner::Cmd_Scan()
{
    Reset_Interface();
    // Emptying the list is no user's selection.
    isSetControl = true;
    auto devices = BoxDevices();
    devices->RemoveAllRows();
    DeviceList::AddLocalRow(*devices);
    BoxDriver()->RemoveAllRows();
    isSetControl = false;
    silentDevices_.clear();
    Commands::Cmd_ScanDevices(self());
}

void winQVDesigner::Show_PresentUser()
{
    lblInfo()->Text(QStringLiteral("Present user is ")
                    + Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})));
}

void winQVDesigner::Cmd_DriverInstall(QString const& device, std::int64_t driverID, QString const& name, bool permanent)
{
    if (Commands::IsLocalDevice(device)) {
        auto nameValue = std::make_shared<RI20::Value>();
        nameValue->setText(name.toStdString());
        std::shared_ptr<RI20::Value> result =
            Commands::RunAt(QStringLiteral(":drv.sys.loadDriver"),
                            {nameValue, std::make_shared<RI20::Value>(rvk::Variant(driverID)),
                             std::make_shared<RI20::Value>(rvk::Variant(permanent))});
        if (result->Type() != qv2core::V_ERROR)
            BoxDriver_Show(false);
        return;
    }
    auto msg = Commands::GetQVM(device, {});
    auto nameValue = std::make_shared<RI20::Value>();
    nameValue->setText(name.toStdString());
    msg->Subscript(rvk::Variant("driverName"), nameValue);
    msg->Subscript(rvk::Variant(":onReceive"),
                   std::make_shared<RI20::Value>(rvk::Variant(
                       (QStringLiteral(":me.result = drv.sys.loadDriver(me.driverName,") + QString::number(driverID)
                        + QLatin1Char(',') + (permanent ? QStringLiteral("true") : QStringLiteral("false"))
                        + QLatin1Char(')'))
                           .toStdString())));
    msg->Subscript(rvk::Variant(":onResponse"),
                   std::make_shared<RI20::Value>(rvk::Variant(
                       std::string(":{h=me.sender.project+\"_\"+me.sender.device;dev[h].drv[me.driverName]=me.result;}"))));
    auto cmd = std::make_shared<RI20::Value>();
    cmd->setText("DriverInstall");
    msg->Subscript(rvk::Variant("cmd"), cmd);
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
        return;
    }
    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant(":onReceive"),
                   std::make_shared<RI20::Value>(rvk::Variant(
                       (QStringLiteral(":{me.result = drv.") + driver + QStringLiteral(".enabled(") + flag
                        + QStringLiteral("); me.pinMap=drv.sys.pinMap();}"))
                           .toStdString())));
    auto cmd = std::make_shared<RI20::Value>();
    cmd->setText("DriverEnable");
    msg->Subscript(rvk::Variant("cmd"), cmd);
    Globals::qvSys->SendMessage(msg, self());
}
