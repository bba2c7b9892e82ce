/*
 * Keeps a tree of menu items, announces changes to its root and turns the tree into platform
 * menus. Parents own their children and children refer back weakly; adopt keeps the two sides in
 * step when an item changes menus. Setters that alter what a menu shows end in announce, which
 * climbs to the root and calls treeChanged there. For display, fillMenu builds a QMenu recursively
 * and records which action stands for which item, and PopUp uses that record to turn the user's
 * pick back into an item.
 */
#include "ravik/ui/DesktopMenuItem.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"

#include <QAction>
#include <QLabel>
#include <QWidgetAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <map>

namespace ravik {

TypeInfo const& DesktopMenuItem::StaticType()
{
    // Built once, on the first call; naming the base's StaticType in the initialiser makes sure
    // the base's description exists first.
    static TypeInfo const info(QStringLiteral("DesktopMenuItem"), &Object::StaticType(),
                               makeFactory<DesktopMenuItem>());
    return info;
}

TypeInfo const& DesktopQuitMenuItem::StaticType()
{
    static TypeInfo const info(QStringLiteral("DesktopQuitMenuItem"), &DesktopMenuItem::StaticType(),
                               makeFactory<DesktopQuitMenuItem>());
    return info;
}

TypeInfo const& DesktopPreferencesMenuItem::StaticType()
{
    static TypeInfo const info(QStringLiteral("DesktopPreferencesMenuItem"), &DesktopMenuItem::StaticType(),
                               makeFactory<DesktopPreferencesMenuItem>());
    return info;
}

TypeInfo const& DesktopApplicationMenuItem::StaticType()
{
    static TypeInfo const info(QStringLiteral("DesktopApplicationMenuItem"), &DesktopMenuItem::StaticType(),
                               makeFactory<DesktopApplicationMenuItem>());
    return info;
}

DesktopMenuItem::DesktopMenuItem(QString text, Variant tag)
    : text_(std::move(text))
{
    // Goes through the setter, so that a tag that is a menu item is held weakly from the start.
    Tag(tag);
}

DesktopMenuItem::DesktopMenuItem(Kinds kind, QString text)
    : kind_(kind)
    , text_(std::move(text))
{
}

DesktopMenuItem::~DesktopMenuItem() = default;

// Climbs the parent links to the topmost item and tells that one alone. An item without a parent
// is its own root, and for a plain item treeChanged does nothing.
void DesktopMenuItem::announce(bool structural) const
{
    DesktopMenuItem const* root = this;
    std::shared_ptr<DesktopMenuItem> up = parent_.lock();
    while (up) {
        root = up.get();
        up = up->parent_.lock();
    }
    root->treeChanged(structural);
}

void DesktopMenuItem::treeChanged(bool) const {}

void DesktopMenuItem::Text(QString text)
{
    if (text == text_)
        return;
    // Worked out before text_ is replaced, since IsSeparator reads it. Going from "Open" to "-" or
    // back is structural; from "Open" to "Close" is not.
    bool const separatorChange = (text == TextSeparator) != IsSeparator();
    text_ = std::move(text);
    announce(separatorChange);
}

void DesktopMenuItem::Name(QString name)
{
    name_ = std::move(name);
    announce(false);
}

void DesktopMenuItem::Shortcut(QString shortcut)
{
    if (shortcut == shortcut_)
        return;
    shortcut_ = std::move(shortcut);
    announce(false);
}

// Reads the last part as the key and those before it as modifiers; an unknown modifier or key
// gives an empty sequence rather than a partly right one.
QKeySequence DesktopMenuItem::KeysOf(QString const& shortcut)
{
    QString const text = shortcut.trimmed();
    if (text.isEmpty())
        return {};
    // The key is the last part; a "+" key itself is written "Cmd++".
    QStringList parts = text.split(QLatin1Char('+'));
    // "Cmd++" splits into "Cmd", "" and "": the last is taken as the key, the empty part before it
    // goes, and the key becomes "+". With "Cmd+" the part before is "Cmd", so the key stays empty
    // and the result is empty.
    QString key = parts.takeLast();
    if (key.isEmpty() && !parts.isEmpty() && parts.last().isEmpty()) {
        parts.removeLast();
        key = QStringLiteral("+");
    }
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier; // a bare key means Cmd with it
    for (QString const& part : parts) {
        if (same(part, QStringLiteral("Cmd")) || same(part, QStringLiteral("Command")))
            modifiers |= Qt::ControlModifier;
        else if (same(part, QStringLiteral("Shift")))
            modifiers |= Qt::ShiftModifier;
        else if (same(part, QStringLiteral("Alt")) || same(part, QStringLiteral("Option")))
            modifiers |= Qt::AltModifier;
        else
            return {};
    }
    static std::map<QString, Qt::Key> const named = {
        {QStringLiteral("backspace"), Qt::Key_Backspace}, {QStringLiteral("space"), Qt::Key_Space},
        {QStringLiteral("delete"), Qt::Key_Delete},       {QStringLiteral("del"), Qt::Key_Delete},
        {QStringLiteral("return"), Qt::Key_Return},       {QStringLiteral("enter"), Qt::Key_Enter},
        {QStringLiteral("tab"), Qt::Key_Tab},             {QStringLiteral("esc"), Qt::Key_Escape},
        {QStringLiteral("escape"), Qt::Key_Escape},       {QStringLiteral("left"), Qt::Key_Left},
        {QStringLiteral("right"), Qt::Key_Right},         {QStringLiteral("up"), Qt::Key_Up},
        {QStringLiteral("down"), Qt::Key_Down},           {QStringLiteral("home"), Qt::Key_Home},
        {QStringLiteral("end"), Qt::Key_End},             {QStringLiteral("pageup"), Qt::Key_PageUp},
        {QStringLiteral("pagedown"), Qt::Key_PageDown},
    };
    int code = 0;
    if (auto const it = named.find(key.toLower()); it != named.end()) {
        code = it->second;
    } else if (key.size() == 1 && key.at(0).unicode() < 128 && key.at(0).isPrint()) {
        // Qt's codes for these keys equal the upper-case ASCII characters: "o" gives 79,
        // Qt::Key_O. A lone "F" is caught here as the letter, before the function keys are tried.
        code = key.at(0).toUpper().unicode();
    } else if (key.size() >= 2 && key.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        int const n = key.mid(1).toInt(&ok);
        if (!ok || n < 1 || n > 35)
            return {};
        // Qt numbers F1 to F35 in sequence, so "F5" is Key_F1 + 4.
        code = Qt::Key_F1 + n - 1;
    } else {
        return {};
    }
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(code)));
}

