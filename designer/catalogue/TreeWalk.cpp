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
            throw ravik::NilObjectException(QStringLiteral("the value tree holds an empty object at \"%1\"").arg(name));
    }
    return node;
}

std::shared_ptr<ravik::Dictionary> dictionaryOf(qv2core::RI20::Value& value)
{
    ravik::Variant const copy = ravik::QtHost::fromPlugin(value.Val());
    if (copy.IsNull())
        return nullptr;
    if (!copy.IsA<ravik::Dictionary>())
        throw ravik::IllegalCastException(QStringLiteral("the value tree holds no map here"));
    return copy.ObjectValue<ravik::Dictionary>();
}

bool isLocalDevice(QString const& device, QString const& deviceDefault) { return ravik::same(device, deviceDefault); }

} // namespace TreeWalk
