#pragma once

#include "designer/menus/AppMenuTarget.h"

#include <memory>

namespace ravik {
class DesktopApplication;
class FolderItem;
}

// What the application's menu handlers open: the application's own windows
// (About, clipboard, preferences, log, recorder, dashboard runner, help,
// picture viewer, page, LED and sound designers, cloud login and updates),
// each found or made on first use. It keeps no state of its own.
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

    // A design document opened in the page designer, set up in that mode
    // first.
    static void openPageDesign(PageMode mode, ravik::FolderItem const& file);
    // An RGB565 picture file ("image/pix") in the picture viewer.
    static void openPicture(ravik::FolderItem const& file);
};

// The application's early start: gives the application the main designer
// bar and binds the application's menu handlers (over one AppWindows that
// lives as long as the process, so no handler outlives its target).
void bindApplicationMenus(ravik::DesktopApplication& app);
