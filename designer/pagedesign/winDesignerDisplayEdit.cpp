// The Edit commands of the page designer: pages through the clipboard, the
// five Edit items that follow the focus between page list and canvas, the
// page list's context menu, and the enabling of the items the bar leaves to
// the window.
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/menus/MenuBars.h"
#include "designer/pagedesign/PageClipboard.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/viewers/HelpCommands.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Dialogs.h"

using ravik::same;

namespace {

// The Edit items that follow the focus, by position: Copy, Cut, Delete,
// Duplicate, Paste.
constexpr int FocusItemPositions[] = {3, 2, 5, 7, 4};

// The index in the design of the page the list's selected row shows; -1
// without a selected row or when the row names no page of the design. The
// canvas may still show a page with no row selected: that page is not
// taken.
std::int64_t selectedRowPage(ravik::DesktopListBox const& list, CPane const& pane)
{
    // The tag of the row, not its position in the list, names the page. A tag is used only if it
    // falls inside the pages and the entry there isn't null: with three pages, tag 2 is returned
    // while tag 3 gives -1. A caller that gets 0 or more may therefore use pageProject and that
    // entry without testing them again.
    int const row = list.SelectedRowIndex();
    if (row < 0 || !pane.pageProject)
        return -1;
    std::int64_t const index = list.RowTagAt(row).Int64Value();
    if (index < 0 || index >= std::int64_t(pane.pageProject->pages.size()) || !pane.pageProject->pages[size_t(index)])
        return -1;
    return index;
}

} // namespace

// Connects the events of the page list, the canvas and the menu bar to the methods below.
// BoxPages_ and Pane_ must exist by then, and since the handlers capture this, the window has to
// live as long as these events can fire.
void winDesignerDisplay::BindEditing()
{
    BoxPages_->FocusReceived.AddHandler([this](ravik::DesktopListBox&) { BoxPages_FocusReceived(); });
    BoxPages_->FocusLost.AddHandler([this](ravik::DesktopListBox&) { BoxPages_FocusLost(); });
    BoxPages_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& base, int, int) {
            return BoxPages_ConstructContextualMenu(base);
        });
    BoxPages_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& item) { return BoxPages_ContextualMenuItemSelected(item); });
    Pane_->FocusReceived.AddHandler([this](ravik::DesktopCanvas&) { Pane_GotFocus(); });
    Pane_->FocusLost.AddHandler([this](ravik::DesktopCanvas&) { Pane_LostFocus(); });
    MenuBarSelected.AddHandler([this] { Event_MenuBarSelected(); });
}

void winDesignerDisplay::AddEditMenuHandlers()
{
    // Wraps a command without a result into a handler that returns true, whether or not the
    // command found anything to do. The command is moved into the handler, which thus owns it
    // after this method has returned.
    auto bind = [this](char const* name, std::function<void()> command) {
        AddMenuHandler(QString::fromLatin1(name), [command = std::move(command)] {
            command();
            return true;
        });
    };
    bind("EditCopyPage", [this] { Cmd_PageCopy(); });
    bind("EditCutPage", [this] { Cmd_PageCut(); });
    bind("EditPastePage", [this] { Cmd_PagePaste(); });
    bind("EditDeletePage", [this] { Cmd_PageDelete(); });
    bind("EditDuplicatePage", [this] { Cmd_PageDuplicate(); });
    bind("EditCopyElement", [this] { Pane_->Element_Copy(); });
    bind("EditCutElement", [this] { Pane_->Element_Cut(); });
    // The one command here with its own catch: a RuntimeException thrown while the element is
    // pasted ends in a message instead of leaving the menu handler.
    bind("EditPasteElement", [this] {
        // The clipboard may hold anything another program put there.
        try {
            Pane_->Element_Paste();
        } catch (ravik::RuntimeException const& e) {
            ravik::MessageBox(QStringLiteral("The element on the clipboard could not be pasted: %1.").arg(e.Message()));
        }
    });
    bind("EditDeleteElement", [this] { Pane_->Element_Delete(); });
    bind("EditDuplicateElement", [this] { Pane_->Element_Duplicate(); });
    bind("ExportImage", [this] { Cmd_ExportPicture(); });
    bind("ExportBackdrop", [this] { Cmd_ExportBackdrop(); });
    // Registered without bind, since this handler takes a number, which it ignores; the explicit
    // std::function type settles the signature passed to AddMenuHandler.
    AddMenuHandler(QStringLiteral("HelpDocumentation"), std::function<bool(int)>([](int) {
                       Globals::Cmd_HelpDocumentation();
                       return true;
                   }));
    bind("HelpHomepage", [] { Globals::Cmd_HelpHomepage(); });
    // "FileInstallPage", "FileInstallDesign" and "FileInstallTouch" are bound
    // with the install commands; until then the enabling below keeps them
    // disabled.
}

