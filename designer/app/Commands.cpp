#include "designer/app/Commands.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/CommandFailure.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/ValueConversion.h"
#include "engine/system/Message.h"
#include "engine/value/Error.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/Dialogs.h"

#include <QStringList>

using qv2core::PNewValue;
using qv2core::Register;

namespace {

// The register under exactly this key of a map (no path walk, nothing
// created); null when there is none. Registers, not values, are passed on:
// assigning to a value that refers into the tree would overwrite the tree.
Register* commandsChild(Register* parent, std::string_view key)
{
    if (!parent)
        return nullptr;
    Register& reg = PNewValue(parent).Indirect(true);
    if (reg.kind() == qv2core::K_MAP) {
        auto found = reg.data.map->find(key);
        return found != reg.data.map->end() ? &found->second : nullptr;
    }
    if (reg.kind() == qv2core::K_CMAP) {
        auto found = reg.data.cmap->find(key);
        return found != reg.data.cmap->end() ? &found->second : nullptr;
    }
    return nullptr;
}

// The entry `key` of a message's map where the map holds it as a value of
// its own, found by one search of the map; else none, and the caller goes
// the path operator's way, which also makes a missing entry and follows one
// held by reference. The requests of a transfer set their few fields this
// way on every piece, and the path's walk costs twice the search.
Register* commandsOwnEntry(RI20::Message& msg, char const* key)
{
    if (!key || key[0] == '\0' || key[0] == ':')
        return nullptr;
    Register& map = msg.value().Indirect(true);
    if (map.kind() != qv2core::K_MAP)
        return nullptr;
    auto const found = map.data.map->find(std::string_view(key));
    if (found == map.data.map->end() || found->second.kind() == qv2core::K_REF)
        return nullptr;
    return &found->second;
}

std::shared_ptr<RI20::Value> commandsText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

std::shared_ptr<RI20::Value> commandsScript(QString const& script)
{
    return std::make_shared<RI20::Value>(rvk::Variant(script.toStdString()));
}

void commandsSet(RI20::Message& msg, char const* key, std::shared_ptr<RI20::Value> const& value)
{
    msg.Subscript(rvk::Variant(key), value);
}

// Addresses the message to the device from its mirror entry; fields the
// mirror lacks become empty texts.
void commandsAddress(RI20::Message& msg, QString const& device)
{
    static char const* const Fields[][2] = {
        {":receiver.user", "user"}, {":receiver.project", "project"}, {":receiver.device", "device"}};
    for (auto const& field : Fields) {
        QString const text = Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "cfg", field[1]}));
        commandsSet(msg, field[0], commandsText(text));
    }
}

// The stored template at the path, cast to a message; null when the node
// is not one.
std::shared_ptr<RI20::Message> commandsTemplate(QString const& path)
{
    if (!Globals::qvGlobals)
        return nullptr;
    return std::dynamic_pointer_cast<RI20::Message>(Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString())));
}

void commandsSend(std::shared_ptr<RI20::Message> const& msg, std::shared_ptr<MessageHandler> const& handler)
{
    if (msg)
        Globals::qvSys->SendMessage(msg, handler);
}

void commandsSendScripted(QString const& device, QString const& cmd, QString const& onReceive,
                          QString const& onResponse, std::shared_ptr<MessageHandler> const& handler)
{
    commandsSend(Commands::ScriptedQVM(device, cmd, onReceive, onResponse), handler);
}

// The mirror entry of the device inside a response script.
QString commandsEntry(QString const& device)
{
    return QStringLiteral("dev[") + ScriptText::Literal(device) + QLatin1Char(']');
}

Commands::ParamsAsk& paramsAsk()
{
    static Commands::ParamsAsk ask;
    return ask;
}

} // namespace