void DesktopMenuItem::Enabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    announce(false);
}

void DesktopMenuItem::AutoEnabled(bool autoEnabled)
{
    autoEnabled_ = autoEnabled;
    announce(false);
}

void DesktopMenuItem::Visible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    announce(false);
}

void DesktopMenuItem::HasCheckMark(bool checked)
{
    if (checked == hasCheckMark_)
        return;
    hasCheckMark_ = checked;
    announce(false);
}

void DesktopMenuItem::Index(int index)
{
    index_ = index;
}

void DesktopMenuItem::Icon(std::shared_ptr<ravik::Picture> icon)
{
    icon_ = std::move(icon);
    announce(false);
}

Variant DesktopMenuItem::Tag() const
{
    if (tagIsItem_)
        return Variant(tagItem_.lock());
    return tag_;
}

void DesktopMenuItem::Tag(Variant const& tag)
{
    // One of tag_ and tagItem_ is in use at a time, and tagIsItem_ says which. The other is
    // cleared, so an old tag does not linger or stay alive through it.
    tagIsItem_ = tag.IsA<DesktopMenuItem>();
    if (tagIsItem_) {
        tagItem_ = tag.ObjectValue<DesktopMenuItem>();
        tag_ = Variant();
    } else {
        tagItem_.reset();
        tag_ = tag;
    }
}

