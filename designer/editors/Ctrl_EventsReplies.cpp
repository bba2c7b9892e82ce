// The devices' replies to the Event page's requests. Names in a reply come
// from the device: they are read and written in the mirror as plain map
// keys, and become list paths only when they are plain names.
#include "designer/editors/Ctrl_Events.h"

#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/ScriptText.h"
#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/Event.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/Dialogs.h"

namespace {

QString memberText(RI20::Message& msg, char const* key)
{
    return Commands::TextOf(Commands::ValueAt(msg.value(), {QString::fromLatin1(key)}));
}

// A value to keep in the tree: the same object for a shared one, a copy of
// anything else. A value read from a reply refers into the reply, which
// goes once it is handled.
qv2core::PNewValue kept(qv2core::PNewValue const& value)
{
    if (std::shared_ptr<qv2core::PNewValue> const object = value.heldObject())
        return qv2core::PNewValue(object);
    return value.clone();
}

// The event of the device's driver in the mirror, by plain keys.
std::shared_ptr<qv2core::Event> mirroredEvent(QString const& device, QString const& driver, QString const& name)
{
    qv2core::PNewValue const entry = Commands::MirrorValue(device, {QStringLiteral("drv"), driver, QStringLiteral("evt"), name});
    return std::dynamic_pointer_cast<qv2core::Event>(entry.heldObject());
}

// A device key followed by driver names, each a step of a tree path.
bool plainNames(QStringList const& names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!(i == 0 ? ScriptText::IsDeviceKey(names[i]) : ScriptText::IsIdentifier(names[i])))
            return false;
    }
    return true;
}

} // namespace

bool Ctrl_Events::MessageError(std::shared_ptr<RI20::Message> msg)
{
    // A failed load is never kept as the event's code.
    if (memberText(*msg, "cmd") == QLatin1String("EventLoad")) {
        std::shared_ptr<qv2core::Event> const event =
            mirroredEvent(QString::fromStdString(msg->CombinedSender()), memberText(*msg, "driverName"), memberText(*msg, "name"));
        if (event && event->contains("code") && (*event)["code"].Type() == qv2core::V_ERROR)
            event->erase("code");
        if (memberText(*msg, "path") == pendingCopy_) {
            pendingCopy_.clear();
            pendingCut_ = false;
        }
    }
    ravik::MessageBox(DeviceErrors::OfReply(*msg));
    return true;
}

void Ctrl_Events::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    // Command names match exactly, letter case included.
    QString const cmd = memberText(*msg, "cmd");
    QString const sender = QString::fromStdString(msg->CombinedSender());
    if (cmd == QLatin1String("EventDelete")) {
        replyDelete(*msg, sender);
    } else if (cmd == QLatin1String("EventInstall")) {
        replyInstall(*msg, sender);
    } else if (cmd == QLatin1String("EventLoad")) {
        replyLoad(*msg, sender);
    } else if (cmd == QLatin1String("EventRename")) {
        replyRename(*msg, sender);
    } else if (cmd == QLatin1String("RefreshDriver")) {
        replyRefresh(*msg);
    } else if (cmd == QLatin1String("EventTest")) {
        showStatus(QStringLiteral("Event ") + memberText(*msg, "eventName") + QStringLiteral(" tested successfully on device ")
                   + sender);
    }
}

void Ctrl_Events::replyDelete(RI20::Message& msg, QString const& sender)
{
    QString const driver = memberText(msg, "driverName");
    QString const name = memberText(msg, "eventName");
    qv2core::PNewValue events = Commands::MirrorValue(sender, {QStringLiteral("drv"), driver, QStringLiteral("evt")});
    if (events.Type() == qv2core::V_MAP && events.contains(name.toStdString()))
        events.erase(name.toStdString());
    showStatus(QStringLiteral("Event ") + name + QStringLiteral(" deleted successfully on device ") + sender);
    if (plainNames({deviceName, driverName}))
        BoxEvents_Show(QStringLiteral(":dev.") + deviceName + QStringLiteral(".drv.") + driverName + QStringLiteral(".evt"));
}