// Page clipboard.

void winDesignerDisplay::Cmd_PageCopy()
{
    std::int64_t const index = selectedRowPage(*BoxPages_, *Pane_);
    if (index < 0)
        return;
    PageClipboard::put(Pane_->pageProject->pages[size_t(index)]);
}

// Moves the selected page to the clipboard. The page is put there before the erase, because
// afterwards the same index names the next page or none.
void winDesignerDisplay::Cmd_PageCut()
{
    std::int64_t const index = selectedRowPage(*BoxPages_, *Pane_);
    if (index < 0)
        return;
    std::vector<std::shared_ptr<CPage>>& pages = Pane_->pageProject->pages;
    PageClipboard::put(pages[size_t(index)]);
    pages.erase(pages.begin() + index);
    // The erase shifts the later pages: cutting index 1 of three moves the last page from 2 to 1,
    // while the tag of its row still says 2. The list must be shown again before another command
    // reads a tag.
    BoxPages_Detail(-1);
    BoxPages_Show();
    Init_Menus(mode());
}

// Adds the page from the clipboard at the end of the design. It needs an open design but no
// selected row, and a Failure or an empty result leaves the pages as they were.
void winDesignerDisplay::Cmd_PagePaste()
{
    if (!Pane_->pageProject)
        return;
    std::shared_ptr<CPage> page;
    try {
        page = PageClipboard::take();
    } catch (PageClipboard::Failure const& failure) {
        ravik::MessageBox(failure.message);
        return;
    }
    if (!page)
        return;
    std::vector<std::shared_ptr<CPage>>& pages = Pane_->pageProject->pages;
    // The name is settled before the page joins the list; the other way round, the page's own name
    // would already count as taken.
    page->name = PageClipboard::uniqueName(page->name, pages);
    pages.push_back(page);
    BoxPages_Detail(-1);
    BoxPages_Show();
    Init_Menus(mode());
}

// Appends a copy of the selected page at the end of the design, not beside its source. The copy is
// complete before the design is touched, so a Failure only shows its message.
void winDesignerDisplay::Cmd_PageDuplicate()
{
    std::int64_t const index = selectedRowPage(*BoxPages_, *Pane_);
    if (index < 0)
        return;
    std::vector<std::shared_ptr<CPage>>& pages = Pane_->pageProject->pages;
    std::shared_ptr<CPage> copy;
    try {
        copy = PageClipboard::copyOf(pages[size_t(index)]);
    } catch (PageClipboard::Failure const& failure) {
        ravik::MessageBox(failure.message);
        return;
    }
    // Starts from the name of the source page, which is still in the list, so uniqueName has that
    // name among those it must avoid.
    copy->name = PageClipboard::uniqueName(pages[size_t(index)]->name, pages);
    pages.push_back(copy);
    BoxPages_Detail(-1);
    BoxPages_Show();
    Init_Menus(mode());
}

// Focus and context menu.

void winDesignerDisplay::BoxPages_FocusReceived()
{
    pControl = QStringLiteral("BoxPages");
    if (auto const bar = MenuBar())
        nameDisplayEditItems(*bar, DisplayEditFocus::Pages);
}

// Takes the Edit items away from the pages but leaves pControl alone. Event_MenuBarSelected still
// reads it to learn which control was used last; if it were cleared here, neither of its branches
// would run.
void winDesignerDisplay::BoxPages_FocusLost()
{
    if (auto const bar = MenuBar())
        nameDisplayEditItems(*bar, DisplayEditFocus::None);
}

void winDesignerDisplay::Pane_GotFocus()
{
    pControl = QStringLiteral("pane");
    if (auto const bar = MenuBar())
        nameDisplayEditItems(*bar, DisplayEditFocus::Elements);
}

// Shares the page list's method because leaving either control calls for the same change: the
// items belong to no focus, and pControl stays.
void winDesignerDisplay::Pane_LostFocus()
{
    BoxPages_FocusLost();
}

