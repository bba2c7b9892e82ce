/*
 * Runs the page designer's window by turning clicks, drags and typed sizes into changes to the one
 * design on the canvas. A mode set-up first asks about unsaved changes, then setUp gives the
 * canvas a new design, a first page and, unless a file is being opened, the mode's last work file.
 * The design's pages live in the project's vector, while the canvas edits presentPage, the page at
 * selectedPageIndex. The page list is sorted by name, so its rows reach the vector through index
 * tags. A page must be written back to its slot before another replaces it, and the list rebuilt
 * whenever the vector changes.
 */
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/catalogue/GlobalPickers.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/PreferencesFile.h"
#include "designer/pagedesign/ViewNumbers.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/ui/IconSet.h"
#include "designer/ui/SecondaryWindow.h"
#include "designer/ui/conBtn.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DragItem.h"

#include <algorithm>
#include <cmath>

using ravik::same;

namespace {

// Toolbar places: the "Run" button and the first side-panel button, both
// in the right group.
constexpr std::int64_t RightGroup = 2;
// Positions count from 0 and include the separators, in the order Init_Toolbar adds them:
// separator 0, Run 1, separator 2, then Library to Cloud at 3 to 7. Adding anything to the right
// group shifts these numbers.
constexpr std::int64_t RunPosition = 1;
constexpr std::int64_t FirstPanelPosition = 3;
// The side panel's images and cloud pages.
constexpr int ImagesPanel = 2;
// Panel numbers follow the order of the name array in CtrlToolPane_Pressed, counted from 0.
constexpr int CloudPanel = 4;

// lowest must not exceed MaxScreenSize, or std::clamp has no defined result. Set_Screen passes 1
// for the screen, which may not vanish, and 0 for the touch layer, which may be absent: a size of
// 0 becomes 1 for the former and stays 0 for the latter.
std::int64_t clampedSize(std::int64_t size, std::int64_t lowest)
{
    return std::clamp<std::int64_t>(size, lowest, DesignFile::MaxScreenSize);
}

// A kind without a branch of its own, such as Slider, gets the rectangle's icon, and Video shares
// the oval's, so a new kind still shows a picture before it has one.
std::shared_ptr<ravik::Picture> kindIcon(QString const& kind)
{
    if (same(kind, QStringLiteral("Button")))
        return button_x16();
    if (same(kind, QStringLiteral("Image")))
        return image_x16();
    if (same(kind, QStringLiteral("Line")))
        return line_x16();
    if (same(kind, QStringLiteral("Log")))
        return log_x16();
    if (same(kind, QStringLiteral("Oval")) || same(kind, QStringLiteral("Video")))
        return oval_x16();
    if (same(kind, QStringLiteral("RoundRectangle")))
        return roundRectangle_x16();
    if (same(kind, QStringLiteral("Text")))
        return text_x16();
    return rectangle_x16();
}

} // namespace

std::shared_ptr<CPageProject> winDesignerDisplay::design() const
{
    return Pane_->pageProject;
}

// Empty while the canvas has no design, which equals none of the mode names the callers compare
// with.
QString winDesignerDisplay::mode() const
{
    return Pane_->pageProject ? Pane_->pageProject->designerType : QString();
}

// Modes.

bool winDesignerDisplay::Init_DesignerDisplay(QString const& device, QString const& driver)
{
    // Asked while the old design is still on the canvas, because setUp replaces it and there would
    // be nothing left to save.
    if (!MaySetDesignAside())
        return false;
    setUp(QStringLiteral("Display"), QStringLiteral("Display Designer"), 320, 240, 1.0, device, driver);
    return true;
}

bool winDesignerDisplay::Init_DesignerMobile()
{
    if (!MaySetDesignAside())
        return false;
    setUp(QStringLiteral("Mobile"), QStringLiteral("Mobile Designer"), 720, 1560, 0.5);
    return true;
}

bool winDesignerDisplay::Init_DesignerDashboard()
{
    if (!MaySetDesignAside())
        return false;
    setUp(QStringLiteral("Dashboard"), QStringLiteral("Dashboard Designer"), 640, 480, 1.0);
    return true;
}

