#pragma once

#include <QString>

#include <memory>

// What the application's menu handlers open. The application implements it
// (AppWindows); tests put a recording target in its place.
class AppMenuTarget {
public:
    enum class PageMode { Dashboard, Display, Mobile };
    enum class Monitor { Log, Recorder };
    enum class HelpPage { Documentation, Homepage, QuickReference };

    // A dashboard window made for one File > Open Dashboard.
    class Dashboard {
    public:
        virtual ~Dashboard() = default;
        // Asks the user for a dashboard design and loads it; true when a
        // dashboard design was loaded and runs.
        virtual bool Cmd_DesignOpen() = 0;
        virtual void Show() = 0;
        virtual void Close() = 0;
    };

    virtual ~AppMenuTarget() = default;

    // Prepares the About window and shows it.
    virtual void showAbout() = 0;
    virtual void showClipboard() = 0;
    virtual void showPreferences() = 0;
    // Sets the one page designer window up in that mode and shows it.
    virtual void showPageDesigner(PageMode mode) = 0;
    // Sets the one LED designer window up for rows × columns without a
    // project and shows it.
    virtual void showLedDesigner(int rows, int columns) = 0;
    virtual void showMelodyDesigner() = 0;
    // Shows the log or recorder window (made on first use), or makes it
    // invisible; it stays open.
    virtual void showMonitor(Monitor which, bool visible) = 0;
    // Prepares the one picture viewer empty and shows it.
    virtual void showPictureViewer() = 0;
    // Shows the cloud login dialog modally.
    virtual void showCloudLogin() = 0;
    // A new dashboard window, not yet shown.
    virtual std::shared_ptr<Dashboard> newDashboard() = 0;
    // The help page window titled title on that page.
    virtual void showHelpPage(HelpPage page, QString const& title) = 0;
    // The developer commands: the device OS and designer update lists.
    virtual void devNewOS() = 0;
    virtual void devUpdateDesigner() = 0;
};
