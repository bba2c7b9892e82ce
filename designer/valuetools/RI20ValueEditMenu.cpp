// The value tree editor's context menu: new entries of a chosen type, copy,
// cut, paste, delete and reset to another type, with a one-entry clipboard
// of the editor's own.
#include "designer/valuetools/RI20ValueEdit.h"

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/ui/GlobalHelpers.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <QStringList>

namespace {

// Positions of the top-level items.
enum MenuItem : std::int64_t {
    // The values are indexes into TopLevelItems, so both must change together. The separators take
    // positions 6 and 11, which is why ItemSendTo is 7 and ItemCopyPath is 12.
    ItemNew = 0,
    ItemCopy = 1,
    ItemCut = 2,
    ItemPaste = 3,
    ItemDelete = 4,
    ItemResetTo = 5,
    ItemSendTo = 7,
    ItemExecute = 8,
    ItemCompile = 9,
    ItemInstall = 10,
    ItemCopyPath = 12,
};

QStringList const TopLevelItems = {QStringLiteral("New+"),      QStringLiteral("Copy+"),    QStringLiteral("Cut+"),
                                   QStringLiteral("Paste+"),    QStringLiteral("Delete+"),  QStringLiteral("ResetTo+"),
                                   QStringLiteral("---"),       QStringLiteral("SendTo-"),  QStringLiteral("Execute-"),
                                   QStringLiteral("Compile-"),  QStringLiteral("Install-"), QStringLiteral("---"),
                                   QStringLiteral("Copy Path+")};

// Message has to stay last: the ResetTo submenu takes only the first eight of these nine entries,
// so a type added before it would shift what ResetTo offers.
QStringList const TypeItems = {QStringLiteral("NIL+"),    QStringLiteral("Boolean+"), QStringLiteral("Integer+"),
                               QStringLiteral("Double+"), QStringLiteral("String+"),  QStringLiteral("Map+"),
                               QStringLiteral("Array+"),  QStringLiteral("Code+"),    QStringLiteral("Message+")};

QString const NewName = QStringLiteral("new");

} // namespace

// Leaves in parentItem and parentRow the container that holds the selected row. The menu is built
// from these two members, and the selection handler goes on using them without calling this again.
// A parentRow of -1 stands for the root element, which has no row of its own.
void RI20ValueEdit::locateParent()
{
    ravik::DesktopListBox const& list = *lbEntries_;
    // First-level rows belong to the element that the root path names.
    parentItem = rootElement();
    parentRow = -1;
    int const selected = list.SelectedRowIndex();
    if (selected >= 0 && list.RowDepthAt(selected) > 0) {
        parentRow = parentRowOf(selected);
        parentItem = parentRow >= 0 ? rowValue(parentRow) : rootElement();
    }
}

// A constant container refuses changes, and so does one whose row has no path that leads back to
// it. The root element, with parentRow at -1, needs no such row check. The answer is only as
// current as parentItem and parentRow.
bool RI20ValueEdit::containerChangeable() const
{
    return parentItem && !parentItem->IsConst() && (parentRow < 0 || rowAddressable(parentRow));
}

// True only for a container directly below ":" while the editor shows the engine's global data
// itself. The same row in an editor on another root, or on a deeper path, is no such folder and is
// removed without a question.
bool RI20ValueEdit::topLevelFolder(int row) const
{
    if (!root || root != RI20::GlobalData() || rootPath != QLatin1String(":") || lbEntries_->RowDepthAt(row) > 0)
        return false;
    std::shared_ptr<RI20::Value> const entry = rowValue(row);
    return entry && entry->IsContainer();
}