// The order matters. Pane_->Init must supply the project before Set_Screen and Cmd_PageNew, which
// both return at once without one, and Init_Toolbar must have built the buttons before showing a
// page enables or disables Run.
void winDesignerDisplay::setUp(QString const& mode, QString const& title, std::int64_t width, std::int64_t height,
                               double magnify, QString const& device, QString const& driver)
{
    Title(title);
    Init_Toolbar();
    Init_Boxes();
    Pane_->Init(mode);
    Set_Screen(width, height, false);
    Set_Magnify(magnify);
    // Every mode hands the sliders over: a Slider element opened from
    // another mode's design still draws.
    Pane_->ctrlSlider[0] = SliderV_;
    Pane_->ctrlSlider[1] = SliderH_;
    Pane_->isEdit = true;
    Pane_->gridSpacing = ViewNumbers::LeadingInteger(fldGridSpacing_->Text());
    Pane_->AcceptPictureDrop();
    Pane_->AcceptTextDrop();
    Pane_->AcceptFileDrop(QStringLiteral("image/jpeg"));
    Pane_->AcceptFileDrop(QStringLiteral("image/png"));
    if (mode == QLatin1String("Display"))
        restoreBounds(mode);
    Cmd_PageNew();
    // Showing the first page put the zoom back to 1; the mode starts at
    // its own.
    Set_Magnify(magnify);
    if (mode == QLatin1String("Display"))
        AvailableDisplay_Init();
    else if (mode == QLatin1String("Mobile"))
        AvailableMobile_Init();
    else
        AvailableDashboard_Init();
    // Reads arrayElementAvailable, so it has to follow the mode's Available call above.
    BoxElements_Show();
    // Only a display design installs on a device.
    gbMacro_->Visible(mode == QLatin1String("Display"));
    if (mode == QLatin1String("Display")) {
        fldMacroDevices_->Text(device);
        fldMacroDrivers_->Text(driver);
    }
    // Comes after the first page was added, so that a fresh design with its one blank page does
    // not count as changed.
    markClean();
    if (!opening_)
        openLastWorkFile(mode);
    // Repeated at the end because the info line starts with the name of pFile, which
    // openLastWorkFile may just have set or cleared.
    Set_PageInfo();
}

void winDesignerDisplay::restoreBounds(QString const& mode)
{
    // Until the window was closed once in the mode it opens where windows
    // beside the main window open.
    if (!Globals::Prefs || !Globals::Prefs->HasKey(mode + QStringLiteral("_Left")))
        return;
    // The left edge alone tells whether bounds were stored; a missing value among the other three
    // falls back to what the window has now.
    int const left = int(Globals::Prefs->GetInteger(mode + QStringLiteral("_Left"), Left()));
    int const top = int(Globals::Prefs->GetInteger(mode + QStringLiteral("_Top"), Top()));
    // Clamped as a 64-bit number before the cast, so a huge stored value ends at the window's
    // maximum instead of being cut to some other int.
    int const width = int(std::clamp<std::int64_t>(Globals::Prefs->GetInteger(mode + QStringLiteral("_Width"), Width()),
                                                   MinimumWidth(), MaximumWidth()));
    int const height = int(std::clamp<std::int64_t>(
        Globals::Prefs->GetInteger(mode + QStringLiteral("_Height"), Height()), MinimumHeight(), MaximumHeight()));
    Width(width);
    Height(height);
    // Bounds kept from a screen that is gone come back onto one that shows.
    QPoint const place = SecondaryWindow::OnScreen(QRect(left, top, width, height));
    Left(place.x());
    Top(place.y());
}

void winDesignerDisplay::PlaceWindow()
{
    QPoint const place = SecondaryWindow::OnScreen(QRect(SecondaryWindow::OffsetFromMainWindow(), QSize(Width(), Height())));
    Left(place.x());
    Top(place.y());
}

