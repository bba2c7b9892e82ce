#include "ravik/ui/MenuBarView.h"

#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Picture.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

namespace ravik {

namespace {

// Where the platform puts the special items; plain items stay where they
// are, whatever their caption.
QAction::MenuRole menuRoleOf(DesktopMenuItem::Kinds kind)
{
    switch (kind) {
    case DesktopMenuItem::Kinds::Quit: return QAction::QuitRole;
    case DesktopMenuItem::Kinds::Preferences: return QAction::PreferencesRole;
    case DesktopMenuItem::Kinds::Application: return QAction::AboutRole;
    case DesktopMenuItem::Kinds::Plain: break;
    }
    return QAction::NoRole;
}

} // namespace

MenuBarView::MenuBarView(std::shared_ptr<DesktopMenuBar> bar, DesktopWindow* window, QWidget* parent)
    : QMenuBar(parent)
    , bar_(std::move(bar))
    , window_(window)
{
    // Drawn inside the window on every platform, so that each window keeps
    // its own bar and its shortcuts.
    setNativeMenuBar(false);
    listenKey_ = bar_->Listen([this](bool structural) { changed(structural); });
    // A shortcut reaches the window's own widget when the control with the
    // focus leaves it, before the shortcut is looked up.
    if (parent)
        parent->installEventFilter(this);
    rebuild();
}

MenuBarView::~MenuBarView()
{
    bar_->Unlisten(listenKey_);
}

void MenuBarView::changed(bool structural)
{
    if (structural)
        rebuildDue_ = true;
    schedule();
}

void MenuBarView::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        sync();
    });
}

void MenuBarView::sync()
{
    // Rebuilding deletes the entries; never while one is open or runs.
    if (rebuildDue_ && !choosing_ && !QApplication::activePopupWidget())
        rebuild();
    else
        refresh();
}

void MenuBarView::rebuild()
{
    rebuildDue_ = false;
    items_.clear();
    icons_.clear();
    clear();
    for (QMenu* menu : findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete menu;
    for (int i = 0; i < bar_->Count(); ++i) {
        std::shared_ptr<DesktopMenuItem> const top = bar_->MenuAt(i);
        if (top->IsSeparator())
            continue;
        auto* menu = new QMenu(this);
        menu->setTitle(top->Text());
        items_[addMenu(menu)] = top;
        connect(menu, &QMenu::aboutToShow, this, [this] { opening(); });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            if (rebuildDue_)
                schedule();
        });
        fill(*menu, *top);
    }
    refresh();
}

void MenuBarView::fill(QMenu& menu, DesktopMenuItem const& item)
{
    for (int i = 0; i < item.Count(); ++i) {
        std::shared_ptr<DesktopMenuItem> const child = item.MenuAt(i);
        if (child->IsSeparator()) {
            items_[menu.addSeparator()] = child;
        } else if (child->Count() > 0) {
            auto* sub = new QMenu(&menu);
            sub->setTitle(child->Text());
            items_[menu.addMenu(sub)] = child;
            // An item with a shortcut of its own is also chosen itself: a
            // submenu's title cannot be, so its entry leads its submenu and
            // carries the shortcut.
            if (!child->Shortcut().isEmpty()) {
                addEntry(*sub, child);
                sub->addSeparator();
            }
            fill(*sub, *child);
        } else {
            addEntry(menu, child);
        }
    }
}

QAction* MenuBarView::addEntry(QMenu& menu, std::shared_ptr<DesktopMenuItem> const& item)
{
    QAction* const action = menu.addAction(item->Text());
    action->setMenuRole(menuRoleOf(item->Kind()));
    connect(action, &QAction::triggered, this, [this, action] { chosen(action); });
    items_[action] = item;
    return action;
}

void MenuBarView::refresh()
{
    for (auto const& [action, weak] : items_) {
        std::shared_ptr<DesktopMenuItem> const item = weak.lock();
        if (!item)
            continue;
        action->setVisible(item->Visible());
        if (action->isSeparator())
            continue;
        action->setText(item->Text());
        action->setEnabled(item->Enabled());
        action->setCheckable(item->HasCheckMark());
        action->setChecked(item->HasCheckMark());
        // An icon set anew tells every menu that shows the action of a
        // change, even the same icon: only a changed picture is set.
        qint64 const icon = item->Icon() ? item->Icon()->image().cacheKey() : 0;
        qint64& shown = icons_[action];
        if (icon != shown) {
            shown = icon;
            action->setIcon(icon ? QIcon(QPixmap::fromImage(item->Icon()->image())) : QIcon());
        }
        if (!action->menu())
            action->setShortcut(DesktopMenuItem::KeysOf(item->Shortcut()));
    }
}

QAction* MenuBarView::actionOf(DesktopMenuItem const& item) const
{
    // The entry that chooses the item, before the title of its submenu.
    QAction* title = nullptr;
    for (auto const& [action, weak] : items_) {
        if (weak.lock().get() != &item)
            continue;
        if (!action->menu())
            return action;
        title = action;
    }
    return title;
}

bool MenuBarView::isShortcut(QKeySequence const& keys) const
{
    for (auto const& [action, item] : items_)
        if (!action->shortcut().isEmpty() && action->shortcut().matches(keys) == QKeySequence::ExactMatch)
            return true;
    return false;
}

bool MenuBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !event->isAccepted()
        && isShortcut(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination())))
        opening();
    return QMenuBar::eventFilter(watched, event);
}

void MenuBarView::opening()
{
    Guard([this] { bar_->Update(window_); });
    refresh();
}

void MenuBarView::chosen(QAction* action)
{
    auto const it = items_.find(action);
    if (it == items_.end())
        return;
    std::shared_ptr<DesktopMenuItem> const item = it->second.lock();
    if (!item)
        return;
    choosing_ = true;
    Guard([&] { DesktopMenuBar::Choose(*item, window_); });
    choosing_ = false;
    // The entry's own check state follows the item, not Qt's toggle.
    schedule();
}

} // namespace ravik
