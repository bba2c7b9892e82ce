#pragma once

#include "designer/menus/AppMenuTarget.h"
#include "ravik/ui/DesktopMenuBar.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace menutest {

// One line per item, depth first: indent, name, caption, then for all but
// separators the shortcut and the flags (the item's kind, "manual" when not
// auto-enabled, "hidden", "#index", "disabled").
QStringList describeMenu(ravik::DesktopMenuItem const& menu, int depth = 0);

// Records what the menu handlers ask for, one text per request.
class RecordingTarget : public AppMenuTarget {
public:
    struct RecordedDashboard : Dashboard {
        RecordedDashboard(RecordingTarget& owner, bool opens) : owner(owner), opens(opens) {}
        bool Cmd_DesignOpen() override;
        void Show() override;
        void Close() override;
        RecordingTarget& owner;
        bool opens;
    };

    void showAbout() override { calls.push_back("about"); }
    void showClipboard() override { calls.push_back("clipboard"); }
    void showPreferences() override { calls.push_back("preferences"); }
    void showPageDesigner(PageMode mode) override;
    void showLedDesigner(int rows, int columns) override;
    void showMelodyDesigner() override { calls.push_back("melody designer"); }
    void showMonitor(Monitor which, bool visible) override;
    void showPictureViewer() override { calls.push_back("picture viewer"); }
    void showCloudLogin() override { calls.push_back("cloud login"); }
    std::shared_ptr<Dashboard> newDashboard() override;
    void showHelpPage(HelpPage page, QString const& title) override;
    void devNewOS() override { calls.push_back("dev new os"); }
    void devUpdateDesigner() override { calls.push_back("dev update designer"); }

    QStringList calls;
    bool dashboardOpens = true;
};

} // namespace menutest