// Decides whether Cut or Delete may go ahead. Rows that can't be removed are turned down before
// any question is asked, and only a whole top-level folder leads to one. A row of -1 is refused
// here, so callers may pass the selected index unchecked.
bool RI20ValueEdit::mayRemove(int row, QString const& command)
{
    if (row < 0 || !rowAddressable(row) || !containerChangeable())
        return false;
    if (!topLevelFolder(row))
        return true;
    QString const name = lbEntries_->CellTextAt(row, 0);
    auto box = ravik::DesktopWindow::Implicit<winMsg>();
    box->Cmd_Custom(command,
                    QStringLiteral("%1 the whole folder \"%2\" and everything in it from the engine?").arg(command, name),
                    command);
    // The dialog leaves the text of its answer in dState. Only the command's own text, such as
    // "Delete", counts as consent; any other answer keeps the folder.
    return Globals_lib::dState == command;
}

bool RI20ValueEdit::LBEntries_ConstructContextualMenu(ravik::DesktopMenuItem& base, int, int)
{
    if (!root)
        return true;
    // Must come before containerChangeable below, which judges the parentItem and parentRow set
    // here.
    locateParent();
    std::shared_ptr<ravik::DesktopMenuItem> const menu = base.shared_from_this();
    GlobalHelpers::CreateItems(menu, TopLevelItems);
    GlobalHelpers::CreateItems(menu->MenuAt(ItemNew), TypeItems);
    GlobalHelpers::CreateItems(menu->MenuAt(ItemResetTo), TypeItems.mid(0, 8));
    if (!copyItem)
        GlobalHelpers::DisableItems(menu, {ItemPaste});
    // Nothing goes into or out of a constant container (the engine's own
    // entries would be gone until a restart), nor into one whose path names
    // another element.
    if (!containerChangeable())
        GlobalHelpers::DisableItems(menu, {ItemNew, ItemCut, ItemPaste, ItemDelete, ItemResetTo});
    int const selected = lbEntries_->SelectedRowIndex();
    // With no row selected, New and Paste stay available if the root element can be changed,
    // because locateParent has then chosen it as the container.
    if (selected < 0) {
        GlobalHelpers::DisableItems(menu, {ItemCopy, ItemCut, ItemDelete, ItemResetTo, ItemSendTo, ItemExecute,
                                           ItemCompile, ItemInstall, ItemCopyPath});
        return false;
    }
    std::shared_ptr<RI20::Value> const entry = rowValue(selected);
    if (entry && entry->isA("RI20.Message")) {
        GlobalHelpers::EnableItems(menu, {ItemSendTo});
        // childOf looks for "dev" without creating it, so opening the menu leaves the global data
        // as it was. If "dev" is absent or is no map, the submenu gets no entries.
        std::shared_ptr<RI20::Value> const devices = ValuePaths::childOf(RI20::GlobalData(), QStringLiteral("dev"));
        if (devices && devices->Type() == qv2core::V_MAP) {
            QStringList names;
            if (std::shared_ptr<rvk::Array> const keys = devices->Keys()) {
                for (std::int64_t i = 0; i < keys->Count(); ++i)
                    names << QString::fromStdString(keys->At(i).StringValue()) + QLatin1Char('+');
            }
            GlobalHelpers::CreateItems(menu->MenuAt(ItemSendTo), names);
        }
    }
    // Copy stays available for such a row, since it only clones the value. The disabled commands
    // work through the row's path and would reach a different element.
    if (!rowAddressable(selected))
        GlobalHelpers::DisableItems(menu, {ItemCut, ItemDelete, ItemResetTo});
    return false;
}

