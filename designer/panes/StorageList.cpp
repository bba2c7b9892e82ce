// The storage pane's list events: the context menu and its commands,
// double presses, rows dragged out and files dropped in.

#include "designer/panes/Ctrl_Storage.h"

#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Function_Lib.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DragItem.h"

namespace {

void storageAdd(ravik::DesktopMenuItem& base, QStringList const& items)
{
    for (QString const& text : items)
        base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(text));
}

} // namespace

bool Ctrl_Storage::BoxData_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    int const row = BoxData_->SelectedRowIndex();
    if (row < 0) {
        if (isLocal())
            storageAdd(base, {QStringLiteral("Create Mount")});
        return false;
    }
    if (!BoxData_->RowExpandableAt(row)) {
        storageAdd(base, {QStringLiteral("Download File"), QStringLiteral("Rename File"), QStringLiteral("Delete File")});
        return false;
    }
    bool const mount = BoxData_->RowTagAt(row).StringValue().split(QLatin1Char('/')).size() == 2;
    if (mount) {
        if (isLocal())
            storageAdd(base, {QStringLiteral("Remove Mount"), ravik::DesktopMenuItem::TextSeparator});
        storageAdd(base, {QStringLiteral("Upload File"), ravik::DesktopMenuItem::TextSeparator,
                          QStringLiteral("Create Directory")});
        return false;
    }
    storageAdd(base, {QStringLiteral("Upload File"), ravik::DesktopMenuItem::TextSeparator,
                      QStringLiteral("Create Directory"), QStringLiteral("Rename Directory"),
                      QStringLiteral("Delete Directory")});
    return false;
}

bool Ctrl_Storage::BoxData_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    int const row = BoxData_->SelectedRowIndex();
    QString const path = row >= 0 ? BoxData_->RowTagAt(row).StringValue() : QString();
    QString const text = item.Text();
    auto is = [&text](char const* name) { return ravik::same(text, QLatin1String(name)); };
    if (is("Create Mount")) {
        Cmd_MountCreate();
    } else if (is("Remove Mount")) {
        Cmd_MountRemove(path);
    } else if (is("Create Directory")) {
        Cmd_DirCreate(path);
    } else if (is("Rename Directory") || is("Rename File")) {
        Cmd_Rename(path);
    } else if (is("Delete Directory") || is("Delete File")) {
        Cmd_Remove(path);
    } else if (is("Upload File")) {
        std::shared_ptr<ravik::FolderItem> const file = ravik::ShowOpenFileDialog(QVFileTypes::Any());
        if (file)
            Cmd_Upload(path, file->Name(), Globals::Read_BS(file));
    } else if (is("Download File")) {
        Cmd_Download(path, ChunkSize);
    } else {
        return false;
    }
    return true;
}

void Ctrl_Storage::BoxData_DoublePressed()
{
    int const row = BoxData_->SelectedRowIndex();
    if (row < 0)
        return;
    if (BoxData_->RowExpandableAt(row)) {
        BoxData_->RowExpandedAt(row, !BoxData_->RowExpandedAt(row));
        return;
    }
    Cmd_Download(BoxData_->RowTagAt(row).StringValue(), ChunkSize);
}

bool Ctrl_Storage::BoxData_DragRow(ravik::DragItem& item, int row)
{
    item.Text(BoxData_->RowTagAt(row).StringValue());
    return true;
}

void Ctrl_Storage::BoxData_DropObjectOnRow(ravik::DragItem& item, int row)
{
    if (item.PictureAvailable() || !item.FolderItemAvailable())
        return;
    QString path = row >= 0 ? BoxData_->RowTagAt(row).StringValue() : QStringLiteral("/");
    std::shared_ptr<ravik::FolderItem> const file = item.FolderItem();
    if (file->IsFolder())
        return;
    if (row >= 0 && !BoxData_->RowExpandableAt(row))
        path = Function_Lib::nthFieldDeleteLast(path, QStringLiteral("/"));
    Cmd_Upload(path, file->Name(), Globals::Read_BS(file));
}
