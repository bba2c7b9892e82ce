#include "designer/messagepage/MessageReceiver.h"

#include "designer/app/Commands.h"
#include "engine/host/RI20Classes.h"

#include <QStringList>

#include <memory>

namespace MessageReceiver {

bool IsPattern(QString const& row)
{
    QStringList const fields = row.split(QLatin1Char('.'));
    return fields.size() == 3 && fields[2] == QLatin1String("*");
}

Identity Of(QString const& row)
{
    if (IsPattern(row)) {
        QStringList const fields = row.split(QLatin1Char('.'));
        return {fields[0], fields[1], fields[2]};
    }
    QStringList const sys = {QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("cfg")};
    auto field = [&](char const* name) {
        QStringList const keys = sys + QStringList{QString::fromLatin1(name)};
        return Commands::TextOf(Commands::IsLocalDevice(row) ? Commands::TreeValue(keys)
                                                             : Commands::MirrorValue(row, keys));
    };
    return {field("user"), field("project"), field("device")};
}

void Address(qv2core::RI20::Value& message, Identity const& identity)
{
    auto text = [](QString const& t) {
        auto value = std::make_shared<qv2core::RI20::Value>();
        value->setText(t.toStdString());
        return value;
    };
    message.Subscript(rvk::Variant(":receiver.user"), text(identity.user));
    message.Subscript(rvk::Variant(":receiver.project"), text(identity.project));
    message.Subscript(rvk::Variant(":receiver.device"), text(identity.device));
}

} // namespace MessageReceiver
