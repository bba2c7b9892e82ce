#pragma once

#include "designer/menus/AppMenuTarget.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

namespace ravik {
class DesktopApplication;
}

// A stand-in for a window whose subsystem does not exist yet: it names the
// window and what it was asked to show.
class PlaceholderWindow : public ravik::DesktopWindow {
public:
    PlaceholderWindow();

    void Init(QString const& title, QString const& detail);
    QString Detail() const;

private:
    std::shared_ptr<ravik::DesktopLabel> lblDetail_;
};

// What the application's menu handlers open: the application's own windows
// (About, clipboard, preferences, log, recorder, dashboard runner, help),
// each found or made on first use, and a placeholder, one per window kind,
// for the designers, the picture viewer, cloud login and the update lists,
// whose windows do not exist yet. It keeps no state of its own.
class AppWindows : public AppMenuTarget {
public:
    void showAbout() override;
    void showClipboard() override;
    void showPreferences() override;
    void showPageDesigner(PageMode mode) override;
    void showLedDesigner(int rows, int columns) override;
    void showMelodyDesigner() override;
    void showMonitor(Monitor which, bool visible) override;
    void showPictureViewer() override;
    void showCloudLogin() override;
    std::shared_ptr<Dashboard> newDashboard() override;
    void showHelpPage(HelpPage page, QString const& title) override;
    void devNewOS() override;
    void devUpdateDesigner() override;
};

// The application's early start: gives the application the main designer
// bar and binds the application's menu handlers (over one AppWindows that
// lives as long as the process, so no handler outlives its target).
void bindApplicationMenus(ravik::DesktopApplication& app);