// Detaches the item from its old menu and points it at this one; putting it into children_ is left
// to the caller. Both checks come before any change, so a refused item stays where it was.
void DesktopMenuItem::adopt(std::shared_ptr<DesktopMenuItem> const& item)
{
    if (!item)
        throw NilObjectException(QStringLiteral("no menu item to add"));
    // An item cannot hold itself or a menu it is part of.
    for (DesktopMenuItem const* up = this; up; up = up->parent_.lock().get()) {
        // The climb starts at this menu itself, so adding a menu to itself is refused as well. A
        // ring of parents would keep announce climbing for ever.
        if (up == item.get())
            throw RuntimeException(QStringLiteral("a menu item cannot hold a menu it is part of"));
    }
    if (auto old = item->parent_.lock()) {
        std::erase(old->children_, item);
        old->announce(true);
    }
    // weak_from_this is empty unless a shared_ptr owns this menu; the item would then have no
    // parent, and its changes would go no further than itself.
    item->parent_ = weak_from_this();
}

void DesktopMenuItem::AddMenu(std::shared_ptr<DesktopMenuItem> item)
{
    adopt(item);
    children_.push_back(std::move(item));
    announce(true);
}

void DesktopMenuItem::AddMenuAt(int index, std::shared_ptr<DesktopMenuItem> item)
{
    if (index < 0 || index > Count())
        throw OutOfBoundsException(QStringLiteral("menu position %1 of %2").arg(index).arg(Count()));
    adopt(item);
    // The item may have come from this menu, which then holds one fewer.
    index = std::min(index, Count());
    // The index counts positions after the item has left: moving A to 1 in A, B, C gives B, A, C,
    // while moving A to 3 is cut to 2 and gives B, C, A.
    children_.insert(children_.begin() + index, std::move(item));
    announce(true);
}

void DesktopMenuItem::checkIndex(int index) const
{
    if (index < 0 || index > LastRowIndex())
        throw OutOfBoundsException(QStringLiteral("menu position %1 of %2").arg(index).arg(Count()));
}

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::MenuAt(int index) const
{
    checkIndex(index);
    return children_[size_t(index)];
}

void DesktopMenuItem::RemoveMenuAt(int index)
{
    checkIndex(index);
    // Must come before the erase, after which the index stands for the next child. A removed item
    // that lives on elsewhere then reads as having no parent.
    children_[size_t(index)]->parent_.reset();
    children_.erase(children_.begin() + index);
    announce(true);
}

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::Child(QString const& name) const
{
    for (auto const& child : children_) {
        if (same(child->name_, name))
            return child;
    }
    return nullptr;
}

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::FindItem(QString const& name) const
{
    for (auto const& child : children_) {
        if (same(child->name_, name))
            return child;
        if (auto found = child->FindItem(name))
            return found;
    }
    return nullptr;
}

// Finds what a user could choose by its text. A disabled or hidden item shuts off everything below
// it, and an item with children is searched but not returned itself.
std::shared_ptr<DesktopMenuItem> DesktopMenuItem::findEnabledEntry(QString const& text)
{
    for (auto const& child : children_) {
        if (!child->enabled_ || !child->visible_ || child->IsSeparator())
            continue;
        if (child->children_.empty() && same(child->text_, text))
            return child;
        if (auto found = child->findEnabledEntry(text))
            return found;
    }
    return nullptr;
}

