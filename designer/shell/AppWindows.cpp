#include "designer/shell/AppWindows.h"

#include "designer/dialogs/winAbout.h"
#include "designer/dialogs/winClipboard.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/menus/AppMenuHandlers.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/prefswin/winPreferences.h"
#include "designer/shell/PlaceholderWindow.h"
#include "designer/sound/winDesignerSound.h"
#include "designer/viewers/HelpCommands.h"
#include "designer/viewers/winPicture.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopApplication.h"

using ravik::DesktopWindow;

namespace {

enum class PlaceholderKind {
    PageDesigner,
    CloudLogin,
    Upgrade,
};

// One class per placeholder kind, so that each kind has one window, with
// the menu bar of the window it stands for and its own kept place.
template <PlaceholderKind Kind>
class PlaceholderOf : public PlaceholderWindow {
public:
    PlaceholderOf() : PlaceholderWindow(placeKey(), bar()) {}

private:
    static QString placeKey()
    {
        switch (Kind) {
        case PlaceholderKind::PageDesigner: return QStringLiteral("Page Designer");
        case PlaceholderKind::CloudLogin: return QStringLiteral("Quorvel Cloud Login");
        case PlaceholderKind::Upgrade: return QStringLiteral("Upgrade");
        }
        return {};
    }
    static std::shared_ptr<ravik::DesktopMenuBar> bar()
    {
        switch (Kind) {
        case PlaceholderKind::PageDesigner: return MBDesignerDisplay::Instance();
        case PlaceholderKind::CloudLogin:
        case PlaceholderKind::Upgrade: return nullptr;
        }
        return nullptr;
    }
};

template <PlaceholderKind Kind>
void showPlaceholder(QString const& title, QString const& detail)
{
    auto window = DesktopWindow::Implicit<PlaceholderOf<Kind>>();
    window->Init(title, detail);
    window->Show();
}

char const* pageModeName(AppMenuTarget::PageMode mode)
{
    static char const* const modes[] = {"Dashboard", "Display", "Mobile"};
    return modes[int(mode)];
}

// The dashboard runner of one File > Open Dashboard.
class RunnerDashboard : public AppMenuTarget::Dashboard {
public:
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
    showPlaceholder<PlaceholderKind::PageDesigner>(QStringLiteral("Page Designer"),
                                                   QStringLiteral("Mode: %1").arg(QLatin1String(pageModeName(mode))));
}

void AppWindows::openPageDesign(PageMode mode, ravik::FolderItem const& file)
{
    showPlaceholder<PlaceholderKind::PageDesigner>(
        QStringLiteral("Page Designer"), QStringLiteral("Mode: %1\nThe page designer will open %2")
                                             .arg(QLatin1String(pageModeName(mode)), file.NativePath()));
}

void AppWindows::showLedDesigner(int rows, int columns)
{
    auto designer = DesktopWindow::Implicit<winDesignerPixel>();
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
    // Not modal while it is a placeholder: it asks nothing the rest of the
    // application would wait for.
    showPlaceholder<PlaceholderKind::CloudLogin>(QStringLiteral("Quorvel Cloud Login"), QStringLiteral("Cloud Login"));
}

std::shared_ptr<AppMenuTarget::Dashboard> AppWindows::newDashboard()
{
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
    showPlaceholder<PlaceholderKind::Upgrade>(QStringLiteral("Upgrade"), QStringLiteral("Device OS updates"));
}

void AppWindows::devUpdateDesigner()
{
    showPlaceholder<PlaceholderKind::Upgrade>(QStringLiteral("Upgrade"), QStringLiteral("Designer updates"));
}

void bindApplicationMenus(ravik::DesktopApplication& app)
{
    static AppWindows windows;
    static AppMenuHandlers handlers(windows);
    app.MenuBar(MBDesigner::Instance());
    handlers._ApplicationAddMenuHandlers(app);
}
