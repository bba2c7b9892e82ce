#include "designer/mainwindow/ConfigDump.h"

#include "designer/app/Commands.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/SecretRedaction.h"

namespace ConfigDump {

std::optional<QString> Redacted(QString const& json)
{
    // The engine's own reader and printer, so the text keeps the form the
    // device printed it in.
    auto text = std::make_shared<RI20::Value>();
    text->setText(json.toStdString());
    std::shared_ptr<RI20::Value> const parsed = Commands::RunAt(
        QStringLiteral(":lib.val.fromJSON"), {text, std::make_shared<RI20::Value>(rvk::Variant(false))});
    if (parsed->Type() == qv2core::V_ERROR)
        return std::nullopt;
    auto redacted = std::make_shared<RI20::Value>();
    redacted->value() = qv2core::redactSecrets(parsed->value());
    std::shared_ptr<RI20::Value> const printed =
        Commands::RunAt(QStringLiteral(":lib.val.toJSON"), {redacted, std::make_shared<RI20::Value>(rvk::Variant(true)),
                                                            std::make_shared<RI20::Value>(rvk::Variant(false))});
    return QString::fromStdString(printed->toText());
}

} // namespace ConfigDump
