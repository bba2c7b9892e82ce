#include "designer/composer/winMessenger.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/composer/MessagePaths.h"
#include "designer/core/Globals.h"
#include "designer/core/UIHelpers.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

namespace {

// The value at a ":" path of the global tree when something is stored
// there; a path that leads nowhere gives nullptr and adds nothing.
std::shared_ptr<RI20::Value> storedAt(QString const& path)
{
    if (!Globals::qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));
    rvk::Variant const key(path.toStdString());
    if (!Globals::qvGlobals->Contains(key))
        return nullptr;
    return Globals::qvGlobals->Subscript(key);
}

// A stored entry as text, as a copy of the stored map gives it: an entry
// holding nothing is the empty text.
QString entryText(RI20::Value& entry)
{
    return entry.Type() == qv2core::V_NONE ? QString() : QString::fromStdString(entry.toText());
}

// The entry of a map whose name equals `name` without regard to letter
// case, the first in the map's order; nullptr when there is none.
std::shared_ptr<RI20::Value> entryIgnoringCase(RI20::Value& map, QString const& name)
{
    std::shared_ptr<rvk::Array> const keys = map.Keys();
    if (!keys)
        return nullptr;
    for (std::int64_t i = 0; i < keys->Count(); ++i) {
        std::string const key = keys->At(i).StringValue();
        if (ravik::same(QString::fromStdString(key), name))
            return map.Subscript(rvk::Variant(key));
    }
    return nullptr;
}

// Where the device's drivers lie: the local engine's own (the closing "."
// reads the same node as ":drv"), else its mirror.
QString driverMapPath(QString const& device)
{
    return Commands::IsLocalDevice(device) ? QStringLiteral(":drv.") : QStringLiteral(":dev.") + device + QStringLiteral(".drv");
}

} // namespace

void winMessenger::Init_New(QString const& device, QString const& driver)
{
    messageEditType = QStringLiteral("New");
    deviceName = device;
    driverName = driver;
    pathDrivers = driverMapPath(device);
    PopDevices_Show();
}

void winMessenger::Init_Event(QString const& device, QString const& driver, QString const& path)
{
    if (path.isEmpty())
        return;
    messageEditType = QStringLiteral("Event");
    deviceName = device;
    driverName = driver;
    fldMessagePath_->Text(path);
    pathDrivers = driverMapPath(device);
    btnOpenMessage_->Enabled(false);
    PopDevices_Show();
    Show_Message();
    std::shared_ptr<RI20::Value> const receiver = storedAt(path + QStringLiteral(".receiver"));
    if (receiver && receiver->Keys()) {
        auto text = [&receiver](QString const& name) {
            std::shared_ptr<RI20::Value> const entry = entryIgnoringCase(*receiver, name);
            return entry ? entryText(*entry) : QString();
        };
        Pop_Select(popDeviceOnline_.get(), text(QStringLiteral("project")) + QLatin1Char('_') + text(QStringLiteral("device")));
    }
    fldDriver_->Text(driver);
}

void winMessenger::Show_Message()
{
    QString const path = fldMessagePath_->Text();
    fldCmd_->Text(MessagePaths::LastField(path));
    std::shared_ptr<RI20::Value> const stored = storedAt(path);
    if (!stored || !stored->Keys()) {
        ravik::MessageBox(QStringLiteral("Message Path wrong"));
        return;
    }
    std::pair<char const*, ravik::DesktopTextArea*> const scripts[] = {
        {"OnReceive", fldOnReceive_.get()}, {"OnResponse", fldOnResponse_.get()}, {"OnSend", fldOnSend_.get()}};
    for (auto const& [name, area] : scripts) {
        if (std::shared_ptr<RI20::Value> const script = entryIgnoringCase(*stored, QLatin1String(name)))
            area->Text(entryText(*script));
    }
    std::shared_ptr<RI20::Value> const receiver = entryIgnoringCase(*stored, QStringLiteral("receiver"));
    if (!receiver || !receiver->Keys())
        return;
    std::pair<char const*, ravik::DesktopComboBox*> const fields[] = {
        {"user", fldUser_.get()}, {"project", fldProject_.get()}, {"device", fldDevice_.get()}};
    for (auto const& [name, field] : fields) {
        if (std::shared_ptr<RI20::Value> const entry = entryIgnoringCase(*receiver, QLatin1String(name)))
            field->Text(entryText(*entry));
    }
}

ComposedTexts winMessenger::texts() const
{
    return {fldUser_->Text(),      fldProject_->Text(),   fldDevice_->Text(),    fldCmd_->Text(),
            fldOnSend_->Text(),    fldOnReceive_->Text(), fldOnResponse_->Text()};
}

std::shared_ptr<MessageHandler> winMessenger::replyTarget()
{
    return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
}

void winMessenger::Cmd_SendMessage()
{
    if (!Globals::qvSys)
        throw ravik::NilObjectException(QStringLiteral("The engine is not running"));
    Globals::qvSys->SendMessage(ComposedMessage::Build(texts(), ComposedMessage::Order::ScriptsFirst), replyTarget());
}

bool winMessenger::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void winMessenger::MessageReceived(std::shared_ptr<RI20::Message>)
{
}

void winMessenger::Cmd_SaveMessage()
{
    if (ravik::same(messageEditType, QStringLiteral("Event"))) {
        Cmd_SaveEvent();
    } else if (ravik::same(messageEditType, QStringLiteral("Data"))) {
        Cmd_SaveData();
    } else if (ravik::same(messageEditType, QStringLiteral("New"))) {
        // A window opened from the driver list stores by where its path
        // points.
        if (MessagePaths::IsSystemDataPath(fldMessagePath_->Text()))
            Cmd_SaveData();
        else
            Cmd_SaveEvent();
    }
}
