// The storage pane's tree and listing: the copy of the device's folder
// tree, the rows shown from it, and the recursive listing request.

#include "designer/panes/Ctrl_Storage.h"

#include "designer/panes/PaneProtocol.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopListBox.h"

StorageFolder& Ctrl_Storage::Dictionary_FromPath(QString const& path)
{
    if (!dictRoot)
        dictRoot = std::make_shared<StorageFolder>();
    return StorageTree::Resolve(*dictRoot, path);
}

void Ctrl_Storage::Dictionary_Merge(QString const& path, StorageFolder const* listing)
{
    if (!dictRoot)
        dictRoot = std::make_shared<StorageFolder>();
    StorageTree::Merge(*dictRoot, path, listing);
}

void Ctrl_Storage::Get_PathParent(QString& path, QString& name)
{
    auto [parent, last] = StorageTree::PathParent(path);
    path = parent;
    name = last;
}

void Ctrl_Storage::applyListing(QString const& path, StorageFolder const* listing)
{
    Dictionary_Merge(path, listing);
    if (path == QLatin1String("/"))
        BoxData_Show(path);
    else
        BoxData_ShowExpanded(path);
}

void Ctrl_Storage::BoxData_Show(QString const& path)
{
    if (!BoxData_)
        return;
    if (path == QLatin1String("/"))
        BoxData_->RemoveAllRows();
    StorageFolder const& folder = Dictionary_FromPath(path);
    for (StorageFolder::Entry const& entry : folder.entries()) {
        if (entry.folder) {
            BoxData_->AddExpandableRow(entry.name);
            BoxData_->RowImageAt(BoxData_->LastAddedRowIndex(), folder_closed_x16());
        } else {
            BoxData_->AddRow({entry.name});
            BoxData_->RowImageAt(BoxData_->LastAddedRowIndex(), text_x16());
        }
        BoxData_->RowTagAt(BoxData_->LastAddedRowIndex(), ravik::Variant(StorageTree::ChildPath(path, entry.name)));
    }
}

void Ctrl_Storage::BoxData_ShowExpanded(QString const& path)
{
    // Rows come and go during the walk: the count is read at every step.
    for (int row = 0; row < BoxData_->RowCount(); ++row) {
        if (!BoxData_->RowExpandedAt(row) || !ravik::same(BoxData_->RowTagAt(row).StringValue(), path))
            continue;
        BoxData_->RowExpandedAt(row, false);
        BoxData_->RowExpandedAt(row, true);
    }
}

void Ctrl_Storage::BoxData_RowExpanded(int row)
{
    BoxData_Show(BoxData_->RowTagAt(row).StringValue());
}

void Ctrl_Storage::Cmd_DirList(QString const& path, QString const& recursive)
{
    bool const deep = recursive == QLatin1String("true");
    if (!isLocal()) {
        sendRequest(QStringLiteral("readDir"),
                    call(QStringLiteral("readDir"),
                         {PaneProtocol::TextArgument(path), PaneProtocol::BooleanArgument(deep)}),
                    {{QStringLiteral("path"), path}});
        return;
    }
    auto const where = std::make_shared<RI20::Value>();
    where->setText(path.toStdString());
    std::shared_ptr<RI20::Value> const result =
        runLocal(QStringLiteral("readDir"), {where, std::make_shared<RI20::Value>(rvk::Variant(deep))});
    if (!localOK(result))
        return;
    std::shared_ptr<StorageFolder> const listing = StorageTree::FromValue(result->value());
    applyListing(path, listing.get());
}