namespace {

// A menu entry that is a picture only (a font sample, say), shown at its
// own size: a plain action would squeeze it into an icon square.
class PictureEntry : public QLabel {
public:
    PictureEntry(QPixmap const& picture, QAction* action)
        : action_(action)
    {
        setPixmap(picture);
        setContentsMargins(6, 1, 6, 1);
        // Only names the colour; enterEvent and leaveEvent switch the filling on and off, which
        // highlights the entry under the mouse.
        setBackgroundRole(QPalette::Highlight);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (action_->isEnabled())
            action_->trigger();
    }
    void enterEvent(QEnterEvent*) override { setAutoFillBackground(true); }
    void leaveEvent(QEvent*) override { setAutoFillBackground(false); }

private:
    QAction* action_;
};

// The text an entry without a caption shows beside its picture: its tag,
// when that is a text.
QString entryCaption(DesktopMenuItem const& item)
{
    if (!item.Text().isEmpty())
        return item.Text();
    Variant const tag = item.Tag();
    return tag.IsNull() || tag.IsObject() || tag.IsArray() ? QString() : tag.StringValue();
}

// Shared by every level of one fill: references to the outermost menu and to the caller's record
// of actions and pick, so that entries deep in a sub-menu land in the same record.
struct MenuFill {
    QMenu& root;
    std::map<QAction*, std::shared_ptr<DesktopMenuItem>>& actions;
    QAction*& picked;
};

void fillMenu(QMenu& menu, DesktopMenuItem const& item, MenuFill& fill)
{
    for (int i = 0; i < item.Count(); ++i) {
        std::shared_ptr<DesktopMenuItem> const child = item.MenuAt(i);
        if (!child->Visible())
            continue;
        if (child->IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        QPixmap const picture = child->Icon() ? QPixmap::fromImage(child->Icon()->image()) : QPixmap();
        if (child->Count() > 0) {
            // A sub-menu's own action is not recorded in actions, so only entries without children
            // can become a result.
            QMenu* sub = menu.addMenu(entryCaption(*child));
            if (!picture.isNull())
                sub->setIcon(QIcon(picture));
            sub->setEnabled(child->Enabled());
            fillMenu(*sub, *child, fill);
            continue;
        }
        if (child->Text().isEmpty() && !picture.isNull()) {
            auto* action = new QWidgetAction(&menu);
            action->setDefaultWidget(new PictureEntry(picture, action));
            action->setEnabled(child->Enabled());
            // Notes the pick and closes the outermost menu. PopUp falls back on this note when
            // exec returns null.
            QObject::connect(action, &QAction::triggered, &fill.root, [action, &fill] {
                fill.picked = action;
                fill.root.close();
            });
            menu.addAction(action);
            fill.actions[action] = child;
            continue;
        }
        QAction* action = menu.addAction(child->Text());
        if (!picture.isNull())
            action->setIcon(QIcon(picture));
        action->setEnabled(child->Enabled());
        // Checkable only while checked, so an unchecked entry shows as a plain one without an
        // empty box.
        action->setCheckable(child->HasCheckMark());
        action->setChecked(child->HasCheckMark());
        fill.actions[action] = child;
    }
}

} // namespace

void DesktopMenuItem::FillView(QMenu& menu) const
{
    std::map<QAction*, std::shared_ptr<DesktopMenuItem>> actions;
    QAction* picked = nullptr;
    MenuFill fill{menu, actions, picked};
    fillMenu(menu, *this, fill);
}

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::PopUp()
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::PopupMenu;
    request.text = text_;
    // Lists the top entries only, though a scripted answer may name an entry deeper down.
    for (auto const& child : children_) {
        if (child->visible_)
            request.choices.append(child->text_);
    }
    if (Dialogs::Scripted()) {
        QString const choice = Dialogs::TakeChoice(request);
        if (choice.isEmpty())
            return nullptr;
        std::shared_ptr<DesktopMenuItem> chosen = findEnabledEntry(choice);
        if (!chosen)
            throw RuntimeException(QStringLiteral("the menu has no enabled entry \"%1\"").arg(choice));
        return chosen;
    }
    QMenu menu;
    std::map<QAction*, std::shared_ptr<DesktopMenuItem>> actions;
    QAction* picked = nullptr;
    MenuFill fill{menu, actions, picked};
    fillMenu(menu, *this, fill);
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        chosen = picked;
    // Null is not a key of the map, so a dismissed menu comes out as nullptr. The map's shared
    // pointers have kept the entries alive while the menu was open.
    auto const it = actions.find(chosen);
    return it == actions.end() ? nullptr : it->second;
}

} // namespace ravik
