#include "designer/catalogue/TreeWalk.h"

#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"

namespace TreeWalk {

std::shared_ptr<qv2core::RI20::Value> child(std::shared_ptr<qv2core::RI20::Value> const& from,
                                            std::initializer_list<QString> names)
{
    if (!from)
        throw ravik::NilObjectException(QStringLiteral("the value tree is not there"));
    for (QString const& name : names) {
        if (name.startsWith(QLatin1Char(':')))
            return std::make_shared<qv2core::RI20::Value>();
    }
    std::shared_ptr<qv2core::RI20::Value> node = from;
    for (QString const& name : names) {
        node = node->Subscript(rvk::Variant(name.toStdString()));
        if (!node)
            return nullptr;
    }
    return node;
}

rvk::Variant valOf(std::shared_ptr<qv2core::RI20::Value> const& value)
{
    if (!value)
        throw ravik::NilObjectException(QStringLiteral("the value tree holds an empty object here"));
    return value->Val();
}

std::shared_ptr<ravik::Dictionary> dictionaryOf(std::shared_ptr<qv2core::RI20::Value> const& value)
{
    ravik::Variant const copy = ravik::QtHost::fromPlugin(valOf(value));
    if (copy.IsNull())
        return nullptr;
    if (!copy.IsA<ravik::Dictionary>())
        throw ravik::IllegalCastException(QStringLiteral("the value tree holds no map here"));
    return copy.ObjectValue<ravik::Dictionary>();
}

std::shared_ptr<ravik::Dictionary> mapOf(std::shared_ptr<qv2core::RI20::Value> const& value)
{
    std::shared_ptr<ravik::Dictionary> map = dictionaryOf(value);
    if (!map)
        throw ravik::NilObjectException(QStringLiteral("the value tree holds no entries here"));
    return map;
}

bool isLocalDevice(QString const& device, QString const& deviceDefault) { return ravik::same(device, deviceDefault); }

} // namespace TreeWalk
