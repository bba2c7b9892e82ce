#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Object.h"
#include "ravik/ui/ControlParent.h"
#include "ravik/core/Event.h"
#include "ravik/ui/MenuHandlers.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

class QEventLoop;
class QWidget;

namespace ravik {

class DesktopMenuBar;
class MenuBarView;
class Picture;
class WindowWidget;
class DesktopMenuItem;

// The framework's window. Width and height are those of the content. A
// window opens when it is first used (Implicit, Show or ShowModal): its
// controls open, then the window, and it shows when Visible. Closing it
// closes its controls and makes it leave the list of open windows; the
// object itself is released from the event loop, so a window may close from
// inside one of its own handlers.
class DesktopWindow : public Object, public ControlParent, public std::enable_shared_from_this<DesktopWindow> {
    RAVIK_OBJECT
public:
    enum class Types { Document = 0, Sheet = 8 };
    enum class Locations { Default = 0, MainScreen = 2 };

    DesktopWindow();
    ~DesktopWindow() override;

    // The open window of exactly class W (never one of a subclass), or a new
    // one, opened. A closed window is never handed out again.
    template <class W>
    static std::shared_ptr<W> Implicit();
    // The open windows, in the order they opened.
    static std::vector<std::shared_ptr<DesktopWindow>> const& Windows();

    QString Title() const;
    void Title(QString const& title);
    int Left() const;
    int Top() const;
    void Left(int left);
    void Top(int top);
    int Width() const { return surfaceSize().width(); }
    int Height() const { return surfaceSize().height(); }
    void Width(int width);
    void Height(int height);
    int MinimumWidth() const { return minimumWidth_; }
    int MinimumHeight() const { return minimumHeight_; }
    int MaximumWidth() const { return maximumWidth_; }
    int MaximumHeight() const { return maximumHeight_; }
    void MinimumWidth(int width);
    void MinimumHeight(int height);
    void MaximumWidth(int width);
    void MaximumHeight(int height);

    bool Resizeable() const { return resizeable_; }
    void Resizeable(bool resizeable);
    bool HasCloseButton() const { return hasCloseButton_; }
    bool HasMinimizeButton() const { return hasMinimizeButton_; }
    bool HasMaximizeButton() const { return hasMaximizeButton_; }
    bool HasFullScreenButton() const { return hasFullScreenButton_; }
    void HasCloseButton(bool has);
    void HasMinimizeButton(bool has);
    void HasMaximizeButton(bool has);
    void HasFullScreenButton(bool has) { hasFullScreenButton_ = has; }
    Types Type() const { return type_; }
    void Type(Types type);
    Locations DefaultLocation() const { return location_; }
    void DefaultLocation(Locations location) { location_ = location; }

    bool Visible() const { return visible_; }
    void Visible(bool visible);
    // Whether the window fills its screen, without a frame; switching back
    // brings the size and place it had before.
    bool FullScreen() const { return fullScreen_; }
    void FullScreen(bool fullScreen);
    bool HasBackgroundColor() const { return hasBackgroundColor_; }
    void HasBackgroundColor(bool has);
    Color BackgroundColor() const { return backgroundColor_; }
    void BackgroundColor(Color color);
    std::shared_ptr<Picture> const& Backdrop() const { return backdrop_; }
    void Backdrop(std::shared_ptr<Picture> picture);

    // Opens the window when needed, shows it and brings it to the front.
    void Show();
    // Opens the window when needed and shows it without making it the
    // active window: the window that is active stays so.
    void ShowWithoutActivating();
    // Shows the window modal to the whole application and returns when it
    // has closed. While dialogs are scripted, the next scripted answer acts
    // the user's part instead (see Dialogs).
    void ShowModal();
    void Close();
    bool IsClosed() const { return closed_; }
    void Refresh();

    // Binds a handler to the menu item of that name while this window is in
    // front; MenuAction runs it and answers what it answers, false when no
    // handler is bound. Items of an item array reach index handlers.
    void AddMenuHandler(QString const& itemName, std::function<bool()> handler);
    void AddMenuHandler(QString const& itemName, std::function<bool(int)> handler);
    bool MenuAction(QString const& itemName, int index = -1);
    bool ServesMenuItem(QString const& itemName) const { return menuHandlers_.Serves(itemName); }

