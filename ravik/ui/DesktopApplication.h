#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/MenuHandlers.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace ravik {

class DesktopMenuBar;
class FolderItem;

// The framework's application object. Every event Qt delivers passes the
// event guard: an exception that a handler let out goes to the
// application's unhandled-exception handler (SetUnhandledExceptionHandler)
// and never into the Qt event loop.
//
// The application quits when its last window closes, unless
// quitOnLastWindowClosed is switched off. A quit (the quit menu item,
// QCoreApplication::quit, the window system's request) closes every open
// window, shown or hidden, each running its Closing, and then ends the event
// loop. When the object goes, the windows still open close and every
// window is released while it still exists.
class DesktopApplication : public QApplication {
public:
    DesktopApplication(int& argc, char** argv);
    ~DesktopApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

public:

    // The running application object; nullptr when there is none or it is
    // not a DesktopApplication.
    static DesktopApplication* Current();

    // Lets the event loop run for that many milliseconds before it returns:
    // events, timers and child processes are served meanwhile.
    static void DoEvents(int milliseconds);

    // The application's menu bar, shown by the windows that bind menu
    // handlers and have no bar of their own.
    std::shared_ptr<DesktopMenuBar> const& MenuBar() const { return menuBar_; }
    void MenuBar(std::shared_ptr<DesktopMenuBar> bar) { menuBar_ = std::move(bar); }

    // Binds a handler to the menu items of that name in every window; a
    // window's own handler of the name is asked first.
    void AddMenuHandler(QString const& itemName, std::function<bool()> handler);
    void AddMenuHandler(QString const& itemName, std::function<bool(int)> handler);
    bool ServesMenuItem(QString const& itemName) const { return menuHandlers_.Serves(itemName); }

    // Runs each time the user opens a menu bar, after the framework's update
    // of the enabled states and before the window's own step.
    Event<void()> MenuBarSelected;
    // A document the desktop asks the application to open.
    Event<void(std::shared_ptr<FolderItem> item)> DocumentOpened;

private:
    friend class DesktopMenuBar;

    std::shared_ptr<DesktopMenuBar> menuBar_;
    MenuHandlers menuHandlers_;
};

} // namespace ravik
