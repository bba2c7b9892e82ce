/*
 * Carries out what the application's menus ask for by preparing and showing windows. Requests
 * mostly take the one shared instance of a window class, load it with what it should present, then
 * show it, so a repeated request meets the same window. The design windows ask before unsaved work
 * is replaced, and a refusal leaves the old design on screen. Open Dashboard differs: each request
 * makes a runner window of its own. bindApplicationMenus ties this to the application and has to
 * run before the menu handlers can reach any of it.
 */
#include "designer/shell/AppWindows.h"

#include "designer/cloud/winCloudLogin.h"
#include "designer/dialogs/winAbout.h"
#include "designer/dialogs/winClipboard.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/menus/AppMenuHandlers.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/prefswin/winPreferences.h"
#include "designer/shell/UpdateCommands.h"
#include "designer/sound/winDesignerSound.h"
#include "designer/viewers/HelpCommands.h"
#include "designer/viewers/winPicture.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopApplication.h"

using ravik::DesktopWindow;

namespace {

// The page designer set up in the mode; false when the user kept the
// design shown (the unsaved question was cancelled).
bool setUpPageDesigner(winDesignerDisplay& designer, AppMenuTarget::PageMode mode)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a mode is added.
    switch (mode) {
    case AppMenuTarget::PageMode::Dashboard: return designer.Init_DesignerDashboard();
    case AppMenuTarget::PageMode::Display: return designer.Init_DesignerDisplay(QString(), QString());
    case AppMenuTarget::PageMode::Mobile: return designer.Init_DesignerMobile();
    }
    // Reached only by a value outside the three modes; it counts as a refusal, so openPageDesign
    // loads no file.
    return false;
}

// The page designer, its Run shown in the shared dashboard runner, which
// holds the designer's own design object.
std::shared_ptr<winDesignerDisplay> pageDesigner()
{
    auto designer = DesktopWindow::Implicit<winDesignerDisplay>();
    designer->RunDashboard.AddHandler([](std::shared_ptr<CPageProject> const& design, std::int64_t pageIndex) {
        auto const runner = winDashboard::Shared();
        runner->Run(design, pageIndex);
        runner->Show();
    });
    return designer;
}

// The dashboard runner of one File > Open Dashboard.
class RunnerDashboard : public AppMenuTarget::Dashboard {
public:
    // Made directly instead of through Implicit, so this runner is separate from the shared one
    // that the page designer's Run uses.
    RunnerDashboard() : window_(std::make_shared<winDashboard>()) {}

    bool Cmd_DesignOpen() override { return window_->Cmd_DesignOpen(); }
    void Show() override { window_->Show(); }
    void Close() override { window_->Close(); }

private:
    std::shared_ptr<winDashboard> window_;
};

} // namespace

void AppWindows::showAbout()
{
    auto about = DesktopWindow::Implicit<winAbout>();
    about->Init();
    about->Show();
}

void AppWindows::showClipboard()
{
    DesktopWindow::Implicit<winClipboard>()->Show();
}

void AppWindows::showPreferences()
{
    winPreferences::Open();
}

void AppWindows::showPageDesigner(PageMode mode)
{
    auto const designer = pageDesigner();
    // The answer is not needed here: after a refusal the designer still comes up, with the design
    // the user kept.
    setUpPageDesigner(*designer, mode);
    designer->Show();
}

void AppWindows::openPageDesign(PageMode mode, ravik::FolderItem const& file)
{
    auto const designer = pageDesigner();
    // The mode is set up before the file is read, and a refusal skips the file, which would
    // otherwise replace the design the user chose to keep. The designer receives its own copy of
    // the file item, so the caller's reference need not outlive this call.
    if (setUpPageDesigner(*designer, mode))
        designer->Cmd_DesignOpen(std::make_shared<ravik::FolderItem>(file));
    designer->Show();
}

void AppWindows::showLedDesigner(int rows, int columns)
{
    auto designer = DesktopWindow::Implicit<winDesignerPixel>();
    // A design on screen with unsaved changes is only replaced once the
    // user has saved or discarded them.
    if (designer->MaySetDesignAside())
        designer->Init(rows, columns, nullptr);
    designer->Show();
}

void AppWindows::showMelodyDesigner()
{
    DesktopWindow::Implicit<winDesignerSound>()->Init();
    DesktopWindow::Implicit<winDesignerSound>()->Show();
}

void AppWindows::showMonitor(Monitor which, bool visible)
{
    // Held as the base class so that both monitors share the show and hide code below. A request
    // to hide goes through Implicit too, so it can be the first use of the window.
    std::shared_ptr<DesktopWindow> window;
    if (which == Monitor::Log)
        window = DesktopWindow::Implicit<winLog>();
    else
        window = DesktopWindow::Implicit<winRecorder>();
    if (visible)
        window->Show();
    else
        window->Visible(false);
}

void AppWindows::showPictureViewer()
{
    auto viewer = DesktopWindow::Implicit<winPicture>();
    viewer->Init();
    viewer->Show();
}

void AppWindows::openPicture(ravik::FolderItem const& file)
{
    auto viewer = DesktopWindow::Implicit<winPicture>();
    viewer->Read_RGB565(std::make_shared<ravik::FolderItem>(file));
    viewer->Show();
}

void AppWindows::showCloudLogin()
{
    // Modal, so the menu handler continues only after the login window is done.
    DesktopWindow::Implicit<winCloudLogin>()->ShowModal();
}

std::shared_ptr<AppMenuTarget::Dashboard> AppWindows::newDashboard()
{
    // A new object for each call, which lets several dashboards stand open side by side.
    return std::make_shared<RunnerDashboard>();
}

void AppWindows::showHelpPage(HelpPage page, QString const&)
{
    // The help commands give each page its own title.
    switch (page) {
    case HelpPage::Documentation:
        Globals::Cmd_HelpDocumentation();
        break;
    case HelpPage::Homepage:
        Globals::Cmd_HelpHomepage();
        break;
    case HelpPage::QuickReference:
        Globals::Cmd_HelpQuickReference();
        break;
    }
}

void AppWindows::devNewOS()
{
    Globals::Cmd_DevNewOS();
}

void AppWindows::devUpdateDesigner()
{
    Globals::Cmd_DevUpdateDesigner();
}

void bindApplicationMenus(ravik::DesktopApplication& app)
{
    // Built on the first call and reused by later ones. The handlers refer to the windows object,
    // so it is declared first: statics are destroyed in reverse order, and the handlers go before
    // their target.
    static AppWindows windows;
    static AppMenuHandlers handlers(windows);
    app.MenuBar(MBDesigner::Instance());
    handlers._ApplicationAddMenuHandlers(app);
}