// Tries the path stored by Event_Closing under the mode's name. No path, a missing file, a folder
// or a refused file all end the same way, with the blank design from setUp staying on the canvas.
void winDesignerDisplay::openLastWorkFile(QString const& mode)
{
    QString const path =
        Globals::Prefs ? Globals::Prefs->GetString(mode + QStringLiteral("_lastWorkFile"), QString()) : QString();
    auto const file = path.isEmpty() ? nullptr : std::make_shared<ravik::FolderItem>(path);
    if (file && file->Exists() && !file->IsFolder() && openDesign(file))
        return;
    // Without this the info line, and the path stored on closing, would still name the file of the
    // design shown before.
    pFile = nullptr;
}

void winDesignerDisplay::AvailableDisplay_Init()
{
    // These names serve three ends: the rows of the element list in this order, the lookup in
    // kindIcon and the text a drag carries to the canvas. Slider is offered in Mobile and
    // Dashboard, Log and Video in Dashboard alone.
    arrayElementAvailable = {QStringLiteral("Button"), QStringLiteral("Image"),          QStringLiteral("Line"),
                             QStringLiteral("Oval"),   QStringLiteral("Rectangle"),      QStringLiteral("RoundRectangle"),
                             QStringLiteral("Text")};
}

void winDesignerDisplay::AvailableMobile_Init()
{
    arrayElementAvailable = {QStringLiteral("Button"),    QStringLiteral("Image"),          QStringLiteral("Line"),
                             QStringLiteral("Oval"),      QStringLiteral("Rectangle"),      QStringLiteral("RoundRectangle"),
                             QStringLiteral("Slider"),    QStringLiteral("Text")};
}

void winDesignerDisplay::AvailableDashboard_Init()
{
    arrayElementAvailable = {QStringLiteral("Button"),    QStringLiteral("Image"),     QStringLiteral("Line"),
                             QStringLiteral("Log"),       QStringLiteral("Oval"),      QStringLiteral("Rectangle"),
                             QStringLiteral("RoundRectangle"), QStringLiteral("Slider"), QStringLiteral("Text"),
                             QStringLiteral("Video")};
}

void winDesignerDisplay::Init_Boxes()
{
    BoxInspector_->ColumnCount(2);
    BoxInspector_->ColumnWidths(QStringLiteral("110"));
    BoxInspector_->ColumnTypeAt(1, ravik::DesktopListBox::CellTypes::TextField);
    BoxInspector_->DefaultRowHeight(-1);
    BoxElements_->ColumnCount(2);
    BoxElements_->AllowRowDragging(true);
    BoxElements_->DefaultRowHeight(-1);
    BoxImages_->ColumnCount(3);
    BoxImages_->ColumnWidths(QStringLiteral("100,40"));
    BoxImages_->AllowRowDragging(true);
    BoxImages_->DefaultRowHeight(-1);
    BoxDesigns_->ColumnCount(2);
    BoxDesigns_->ColumnWidths(QStringLiteral("150"));
    BoxDesigns_->HeaderAt(0, QStringLiteral("Designs"));
    BoxDesigns_->HeaderAt(1, QStringLiteral("ID"));
    BoxDesigns_->DefaultRowHeight(-1);
}

void winDesignerDisplay::BoxElements_Show()
{
    // The same window is set up again for another mode, so the rows of the previous one have to go
    // first.
    BoxElements_->RemoveAllRows();
    for (QString const& kind : arrayElementAvailable) {
        BoxElements_->AddRow({kind});
        BoxElements_->RowImageAt(BoxElements_->LastAddedRowIndex(), kindIcon(kind));
    }
}

bool winDesignerDisplay::BoxElements_DragRow(ravik::DragItem& item, int row)
{
    // The kind's name is all a drop on the canvas needs.
    item.Text(BoxElements_->CellTextAt(row, 0));
    return true;
}

void winDesignerDisplay::Cmd_RunDashboard()
{
    // An index of -1 means that no page is shown. The mode is not tested here; the Run button is
    // held back for the other modes by BoxPages_Detail.
    if (!Pane_->pageProject || Pane_->selectedPageIndex < 0)
        return;
    RunDashboard.Raise(Pane_->pageProject, Pane_->selectedPageIndex);
}

