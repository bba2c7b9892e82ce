// The replies that reach the main window: the loading chain of a remote
// device (GetConfig, GetEvents, GetMacros, GetMessages, GetLib, ReadAll),
// the device scan, the run-time value reports, the driver changes, the clock
// speed, the configuration dump and the firmware pieces. The chain is
// watched: a device that stops answering ends it with a message and is
// marked in the device list.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/MessageRead.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/TreeWalk.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winText.h"
#include "designer/mainwindow/ConfigDump.h"
#include "designer/mainwindow/DeviceList.h"
#include "designer/monitor/winLog.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QHash>

#include <optional>
#include <string>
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
    QString const text = DeviceErrors::TextOf(msg->Subscript(rvk::Variant("result")).get());
    // A device that missed a firmware piece names where to go on.
    if (ravik::same(cmd, QStringLiteral("OTAUpload")) && otaUploadResumed(*msg, device))
        return true;
    bool const ofTransfer = transfer_ != Transfer::None && ravik::same(device, transferDevice_)
                            && deviceReplyIsAnyOf(cmd, {"BackUp", "Restore"});
    // A backup of every device names a refusal at its end: no box holds the
    // run up.
    if (ofTransfer && transfer_ == Transfer::BackUp && backUpIndex > 0) {
        backUpFailed({}, QStringLiteral("refused: ") + text);
        return true;
    }
    reportDeviceError(device, cmd, text);
    // A refused backup or restore request ends the transfer: nothing more
    // is sent.
    if (ofTransfer)
        transferEnded(QStringLiteral("Device ") + device + QStringLiteral(" refused the ") + cmd);
    return true;
}

void winQVDesigner::reportDeviceError(QString const& device, QString const& cmd, QString const& text)
{
    ravik::MessageBox(DeviceErrors::Answered(device, cmd, text));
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
        ShowLinkStates();
        CtrlConfig()->Init(device, QStringLiteral("sys"));
        Commands::Cmd_GetEvents(device, self());
        awaitAnswer(device, QStringLiteral("GetEvents"));
        if (Globals::Prefs && Globals::Prefs->GetBoolean(QStringLiteral("driverScan"), false))
            Cmd_TimerUpdateStart();
    }
    CtrlControls()->Update(device, driver, nullptr);
    if (!deviceReplyFlag(msg, "driverScan") && !isSys) {
        // The driver's row shows its settings and state as they came.
        BoxDriver_Show(true);
        CtrlConfig()->Init(device, driver);
        CtrlEvents()->Init(device, driver);
        CtrlMacros()->Init(device, driver);
        CtrlMessages()->Init(device, driver);
    }
}

void winQVDesigner::Reply_PinMap(RI20::Message& msg, QString const& device)
{
    // The sender's key becomes a key of the mirror, never a path.
    if (!Globals::qvGlobals || !ScriptText::IsDeviceKey(device))
        return;
    std::shared_ptr<RI20::Value> dev = Globals::qvGlobals->Subscript(rvk::Variant("dev"));
    std::shared_ptr<RI20::Value> entry = dev ? dev->Subscript(rvk::Variant(device.toStdString())) : nullptr;
    if (entry)
        entry->Subscript(rvk::Variant("pinMap"), msg.Subscript(rvk::Variant("pinMap")));
}

