#pragma once

#include "designer/menus/AppMenuTarget.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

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

// The menu handlers' target until the application provides the windows: the
// About and clipboard windows exist and open; every other request opens a
// placeholder, one per window kind (a new one per dashboard).
class PlaceholderMenuTarget : public AppMenuTarget {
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
