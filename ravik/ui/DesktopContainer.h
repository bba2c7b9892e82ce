#pragma once

#include "ravik/core/Color.h"
#include "ravik/ui/ControlParent.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/DragItem.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMimeData;

namespace ravik {

class DesktopMenuItem;
class Picture;

// The framework's container control: a control that holds controls of its
// own, placed in a window at design time or embedded in a window or another
// container at run time. Its controls follow their anchors when the
// container changes size; Resizing and Resized then fire, for changes made
// by code and by anchors alike. It is transparent: it paints only its
// background colour (while HasBackgroundColor) and its backdrop picture,
// from its top-left corner at the picture's own size.
class DesktopContainer : public DesktopUIControl, public ControlParent {
public:
    DesktopContainer(int width, int height);

    // Places the container on the parent at those bounds.
    void EmbedWithin(ControlParent& parent, int left, int top, int width, int height);

    DesktopWindow* ParentWindow() const override { return Window(); }

    // Takes dropped text from now on; drags that carry no text, or files,
    // are refused.
    void AcceptTextDrop();
    bool AcceptsTextDrop() const { return acceptsText_; }

    // Whether the container itself takes the keyboard focus (by a click or
    // the Tab key) and so receives KeyDown; it does not at first.
    bool AllowFocus() const { return allowFocus_; }
    void AllowFocus(bool allow);
    // Whether Tab and Shift+Tab reach KeyDown while the container has the
    // focus, instead of moving the focus on.
    bool AllowTabs() const { return allowTabs_; }
    void AllowTabs(bool allow) { allowTabs_ = allow; }

    bool HasBackgroundColor() const { return hasBackgroundColor_; }
    void HasBackgroundColor(bool has);
    Color BackgroundColor() const { return backgroundColor_; }
    void BackgroundColor(Color color);
    std::shared_ptr<Picture> const& Backdrop() const { return backdrop_; }
    void Backdrop(std::shared_ptr<Picture> picture);

    // Whether the container's user has attached a handler to the event of
    // that name (letter case ignored), among the events the container
    // declares for its users; false for a name it does not declare.
    bool IsEventImplemented(QString const& name) const;

    Event<void()> Resizing;
    Event<void()> Resized;
    // The wheel turned over the container where no control inside used it,
    // at (x, y); the deltas count lines, positive down and to the right.
    // True when the container used it; otherwise it goes on to the parent.
    Event<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;
    // Accepted data dropped at (x, y).
    Event<void(DragItem& item, DragItem::Types action, int x, int y)> DropObject;
    // A key while the container itself has the focus, as the framework's key
    // text (Keyboard::KeyText); true when it was used. The modifiers are the
    // event's (Keyboard). A key not used goes on to the window, so that the
    // window's menu shortcuts work while the container has the focus.
    Event<bool(QString const& key)> KeyDown;
    // A mouse button pressed at (x, y) on the container's own area, not on
    // one of its controls.
    Event<bool(int x, int y)> MouseDown;
    // A double click at (x, y) on the container's own area or on one of its
    // controls that did not use it; its second press raises MouseDown first
    // where a single press would.
    Event<void(int x, int y)> DoublePressed;
    // The pointer came over the container.
    Event<void()> MouseEnter;
    // A right click (or the menu key) on the container or on a control of
    // it that shows no menu of its own: ConstructContextualMenu fills the
    // base item, and the entries it added pop up at (x, y); the entry chosen
    // goes to ContextualMenuItemSelected.
    Event<bool(DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    Event<bool(DesktopMenuItem& item)> ContextualMenuItemSelected;
    // Runs those two steps as a right click at (x, y) does; true when an
    // entry was chosen and handled.
    bool ShowContextualMenu(int x, int y);

protected:
    void sizeChanged(QSize oldSize) override;
    void open() override;
    void close() override;
    std::vector<ControlParent*> innerParents() override { return {this}; }

    // Declares one of the container's events under its name, for
    // IsEventImplemented.
    template <class Signature>
    void declareEvent(QString name, Event<Signature> const& event)
    {
        declaredEvents_.emplace_back(std::move(name), [&event] { return event.IsHandled(); });
    }

private:
    friend class ContainerWidget;

    bool acceptsDrop(QMimeData const& data) const;

    std::vector<std::pair<QString, std::function<bool()>>> declaredEvents_;
    std::shared_ptr<Picture> backdrop_;
    Color backgroundColor_ = Color::RGB(255, 255, 255);
    bool hasBackgroundColor_ = false;
    bool acceptsText_ = false;
    bool allowFocus_ = false;
    bool allowTabs_ = false;
};

} // namespace ravik