// Toolbar.

void winDesignerDisplay::Init_Toolbar()
{
    Ctrl_ToolPane& tools = *CtrlToolPane_;
    // Drops the buttons of an earlier set-up, which would otherwise shift the positions that
    // RunPosition and FirstPanelPosition rely on.
    tools.Tools_Reset();
    tools.Width(Width());
    tools.Visible(true);
    tools.margainLeft = 5;
    tools.margainRight = 5;
    menuMagnify = std::make_shared<ravik::DesktopMenuItem>();
    for (char const* factor : {"0.25", "0.5", "1"})
        menuMagnify->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QString::fromLatin1(factor)));
    // Marks "1", the last entry so far. The line has to stay between the loop and the adding of
    // "2", or the mark would land on another factor.
    menuMagnify->MenuAt(menuMagnify->LastRowIndex())->HasCheckMark(true);
    menuMagnify->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("2")));

    tools.AddLeftButton(QStringLiteral("Add"), qv_x16(), 0, nullptr);
    tools.AddLeftSeparator();
    tools.AddLeftButton(QStringLiteral("Magnify"), magnify_x16(), 1, menuMagnify);
    tools.AddLeftSeparator();
    for (char const* layer : {"Front", "Forward", "Behind", "Back"})
        tools.AddCenterButton(QString::fromLatin1(layer), layer_x16(), 0, nullptr);
    tools.AddRightSeparator();
    tools.AddRightButton(QStringLiteral("Run"), run_x16(), 0, nullptr);
    // Run stays off until BoxPages_Detail shows a page of a dashboard.
    tools.ChangeEnabled(RightGroup, RunPosition, false);
    tools.AddRightSeparator();
    tools.AddRightButton(QStringLiteral("Library"), navlibrary0_x16(), 0, nullptr);
    tools.AddRightButton(QStringLiteral("Inspect"), inspect_x16(), 0, nullptr);
    tools.AddRightButton(QStringLiteral("Images"), navlibrary0_x16(), 0, nullptr);
    tools.AddRightButton(QStringLiteral("Settings"), configuration_x16(), 0, nullptr);
    tools.AddRightButton(QStringLiteral("Cloud"), qvcloud_x16(), 0, nullptr);
    tools.Tools_Show();
}

// Dispatches on the names given to the buttons in Init_Toolbar, so renaming a button there means
// renaming it here. "Magnify" matches no branch, since its choice arrives through
// CtrlToolPane_MenuSelected.
void winDesignerDisplay::CtrlToolPane_Pressed(QString const& name)
{
    if (name == QLatin1String("Add")) {
        Cmd_PageNew();
    } else if (name == QLatin1String("Back")) {
        Pane_->Layer_Back();
    } else if (name == QLatin1String("Behind")) {
        Pane_->Layer_Behind();
    } else if (name == QLatin1String("Forward")) {
        Pane_->Layer_Forward();
    } else if (name == QLatin1String("Front")) {
        Pane_->Layer_Front();
    } else if (name == QLatin1String("Run")) {
        Cmd_RunDashboard();
    } else {
        // The place in this array is the panel's index: "Settings" selects panel 3. The order must
        // match the pages of PagePanel1 and the buttons of the right group.
        static char const* const panels[] = {"Library", "Inspect", "Images", "Settings", "Cloud"};
        for (int panel = 0; panel < 5; ++panel) {
            if (name == QLatin1String(panels[panel]))
                PagePanel1_->SelectedPanelIndex(panel);
        }
    }
}

void winDesignerDisplay::CtrlToolPane_MenuSelected(QString const& name, std::shared_ptr<ravik::DesktopMenuItem> const& item)
{
    if (name != QLatin1String("Magnify") || !item || !menuMagnify)
        return;
    // All marks are cleared before the chosen item gets its own, which makes the entries behave as
    // one choice out of several.
    for (int row = 0; row < menuMagnify->Count(); ++row)
        menuMagnify->MenuAt(row)->HasCheckMark(false);
    Set_Magnify(ViewNumbers::Leading(item->Text()));
    item->HasCheckMark(true);
}