namespace Commands {

bool IsLocalDevice(QString const& device)
{
    return ravik::same(device, Globals::deviceDefault());
}

PNewValue TreeValue(QStringList const& keys)
{
    if (!Globals::qvGlobals)
        return PNewValue();
    return ValueAt(Globals::qvGlobals->value(), keys);
}

PNewValue ValueAt(PNewValue& from, QStringList const& keys)
{
    Register* node = &from.Indirect(true);
    for (QString const& key : keys)
        node = commandsChild(node, key.toStdString());
    return node ? PNewValue(node) : PNewValue();
}

PNewValue EntryAt(PNewValue& from, std::initializer_list<std::string_view> keys)
{
    Register* node = &from.Indirect(true);
    for (std::string_view const key : keys)
        node = commandsChild(node, key);
    return node ? PNewValue(node) : PNewValue();
}

bool Holds(PNewValue& from, std::string_view key)
{
    return commandsChild(&from.Indirect(true), key) != nullptr;
}

PNewValue MirrorValue(QString const& device, QStringList const& keys)
{
    return TreeValue(QStringList{QStringLiteral("dev"), device} + keys);
}

std::string& TextIn(RI20::Message& msg, char const* key)
{
    Register* const entry = commandsOwnEntry(msg, key);
    PNewValue member = entry ? PNewValue(entry) : msg.value()[key];
    if (member.Indirect(true).kind() != qv2core::K_TEXT)
        qv2core::setTextValue(member, std::string());
    return *member.Indirect(true).data.text;
}

std::optional<std::string_view> TextBytes(PNewValue const& value)
{
    if (value.Type() != qv2core::V_STRING)
        return std::nullopt;
    Register const& held = value.Indirect(true);
    if (held.kind() != qv2core::K_TEXT)
        return std::nullopt;
    return std::string_view(*held.data.text);
}

void SetInteger(RI20::Message& msg, char const* key, std::int64_t number)
{
    Register* const entry = commandsOwnEntry(msg, key);
    PNewValue member = entry ? PNewValue(entry) : msg.value()[key];
    member = static_cast<long long>(number);
}

void Unshared(std::shared_ptr<RI20::Message>& kept)
{
    if (!kept || kept.use_count() == 1)
        return;
    kept = CopyOf(*kept);
}

std::shared_ptr<RI20::Message> CopyOf(RI20::Message& kept)
{
    auto copy = std::make_shared<RI20::Message>(std::make_shared<qv2core::Message>());
    copy->value() = kept.value();
    return copy;
}

std::uint32_t SendKept(std::shared_ptr<RI20::Message>& kept, std::shared_ptr<MessageHandler> const& handler)
{
    std::uint32_t const id = Globals::qvSys->SendPiece(kept, handler);
    Unshared(kept);
    return id;
}

QStringList KeysOf(PNewValue const& value)
{
    QStringList keys;
    Register const& reg = value.Indirect(true);
    if (reg.kind() == qv2core::K_MAP) {
        for (auto const& entry : *reg.data.map)
            keys.append(QString::fromStdString(entry.first));
    } else if (reg.kind() == qv2core::K_CMAP) {
        for (auto const& entry : *reg.data.cmap)
            keys.append(QString::fromStdString(std::string(entry.first)));
    }
    return keys;
}

std::shared_ptr<RI20::Value> RunAt(QString const& path, std::vector<std::shared_ptr<RI20::Value>> const& args)
{
    if (!Globals::qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));
    std::shared_ptr<RI20::Value> function = Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString()));
    if (!function)
        throw ravik::NilObjectException(path + QStringLiteral(" is not there"));
    std::shared_ptr<RI20::Value> result = function->Execute(true, args);
    if (!result)
        throw ravik::NilObjectException(path + QStringLiteral(" gave no result"));
    return result;
}

QString TextOf(PNewValue const& value)
{
    return value.Type() == qv2core::V_NONE ? QString() : QString::fromStdString(static_cast<std::string>(value));
}

QString ErrorText(PNewValue const& value)
{
    if (value.Type() != qv2core::V_ERROR)
        return TextOf(value);
    qv2core::Register const& own = value.Indirect(true);
    auto const* error = own.kind() == qv2core::K_EXEC ? dynamic_cast<qv2core::Error const*>(own.data.exec) : nullptr;
    return error ? QString::fromStdString(error->description) : QString();
}

std::shared_ptr<RI20::Message> Template(QString const& path)
{
    return commandsTemplate(path);
}

void Address(RI20::Message& msg, QString const& device)
{
    commandsAddress(msg, device);
}

std::shared_ptr<RI20::Message> GetQVM(QString const& device, QString const& path)
{
    std::shared_ptr<RI20::Message> msg;
    if (path.isEmpty()) {
        msg = std::make_shared<RI20::Message>();
    } else {
        msg = commandsTemplate(path);
        if (!msg)
            return nullptr;
    }
    if (!device.isEmpty())
        commandsAddress(*msg, device);
    return msg;
}