void winQVDesigner::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    qv2core::PNewValue const command = Commands::EntryAt(msg->value(), {"cmd"});
    bool const plainCommand = command.Type() == qv2core::V_STRING;
    lastCommand_ = plainCommand ? QString::fromStdString(static_cast<std::string>(command)) : deviceReplyText(*msg, "cmd");
    if (!plainCommand && !msg->Contains(rvk::Variant("cmd")))
        return;
    QString const cmd = lastCommand_;
    std::optional<std::string> const sender = MessageRead::PlainParty(*msg, "sender");
    QString const device = QString::fromStdString(sender ? *sender : msg->CombinedSender());
    // Each command names one kind of reply, letter case ignored. Commands
    // of no kind (a "Read" goes to the panes) are ignored.
    enum class Kind {
        None, BackUp, DeviceInfo, DriverRename, DriverShow, DriverConfig, Nothing, GetConfig, GetEvents, GetMacros,
        GetMessages, GetLib, OTAUpload, PinMap, Report, Update, Restore, ScanDevices, SetUserData, Speed
    };
    static std::pair<char const*, Kind> const Kinds[] = {
        {"BackUp", Kind::BackUp}, {"DeviceInfo", Kind::DeviceInfo}, {"DriverRename", Kind::DriverRename},
        {"DriverInstall", Kind::DriverShow}, {"DriverRemove", Kind::DriverShow},
        {"DriverConfig", Kind::DriverConfig}, {"FactoryReset", Kind::Nothing}, {"GetConfig", Kind::GetConfig},
        {"GetConfigRefresh", Kind::Nothing}, {"GetEvents", Kind::GetEvents}, {"GetMacros", Kind::GetMacros},
        {"GetMessages", Kind::GetMessages}, {"GetLib", Kind::GetLib}, {"LogOn", Kind::Nothing},
        {"OTAUpload", Kind::OTAUpload}, {"pinMap", Kind::PinMap}, {"DriverEnable", Kind::PinMap},
        {"ReadAll", Kind::Update}, {"Report", Kind::Report}, {"MultiReport", Kind::Report},
        {"ReportTo", Kind::Report}, {"ReportDriversTo", Kind::Report}, {"Restore", Kind::Restore},
        {"ScanDevices", Kind::ScanDevices}, {"ScanWifi", Kind::Nothing}, {"SetUserData", Kind::SetUserData},
        {"Speed", Kind::Speed},
    };
    // Looked up by the command's case folding, as a comparison that
    // ignores letter case folds both sides; a command spelt as in the table
    // (every answer a device's firmware sends) is found as it stands, without
    // making its folded copy.
    static QHash<QString, Kind> const kindsBySpelling = [] {
        QHash<QString, Kind> bySpelling;
        for (auto const& [name, named] : Kinds)
            bySpelling.insert(QString::fromLatin1(name), named);
        return bySpelling;
    }();
    static QHash<QString, Kind> const kindsByFolding = [] {
        QHash<QString, Kind> byFolding;
        for (auto const& [name, named] : Kinds)
            byFolding.insert(QString::fromLatin1(name).toCaseFolded(), named);
        return byFolding;
    }();
    auto const spelt = kindsBySpelling.constFind(cmd);
    Kind const kind =
        spelt != kindsBySpelling.constEnd() ? spelt.value() : kindsByFolding.value(cmd.toCaseFolded(), Kind::None);
    bool const isResponse = msg->isResponse();
    if (!isResponse && kind != Kind::Report)
        return;
    if (isResponse)
        answerArrived(device, cmd);
    // A loading step's reply from a device the window has forgotten since
    // (a restart) goes no further: the mirror no longer addresses the
    // device, so the next request would reach nobody and the chain would
    // report the device silent.
    bool const loadingStep = kind == Kind::GetConfig || kind == Kind::GetEvents || kind == Kind::GetMacros
                             || kind == Kind::GetMessages || kind == Kind::GetLib;
    if (loadingStep && !Commands::IsLocalDevice(device)
        && Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "cfg", "device"})).isEmpty())
        return;

    RI20::Message& reply = *msg;
    auto const chain = [this, &device](QString const& next) { awaitAnswer(device, next); };
    switch (kind) {
    case Kind::None:
    case Kind::Nothing:
        return;
    case Kind::BackUp:
        Reply_BackUp(reply, device);
        return;
    case Kind::DeviceInfo:
        Cmd_AboutDevice(msg);
        return;
    case Kind::DriverRename:
        if (int const row = BoxDevices()->SelectedRowIndex(); row >= 0)
            BoxDevices_Selected(row);
        return;
    case Kind::DriverShow:
        BoxDriver_Show(false);
        return;
    case Kind::DriverConfig:
        Reply_DriverConfig(reply);
        return;
    case Kind::GetConfig:
        Reply_GetConfig(reply, device);
        return;
    case Kind::GetEvents:
        CtrlEvents()->Init(device, QStringLiteral("sys"));
        Commands::Cmd_GetMacros(device, self());
        chain(QStringLiteral("GetMacros"));
        return;
    case Kind::GetMacros:
        CtrlMacros()->Init(device, QStringLiteral("sys"));
        Commands::Cmd_GetMessages(device, self());
        chain(QStringLiteral("GetMessages"));
        return;
    case Kind::GetMessages:
        CtrlMessages()->Init(device, QStringLiteral("sys"));
        if (Commands::Cmd_GetLib(device, false, self())) {
            chain(QStringLiteral("GetLib"));
        } else {
            Commands::Cmd_ReadAll(device, self());
            chain(QStringLiteral("ReadAll"));
        }
        return;
    case Kind::GetLib:
        Commands::Cmd_ReadAll(device, self());
        chain(QStringLiteral("ReadAll"));
        return;
    case Kind::OTAUpload:
        Reply_OTAUpload(reply, device);
        return;
    case Kind::PinMap:
        Reply_PinMap(reply, device);
        return;
    case Kind::Update:
    case Kind::Report: {
        std::shared_ptr<RI20::Value> result =
            reply.Contains(rvk::Variant("result")) ? reply.Subscript(rvk::Variant("result")) : nullptr;
        CtrlControls()->Update(device, QString(), result ? TreeWalk::dictionaryOf(result) : nullptr);
        return;
    }
    case Kind::Restore:
        Reply_Restore(reply, device);
        return;
    case Kind::ScanDevices:
        BoxDevices_Show();
        return;
    case Kind::SetUserData:
        Commands::Cmd_ScanDevices(self());
        return;
    case Kind::Speed:
        if (ravik::same(CtrlConfig()->driverName(), QStringLiteral("sys")))
            CtrlConfig()->Init(device, QStringLiteral("sys"));
        return;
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
    ShowNoDevicesHint();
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
