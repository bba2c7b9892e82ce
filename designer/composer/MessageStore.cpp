// Storing what the message composer shows: as an event of the window's
// driver (locally, or on the device through a carrier message) and as
// system data below ":home.smsg"; and fetching a driver's configuration.
// What is reported stored stays stored: a path the save would not keep is
// refused before anything changes, and a failed save is shown.

#include "designer/composer/winMessenger.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/GlobalPickers.h"
#include "designer/composer/MessagePaths.h"
#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Dialogs.h"

#include <optional>

namespace {

std::shared_ptr<RI20::Value> scriptValue(QString const& text)
{
    return std::make_shared<RI20::Value>(rvk::Variant(text.toStdString()));
}

std::shared_ptr<RI20::Value> plainText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

RI20::Value& valueTree()
{
    if (!Globals::qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));
    return *Globals::qvGlobals;
}

ROZirira& engineRoot()
{
    if (!Globals::qvSys)
        throw ravik::NilObjectException(QStringLiteral("The engine is not running"));
    return *Globals::qvSys;
}

// Runs the engine function at the path; the error's text when it fails.
std::optional<QString> failureOf(QString const& path)
{
    std::shared_ptr<RI20::Value> const result = Commands::RunAt(path, {});
    if (result->Type() != qv2core::V_ERROR)
        return std::nullopt;
    return DeviceErrors::TextOf(result.get());
}

// Whether the device's identity is known: the local engine's always is, a
// remote device's once the mirror holds it.
bool knownDevice(QString const& device)
{
    if (Commands::IsLocalDevice(device))
        return true;
    for (QString const& name : {QStringLiteral("user"), QStringLiteral("project"), QStringLiteral("device")}) {
        if (Commands::MirrorValue(device, {QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("cfg"), name})
                .Type() == qv2core::V_NONE)
            return false;
    }
    return true;
}

} // namespace

void winMessenger::Cmd_SaveEvent()
{
    QString const path = fldMessagePath_->Text();
    if (MessagePaths::IsDevicePath(path)) {
        MessagePaths::EventPlace const place = MessagePaths::DeviceEvent(path, deviceName, driverName);
        if (!place.refusal.isEmpty()) {
            ravik::MessageBox(place.refusal);
            return;
        }
        if (!knownDevice(deviceName)) {
            ravik::MessageBox(QStringLiteral("The device %1 is not known: scan for it first").arg(deviceName));
            return;
        }
        auto carrier = std::make_shared<RI20::Message>();
        carrier->Subscript(rvk::Variant(":msg"), ComposedMessage::Build(texts(), ComposedMessage::Order::ReceiverFirst));
        std::shared_ptr<ravik::Dictionary> const receiver = Globals::GetDict_DeviceReceiver(deviceName);
        for (char const* name : {"user", "project", "device"}) {
            carrier->Subscript(rvk::Variant(std::string(":receiver.") + name),
                               plainText(receiver->Value(ravik::Variant(QString::fromLatin1(name))).StringValue()));
        }
        carrier->Subscript(rvk::Variant(":onReceive"), scriptValue(MessagePaths::CarrierScript(place.path, driverName)));
        engineRoot().SendMessage(carrier, replyTarget());
        return;
    }

    MessagePaths::EventPlace const place = MessagePaths::LocalEvent(path, driverName);
    if (!place.refusal.isEmpty()) {
        ravik::MessageBox(place.refusal);
        return;
    }
    QString const save = QStringLiteral(":drv.") + driverName + QStringLiteral(".saveConfig");
    if (Commands::TreeValue({QStringLiteral("drv"), driverName, QStringLiteral("saveConfig")}).Type() == qv2core::V_NONE) {
        ravik::MessageBox(QStringLiteral("This device has no driver %1 to store the message").arg(driverName));
        return;
    }
    valueTree().Subscript(rvk::Variant(place.path.toStdString()),
                          ComposedMessage::Build(texts(), ComposedMessage::Order::ReceiverFirst));
    if (std::optional<QString> const failure = failureOf(save))
        ravik::MessageBox(QStringLiteral("The driver %1 could not save the message: %2").arg(driverName, *failure));
}

void winMessenger::Cmd_SaveData()
{
    QString const typed = fldMessagePath_->Text();
    if (!MessagePaths::IsSystemDataPath(typed)) {
        ravik::MessageBox(QStringLiteral("Path wrong! e.g.  :home.smsg"));
        return;
    }
    if (MessagePaths::IsWholeSystemData(typed)) {
        ravik::MessageBox(QStringLiteral("Path wrong! A message needs a name below :home.smsg, e.g.  :home.smsg.user.TEST"));
        return;
    }
    if (!Commands::IsLocalDevice(deviceName)) {
        ravik::MessageBox(QStringLiteral("System data is kept on the designer's own engine only, not on the device %1")
                              .arg(deviceName));
        return;
    }
    valueTree().Subscript(rvk::Variant(MessagePaths::SystemDataPath(typed).toStdString()),
                          ComposedMessage::Build(texts(), ComposedMessage::Order::ReceiverFirst));
    if (std::optional<QString> const failure = failureOf(QStringLiteral(":drv.sys.saveHome")))
        ravik::MessageBox(QStringLiteral("The home data could not be saved: %1").arg(*failure));
}

void winMessenger::Cmd_GetConfig(QString const& driver)
{
    // The designer's own tree is live: there is no mirror to refresh.
    if (Commands::IsLocalDevice(deviceName))
        return;
    QString const stored = QStringLiteral(":home.smsg.GetConfig");
    if (!valueTree().Contains(rvk::Variant(stored.toStdString())))
        throw ravik::NilObjectException(stored + QStringLiteral(" holds no message"));
    if (!knownDevice(deviceName)) {
        ravik::MessageBox(QStringLiteral("The device %1 is not known: scan for it first").arg(deviceName));
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName, stored);
    if (!msg)
        throw ravik::NilObjectException(stored + QStringLiteral(" holds no message"));
    msg->Subscript(rvk::Variant("driver"), plainText(driver));
    engineRoot().RI20::QVSys::SendMessage(msg);
}
