#pragma once

// The entries of a window's drawn menu bar, chosen as a click does.

#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/MenuBarView.h"

#include <QAction>
#include <QCoreApplication>
#include <QString>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace qvtest {

// The entry of the window's drawn bar for the item of that name, once the
// drawing has caught up with the bar; nullptr when it never shows one.
inline QAction* menuEntry(ravik::DesktopWindow& window, QString const& name)
{
    for (int turn = 0; turn < 10; ++turn) {
        ravik::MenuBarView* const view = window.menuBarView();
        if (view) {
            view->opening();
            if (auto item = view->bar()->FindItem(name))
                if (QAction* action = view->actionOf(*item))
                    return action;
        }
        QCoreApplication::processEvents();
    }
    return nullptr;
}

// Chooses the entry as a click on it does.
inline void chooseMenuEntry(ravik::DesktopWindow& window, QString const& name)
{
    QAction* const action = menuEntry(window, name);
    ASSERT_NE(action, nullptr) << name.toStdString();
    ASSERT_TRUE(action->isEnabled()) << name.toStdString();
    action->trigger();
}

// Chooses the item of that name of the window's bar, as the user does with
// that window in front; whether a handler took it.
inline bool chooseBarItem(ravik::DesktopWindow& window, QString const& name)
{
    std::shared_ptr<ravik::DesktopMenuItem> const item = window.MenuBar()->FindItem(name);
    if (!item)
        throw std::runtime_error("the bar has no item " + name.toStdString());
    return ravik::DesktopMenuBar::Choose(*item, &window);
}

// The open window of that class, or nullptr; never makes one.
template <class Window>
std::shared_ptr<Window> openWindowOf()
{
    for (auto const& window : ravik::DesktopWindow::Windows())
        if (auto typed = std::dynamic_pointer_cast<Window>(window); typed && !typed->IsClosed())
            return typed;
    return nullptr;
}

} // namespace qvtest