void Ctrl_Events::replyInstall(RI20::Message& msg, QString const& sender)
{
    QString const driver = memberText(msg, "driverName");
    QString const name = memberText(msg, "eventName");
    qv2core::PNewValue node = Commands::MirrorValue(sender, {QStringLiteral("drv"), driver});
    // Only a mirrored driver takes the event: a reply makes no device.
    if (node.Type() == qv2core::V_MAP && !name.isEmpty()) {
        if (!node.contains("evt") || node["evt"].Type() != qv2core::V_MAP)
            node["evt"] = qv2core::PNewValue(qv2core::V_MAP);
        qv2core::PNewValue events = node["evt"];
        events.erase(name.toStdString());
        events[name.toStdString()] = kept(Commands::ValueAt(msg.value(), {QStringLiteral("event")}));
    }
    showStatus(QStringLiteral("Event ") + name + QStringLiteral(" installed successfully on device ") + sender);
    ShowInstalled(sender, driver);
}

void Ctrl_Events::replyLoad(RI20::Message& msg, QString const& sender)
{
    QString const path = memberText(msg, "path");
    QString const driver = memberText(msg, "driverName");
    QString const name = memberText(msg, "name");
    qv2core::PNewValue result = Commands::ValueAt(msg.value(), {QStringLiteral("result")});
    // Kept as the event's code in the mirror, whoever asked for it.
    if (std::shared_ptr<qv2core::Event> const event = mirroredEvent(sender, driver, name))
        (*event)["code"] = kept(result);
    if (!pendingCopy_.isEmpty() && path == pendingCopy_) {
        bool const cut = pendingCut_;
        pendingCopy_.clear();
        pendingCut_ = false;
        if (finishCopy(path, name) && cut)
            deleteEvent(path, name, -1);
    }
    if (pendingLoad_.isEmpty() || path != pendingLoad_)
        return;
    pendingLoad_.clear();
    std::shared_ptr<ravik::Dictionary> const completion = completionOf(false);
    if (std::shared_ptr<ravik::Dictionary> const me = driverCompletion(driver))
        completion->Value(QStringLiteral("me"), ravik::Variant(me));
    fldCode_->Cmd_Open(QString(), QString::fromStdString(static_cast<std::string>(result)), completion, true, false);
    BoxVariables_Show(driver);
}

void Ctrl_Events::replyRename(RI20::Message& msg, QString const& sender)
{
    QString const driver = memberText(msg, "driver");
    QString const oldName = memberText(msg, "oldName");
    QString const newName = memberText(msg, "newName");
    qv2core::PNewValue events = Commands::MirrorValue(sender, {QStringLiteral("drv"), driver, QStringLiteral("evt")});
    if (events.Type() != qv2core::V_MAP || !events.contains(oldName.toStdString()) || newName.isEmpty())
        return;
    std::shared_ptr<qv2core::PNewValue> const moved = events[oldName.toStdString()].heldObject();
    if (!std::dynamic_pointer_cast<qv2core::Event>(moved))
        return;
    // The same event object under its new name.
    events[newName.toStdString()] = qv2core::PNewValue(moved);
    events.erase(oldName.toStdString());
    if (plainNames({sender, driver}))
        BoxEvents_Show(QStringLiteral(":dev.") + sender + QStringLiteral(".drv.") + driver + QStringLiteral(".evt"));
}

void Ctrl_Events::replyRefresh(RI20::Message& msg)
{
    if (!fldCode_->currentEdit)
        return;
    std::shared_ptr<ravik::Dictionary> const completion = completionOf(false);
    int const row = popLocation_->SelectedRowIndex();
    QString const location = row < 0 ? QString() : popLocation_->RowTextAt(row);
    if (row >= 0 && ravik::same(memberText(msg, "driver"), location)) {
        if (std::shared_ptr<ravik::Dictionary> const me = driverCompletion(location))
            completion->Value(QStringLiteral("me"), ravik::Variant(me));
    }
    fldCode_->currentEdit->mergeAutoDict(completion);
}