void winDesignerDisplay::PagePanel1_PanelChanged()
{
    int const shown = PagePanel1_->SelectedPanelIndex();
    // Panel and button differ by a fixed offset: with Images shown (panel 2), position 3 + 2 = 5
    // turns blue and the other four black.
    for (int panel = 0; panel < 5; ++panel) {
        bool const selected = panel == shown;
        CtrlToolPane_->ChangeTextColor(RightGroup, FirstPanelPosition + panel,
                                       selected ? ravik::Color::RGB(0, 0, 255) : ravik::Color::RGB(0, 0, 0));
        CtrlToolPane_->ChangeIconSelection(RightGroup, FirstPanelPosition + panel, selected);
    }
    // Both lists are filled anew when their panel comes up. The cloud list is left alone while a
    // cloud command runs, because a second request may not start during the first.
    if (shown == ImagesPanel)
        BoxImages_Show(Globals::folderImages);
    else if (shown == CloudPanel && !cloudBusy_)
        BoxDesigns_Show();
}

// Page list.

void winDesignerDisplay::Cmd_PageNew()
{
    CPane& pane = *Pane_;
    if (!pane.pageProject)
        return;
    std::vector<std::shared_ptr<CPage>>& pages = pane.pageProject->pages;
    // Puts the canvas's page back in its slot before presentPage is replaced below. If the canvas
    // holds another object than the vector does, the canvas's is the one kept.
    if (pane.selectedPageIndex >= 0 && pane.selectedPageIndex < std::int64_t(pages.size()))
        pages[size_t(pane.selectedPageIndex)] = pane.presentPage;
    pane.selectedPageIndex = -1;
    auto page = std::make_shared<CPage>();
    page->backColor = ravik::Color::RGB(255, 255, 255);
    page->name = QStringLiteral("Untitled");
    pane.presentPage = page;
    pages.push_back(page);
    BoxPages_Show();
    // The new page is last in the vector but not necessarily in the sorted list. With "Zoo" at
    // index 0 and "Untitled" added at 1, the row wanted is row 0, found by its tag 1.
    std::int64_t const last = std::int64_t(pages.size()) - 1;
    for (int row = 0; row < BoxPages_->RowCount(); ++row) {
        if (BoxPages_->RowTagAt(row).Int64Value() == last)
            BoxPages_->SelectedRowIndex(row);
    }
}

void winDesignerDisplay::BoxPages_Show()
{
    // With -1, the next BoxPages_Detail skips its write-back. After pages were added or removed,
    // the old index could name another page's slot, and presentPage would overwrite it.
    Pane_->selectedPageIndex = -1;
    BoxPages_->RemoveAllRows();
    if (Pane_->pageProject) {
        std::vector<std::shared_ptr<CPage>> const& pages = Pane_->pageProject->pages;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            BoxPages_->AddRow({pages[i] ? pages[i]->name : QString()});
            // The tag keeps the page's index in the vector, because sorting below parts the row
            // number from it. Tags are right only until the vector changes, so whoever adds or
            // erases a page must call this method again.
            BoxPages_->RowTagAt(BoxPages_->LastAddedRowIndex(), ravik::Variant(std::int64_t(i)));
        }
    }
    BoxPages_->ColumnSortDirectionAt(0, ravik::DesktopListBox::SortDirections::Ascending);
    BoxPages_->SortingColumn(0);
    BoxPages_->Sort();
}

void winDesignerDisplay::BoxPages_SelectionChanged()
{
    int const row = BoxPages_->SelectedRowIndex();
    // No selection, as after the rows were cleared, leaves the canvas as it is.
    if (row < 0)
        return;
    BoxPages_Detail(BoxPages_->RowTagAt(row).Int64Value());
}

