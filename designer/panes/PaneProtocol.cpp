#include "designer/panes/PaneProtocol.h"

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/ValueConversion.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/host/QtHost.h"

#include <cjson/cJSON.h>

namespace PaneProtocol {

bool IsLocal(QString const& device)
{
    return Commands::IsLocalDevice(device);
}

qv2core::PNewValue DriversMap(QString const& device)
{
    return IsLocal(device) ? Commands::TreeValue({QStringLiteral("drv")})
                           : Commands::MirrorValue(device, {QStringLiteral("drv")});
}

qv2core::PNewValue DriverNode(QString const& device, QString const& driver, QStringList const& keys)
{
    QStringList const path = QStringList{QStringLiteral("drv"), driver} + keys;
    return IsLocal(device) ? Commands::TreeValue(path) : Commands::MirrorValue(device, path);
}

std::shared_ptr<ravik::Dictionary> DictionaryOf(qv2core::PNewValue const& value)
{
    ravik::Variant const copy = ravik::QtHost::fromPlugin(qv2core::H_ValGetter(value));
    if (copy.IsNull())
        return nullptr;
    if (!copy.IsA<ravik::Dictionary>())
        throw ravik::IllegalCastException(QStringLiteral("the value tree holds no map here"));
    return copy.ObjectValue<ravik::Dictionary>();
}

QString TextArgument(QString const& text)
{
    return ScriptText::Literal(text);
}

QString NumberArgument(std::int64_t number)
{
    return QString::number(number);
}

QString BooleanArgument(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Call(QString const& driver, QString const& method, QStringList const& arguments)
{
    if (!ScriptText::IsIdentifier(driver) || !ScriptText::IsIdentifier(method))
        return {};
    return QStringLiteral("drv.") + driver + QLatin1Char('.') + method + QLatin1Char('(')
           + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
}

std::uint32_t Send(std::shared_ptr<MessageHandler> const& pane, QString const& device, QString const& cmd,
                   QString const& call, std::vector<std::pair<QString, QString>> const& entries)
{
    if (call.isEmpty())
        return 0;
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, {});
    auto command = std::make_shared<RI20::Value>();
    command->setText(cmd.toStdString());
    msg->Subscript(rvk::Variant(":cmd"), command);
    msg->Subscript(rvk::Variant(":onReceive"), std::make_shared<RI20::Value>(rvk::Variant(
                                                   (QStringLiteral(":{me.result = ") + call + QStringLiteral(";}")).toStdString())));
    for (auto const& [key, text] : entries) {
        auto value = std::make_shared<RI20::Value>();
        value->setText(text.toStdString());
        msg->Subscript(rvk::Variant(key.toStdString()), value);
    }
    return Globals::qvSys->SendMessage(msg, pane);
}

namespace {

// The call as RunLocal runs it: its value is the run's result.
std::shared_ptr<RI20::Value> localCode(QString const& call)
{
    return std::make_shared<RI20::Value>(
        rvk::Variant((QStringLiteral(":{return(") + call + QStringLiteral(");}")).toStdString()));
}

} // namespace

std::shared_ptr<RI20::Value> RunLocal(QString const& call)
{
    if (call.isEmpty())
        return nullptr;
    auto code = localCode(call);
    if (!code->IsExecutable())
        return nullptr;
    return code->Execute(true, {});
}

QString CompileError(QString const& call)
{
    if (call.isEmpty())
        return {};
    auto code = localCode(call);
    return code->IsExecutable() ? QString() : QString::fromStdString(code->toText());
}

QString AnswerText(QString const& driver, RI20::Message& reply)
{
    // A status line holds one line: a long answer is cut, and its line
    // ends shown as blanks.
    constexpr qsizetype Longest = 200;
    // Containers in their JSON form, anything else as its text.
    auto entry = [&reply](char const* key) {
        std::shared_ptr<RI20::Value> const value = reply.Contains(rvk::Variant(key)) ? reply.Subscript(rvk::Variant(key)) : nullptr;
        if (!value)
            return QString();
        qv2core::vtype const type = value->Type();
        if (type != qv2core::V_MAP && type != qv2core::V_ARRAY && type != qv2core::V_LIST)
            return QString::fromStdString(value->toText());
        cJSON* const json = value->value().toJSON(false);
        char* const printed = json ? cJSON_PrintUnformatted(json) : nullptr;
        QString const text = printed ? QString::fromUtf8(printed) : QString();
        cJSON_free(printed);
        cJSON_Delete(json);
        return text;
    };
    QString result = entry("result").simplified();
    if (result.size() > Longest)
        result = result.left(Longest) + QStringLiteral("...");
    return driver + QStringLiteral(": ") + entry("cmd") + QStringLiteral(" answered ") + result;
}

} // namespace PaneProtocol
