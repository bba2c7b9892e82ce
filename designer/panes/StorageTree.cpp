#include "designer/panes/StorageTree.h"

#include "designer/core/Function_Lib.h"
#include "engine/value/Register.h"

using qv2core::PNewValue;
using qv2core::Register;

StorageFolder::Entry const* StorageFolder::find(QString const& name) const
{
    auto const at = index_.constFind(name);
    return at == index_.constEnd() ? nullptr : &entries_[*at];
}

void StorageFolder::put(QString const& name, std::shared_ptr<StorageFolder> folder)
{
    auto const at = index_.constFind(name);
    if (at != index_.constEnd()) {
        entries_[*at].folder = std::move(folder);
        return;
    }
    index_.insert(name, entries_.size());
    entries_.push_back({name, std::move(folder)});
}

void StorageFolder::clear()
{
    entries_.clear();
    index_.clear();
}

namespace StorageTree {

namespace {

std::shared_ptr<StorageFolder> folderOf(Register const& reg, int depth)
{
    auto folder = std::make_shared<StorageFolder>();
    if (depth >= MaxDepth)
        return folder;
    auto enter = [&](std::string const& key, Register const& entry) {
        Register const& own = PNewValue(const_cast<Register*>(&entry)).Indirect(true);
        bool const isFolder = own.kind() == qv2core::K_MAP || own.kind() == qv2core::K_CMAP;
        folder->put(QString::fromStdString(key), isFolder ? folderOf(own, depth + 1) : nullptr);
    };
    if (reg.kind() == qv2core::K_MAP) {
        for (auto const& [key, entry] : *reg.data.map)
            enter(std::string(key), entry);
    } else if (reg.kind() == qv2core::K_CMAP) {
        for (auto const& [key, entry] : *reg.data.cmap)
            enter(std::string(key), entry);
    }
    return folder;
}

} // namespace

StorageFolder& Resolve(StorageFolder& root, QString path)
{
    path.remove(QLatin1Char('"'));
    if (path == QLatin1String("/"))
        return root;
    StorageFolder* cursor = &root;
    for (QString const& name : path.split(QLatin1Char('/'))) {
        if (name.isEmpty()) {
            cursor = &root;
            continue;
        }
        StorageFolder::Entry const* entry = cursor->find(name);
        if (!entry) {
            auto made = std::make_shared<StorageFolder>();
            cursor->put(name, made);
            cursor = made.get();
        } else if (entry->folder) {
            cursor = entry->folder.get();
        }
    }
    return *cursor;
}

void Merge(StorageFolder& root, QString const& path, StorageFolder const* listing)
{
    if (!listing)
        return;
    StorageFolder& folder = Resolve(root, path);
    folder.clear();
    for (StorageFolder::Entry const& entry : listing->entries())
        folder.put(entry.name.startsWith(QLatin1Char('/')) ? entry.name.mid(1) : entry.name, entry.folder);
}

std::shared_ptr<StorageFolder> FromValue(PNewValue const& listing)
{
    Register const& reg = listing.Indirect(true);
    if (reg.kind() != qv2core::K_MAP && reg.kind() != qv2core::K_CMAP)
        return nullptr;
    return folderOf(reg, 0);
}

std::pair<QString, QString> PathParent(QString path)
{
    path.remove(QLatin1Char('"'));
    qsizetype const slash = path.lastIndexOf(QLatin1Char('/'));
    QString const name = slash < 0 ? path : path.mid(slash + 1);
    return {Function_Lib::nthFieldDeleteLast(path, QStringLiteral("/")), name};
}

QString ChildPath(QString const& folder, QString const& name)
{
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

} // namespace StorageTree