// Shows the page at index on the canvas, or, for an index out of range, empties canvas and
// inspector and disables the side panel. Cmd_PageDelete passes -1 on purpose to get the second.
void winDesignerDisplay::BoxPages_Detail(std::int64_t index)
{
    CPane& pane = *Pane_;
    std::vector<std::shared_ptr<CPage>>* pages = pane.pageProject ? &pane.pageProject->pages : nullptr;
    if (index < 0 || !pages || index >= std::int64_t(pages->size())) {
        // No page: nothing to run, inspect or edit.
        CtrlToolPane_->ChangeEnabled(RightGroup, RunPosition, false);
        if (auto const bar = MenuBar())
            if (auto const run = bar->FindItem(QStringLiteral("ViewRun")))
                run->Enabled(false);
        BoxInspector_->RemoveAllRows();
        pane.Reset();
        PagePanel1_->Enabled(false);
        Set_PageInfo();
        return;
    }
    CtrlToolPane_->ChangeEnabled(RightGroup, RunPosition, same(mode(), QStringLiteral("Dashboard")));
    // The outgoing page is stored first, while selectedPageIndex and presentPage still describe
    // it; after the lines below they belong to the new page.
    if (pane.selectedPageIndex >= 0 && pane.selectedPageIndex < std::int64_t(pages->size()) && pane.isEdit)
        (*pages)[size_t(pane.selectedPageIndex)] = pane.presentPage;
    PagePanel1_->Enabled(true);
    pane.Reset();
    // Index and page must be set as a pair. The next write-back stores presentPage at
    // selectedPageIndex, so if they got out of step one page would replace another.
    pane.selectedPageIndex = index;
    pane.presentPage = (*pages)[size_t(index)];
    Set_PageInfo();
    Scrollbar_Enable();
    pane.Refresh(true);
}

void winDesignerDisplay::Cmd_PageDelete()
{
    int const row = BoxPages_->SelectedRowIndex();
    if (row < 0 || !Pane_->pageProject)
        return;
    std::int64_t const index = BoxPages_->RowTagAt(row).Int64Value();
    QString const name = BoxPages_->CellTextAt(row, 0);
    DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(QStringLiteral("Delete"),
                                               QStringLiteral("Do you want to delete page ") + name + QStringLiteral("?"));
    // dState carries the dialog's answer and is shared by the dialogs, so it is read before
    // anything else can open one.
    if (!same(Globals_lib::dState, QStringLiteral("OK")))
        return;
    std::vector<std::shared_ptr<CPage>>& pages = Pane_->pageProject->pages;
    if (index < 0 || index >= std::int64_t(pages.size()))
        return;
    // Compared as objects and before the erase, since erasing moves the later pages down: with
    // index 1 of three removed, the former page 2 sits at index 1.
    bool const shown = pages[size_t(index)] == Pane_->presentPage;
    pages.erase(pages.begin() + index);
    // The shown page must leave the canvas without a write-back, which the out-of-range path of
    // BoxPages_Detail ensures. In both cases BoxPages_Show then sets the index to -1 and renews
    // the tags that the erase made stale.
    if (shown)
        BoxPages_Detail(-1);
    else
        Pane_->Reset();
    BoxPages_Show();
}

void winDesignerDisplay::Cmd_PageRename()
{
    int const row = BoxPages_->SelectedRowIndex();
    if (row < 0 || !Pane_->pageProject)
        return;
    std::vector<std::shared_ptr<CPage>>& pages = Pane_->pageProject->pages;
    std::int64_t const index = BoxPages_->RowTagAt(row).Int64Value();
    if (index < 0 || index >= std::int64_t(pages.size()))
        return;
    std::shared_ptr<CPage> const page = pages[size_t(index)];
    DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("Rename page"),
                                               QStringLiteral("Rename page, page names must me unique"), page->name);
    // Copied because dState is shared. An empty answer changes no name; a name already taken
    // returns from the loop before anything is changed.
    QString const answer = Globals_lib::dState;
    if (!answer.isEmpty()) {
        // The page itself does not count: keeping its name or changing
        // only its letter case is no clash.
        for (std::shared_ptr<CPage> const& other : pages) {
            if (other && other != page && same(other->name, answer)) {
                ravik::MessageBox(QStringLiteral("Page names must be unique!"));
                return;
            }
        }
        page->name = answer;
    }
    BoxPages_Show();
    Init_Menus(mode());
}