    // The bar this window shows: its own, else the application's. A window
    // draws a bar when it has one of its own, or when it binds menu handlers
    // and the application has one.
    std::shared_ptr<DesktopMenuBar> MenuBar() const;
    void MenuBar(std::shared_ptr<DesktopMenuBar> bar);
    // False: the window draws no bar at all, its handlers bound all the
    // same (MenuAction runs them). Small dialogs show no application menu.
    bool MenuBarVisible() const { return menuBarVisible_; }
    void MenuBarVisible(bool visible);
    // The drawn bar; nullptr while the window draws none.
    MenuBarView* menuBarView() const;
    // Runs each time the user opens this window's bar (see DesktopMenuBar).
    Event<void()> MenuBarSelected;

    Event<void()> Opening;
    Event<void()> Closing;
    // The user asked the window to close (its close button); true keeps it
    // open. Close() itself asks nothing.
    Event<bool()> CancelClosing;
    Event<void()> Activated;
    Event<bool(int x, int y)> MouseDown;
    Event<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;
    Event<void()> Resized;
    // A key the window's controls left (Keyboard::KeyText, with the
    // event's modifiers in Keyboard); true when it was used. A key not used
    // goes on to the default and cancel buttons.
    Event<bool(QString const& key)> KeyDown;
    // A right click (or the menu key) in the window: ConstructContextualMenu
    // fills the base item with entries and answers true to show them at
    // (x, y); the entry chosen then goes to ContextualMenuItemSelected.
    Event<bool(DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    Event<bool(DesktopMenuItem& item)> ContextualMenuItemSelected;
    // Runs those two steps as a right click at (x, y) does; true when an
    // entry was chosen and handled.
    bool ShowContextualMenu(int x, int y);

    DesktopWindow* ParentWindow() const override { return const_cast<DesktopWindow*>(this); }
    QWidget* widget() const;

protected:
    // Runs once, when the window first shows and no code has placed it
    // (Left, Top): the default centres a MainScreen window on the main
    // screen and leaves any other where the platform puts it.
    virtual void PlaceWindow();

private:
    friend class WindowWidget;
    friend class DesktopApplication;
    friend class DesktopMenuBar;

    void open();
    void showNow(bool activate = true);
    void updateMenuBarView();
    // The height the drawn bar takes above the window's content.
    int menuBarHeight() const;
    void applyFlags();
    void applySizeLimits();
    void userResized();
    void userClosed();
    bool pressKeyButton(bool defaultKey);
    void release();
    void resizeTo(QSize size);
    // Drops the windows that closed since the event loop last ran, and quits
    // the application when the last window has closed.
    static void dropReleased();
    // Closes every open window and drops them all, while the application
    // object still exists.
    static void closeAll();

    QPointer<WindowWidget> widget_;
    QEventLoop* modalLoop_ = nullptr;
    MenuHandlers menuHandlers_;
    std::shared_ptr<DesktopMenuBar> menuBar_;
    bool menuBarVisible_ = true;
    QPointer<MenuBarView> menuBarView_;
    std::shared_ptr<Picture> backdrop_;
    Color backgroundColor_;
    Types type_ = Types::Document;
    Locations location_ = Locations::Default;
    int minimumWidth_ = 64;
    int minimumHeight_ = 64;
    int maximumWidth_ = 32000;
    int maximumHeight_ = 32000;
    bool resizeable_ = true;
    bool hasCloseButton_ = true;
    bool hasMinimizeButton_ = true;
    bool hasMaximizeButton_ = true;
    bool hasFullScreenButton_ = false;
    bool hasBackgroundColor_ = false;
    bool visible_ = true;
    bool fullScreen_ = false;
    bool opened_ = false;
    bool closed_ = false;
    bool placed_ = false;

    static std::vector<std::shared_ptr<DesktopWindow>>& openWindows();
    static std::vector<std::shared_ptr<DesktopWindow>>& releasedWindows();
};

template <class W>
std::shared_ptr<W> DesktopWindow::Implicit()
{
    for (auto const& window : openWindows()) {
        DesktopWindow const& open = *window;
        if (typeid(open) == typeid(W))
            return std::static_pointer_cast<W>(window);
    }
    auto window = std::make_shared<W>();
    static_cast<DesktopWindow&>(*window).open();
    return window;
}

} // namespace ravik
