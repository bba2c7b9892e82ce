/*
 * Opens the windows behind the application's menu commands. Most methods fetch the single window
 * of a type through DesktopWindow::Implicit, fill it in and show it; kinds without a window of
 * their own go through showPlaceholder(). Dashboards differ in that each call to newDashboard()
 * makes a separate runner with its own window. bindApplicationMenus() ties an AppWindows to the
 * menu handlers and must run before the menus can reach any of this.
 */
#include "designer/app/AppWindows.h"

#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winAbout.h"
#include "designer/dialogs/winClipboard.h"
#include "designer/menus/AppMenuHandlers.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/prefswin/winPreferences.h"
#include "ravik/ui/DesktopApplication.h"

using ravik::DesktopWindow;

namespace {

// The values serve only as template arguments that tell the window types apart; two commands that
// use the same value share one window.
enum class PlaceholderKind {
    PageDesigner,
    LedDesigner,
    MelodyDesigner,
    PictureViewer,
    CloudLogin,
    Upgrade,
};

// One class per placeholder kind, so that each kind has one window.
template <PlaceholderKind Kind>
class PlaceholderOf : public PlaceholderWindow {};

// A repeated call fills the same window again, so the latest request wins: 2 rows and 16 columns
// followed by 4 and 20 leaves one window reading "4 rows, 20 columns, no project".
template <PlaceholderKind Kind>
void showPlaceholder(QString const& title, QString const& detail)
{
    auto window = DesktopWindow::Implicit<PlaceholderOf<Kind>>();
    window->Init(title, detail);
    window->Show();
}

// The dashboard runner of one File > Open Dashboard. Loading a dashboard
// design into the runner does not exist yet, so the runner opens empty.
class RunnerDashboard : public AppMenuTarget::Dashboard {
public:
    // Made directly rather than through Implicit, so several dashboards can be open side by side.
    RunnerDashboard() : window_(std::make_shared<winDashboard>()) {}

    // Reports success without asking for a design.
    bool Cmd_DesignOpen() override { return true; }
    void Show() override { window_->Show(); }
    void Close() override { window_->Close(); }

private:
    std::shared_ptr<winDashboard> window_;
};

} // namespace

// Leaves title and label empty; Init() fills them and may be called again on an open window.
PlaceholderWindow::PlaceholderWindow()
{
    Width(360);
    Height(90);
    lblDetail_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblDetail"), 20, 20, 320, 50);
}

void PlaceholderWindow::Init(QString const& title, QString const& detail)
{
    Title(title);
    lblDetail_->Text(detail);
}

QString PlaceholderWindow::Detail() const
{
    return lblDetail_->Text();
}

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
    // Indexed by the numeric value of PageMode, so the names must match that enum in order and
    // number. Value 1 gives "Mode: Display".
    static char const* const modes[] = {"Dashboard", "Display", "Mobile"};
    showPlaceholder<PlaceholderKind::PageDesigner>(QStringLiteral("Page Designer"),
                                      QStringLiteral("Mode: %1").arg(QLatin1String(modes[int(mode)])));
}

void AppWindows::showLedDesigner(int rows, int columns)
{
    showPlaceholder<PlaceholderKind::LedDesigner>(QStringLiteral("LED Designer"),
                                     QStringLiteral("%1 rows, %2 columns, no project").arg(rows).arg(columns));
}

void AppWindows::showMelodyDesigner()
{
    showPlaceholder<PlaceholderKind::MelodyDesigner>(QStringLiteral("Melody Designer"), QStringLiteral("Melody Designer"));
}

void AppWindows::showMonitor(Monitor which, bool visible)
{
    // Any value other than Log selects the recorder. Both branches use Implicit, so hiding a
    // monitor that was never opened makes its window first.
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
    showPlaceholder<PlaceholderKind::PictureViewer>(QStringLiteral("Picture Viewer"), QStringLiteral("No picture"));
}

// Does not use showPlaceholder(), which ends in Show(); this window is opened with ShowModal().
void AppWindows::showCloudLogin()
{
    auto window = DesktopWindow::Implicit<PlaceholderOf<PlaceholderKind::CloudLogin>>();
    window->Init(QStringLiteral("Cloud Login"), QStringLiteral("Cloud Login"));
    window->ShowModal();
}

// The caller shares ownership of the runner, and the runner keeps its window alive.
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

// Shares the Upgrade window with devUpdateDesigner(): calling one after the other changes the
// detail text of the same window.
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
    // Function statics are destroyed in reverse order of construction, so windows must be declared
    // first to outlast the handlers built on it.
    static AppWindows windows;
    static AppMenuHandlers handlers(windows);
    app.MenuBar(MBDesigner::Instance());
    handlers._ApplicationAddMenuHandlers(app);
}