// Screen, zoom and scrolling.

void winDesignerDisplay::Set_Screen(std::int64_t width, std::int64_t height, bool touch)
{
    CPageProject* const project = Pane_->pageProject.get();
    if (!project)
        return;
    if (touch) {
        project->widthTouch = clampedSize(width, 0);
        project->heightTouch = clampedSize(height, 0);
    } else {
        project->widthScreen = clampedSize(width, 1);
        project->heightScreen = clampedSize(height, 1);
    }
    // Each axis takes the larger of the two on its own: a 320x240 screen with a 400x200 touch
    // layer gives a 400x240 design. A touch size of 0 has no influence.
    project->width = std::max(project->widthScreen, project->widthTouch);
    project->height = std::max(project->heightScreen, project->heightTouch);
    Pane_->Refresh(true);
    Scrollbar_Enable();
    Set_PageInfo();
}

void winDesignerDisplay::Set_Magnify(double factor)
{
    Pane_->magnify = factor;
    Pane_->Refresh(true);
    Set_PageInfo();
    Scrollbar_Enable();
}

// Composes file, size, zoom and page in that order. The file name is left out for a design without
// a file, the page name while no page is shown. Callers run it after changing one of these, as
// nothing here watches for changes.
void winDesignerDisplay::Set_PageInfo()
{
    QString text;
    if (pFile)
        text = pFile->Name() + QStringLiteral(", ");
    if (CPageProject const* project = Pane_->pageProject.get())
        text += QString::number(project->width) + QLatin1Char('x') + QString::number(project->height);
    text += QStringLiteral(", ") + ViewNumbers::Factor(Pane_->magnify) + QLatin1Char('x');
    if (Pane_->presentPage)
        text += QStringLiteral(", ") + Pane_->presentPage->name;
    fldInfo_->Text(text);
}

void winDesignerDisplay::Scrollbar_Enable()
{
    CPageProject const* project = Pane_->pageProject.get();
    if (!project)
        return;
    // The bar's maximum is the part of the magnified design that does not fit. A width of 720 at
    // 0.5 is 360; in a pane 300 wide the bar runs to 60, and in one 400 wide it is hidden.
    auto apply = [](ravik::DesktopScrollbar& bar, double magnified, int room) {
        if (magnified < room) {
            bar.Visible(false);
            return;
        }
        bar.Visible(true);
        bar.MaximumValue(int(std::trunc(magnified - room)));
    };
    apply(*ScrollbarLR_, Pane_->magnify * double(project->width), Pane_->Width());
    apply(*ScrollbarTB_, Pane_->magnify * double(project->height), Pane_->Height());
}

void winDesignerDisplay::ScrollbarTB_ValueChanged()
{
    // Scrolling down moves the content up, hence the sign: a bar at 60 gives an offset of -60.
    Pane_->offsetTop = -ScrollbarTB_->Value();
    Pane_->Refresh(true);
}

void winDesignerDisplay::ScrollbarLR_ValueChanged()
{
    Pane_->offsetLeft = -ScrollbarLR_->Value();
    Pane_->Refresh(true);
}

// Without the command key the wheel moves both bars by 4 for each step; with it the vertical step
// changes the zoom by 0.1, so 1.0 and a delta of 3 give 1.3, held between 0.1 and 3.0. A zoom that
// stays the same, as at either limit, returns before the repaint.
bool winDesignerDisplay::Pane_MouseWheel(int deltaX, int deltaY, bool command)
{
    if (!command) {
        ScrollbarTB_->Value(ScrollbarTB_->Value() - 4 * deltaY);
        ScrollbarLR_->Value(ScrollbarLR_->Value() - 4 * deltaX);
    } else {
        double const before = Pane_->magnify;
        Pane_->magnify = std::clamp(before + 0.1 * deltaY, 0.1, 3.0);
        if (Pane_->magnify == before)
            return true;
    }
    Pane_->Refresh(true);
    Set_PageInfo();
    Scrollbar_Enable();
    return true;
}

