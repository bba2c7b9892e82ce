#pragma once

#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace ravik {

// The framework's menu item, a tree: every item can hold further items,
// which then form its submenu. The text "-" makes a separator line.
//
// A tag that is a menu item is held weakly: entries commonly carry the menu
// they belong to as their tag, and a strong reference there would keep the
// tree alive for ever. Such a tag reads as nil once that item is gone.
class DesktopMenuItem : public Object, public std::enable_shared_from_this<DesktopMenuItem> {
    RAVIK_OBJECT
public:
    static inline QString const TextSeparator = QStringLiteral("-");

    explicit DesktopMenuItem(QString text = {}, Variant tag = {});

    QString const& Text() const { return text_; }
    void Text(QString text) { text_ = std::move(text); }
    QString const& Name() const { return name_; }
    void Name(QString name) { name_ = std::move(name); }
    QString const& Shortcut() const { return shortcut_; }
    void Shortcut(QString shortcut) { shortcut_ = std::move(shortcut); }
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled) { enabled_ = enabled; }
    bool HasCheckMark() const { return hasCheckMark_; }
    void HasCheckMark(bool checked) { hasCheckMark_ = checked; }
    Variant Tag() const;
    void Tag(Variant const& tag);
    bool IsSeparator() const { return text_ == TextSeparator; }

    // Appends the item, taking it from the menu it was in.
    void AddMenu(std::shared_ptr<DesktopMenuItem> item);
    int Count() const { return int(children_.size()); }
    // The position of the last child; -1 without children.
    int LastRowIndex() const { return Count() - 1; }
    // OutOfBoundsException outside 0 to LastRowIndex.
    std::shared_ptr<DesktopMenuItem> MenuAt(int index) const;
    void RemoveMenuAt(int index);
    // The first child of that name (letter case ignored), or nullptr.
    std::shared_ptr<DesktopMenuItem> Child(QString const& name) const;
    std::shared_ptr<DesktopMenuItem> Parent() const { return parent_.lock(); }

    // Shows the children as a pop-up menu at the mouse; the entry chosen, or
    // nullptr. A modal interaction (see Dialogs): scripted, the answer is the
    // text of an enabled entry at any depth.
    std::shared_ptr<DesktopMenuItem> PopUp();

private:
    void checkIndex(int index) const;
    std::shared_ptr<DesktopMenuItem> findEnabledEntry(QString const& text);

    QString text_;
    QString name_;
    QString shortcut_;
    bool enabled_ = true;
    bool hasCheckMark_ = false;
    Variant tag_;
    std::weak_ptr<DesktopMenuItem> tagItem_;
    bool tagIsItem_ = false;
    std::vector<std::shared_ptr<DesktopMenuItem>> children_;
    std::weak_ptr<DesktopMenuItem> parent_;
};

} // namespace ravik
