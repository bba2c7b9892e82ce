/*
 * Lists one level of the engine's value tree as rows of a list box. Init and a double press clear
 * the list and show a folder, while expanding a row adds rows without clearing; all of them go
 * through BoxData_Show. Each row's tag holds the full path of its entry, and opening, expanding
 * and deleting read it from there once actsOn has accepted the row's key.
 */
#include "designer/valuetools/QVBrowser.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/DeviceErrors.h"
#include "designer/core/Globals.h"
#include "designer/ui/IconSet.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

namespace {

enum class Kind { None, Folder, Event, Message, Macro, Text };

// How a child of a folder is listed, in or outside the home tree.
Kind kindOf(qv2core::RI20::Value& child, bool inHome)
{
    // Plain maps and strings are listed only in the home tree; outside it a child needs one of the
    // classes tested here. None makes BoxData_Show skip the child.
    switch (child.Type()) {
    case qv2core::V_MAP:
        if (child.isA("RI20.QVEvent"))
            return Kind::Event;
        if (child.isA("RI20.Message"))
            return Kind::Message;
        return inHome ? Kind::Folder : Kind::None;
    case qv2core::V_STRING:
        // Tested before the class, so in the home tree even a string that is a message is listed
        // as text.
        if (inHome)
            return Kind::Text;
        return child.isA("RI20.Message") ? Kind::Message : Kind::None;
    case qv2core::V_BINEXEC:
    case qv2core::V_NONE:
        return child.isA("RI20.Macro") ? Kind::Macro : Kind::None;
    default:
        return Kind::None;
    }
}

std::shared_ptr<ravik::Picture> iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Folder:
        return mapIcon();
    case Kind::Event:
        return eventIcon();
    case Kind::Message:
        return msgIcon();
    case Kind::Macro:
        return execIcon();
    case Kind::Text:
        return textIcon();
    case Kind::None:
        break;
    }
    return nullptr;
}

} // namespace

QVBrowser::QVBrowser()
{
    DoublePressed.AddHandler([this](ravik::DesktopListBox&, int) { Event_DoublePressed(); });
    RowExpanded.AddHandler([this](ravik::DesktopListBox&, int row) { Event_RowExpanded(row); });
}

void QVBrowser::Init(QString const& path)
{
    openPath = path;
    BoxData_Show(path, true);
}

// Paths are joined with ".", so a key such as "a.b" would be read as two steps and lead elsewhere.
// The user is told why, and the caller must stop on false.
bool QVBrowser::actsOn(int row) const
{
    QString const key = CellTextAt(row, 0);
    if (ValuePaths::keyFitsPath(key))
        return true;
    ravik::MessageBox(QStringLiteral("\"%1\" cannot be opened or deleted here: a name that holds \".\", \"[\" or \"]\", "
                                     "begins with \":\" or is empty does not lead back to its entry.")
                          .arg(key));
    return false;
}

void QVBrowser::Event_DoublePressed()
{
    int const row = SelectedRowIndex();
    // Only folders are added as expandable rows, so a double press on an event, message, macro or
    // text does nothing.
    if (row < 0 || !RowExpandableAt(row) || !actsOn(row))
        return;
    // The path is copied out first, because the tag goes away with its row.
    QString const path = RowTagAt(row).StringValue();
    RemoveAllRows();
    BoxData_Show(path, true);
    DirectoryChanged.Raise(path);
}

void QVBrowser::Event_RowExpanded(int row)
{
    if (!actsOn(row))
        return;
    BoxData_Show(RowTagAt(row).StringValue(), false);
}

// Erases the entry from the tree in memory and then runs the engine's save function. It takes any
// selected row, not just folders, and a failed save does not bring the entry back.
void QVBrowser::Cmd_DeleteFolder()
{
    int const row = SelectedRowIndex();
    if (row < 0 || !actsOn(row))
        return;
    if (!Globals::qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));
    Globals::qvGlobals->Erase(rvk::Variant(RowTagAt(row).StringValue().toStdString()));
    std::shared_ptr<RI20::Value> const save = ValuePaths::lookUp(Globals::qvGlobals, QStringLiteral(":drv.sys.saveHome"));
    if (!save)
        throw ravik::NilObjectException(QStringLiteral("The engine cannot save its home data"));
    std::shared_ptr<RI20::Value> const result = save->Execute(true, {});
    // Unsaved, the entry would come back at the next start.
    if (result && result->Type() == qv2core::V_ERROR)
        ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Saving the home data"), Globals::deviceDefault(), result->value()));
}

void QVBrowser::BoxData_Show(QString const& path, bool clear)
{
    if (clear)
        RemoveAllRows();
    if (!Globals::qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));
    // ":" alone and an empty path name no folder.
    if (path.size() <= 1)
        return;
    // A path that leads nowhere, or to a value without keys, leaves the list without new rows and
    // raises no error.
    std::shared_ptr<RI20::Value> const folder = ValuePaths::lookUp(Globals::qvGlobals, path);
    std::shared_ptr<rvk::Array> const keys = folder ? folder->Keys() : nullptr;
    if (!keys)
        return;
    // The first five characters are compared without regard to case, so ":Home.lamps" counts as
    // home.
    bool const inHome = path.left(5).compare(QStringLiteral(":home"), Qt::CaseInsensitive) == 0;
    for (std::int64_t i = 0; i < keys->Count(); ++i) {
        QString const key = QString::fromStdString(keys->At(i).StringValue());
        std::shared_ptr<RI20::Value> const child = ValuePaths::childOf(folder, key);
        if (!child)
            continue;
        Kind const kind = kindOf(*child, inHome);
        if (kind == Kind::None)
            continue;
        if (kind == Kind::Folder)
            AddExpandableRow(key);
        else
            AddRow({key});
        int const row = LastAddedRowIndex();
        int const side = RowHeight();
        // Each row gets its own square picture, with the icon scaled from its full size to the
        // row's height.
        auto picture = std::make_shared<ravik::Picture>(side, side);
        std::shared_ptr<ravik::Picture> const icon = iconOf(kind);
        if (!icon)
            throw ravik::NilObjectException(QStringLiteral("The icon set has no picture for this entry"));
        picture->Graphics().DrawPicture(*icon, 0, 0, side, side, 0, 0, icon->Width(), icon->Height());
        RowImageAt(row, picture);
        // Listing "lamp" under ":home" stores ":home.lamp", the path that the row's later actions
        // use.
        RowTagAt(row, ravik::Variant(path + QLatin1Char('.') + key));
        // The box is ticked only if the list has a second column of check boxes and the event's
        // "enabled" child is true; a missing child leaves it as it is.
        if (kind == Kind::Event && ColumnCount() > 1 && CellTypeAt(row, 1) == CellTypes::CheckBox) {
            // Read from the child itself, whatever its key.
            std::shared_ptr<RI20::Value> const enabled = ValuePaths::childOf(child, QStringLiteral("enabled"));
            if (enabled && enabled->Val().BooleanValue())
                CellCheckBoxValueAt(row, 1, true);
        }
    }
}
