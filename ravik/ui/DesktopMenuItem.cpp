#include "ravik/ui/DesktopMenuItem.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <map>

namespace ravik {

TypeInfo const& DesktopMenuItem::StaticType()
{
    static TypeInfo const info(QStringLiteral("DesktopMenuItem"), &Object::StaticType(),
                               makeFactory<DesktopMenuItem>());
    return info;
}

DesktopMenuItem::DesktopMenuItem(QString text, Variant tag)
    : text_(std::move(text))
{
    Tag(tag);
}

Variant DesktopMenuItem::Tag() const
{
    if (tagIsItem_)
        return Variant(tagItem_.lock());
    return tag_;
}

void DesktopMenuItem::Tag(Variant const& tag)
{
    tagIsItem_ = tag.IsA<DesktopMenuItem>();
    if (tagIsItem_) {
        tagItem_ = tag.ObjectValue<DesktopMenuItem>();
        tag_ = Variant();
    } else {
        tagItem_.reset();
        tag_ = tag;
    }
}

void DesktopMenuItem::AddMenu(std::shared_ptr<DesktopMenuItem> item)
{
    if (!item)
        throw NilObjectException(QStringLiteral("no menu item to add"));
    if (auto old = item->parent_.lock()) {
        auto& siblings = old->children_;
        std::erase(siblings, item);
    }
    item->parent_ = weak_from_this();
    children_.push_back(std::move(item));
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
    children_[size_t(index)]->parent_.reset();
    children_.erase(children_.begin() + index);
}

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::Child(QString const& name) const
{
    for (auto const& child : children_) {
        if (same(child->name_, name))
            return child;
    }
    return nullptr;
}

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::findEnabledEntry(QString const& text)
{
    for (auto const& child : children_) {
        if (!child->enabled_ || child->IsSeparator())
            continue;
        if (child->children_.empty() && same(child->text_, text))
            return child;
        if (auto found = child->findEnabledEntry(text))
            return found;
    }
    return nullptr;
}

namespace {

void fillMenu(QMenu& menu, DesktopMenuItem const& item, std::map<QAction*, std::shared_ptr<DesktopMenuItem>>& actions)
{
    for (int i = 0; i < item.Count(); ++i) {
        std::shared_ptr<DesktopMenuItem> const child = item.MenuAt(i);
        if (child->IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        if (child->Count() > 0) {
            QMenu* sub = menu.addMenu(child->Text());
            sub->setEnabled(child->Enabled());
            fillMenu(*sub, *child, actions);
            continue;
        }
        QAction* action = menu.addAction(child->Text());
        action->setEnabled(child->Enabled());
        action->setCheckable(child->HasCheckMark());
        action->setChecked(child->HasCheckMark());
        actions[action] = child;
    }
}

} // namespace

std::shared_ptr<DesktopMenuItem> DesktopMenuItem::PopUp()
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::PopupMenu;
    request.text = text_;
    for (auto const& child : children_)
        request.choices.append(child->text_);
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
    fillMenu(menu, *this, actions);
    QAction* const chosen = menu.exec(QCursor::pos());
    auto const it = actions.find(chosen);
    return it == actions.end() ? nullptr : it->second;
}

} // namespace ravik
