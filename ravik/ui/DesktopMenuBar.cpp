/*
 * Passes changes in a menu tree on to the bar's listeners, sets which items are enabled before the
 * bar shows, and runs the item a user chose. A change in the tree arrives at treeChanged on the
 * root, which calls the listeners. Update walks the tree first and raises the MenuBarSelected
 * events afterwards, so their handlers have the last word. Choose offers the item to the window,
 * then to the application, then to the item's own kind.
 */
#include "ravik/ui/DesktopMenuBar.h"

#include "ravik/core/Introspection.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"

#include <QCoreApplication>

#include <vector>

namespace ravik {

TypeInfo const& DesktopMenuBar::StaticType()
{
    static TypeInfo const info(QStringLiteral("DesktopMenuBar"), &DesktopMenuItem::StaticType(),
                               makeFactory<DesktopMenuBar>());
    return info;
}

int DesktopMenuBar::Listen(Listener listener)
{
    // Keys are not reused, so a late Unlisten cannot remove another listener.
    int const key = nextKey_++;
    listeners_[key] = std::move(listener);
    return key;
}

void DesktopMenuBar::Unlisten(int key)
{
    listeners_.erase(key);
}

void DesktopMenuBar::treeChanged(bool structural) const
{
    // A copy: a listener may stop listening while it is told.
    std::vector<Listener> listeners;
    for (auto const& [key, listener] : listeners_)
        listeners.push_back(listener);
    // A listener removed during this round is still called from the copy if its turn was yet to
    // come.
    for (auto const& listener : listeners)
        listener(structural);
}

namespace {

bool servedByHandler(QString const& name, DesktopWindow* window)
{
    if (window && window->ServesMenuItem(name))
        return true;
    DesktopApplication* const app = DesktopApplication::Current();
    return app && app->ServesMenuItem(name);
}

} // namespace

void DesktopMenuBar::updateItems(DesktopMenuItem& menu, bool topLevel, DesktopWindow* window)
{
    for (int i = 0; i < menu.Count(); ++i) {
        std::shared_ptr<DesktopMenuItem> const item = menu.MenuAt(i);
        if (item->IsSeparator())
            continue;
        if (item->AutoEnabled()) {
            item->Enabled(topLevel || item->Count() > 0 || item->Kind() == Kinds::Quit
                          || servedByHandler(item->Name(), window));
        } else {
            item->Enabled(false);
        }
        // Submenus are walked even under a disabled item. Below the top level, an item without
        // children needs a handler or the quit kind to be enabled.
        updateItems(*item, false, window);
    }
}

void DesktopMenuBar::Update(DesktopWindow* window)
{
    updateItems(*this, true, window);
    if (DesktopApplication* const app = DesktopApplication::Current())
        app->MenuBarSelected.Raise();
    if (window)
        window->MenuBarSelected.Raise();
}

bool DesktopMenuBar::Choose(DesktopMenuItem const& item, DesktopWindow* window)
{
    // Name and index are read now: a window may rename an item while it runs.
    QString const name = item.Name();
    int const index = item.Index();
    if (window) {
        // An empty result and false are treated alike: the item passes on to the application.
        if (std::optional<bool> const handled = window->menuHandlers_.Run(name, index); handled && *handled)
            return true;
    }
    if (DesktopApplication* const app = DesktopApplication::Current()) {
        if (std::optional<bool> const handled = app->menuHandlers_.Run(name, index); handled && *handled)
            return true;
    }
    if (item.Kind() == Kinds::Quit) {
        QCoreApplication::quit();
        return true;
    }
    return false;
}

} // namespace ravik