void winDesignerDisplay::popSize_SelectionChanged()
{
    int const row = popSize_->SelectedRowIndex();
    if (row < 0)
        return;
    // The size is the second word, as in "Small 320x240", which gives 320 and 240. Splitting keeps
    // empty parts, so a row text needs exactly one blank before the size.
    QStringList const words = popSize_->RowTextAt(row).split(QLatin1Char(' '));
    if (words.size() < 2)
        return;
    QStringList const parts = words[1].split(QLatin1Char('x'));
    std::int64_t const width = ViewNumbers::LeadingInteger(parts.value(0));
    std::int64_t const height = ViewNumbers::LeadingInteger(parts.value(1));
    // Two zeros mean the word held no size. If just one of them is zero, Set_Screen raises it to
    // 1.
    if (width == 0 && height == 0)
        return;
    fldSizeWidth_->Text(QString::number(width));
    fldSizeHeight_->Text(QString::number(height));
    Set_Screen(width, height, false);
}

void winDesignerDisplay::fldSizeWidth_FocusLost()
{
    CPageProject const* project = Pane_->pageProject.get();
    std::int64_t const width = ViewNumbers::LeadingInteger(fldSizeWidth_->Text());
    if (!project || width == 0)
        return;
    // A width out of range brings the stored one back into the field, while a 0 was already passed
    // over above with the field left as typed.
    if (width < 1 || width > DesignFile::MaxScreenSize) {
        fldSizeWidth_->Text(QString::number(project->widthScreen));
        return;
    }
    // Hands on heightScreen rather than height, which may be the touch layer's larger value and
    // would then become the screen's.
    Set_Screen(width, project->heightScreen, false);
}

void winDesignerDisplay::fldSizeHeight_FocusLost()
{
    CPageProject const* project = Pane_->pageProject.get();
    std::int64_t const height = ViewNumbers::LeadingInteger(fldSizeHeight_->Text());
    if (!project || height == 0)
        return;
    if (height < 1 || height > DesignFile::MaxScreenSize) {
        fldSizeHeight_->Text(QString::number(project->heightScreen));
        return;
    }
    // The screen's own width goes along, for the same reason as the height in
    // fldSizeWidth_FocusLost.
    Set_Screen(project->widthScreen, height, false);
}

void winDesignerDisplay::fldGridSpacing_FocusLost()
{
    Pane_->gridSpacing = ViewNumbers::LeadingInteger(fldGridSpacing_->Text());
    Pane_->Refresh(true);
}

void winDesignerDisplay::fldShowCoordinates_ValueChanged()
{
    Pane_->showCoordinates = fldShowCoordinates_->Value();
    Pane_->Refresh(true);
}

// Window events.

void winDesignerDisplay::Event_Activated()
{
    // The window can become active before a mode set-up has supplied a design, and then there is
    // no mode to build menus for.
    if (!Pane_->pageProject)
        return;
    Init_Menus(mode());
    Globals::Combo_Devices(*fldMacroDevices_);
}

// Stores bounds and last file under keys that begin with the mode, such as "Display_Left", so the
// modes keep separate values. Without a design the prefix would be empty, so nothing is stored. A
// design without a file leaves the earlier last work file in place.
void winDesignerDisplay::Event_Closing()
{
    if (!Globals::Prefs || !Pane_->pageProject)
        return;
    QString const key = mode();
    Globals::Prefs->SetInteger(key + QStringLiteral("_Left"), Left());
    Globals::Prefs->SetInteger(key + QStringLiteral("_Top"), Top());
    Globals::Prefs->SetInteger(key + QStringLiteral("_Width"), Width());
    Globals::Prefs->SetInteger(key + QStringLiteral("_Height"), Height());
    if (pFile)
        Globals::Prefs->SetString(key + QStringLiteral("_lastWorkFile"), pFile->NativePath());
    writePreferences();
}

bool winDesignerDisplay::Event_CancelClosing()
{
    // The two answers are opposite: true here keeps the window open, while MaySetDesignAside
    // returns true when the design may go.
    return !MaySetDesignAside();
}