std::shared_ptr<RI20::Message> ScriptedQVM(QString const& device, QString const& cmd, QString const& onReceive,
                                           QString const& onResponse)
{
    auto msg = GetQVM(device, {});
    msg->Erase(rvk::Variant("onSend"));
    commandsSet(*msg, "cmd", commandsText(cmd));
    commandsSet(*msg, "onReceive", commandsScript(onReceive));
    commandsSet(*msg, "onResponse", commandsScript(onResponse));
    return msg;
}

QString Get_PathDriver(QString const& device, QString const& driver, QString const& sub1, QString const& sub2)
{
    QString path = IsLocalDevice(device) ? QStringLiteral(":drv") : QStringLiteral(":dev.") + device + QStringLiteral(".drv");
    if (driver.isEmpty())
        return path;
    path += QLatin1Char('.') + driver;
    if (sub1.isEmpty())
        return path;
    path += QLatin1Char('.') + sub1;
    if (!sub2.isEmpty())
        path += QLatin1Char('.') + sub2;
    return path;
}

void Show_PathHome(ravik::DesktopPopupMenu& menu, QString const& path)
{
    QString rest = path;
    int n = int(rest.split(QLatin1Char('.')).size());
    while (n >= 3) {
        menu.AddRow(rest.section(QLatin1Char('.'), n - 1, n - 1));
        menu.RowTagAt(menu.RowCount() - 1, rest);
        rest = Function_Lib::nthFieldDeleteLast(rest, QStringLiteral("."));
        --n;
    }
    menu.AddRow(QStringLiteral("home"));
    menu.RowTagAt(menu.RowCount() - 1, rest);
}

void Cmd_ScanDevices(std::shared_ptr<MessageHandler> const& handler)
{
    commandsSend(commandsTemplate(QStringLiteral(":home.smsg.ScanDevices")), handler);
}

void Cmd_GetConfig(QString const& device, QString const& driver, std::shared_ptr<MessageHandler> const& handler,
                   bool driverScan)
{
    auto msg = commandsTemplate(QStringLiteral(":home.smsg.GetConfig"));
    if (!msg)
        return;
    commandsAddress(*msg, device);
    auto scan = std::make_shared<RI20::Value>(rvk::Variant(driverScan));
    commandsSet(*msg, "driverScan", scan);
    commandsSet(*msg, "driver", commandsText(driver));
    commandsSend(msg, handler);
}

void Cmd_ReadAll(QString const& device, std::shared_ptr<MessageHandler> const& handler)
{
    if (IsLocalDevice(device))
        return;
    commandsSend(GetQVM(device, QStringLiteral(":home.smsg.ReadAll")), handler);
}

void Cmd_Read(QString const& device, QString const& driver, std::shared_ptr<MessageHandler> const& handler)
{
    if (IsLocalDevice(device))
        return;
    auto msg = GetQVM(device, QStringLiteral(":home.smsg.Read"));
    if (!msg)
        return;
    commandsSet(*msg, ":driver", commandsText(driver));
    commandsSend(msg, handler);
}