bool winDesignerDisplay::BoxPages_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    if (BoxPages_->SelectedRowIndex() < 0)
        return true;
    // BoxPages_ContextualMenuItemSelected recognises an entry by this text, so a changed wording
    // must be changed there too, or choosing the entry does nothing.
    for (char const* entry : {"Rename Page", "-", "Copy Page", "Paste Page", "-", "Delete Page"})
        base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(QString::fromLatin1(entry)));
    return false;
}

// Maps the text of the chosen entry to a page command. Copy, Paste and Delete call the same
// methods as the Edit menu, so both ways behave alike.
bool winDesignerDisplay::BoxPages_ContextualMenuItemSelected(ravik::DesktopMenuItem const& item)
{
    QString const& entry = item.Text();
    if (same(entry, QStringLiteral("Copy Page")))
        Cmd_PageCopy();
    else if (same(entry, QStringLiteral("Paste Page")))
        Cmd_PagePaste();
    else if (same(entry, QStringLiteral("Delete Page")))
        Cmd_PageDelete();
    else if (same(entry, QStringLiteral("Rename Page")))
        Cmd_PageRename();
    return false;
}

// Enabling.

void winDesignerDisplay::Menu_Enable(bool enable)
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    if (!bar)
        return;
    // The items are reached by position because they serve pages or elements according to the
    // focus. An item added to or removed from the Edit menu ahead of them shifts the positions,
    // and FocusItemPositions must follow. A position without an item is skipped.
    if (std::shared_ptr<ravik::DesktopMenuItem> const edit = bar->Child(QStringLiteral("EditMenu")))
        for (int position : FocusItemPositions)
            if (auto const item = edit->MenuAt(position))
                item->Enabled(enable);
    if (std::shared_ptr<ravik::DesktopMenuItem> const view = bar->Child(QStringLiteral("ViewMenu")))
        if (auto const run = view->FindItem(QStringLiteral("ViewRun")))
            run->Enabled(enable);
}

// Brings the items up to date when the menu bar is selected, so changes of selection need not do
// it themselves. The control that last took the focus, as noted in pControl, decides whether a
// list row or a canvas element counts as the selection.
void winDesignerDisplay::Event_MenuBarSelected()
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    if (!bar)
        return;
    CPane const& pane = *Pane_;
    if (same(pControl, QStringLiteral("BoxPages"))) {
        Menu_Enable(BoxPages_->SelectedRowIndex() > -1);
    } else if (same(pControl, QStringLiteral("pane"))) {
        Menu_Enable(pane.selectedElementIndex > -1);
        if (std::shared_ptr<ravik::DesktopMenuItem> const exportTitle = bar->FindItem(QStringLiteral("FileExportImage"))) {
            // Starts out disabled and is enabled again only for the background or an Image
            // element, so the remaining cases need no line of their own.
            exportTitle->Enabled(false);
            if (pane.selectedElementIndex == -1) {
                exportTitle->Text(QStringLiteral("Export Background Image"));
                exportTitle->Enabled(true);
            } else {
                std::shared_ptr<CPageElement> element;
                // The index is tested against the page shown before it is used: with two elements,
                // index 2 leaves element null and the item disabled.
                if (pane.presentPage && pane.selectedElementIndex >= 0
                    && pane.selectedElementIndex < std::int64_t(pane.presentPage->arrayElements.size()))
                    element = pane.presentPage->arrayElements[size_t(pane.selectedElementIndex)];
                // The same condition under which Cmd_ExportPicture accepts an element; the two
                // have to change together, or the menu offers an export that does nothing.
                if (element && same(element->type, QStringLiteral("Image"))) {
                    exportTitle->Text(QStringLiteral("Export Image"));
                    exportTitle->Enabled(true);
                } else {
                    exportTitle->Text(QStringLiteral("Export"));
                }
            }
        }
    }
    // The install items: a target device and display driver, and for one
    // page a page shown. An item is offered only once its command is bound.
    bool const target = !fldMacroDevices_->Text().isEmpty() && !fldMacroDrivers_->Text().isEmpty();
    struct Install {
        char const* name;
        bool needsPage;
    };
    // Only the page item needs a page shown. With device and driver filled in but no page,
    // FileInstallDesign can be enabled while FileInstallPage stays disabled.
    for (Install const install : {Install{"FileInstallDesign", false}, Install{"FileInstallTouch", false},
                                  Install{"FileInstallPage", true}}) {
        QString const name = QString::fromLatin1(install.name);
        if (std::shared_ptr<ravik::DesktopMenuItem> const item = bar->FindItem(name))
            item->Enabled(target && (!install.needsPage || pane.presentPage) && ServesMenuItem(name));
    }
}