bool RI20ValueEdit::LBEntries_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    // An item with a submenu is only a heading, so choosing "New" itself does nothing; the type
    // below it has to be chosen.
    if (item.Count() > 0)
        return true;
    ravik::DesktopListBox& list = *lbEntries_;
    // An item of a submenu carries its top-level item, which carries the base.
    std::shared_ptr<ravik::DesktopMenuItem> const owner = item.Tag().ObjectValue<ravik::DesktopMenuItem>();
    // For "Integer" below "New", owner is "New" and its tag is the base menu, so command becomes
    // "New" and value a fresh Integer. For "Cut", owner is the base itself, so the item's own text
    // is the command and value stays null.
    bool const inSubmenu = owner && owner->Tag().ObjectValue<ravik::DesktopMenuItem>();
    QString command = inSubmenu ? owner->Text() : item.Text();
    std::shared_ptr<RI20::Value> value = inSubmenu ? ValByString(item.Text()) : nullptr;

    int const selected = list.SelectedRowIndex();
    std::shared_ptr<RI20::Value> const entry = selected >= 0 ? rowValue(selected) : nullptr;
    // Kept apart from command, which may become "Insert" just below; the later steps still need to
    // know that the value comes from the clipboard.
    bool const paste = command == QLatin1String("Paste");
    // On a selected container, New and Paste put the value inside it; on any other row they add it
    // beside that row, in the parent. Both members move to the selected container, so that the
    // checks and the relisting below apply to the real target.
    if ((command == QLatin1String("New") || paste) && entry && entry->IsContainer()) {
        command = QStringLiteral("Insert");
        parentItem = entry;
        parentRow = selected;
    }
    QString name = NewName;
    if (paste) {
        if (!copyItem)
            return true;
        name = copyName;
        // Each paste gets its own clone, so the clipboard can be pasted again and a change to one
        // pasted value doesn't reach the next.
        value = copyItem->Clone();
    }
    // Worked out after the target may have moved to the selected row, because the name must be
    // free in the container that receives the value.
    bool const intoMap = parentItem && parentItem->Type() == qv2core::V_MAP;
    if (intoMap && parentItem->Contains(rvk::Variant(name.toStdString()))) {
        // Finds the first free numbered name: if "new" is taken the result is "new_0", and if that
        // is taken too, "new_1".
        for (int n = 0;; ++n) {
            QString const numbered = name + QLatin1Char('_') + QString::number(n);
            if (!parentItem->Contains(rvk::Variant(numbered.toStdString()))) {
                name = numbered;
                break;
            }
        }
    }

    if (command == QLatin1String("New") || command == QLatin1String("Insert") || paste) {
        // The container is checked again because the menu judged the selected row's parent, while
        // an Insert goes into the selected row itself, which may be constant although its parent
        // isn't.
        if (!value || !parentItem || !parentItem->IsContainer() || !containerChangeable())
            return true;
        // A map stores the value under the free name. Any other container gets it at index Size(),
        // so with three elements it goes to index 3, just behind the last.
        if (intoMap)
            parentItem->Subscript(rvk::Variant(name.toStdString()), value);
        else
            parentItem->Subscript(rvk::Variant(std::int64_t(parentItem->Size())), value);
        relist(parentRow);
    } else if (command == QLatin1String("Copy") || command == QLatin1String("Cut")) {
        if (!entry)
            return true;
        // Read before a question: the list may be refreshed while it is open.
        QString const path = rowPath(selected);
        QString const key = list.CellTextAt(selected, 0);
        bool const cut = command == QLatin1String("Cut");
        // Asked before the clipboard is touched: a declined cut leaves the earlier copy in place.
        if (cut && !mayRemove(selected, command))
            return true;
        copyItem = entry->Clone();
        // The key is kept only if it comes from a map and can be used in a path. An array element,
        // or a map entry with the key "a.b", is later pasted as "new".
        copyName = intoMap && ValuePaths::keyFitsPath(key) ? key : NewName;
        if (cut) {
            root->Erase(rvk::Variant(path.toStdString()));
            relist(parentRow);
        }
    } else if (command == QLatin1String("Delete")) {
        // With no selection the path is empty, but mayRemove then refuses, so Erase is never
        // called with that empty path.
        QString const path = selected >= 0 ? rowPath(selected) : QString();
        if (!mayRemove(selected, command))
            return true;
        root->Erase(rvk::Variant(path.toStdString()));
        relist(parentRow);
    } else if (command == QLatin1String("ResetTo")) {
        if (selected < 0 || !value || !rowAddressable(selected))
            return true;
        // The new value of the chosen type replaces the old one at the same path, so the entry
        // keeps its key or index and loses its former content.
        storeAt(rowPath(selected), value);
        relist(parentRow);
    }
    // SendTo, Execute, Compile, Install and Copy Path do nothing here.
    return true;
}