void Cmd_SimpleMessage(QString const& device, QString const& driver, QString const& signature,
                       std::shared_ptr<MessageHandler> const& handler, QString const& resultName)
{
    qsizetype const open = signature.indexOf(QLatin1Char('('));
    QString const function = open < 0 ? signature : signature.left(open);
    QString params;
    if (open >= 0) {
        qsizetype const second = signature.indexOf(QLatin1Char('('), open + 1);
        params = second < 0 ? signature.mid(open + 1) : signature.mid(open + 1, second - open - 1);
        qsizetype const close = params.indexOf(QLatin1Char(')'));
        if (close >= 0)
            params.remove(close, 1);
    }

    // Driver and function names come from the device mirror and become
    // script text: anything but a plain name is refused.
    if (!ScriptText::IsIdentifier(driver) || !ScriptText::IsIdentifier(function))
        return;
    QString call = QStringLiteral("drv.") + driver + QLatin1Char('.');
    if (params.isEmpty()) {
        call += signature;
    } else if (params == QStringLiteral("\"\"")) {
        // No dialog is shown for this list, so no earlier dialog's values
        // may fill it: the call has no arguments.
        call += function + QStringLiteral("()");
    } else {
        std::optional<QStringList> const values = paramsAsk() ? paramsAsk()(params) : std::nullopt;
        if (!values)
            return;
        // Each parameter keeps the value typed in its own row: names with
        // blanks, and names that repeat, would mix them up by name.
        call += function + QLatin1Char('(') + values->join(QLatin1Char(',')) + QLatin1Char(')');
    }

    // Values typed in the dialog are script: a call they break is named with
    // the compiler's reason, here and for a device alike.
    auto code = commandsScript(QStringLiteral(":{") + call + QStringLiteral(";}"));
    if (!code->IsExecutable()) {
        QString const typed = call.mid(QStringLiteral("drv.").size() + driver.size() + 1);
        ravik::MessageBox(CommandFailure::NotCompiled(function, typed, QString::fromStdString(code->toText())));
        return;
    }
    if (IsLocalDevice(device)) {
        code->Execute(false, {});
        return;
    }
    auto msg = std::make_shared<RI20::Message>();
    commandsAddress(*msg, device);
    commandsSet(*msg, ":onReceive", commandsScript(QStringLiteral(":{me.") + resultName + QStringLiteral(" = ") + call + QStringLiteral(";}")));
    commandsSet(*msg, ":cmd", commandsText(function));
    commandsSend(msg, handler);
}

void SetParamsAsk(ParamsAsk ask)
{
    paramsAsk() = std::move(ask);
}

void Cmd_GetEvents(QString const& device, std::shared_ptr<MessageHandler> const& handler)
{
    if (IsLocalDevice(device))
        return;
    commandsSendScripted(device, QStringLiteral("GetEvents"), QStringLiteral(":foreach(d,drv) me.result[d.key] = d.value.evt"),
                         QStringLiteral(":foreach(d,me.result) ") + commandsEntry(device) + QStringLiteral(".drv[d.key].evt = d.value"),
                         handler);
}

bool Cmd_GetLib(QString const& device, bool force, std::shared_ptr<MessageHandler> const& handler)
{
    if (IsLocalDevice(device))
        return false;
    if (!force && MirrorValue(device, {"lib"}).Type() != qv2core::V_NONE)
        return false;
    commandsSendScripted(device, QStringLiteral("GetLib"), QStringLiteral(":me.result = lib"),
                         QStringLiteral(":") + commandsEntry(device) + QStringLiteral(".lib = me.result"), handler);
    return true;
}

void Cmd_GetMessages(QString const& device, std::shared_ptr<MessageHandler> const& handler)
{
    if (IsLocalDevice(device))
        return;
    commandsSendScripted(
        device, QStringLiteral("GetMessages"),
        QStringLiteral(":{counter=0; if (lib.val.contains(home,\"msg\") == true) foreach (d,home.msg) {me.result[counter] = d.key; counter+=1;};}"),
        QStringLiteral(":{if (lib.val.size(me.result) > 0) foreach (d,me.result) ") + commandsEntry(device)
            + QStringLiteral(".home.msg[d.value] = lib.newMessage();}"),
        handler);
}

void Cmd_GetMacros(QString const& device, std::shared_ptr<MessageHandler> const& handler)
{
    if (IsLocalDevice(device))
        return;
    commandsSendScripted(
        device, QStringLiteral("GetMacros"),
        QStringLiteral(":foreach (d,drv) foreach (e,d.value) if (lib.val.isMacro(e.value) == true) me.drv[d.key][e.key] = e.value"),
        QStringLiteral(":{if (me.drv != NIL) foreach (d,me.drv) foreach (e,d.value) ") + commandsEntry(device)
            + QStringLiteral(".drv[d.key][e.key] = e.value;}"),
        handler);
}

void Cmd_RefreshDriver(QString const& device, QString const& driver, std::shared_ptr<MessageHandler> const& handler)
{
    auto stored = GetQVM(device, QStringLiteral(":home.smsg.GetConfig"));
    if (!stored)
        return;
    auto copy = std::dynamic_pointer_cast<RI20::Message>(stored->Clone());
    if (!copy)
        return;
    commandsSet(*copy, "cmd", commandsText(QStringLiteral("RefreshDriver")));
    commandsSet(*copy, "driver", commandsText(driver));
    commandsSend(copy, handler);
}

} // namespace Commands
