#include "designer/dialogs/EngineSaveCodeTree.h"

#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"

#include <QStringList>

namespace {

// The value at a ":"-path, or null when the tree or the path holds nothing.
std::shared_ptr<RI20::Value> valueAtPath(QString const& path)
{
    if (!Globals::qvGlobals || !path.startsWith(QLatin1Char(':')))
        return nullptr;
    std::shared_ptr<RI20::Value> value = Globals::qvGlobals;
    for (QString const& key : path.mid(1).split(QLatin1Char('.'))) {
        rvk::Variant const subscript(key.toStdString());
        if (key.isEmpty() || value->Type() != qv2core::V_MAP || !value->Contains(subscript))
            return nullptr;
        value = value->Subscript(subscript);
        if (!value)
            return nullptr;
    }
    return value;
}

} // namespace

std::vector<SaveCodeTree::Entry> EngineSaveCodeTree::entries(QString const& path) const
{
    std::vector<Entry> out;
    std::shared_ptr<RI20::Value> folder = valueAtPath(path);
    if (!folder || folder->Type() != qv2core::V_MAP)
        return out;
    std::shared_ptr<rvk::Array> keys = folder->Keys();
    if (!keys)
        return out;
    for (std::int64_t i = 0; i < keys->Count(); ++i) {
        std::string const key = keys->At(i).StringValue();
        std::shared_ptr<RI20::Value> child = folder->Subscript(rvk::Variant(key));
        // Stored events and messages are maps too, but no folders: saving
        // under the name of one replaces it.
        bool const folderEntry = child && child->Type() == qv2core::V_MAP && !child->isA("RI20.QVEvent")
                                 && !child->isA("RI20.Message");
        out.push_back({QString::fromStdString(key), folderEntry});
    }
    return out;
}

void EngineSaveCodeTree::makeFolder(QString const& path)
{
    if (!Globals::qvGlobals || !path.startsWith(QLatin1Char(':')))
        return;
    // Each key is a plain subscript of the folder before it, so a name can
    // never reach outside the path the dialog built.
    std::shared_ptr<RI20::Value> folder = Globals::qvGlobals;
    for (QString const& key : path.mid(1).split(QLatin1Char('.'))) {
        if (key.isEmpty() || folder->Type() != qv2core::V_MAP)
            return;
        rvk::Variant const subscript(key.toStdString());
        if (!folder->Contains(subscript)) {
            auto made = std::make_shared<RI20::Value>();
            made->Reset(qv2core::V_MAP);
            folder->Subscript(subscript, made);
        }
        folder = folder->Subscript(subscript);
        if (!folder)
            return;
    }
}

void EngineSaveCodeTree::saveHome()
{
    if (!Globals::qvGlobals)
        return;
    std::shared_ptr<RI20::Value> save = Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.saveHome"));
    if (save && save->IsExecutable())
        save->Execute(true, {});
}
