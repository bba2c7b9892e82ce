#pragma once

#include "ravik/ui/DesktopMenuItem.h"

#include <functional>
#include <map>
#include <memory>

namespace ravik {

class DesktopWindow;

// The framework's menu bar: the root of a tree of menu items, its children
// being the top menus. One bar object is the model behind every window that
// shows it; each such window draws it in a view of its own, and every change
// to the tree shows in all of them.
//
// Choosing an item asks, by the item's name, the handlers of the window the
// item was chosen in, then those of the application; the item's own kind
// acts when neither handled it.
class DesktopMenuBar : public DesktopMenuItem {
    RAVIK_OBJECT
public:
    DesktopMenuBar() = default;

    // Called after every change below the bar; structural when items were
    // added or removed (or became separators). Returns a key for Unlisten.
    using Listener = std::function<void(bool structural)>;
    int Listen(Listener listener);
    void Unlisten(int key);

    // The update before the bar shows: an auto-enabled item is enabled when
    // a handler of the window or of the application serves its name, when
    // it opens a submenu or is a top menu, or when it is the quit item; an
    // item that is not auto-enabled is disabled. Then the application's and
    // the window's MenuBarSelected steps run and may change that.
    void Update(DesktopWindow* window);

    // Chooses the item as the user does from window (nullptr: from no
    // window). Index handlers get the item's Index (NoIndex when it has
    // none). True when a handler handled the item or its kind acted.
    static bool Choose(DesktopMenuItem const& item, DesktopWindow* window);

protected:
    void treeChanged(bool structural) const override;

private:
    void updateItems(DesktopMenuItem& menu, bool topLevel, DesktopWindow* window);

    std::map<int, Listener> listeners_;
    int nextKey_ = 0;
};

} // namespace ravik
