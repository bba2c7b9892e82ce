// The replies that reach the main window: the loading chain of a remote
// device (GetConfig, GetEvents, GetMacros, GetMessages, GetLib, ReadAll),
// the device scan, the run-time value reports, the driver changes, the clock
// speed, the configuration dump and the firmware pieces. The chain is
// watched: a device that stops answering ends it with a message and is
// marked in the device list.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/TreeWalk.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winText.h"
#include "designer/mainwindow/ConfigDump.h"
#include "designer/mainwindow/DeviceList.h"
#include "designer/monitor/winLog.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <functional>
#include <vector>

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

bool deviceReplyIsAnyOf(QString const& cmd, std::vector<char const*> const& names)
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

void winQVDesigner::stopAwaiting(QString const& device)
{
    if (awaitedDevice_.isEmpty() || !ravik::same(device, awaitedDevice_))
        return;
    awaitedDevice_.clear();
    awaitedCommand_.clear();
    if (answerTimer_)
        answerTimer_->RunMode(ravik::Timer::RunModes::Off);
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
    QString const text = result ? QString::fromStdString(result->toText()) : QString();
    // A device that missed a firmware piece names where to go on.
    if (ravik::same(cmd, QStringLiteral("OTAUpload")) && otaUploadResumed(*msg, device))
        return true;
    reportDeviceError(device, cmd, text);
    // A refused backup or restore request ends the transfer: nothing more
    // is sent.
    if (transfer_ != Transfer::None && ravik::same(device, transferDevice_)
        && deviceReplyIsAnyOf(cmd, {"BackUp", "Restore"}))
        transferEnded(QStringLiteral("Device ") + device + QStringLiteral(" refused the ") + cmd);
    return true;
}

void winQVDesigner::reportDeviceError(QString const& device, QString const& cmd, QString const& text)
{
    ravik::MessageBox(QStringLiteral("Device ") + device + QStringLiteral(" answered ") + cmd
                      + QStringLiteral(" with an error:") + Globals_lib::cr + text);
}

void winQVDesigner::Reply_DriverConfig(RI20::Message& msg)
{
    // The device sends its secrets too; the window shows and saves them
    // hidden.
    QString const device = deviceReplyText(msg, "device");
    std::optional<QString> const dump = ConfigDump::Redacted(deviceReplyText(msg, "result"));
    if (!dump) {
        reportDeviceError(device, QStringLiteral("DriverConfig"), QStringLiteral("The configuration is no JSON text"));
        return;
    }
    std::shared_ptr<winText> const window = winText::Instance();
    window->Init(device + QStringLiteral("_DriverConfig"), *dump, QStringLiteral("json"));
    window->Show();
}

void winQVDesigner::Reply_GetConfig(RI20::Message& msg, QString const& device)
{
    QString const driver = deviceReplyText(msg, "driver");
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
    if (!deviceReplyFlag(msg, "driverScan") && !isSys) {
        CtrlConfig()->Init(device, driver);
        CtrlEvents()->Init(device, driver);
        CtrlMacros()->Init(device, driver);
        CtrlMessages()->Init(device, driver);
    }
}

void winQVDesigner::Reply_PinMap(RI20::Message& msg, QString const& device)
{
    // The sender's key becomes a key of the mirror, never a path.
    if (!Globals::qvGlobals || !ScriptText::IsIdentifier(device))
        return;
    std::shared_ptr<RI20::Value> dev = Globals::qvGlobals->Subscript(rvk::Variant("dev"));
    std::shared_ptr<RI20::Value> entry = dev ? dev->Subscript(rvk::Variant(device.toStdString())) : nullptr;
    if (entry)
        entry->Subscript(rvk::Variant("pinMap"), msg.Subscript(rvk::Variant("pinMap")));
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
    // A loading step's reply from a device the window has forgotten since
    // (a restart) goes no further: the mirror no longer addresses the
    // device, so the next request would reach nobody and the chain would
    // report the device silent.
    if (deviceReplyIsAnyOf(cmd, {"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib"})
        && !Commands::IsLocalDevice(device)
        && Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "cfg", "device"})).isEmpty())
        return;

    RI20::Message& reply = *msg;
    auto const chain = [this, &device](QString const& next) { awaitAnswer(device, next); };
    auto const updateControls = [this, &reply, &device] {
        std::shared_ptr<RI20::Value> result =
            reply.Contains(rvk::Variant("result")) ? reply.Subscript(rvk::Variant("result")) : nullptr;
        CtrlControls()->Update(device, QString(), result ? TreeWalk::dictionaryOf(result) : nullptr);
    };
    auto const nothing = [] {};

    // Matched in order, letter case ignored; the first case that matches
    // handles the message. Commands that match none (a "Read" goes to the
    // panes) are ignored.
    struct Case {
        std::vector<char const*> commands;
        std::function<void()> handle;
    };
    Case const cases[] = {
        {{"BackUp"}, [&] { Reply_BackUp(reply, device); }},
        {{"DeviceInfo"}, [&] { Cmd_AboutDevice(msg); }},
        {{"DriverRename"},
         [this] {
             int const row = BoxDevices()->SelectedRowIndex();
             if (row >= 0)
                 BoxDevices_Selected(row);
         }},
        {{"DriverInstall", "DriverRemove"}, [this] { BoxDriver_Show(false); }},
        {{"DriverConfig"}, [&] { Reply_DriverConfig(reply); }},
        {{"FactoryReset"}, nothing},
        {{"GetConfig"}, [&] { Reply_GetConfig(reply, device); }},
        {{"GetConfigRefresh"}, nothing},
        {{"GetEvents"},
         [&] {
             CtrlEvents()->Init(device, QStringLiteral("sys"));
             Commands::Cmd_GetMacros(device, self());
             chain(QStringLiteral("GetMacros"));
         }},
        {{"GetMacros"},
         [&] {
             CtrlMacros()->Init(device, QStringLiteral("sys"));
             Commands::Cmd_GetMessages(device, self());
             chain(QStringLiteral("GetMessages"));
         }},
        {{"GetMessages"},
         [&] {
             CtrlMessages()->Init(device, QStringLiteral("sys"));
             if (Commands::Cmd_GetLib(device, false, self())) {
                 chain(QStringLiteral("GetLib"));
             } else {
                 Commands::Cmd_ReadAll(device, self());
                 chain(QStringLiteral("ReadAll"));
             }
         }},
        {{"GetLib"},
         [&] {
             Commands::Cmd_ReadAll(device, self());
             chain(QStringLiteral("ReadAll"));
         }},
        {{"LogOn"}, nothing},
        {{"OTAUpload"}, [&] { Reply_OTAUpload(reply, device); }},
        {{"pinMap", "DriverEnable"}, [&] { Reply_PinMap(reply, device); }},
        {{"ReadAll", "Report", "MultiReport", "ReportTo", "ReportDriversTo"}, updateControls},
        {{"Restore"}, [&] { Reply_Restore(reply, device); }},
        {{"ScanDevices"}, [this] { BoxDevices_Show(); }},
        {{"ScanWifi"}, nothing},
        {{"SetUserData"}, [this] { Commands::Cmd_ScanDevices(self()); }},
        {{"Speed"},
         [&] {
             if (ravik::same(CtrlConfig()->driverName(), QStringLiteral("sys")))
                 CtrlConfig()->Init(device, QStringLiteral("sys"));
         }},
    };
    for (Case const& each : cases) {
        if (deviceReplyIsAnyOf(cmd, each.commands)) {
            each.handle();
            return;
        }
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
