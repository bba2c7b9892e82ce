#pragma once

#include "designer/ui/SecondaryWindow.h"
#include "ravik/ui/DesktopHTMLViewer.h"
#include "ravik/ui/DesktopLabel.h"

#include <memory>

// The help page window: one shared window (Implicit) in which the help
// commands, the main window's toolbar and the GPS pane show a page under a
// title of their own. The page viewer fills the window above an information
// strip that stays empty. It shows the application's menu bar, binds File >
// Close to closing itself and the Edit items to the viewer's own commands,
// and opens at the place it was last left, else beside the main window.
//
// Addresses are settings without built-in values: with none, nothing loads
// and the viewer says how to set the help site (the help commands then show
// the application's own pages, HelpSite). The address is never shown (a map
// address carries the map service's key).
class winHTML : public SecondaryWindow {
public:
    winHTML();

    // Shown in place of a page while the preferences hold no address.
    static inline QString const NoHelpSite =
        QStringLiteral("No help site is set. Enter its address under Preferences, System, \"Help site\".");

    std::shared_ptr<ravik::DesktopHTMLViewer> const& HTMLViewer1() const { return htmlViewer1_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblInfo() const { return lblInfo_; }

    // Sets the title and loads the address; returns at once. `info` is
    // taken and not shown.
    void Init(QString const& title, QString const& url, QString const& info = {});
    // Sets the title and shows, in place of a page, why none can be shown
    // and where to set a help site instead.
    void InitProblem(QString const& title, QString const& problem);

    // The address last given to Init, for the commands' checks; never shown.
    QString const& Address() const { return address_; }
    // What the page viewer shows, as plain text.
    QString Text() const { return htmlViewer1_->PlainText(); }

    bool _FileClose_Action();

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    // The five Edit items are enabled while the page viewer has the focus.
    void enableEditItems();

    QString address_;
    std::shared_ptr<ravik::DesktopHTMLViewer> htmlViewer1_;
    std::shared_ptr<ravik::DesktopLabel> lblInfo_;
};
