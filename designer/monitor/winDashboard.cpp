/*
 * Shows a dashboard design in a window, through one CPane with editing switched off. A design
 * comes from the caller through Run or from a chosen file through Cmd_DesignOpen; both hand the
 * project to the pane, fit the window to it and end in showPage, which picks the page. Update and
 * UpdateLog then work on that page alone and do nothing while there is none.
 */
#include "designer/monitor/winDashboard.h"

#include "designer/core/FileTypes.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/ElementKind.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <algorithm>

namespace {

// The one runner the page designer runs its design in; a class of its own,
// so that the runners of design files are never taken for it.
class SharedDashboard final : public winDashboard {};

} // namespace

winDashboard::winDashboard()
    : SecondaryWindow(WindowTitle)
{
    // Paired with the destructor, so count_ is the number of runners alive, the shared one
    // included.
    ++count_;
    WindowSettings{WindowTitle, Types::Document, 642, 441, 300, 150, true, false, Locations::Default}.applyTo(*this);
    HasFullScreenButton(true);
    Visible(false);

    pane_ = NewControl<CPane>(QStringLiteral("Pane"), 0, 0, 642, 441);
    lockAllEdges(*pane_);
    pane_->AllowFocus(false);
    pane_->isEdit = false;
    pane_->magnify = 1.0;
    pane_->gridSpacing = 0;
    pane_->offsetLeft = 0;
    pane_->offsetTop = 0;
    pane_->selectedElementIndex = -1;
    pane_->selectedPageIndex = 0;
    pane_->showCoordinates = false;

    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("FileOpenDashboard"), [this] { return _FileOpenDashboard_Action(); });
    KeyDown.AddHandler([this](QString const& key) { return Event_KeyDown(key); });
}

winDashboard::~winDashboard()
{
    --count_;
}

std::shared_ptr<winDashboard> winDashboard::Shared()
{
    return DesktopWindow::Implicit<SharedDashboard>();
}

void winDashboard::Init_Dashboard()
{
    Title(WindowTitle);
    pane_->Init(WindowTitle);
    pane_->Reset();
    pane_->isEdit = false;
}

void winDashboard::Run(std::shared_ptr<CPageProject> const& project, std::int64_t pageIndex)
{
    Title(WindowTitle);
    pane_->Init(WindowTitle);
    // A design handed over by the caller has no file behind it, so the one opened earlier is
    // forgotten.
    file_ = nullptr;
    if (!project) {
        pane_->Refresh(true);
        return;
    }
    pane_->pageProject = project;
    sizeToDesign(*project);
    pane_->Reset();
    showPage(project, pageIndex);
}

bool winDashboard::Cmd_DesignOpen()
{
    std::shared_ptr<ravik::FolderItem> const chosen = ravik::ShowOpenFileDialog(QVFileTypes::dash());
    if (!chosen)
        return false;
    std::shared_ptr<CPageProject> project;
    try {
        project = DesignFile::Read(chosen->NativePath());
    } catch (DesignFile::Failure const& failure) {
        ravik::MessageBox(failure.message);
        return false;
    }
    if (!ravik::same(project->designerType, QStringLiteral("Dashboard"))) {
        ravik::MessageBox(QStringLiteral("You can open only Dashboard files"));
        return true;
    }
    // showPage(project, 0) below needs a first page that is there: an empty list or a null first
    // entry is refused here.
    if (project->pages.empty() || !project->pages.front()) {
        refused(*chosen, QStringLiteral("its design has no pages"));
        return false;
    }
    // The window is touched only from here on, after every check, so a cancelled or refused file
    // leaves the design shown before in place.
    Init_Dashboard();
    pane_->pageProject = project;
    sizeToDesign(*project);
    file_ = chosen;
    showPage(project, 0);
    return true;
}

void winDashboard::showPage(std::shared_ptr<CPageProject> const& project, std::int64_t pageIndex)
{
    // With three pages, 0 to 2 are shown; -1 or 3 selects index -1 and a null page.
    bool const inDesign = pageIndex >= 0 && pageIndex < std::int64_t(project->pages.size());
    pane_->selectedPageIndex = inDesign ? pageIndex : -1;
    pane_->presentPage = inDesign ? project->pages[size_t(pageIndex)] : nullptr;
    pane_->Refresh(true);
}

void winDashboard::sizeToDesign(CPageProject const& project)
{
    // The design's size, within what the screen can show.
    QRect const area = PlacementArea();
    // The upper bound is never below the minimum, as std::clamp requires, even on a very small
    // screen. With a minimum of 100 and an area 1920 wide, 3000 becomes 1920 and 20 becomes 100.
    // Clamping in 64 bits comes before the cast, so a huge size cannot overflow int.
    Width(int(std::clamp<std::int64_t>(project.width, MinimumWidth(), std::max(MinimumWidth(), area.width()))));
    Height(int(std::clamp<std::int64_t>(project.height, MinimumHeight(), std::max(MinimumHeight(), area.height()))));
}

void winDashboard::refused(ravik::FolderItem const& file, QString const& reason)
{
    ravik::MessageBox(QStringLiteral("The dashboard design \"%1\" cannot be opened: %2.").arg(file.NativePath(), reason));
}

void winDashboard::Update(std::shared_ptr<RI20::Message> const&)
{
    if (pane_->presentPage)
        pane_->Refresh();
}

void winDashboard::UpdateLog(QString const& text)
{
    std::shared_ptr<CPage> const page = pane_->presentPage;
    if (!page)
        return;
    // Each Log element of the shown page gets the text added as it is, with no line end put in;
    // those on other pages miss it.
    for (std::shared_ptr<CPageElement> const& element : page->arrayElements) {
        if (element && kindOf(element->type) == ElementKind::Log) {
            element->textValue += text;
            pane_->Refresh();
        }
    }
}

bool winDashboard::Event_KeyDown(QString const& key)
{
    if (key != QLatin1String(" "))
        return false;
    FullScreen(!FullScreen());
    return true;
}

bool winDashboard::_FileClose_Action()
{
    Close();
    return false;
}

bool winDashboard::_FileOpenDashboard_Action()
{
    // The file opens in a new window, so this one keeps its design. The constructor leaves the new
    // window hidden: it is shown only once Cmd_DesignOpen returns true, else closed again.
    auto const next = std::make_shared<winDashboard>();
    if (next->Cmd_DesignOpen())
        next->Show();
    else
        next->Close();
    return true;
}
