#pragma once

#include <QMenuBar>

#include <map>
#include <memory>

class QAction;
class QKeySequence;
class QMenu;

namespace ravik {

class DesktopMenuBar;
class DesktopMenuItem;
class DesktopWindow;

// One window's drawing of a shared menu bar. It follows every change of the
// bar: property changes at once, added and removed items by rebuilding its
// menus from the event loop (never while one of them is open or one of its
// actions runs). Opening one of its menus runs the bar's update for the
// window; choosing an entry or pressing its shortcut chooses the item from
// the window. A key press that is one of the entries' shortcuts runs the
// bar's update first too, so that the shortcut acts on the enabling the
// window gives it at that moment. An item that has both a submenu and a
// shortcut gets an entry of its own at the head of its submenu.
class MenuBarView : public QMenuBar {
public:
    MenuBarView(std::shared_ptr<DesktopMenuBar> bar, DesktopWindow* window, QWidget* parent);
    ~MenuBarView() override;

    std::shared_ptr<DesktopMenuBar> const& bar() const { return bar_; }
    // Brings the drawing up to date with the bar now.
    void sync();
    // The entry drawn for the item (for an item with a submenu, the entry
    // that chooses it, else its submenu's title); nullptr when the item is
    // not drawn here.
    QAction* actionOf(DesktopMenuItem const& item) const;
    // Runs the update a user's opening of the bar runs, and redraws.
    void opening();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key press is the shortcut of one of the drawn entries.
    bool isShortcut(QKeySequence const& keys) const;
    void changed(bool structural);
    void schedule();
    void rebuild();
    void refresh();
    void fill(QMenu& menu, DesktopMenuItem const& item);
    QAction* addEntry(QMenu& menu, std::shared_ptr<DesktopMenuItem> const& item);
    void chosen(QAction* action);

    std::shared_ptr<DesktopMenuBar> bar_;
    DesktopWindow* window_;
    int listenKey_;
    std::map<QAction*, std::weak_ptr<DesktopMenuItem>> items_;
    // The picture each action shows (its image's cache key; 0 for none).
    std::map<QAction*, qint64> icons_;
    bool rebuildDue_ = true;
    bool scheduled_ = false;
    bool choosing_ = false;
};

} // namespace ravik
