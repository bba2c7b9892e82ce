#pragma once

#include "ravik/core/Object.h"
#include "ravik/core/Variant.h"

#include <QKeySequence>
#include <QString>

#include <memory>
#include <vector>

class QMenu;

namespace ravik {

class Picture;

// The framework's menu item, a tree: every item can hold further items,
// which then form its submenu. The text "-" makes a separator line; "&" in
// the text marks the access letter.
//
// Handlers find an item by its name. A change to an item (its properties or
// its children) is announced to the menu bar the item hangs under, so that
// every window showing that bar shows the change.
//
// A tag that is a menu item is held weakly: entries commonly carry the menu
// they belong to as their tag, and a strong reference there would keep the
// tree alive for ever. Such a tag reads as nil once that item is gone.
class DesktopMenuItem : public Object, public std::enable_shared_from_this<DesktopMenuItem> {
    RAVIK_OBJECT
public:
    static inline QString const TextSeparator = QStringLiteral("-");
    static constexpr int NoIndex = -1;

    // What choosing the item does besides its handlers: the quit item ends
    // the application; the preferences and application items are the ones
    // the platform shows in the application's own menu.
    enum class Kinds { Plain, Quit, Preferences, Application };

    explicit DesktopMenuItem(QString text = {}, Variant tag = {});
    ~DesktopMenuItem() override;

    Kinds Kind() const { return kind_; }
    QString const& Text() const { return text_; }
    void Text(QString text);
    QString const& Name() const { return name_; }
    void Name(QString name);
    // The keyboard shortcut as the framework writes it: "Cmd+O",
    // "Cmd+BackSpace", or a bare key such as "1" that means Cmd with it.
    QString const& Shortcut() const { return shortcut_; }
    void Shortcut(QString shortcut);
    // The platform's keys for a shortcut text: Cmd is Ctrl here. Empty for
    // no shortcut and for a text that names no key.
    static QKeySequence KeysOf(QString const& shortcut);
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);
    // An auto-enabled item is enabled at each menu update when a handler
    // serves it; any other item is disabled then unless code enables it.
    bool AutoEnabled() const { return autoEnabled_; }
    void AutoEnabled(bool autoEnabled);
    bool Visible() const { return visible_; }
    void Visible(bool visible);
    bool HasCheckMark() const { return hasCheckMark_; }
    void HasCheckMark(bool checked);
    // The item's position in an item array, handed to an index handler;
    // NoIndex when the item belongs to none.
    int Index() const { return index_; }
    void Index(int index);
    bool HasIndex() const { return index_ != NoIndex; }
    std::shared_ptr<ravik::Picture> const& Icon() const { return icon_; }
    void Icon(std::shared_ptr<ravik::Picture> icon);
    Variant Tag() const;
    void Tag(Variant const& tag);
    bool IsSeparator() const { return text_ == TextSeparator; }

    // Appends the item, taking it from the menu it was in.
    void AddMenu(std::shared_ptr<DesktopMenuItem> item);
    // Inserts the item before position index (Count appends); taken from the
    // menu it was in. OutOfBoundsException outside 0 to Count.
    void AddMenuAt(int index, std::shared_ptr<DesktopMenuItem> item);
    int Count() const { return int(children_.size()); }
    // The position of the last child; -1 without children.
    int LastRowIndex() const { return Count() - 1; }
    // OutOfBoundsException outside 0 to LastRowIndex.
    std::shared_ptr<DesktopMenuItem> MenuAt(int index) const;
    void RemoveMenuAt(int index);
    // The first child of that name (letter case ignored), or nullptr.
    std::shared_ptr<DesktopMenuItem> Child(QString const& name) const;
    // The first item of that name at any depth below, depth first; nullptr
    // when there is none.
    std::shared_ptr<DesktopMenuItem> FindItem(QString const& name) const;
    std::shared_ptr<DesktopMenuItem> Parent() const { return parent_.lock(); }

    // Shows the children as a pop-up menu at the mouse; the entry chosen, or
    // nullptr. A modal interaction (see Dialogs): scripted, the answer is the
    // text of an enabled entry at any depth.
    std::shared_ptr<DesktopMenuItem> PopUp();
    // Fills the platform menu with the children as PopUp shows them: an
    // entry without a caption but with a picture shows the picture at its
    // own size; a sub-menu without a caption is titled by its text tag.
    void FillView(QMenu& menu) const;

protected:
    explicit DesktopMenuItem(Kinds kind, QString text);

    // Tells the bar above that this item changed: its children when
    // structural, else only its properties.
    void announce(bool structural) const;
    // Called on the root of a tree when something in it changed.
    virtual void treeChanged(bool structural) const;

private:
    void checkIndex(int index) const;
    void adopt(std::shared_ptr<DesktopMenuItem> const& item);
    std::shared_ptr<DesktopMenuItem> findEnabledEntry(QString const& text);

    Kinds kind_ = Kinds::Plain;
    QString text_;
    QString name_;
    QString shortcut_;
    bool enabled_ = true;
    bool autoEnabled_ = true;
    bool visible_ = true;
    bool hasCheckMark_ = false;
    int index_ = NoIndex;
    std::shared_ptr<ravik::Picture> icon_;
    Variant tag_;
    std::weak_ptr<DesktopMenuItem> tagItem_;
    bool tagIsItem_ = false;
    std::vector<std::shared_ptr<DesktopMenuItem>> children_;
    std::weak_ptr<DesktopMenuItem> parent_;
};

// The quit item: choosing it quits the application unless a handler
// serves its name first.
class DesktopQuitMenuItem : public DesktopMenuItem {
    RAVIK_OBJECT
public:
    explicit DesktopQuitMenuItem(QString text = {}) : DesktopMenuItem(Kinds::Quit, std::move(text)) {}
};

class DesktopPreferencesMenuItem : public DesktopMenuItem {
    RAVIK_OBJECT
public:
    explicit DesktopPreferencesMenuItem(QString text = {}) : DesktopMenuItem(Kinds::Preferences, std::move(text)) {}
};

class DesktopApplicationMenuItem : public DesktopMenuItem {
    RAVIK_OBJECT
public:
    explicit DesktopApplicationMenuItem(QString text = {}) : DesktopMenuItem(Kinds::Application, std::move(text)) {}
};

} // namespace ravik
