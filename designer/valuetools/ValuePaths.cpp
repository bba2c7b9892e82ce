/*
 * Builds ":" paths from keys and indexes, and reads elements of a value tree by path, key or
 * index. The path builders only join text, so a key must pass keyFitsPath if the path is to lead
 * back to its element. The readers ask Contains before they use Subscript, which keeps a failed
 * lookup from adding an entry. Keys that the binding can't name are searched for in the map's own
 * storage instead.
 */
#include "designer/valuetools/ValuePaths.h"

#include "engine/host/RI20Classes.h"
#include "engine/value/PNewValue.h"

namespace ValuePaths {

bool keyFitsPath(QString const& key)
{
    if (key.isEmpty() || key.startsWith(QLatin1Char(':')))
        return false;
    for (QChar const c : key) {
        if (c == QLatin1Char('.') || c == QLatin1Char('[') || c == QLatin1Char(']'))
            return false;
    }
    return true;
}

QString childPath(QString const& parentPath, QString const& key)
{
    // Covers both the empty path and ":", so "cfg" below the root gives ":cfg", and "items" below
    // that gives ":cfg.items".
    if (parentPath.size() <= 1)
        return QLatin1Char(':') + key;
    return parentPath + QLatin1Char('.') + key;
}

QString indexPath(QString const& parentPath, std::int64_t index)
{
    // An empty parent counts as the root here too: index 3 gives ":[3]".
    QString const parent = parentPath.isEmpty() ? QStringLiteral(":") : parentPath;
    return parent + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

std::shared_ptr<qv2core::RI20::Value> lookUp(std::shared_ptr<qv2core::RI20::Value> const& from, QString const& path)
{
    if (!from)
        return nullptr;
    if (path.size() <= 1)
        return from;
    // A path is walked by the engine without creating anything; once it is
    // known to be there, the subscript only reads.
    rvk::Variant const at(path.toStdString());
    // Text without the leading ":" would be taken as a plain key, not as a path, so it names
    // nothing here.
    if (!path.startsWith(QLatin1Char(':')) || !from->Contains(at))
        return nullptr;
    return from->Subscript(at);
}

std::shared_ptr<qv2core::RI20::Value> childOf(std::shared_ptr<qv2core::RI20::Value> const& container, QString const& key)
{
    if (!container || container->Type() != qv2core::V_MAP)
        return nullptr;
    std::string const name = key.toStdString();
    if (!key.isEmpty() && !key.startsWith(QLatin1Char(':'))) {
        rvk::Variant const at(name);
        return container->Contains(at) ? container->Subscript(at) : nullptr;
    }
    qv2core::Register& map = container->value().Indirect(true);
    qv2core::Register* found = nullptr;
    // A map register comes in two kinds with separate storage, and each is searched with find,
    // which inserts nothing. For any other kind, found stays null and the child counts as missing.
    if (map.kind() == qv2core::K_MAP) {
        auto entry = map.data.map->find(name);
        found = entry == map.data.map->end() ? nullptr : &entry->second;
    } else if (map.kind() == qv2core::K_CMAP) {
        auto entry = map.data.cmap->find(name);
        found = entry == map.data.cmap->end() ? nullptr : &entry->second;
    }
    if (!found)
        return nullptr;
    auto copy = std::make_shared<qv2core::RI20::Value>();
    // The clone separates the result from the entry in the map, so it doesn't depend on that entry
    // staying there.
    copy->value() = qv2core::PNewValue(found).clone();
    return copy;
}

std::shared_ptr<qv2core::RI20::Value> elementOf(std::shared_ptr<qv2core::RI20::Value> const& container,
                                                std::int64_t index)
{
    if (!container || index < 0)
        return nullptr;
    qv2core::vtype const type = container->Type();
    // Maps are turned away so that an index is never tried as a map key. The upper bound is left
    // to Contains below.
    if (type != qv2core::V_ARRAY && type != qv2core::V_LIST)
        return nullptr;
    rvk::Variant const at(index);
    return container->Contains(at) ? container->Subscript(at) : nullptr;
}

} // namespace ValuePaths
