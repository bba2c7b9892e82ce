#include "designer/menus/PlaceholderMenuTarget.h"

#include "designer/dialogs/winAbout.h"
#include "designer/dialogs/winClipboard.h"

using ravik::DesktopWindow;

namespace {

enum class PlaceholderKind {
    Preferences,
    PageDesigner,
    LedDesigner,
    MelodyDesigner,
    Log,
    Recorder,
    PictureViewer,
    CloudLogin,
    Help,
    Upgrade,
};

// One class per placeholder kind, so that each kind has one window.
template <PlaceholderKind Kind>
class PlaceholderOf : public PlaceholderWindow {};

template <PlaceholderKind Kind>
void showPlaceholder(QString const& title, QString const& detail)
{
    auto window = DesktopWindow::Implicit<PlaceholderOf<Kind>>();
    window->Init(title, detail);
    window->Show();
}

class PlaceholderDashboard : public AppMenuTarget::Dashboard {
public:
    PlaceholderDashboard() : window_(std::make_shared<PlaceholderWindow>()) {}

    bool Cmd_DesignOpen() override
    {
        window_->Init(QStringLiteral("Dashboard"), QStringLiteral("Dashboards open here once they exist."));
        return true;
    }
    void Show() override { window_->Show(); }
    void Close() override { window_->Close(); }

private:
    std::shared_ptr<PlaceholderWindow> window_;
};

} // namespace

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

void PlaceholderMenuTarget::showAbout()
{
    auto about = DesktopWindow::Implicit<winAbout>();
    about->Init();
    about->Show();
}

void PlaceholderMenuTarget::showClipboard()
{
    DesktopWindow::Implicit<winClipboard>()->Show();
}

void PlaceholderMenuTarget::showPreferences()
{
    showPlaceholder<PlaceholderKind::Preferences>(QStringLiteral("Preferences"), QStringLiteral("Preferences"));
}

void PlaceholderMenuTarget::showPageDesigner(PageMode mode)
{
    static char const* const modes[] = {"Dashboard", "Display", "Mobile"};
    showPlaceholder<PlaceholderKind::PageDesigner>(QStringLiteral("Page Designer"),
                                      QStringLiteral("Mode: %1").arg(QLatin1String(modes[int(mode)])));
}

void PlaceholderMenuTarget::showLedDesigner(int rows, int columns)
{
    showPlaceholder<PlaceholderKind::LedDesigner>(QStringLiteral("LED Designer"),
                                     QStringLiteral("%1 rows, %2 columns, no project").arg(rows).arg(columns));
}

void PlaceholderMenuTarget::showMelodyDesigner()
{
    showPlaceholder<PlaceholderKind::MelodyDesigner>(QStringLiteral("Melody Designer"), QStringLiteral("Melody Designer"));
}

void PlaceholderMenuTarget::showMonitor(Monitor which, bool visible)
{
    std::shared_ptr<PlaceholderWindow> window;
    if (which == Monitor::Log)
        window = DesktopWindow::Implicit<PlaceholderOf<PlaceholderKind::Log>>();
    else
        window = DesktopWindow::Implicit<PlaceholderOf<PlaceholderKind::Recorder>>();
    if (window->Detail().isEmpty()) {
        QString const title = which == Monitor::Log ? QStringLiteral("Log") : QStringLiteral("Recorder");
        window->Init(title, title);
    }
    if (visible)
        window->Show();
    else
        window->Visible(false);
}

void PlaceholderMenuTarget::showPictureViewer()
{
    showPlaceholder<PlaceholderKind::PictureViewer>(QStringLiteral("Picture Viewer"), QStringLiteral("No picture"));
}

void PlaceholderMenuTarget::showCloudLogin()
{
    auto window = DesktopWindow::Implicit<PlaceholderOf<PlaceholderKind::CloudLogin>>();
    window->Init(QStringLiteral("Cloud Login"), QStringLiteral("Cloud Login"));
    window->ShowModal();
}

std::shared_ptr<AppMenuTarget::Dashboard> PlaceholderMenuTarget::newDashboard()
{
    return std::make_shared<PlaceholderDashboard>();
}

void PlaceholderMenuTarget::showHelpPage(HelpPage page, QString const& title)
{
    static char const* const pages[] = {"documentation", "home", "quick-reference"};
    showPlaceholder<PlaceholderKind::Help>(title, QStringLiteral("The %1 page").arg(QLatin1String(pages[int(page)])));
}

void PlaceholderMenuTarget::devNewOS()
{
    showPlaceholder<PlaceholderKind::Upgrade>(QStringLiteral("Upgrade"), QStringLiteral("Device OS updates"));
}

void PlaceholderMenuTarget::devUpdateDesigner()
{
    showPlaceholder<PlaceholderKind::Upgrade>(QStringLiteral("Upgrade"), QStringLiteral("Designer updates"));
}
