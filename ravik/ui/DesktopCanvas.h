#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/DragItem.h"

#include <QStringList>

#include <memory>

class QMimeData;

namespace ravik {

class DesktopMenuItem;
class Graphics;
class Picture;

// The framework's canvas: shows its backdrop picture at its own size from
// the top-left corner, then whatever the Paint handler draws; what lies
// beyond the canvas is cut off. Each paint draws into a fresh transparent
// picture of the canvas's size, put on screen in one piece.
//
// Mouse: a press at (x, y) raises MouseDown; when that answers true the
// canvas follows the press until the button comes up: MouseDrag with the
// pointer's position (which may lie outside the canvas) on every move and,
// while the button is held, every DragRepeatMs also without a move; then
// MouseUp. The second press of a double click raises MouseDown as any
// press does, then DoublePressed. During each of them the keyboard's
// modifiers (Keyboard) and whether the press is a contextual click
// (IsContextualClick) are those of the press.
//
// Drops are taken only of what is accepted: files of the accepted types
// (judged by the drag's first item), pictures and texts; each arrives as
// DropObject, with the point it was let go at as the item's DropLeft and
// DropTop.
//
// Keys reach KeyDown while the canvas has the keyboard focus, which it takes
// (by a click or the Tab key) only when AllowFocus is set; with AllowTabs,
// Tab and Shift+Tab come to KeyDown instead of moving the focus on.
class DesktopCanvas : public DesktopUIControl {
public:
    static constexpr int DragRepeatMs = 50;

    DesktopCanvas();

    std::shared_ptr<Picture> const& Backdrop() const { return backdrop_; }
    void Backdrop(std::shared_ptr<Picture> picture);

    // Accepts dropped files of the file types named in the filter (type
    // names joined by ";", as the file dialogs take them).
    void AcceptFileDrop(QString const& filter);
    void AcceptPictureDrop();
    // Accepts dropped texts that come with no files.
    void AcceptTextDrop();
    // Whether a drag of that data would be taken.
    bool acceptsDrop(QMimeData const& data) const;

    bool AllowFocus() const { return allowFocus_; }
    void AllowFocus(bool allow);
    bool AllowTabs() const { return allowTabs_; }
    void AllowTabs(bool allow) { allowTabs_ = allow; }

    // Runs the context menu as a right click at (x, y) does: true when an
    // entry was chosen and handled.
    bool ShowContextualMenu(int x, int y);

    Event<void(DesktopCanvas&, Graphics&)> Paint;
    Event<bool(DesktopCanvas&, int x, int y)> MouseDown;
    Event<void(DesktopCanvas&, int x, int y)> MouseDrag;
    Event<void(DesktopCanvas&, int x, int y)> MouseUp;
    Event<void(DesktopCanvas&, int x, int y)> DoublePressed;
    Event<void(DesktopCanvas&, DragItem& item, DragItem::Types action)> DropObject;
    // A key as the framework's key text (Keyboard::KeyText), with the
    // event's modifiers (Keyboard); true when it was used. A key not used
    // goes on to the window, so its menu shortcuts keep working.
    Event<bool(DesktopCanvas&, QString const& key)> KeyDown;
    Event<void(DesktopCanvas&)> FocusReceived;
    Event<void(DesktopCanvas&)> FocusLost;
    // The wheel turned over the canvas at (x, y); the deltas count lines,
    // positive down and to the right. True when it was used.
    Event<bool(DesktopCanvas&, int x, int y, int deltaX, int deltaY)> MouseWheel;
    // A right click (or the menu key): ConstructContextualMenu fills the
    // base item, and the entries it added pop up at (x, y); the entry chosen
    // goes to ContextualMenuItemSelected.
    Event<bool(DesktopCanvas&, DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    Event<bool(DesktopCanvas&, DesktopMenuItem& item)> ContextualMenuItemSelected;

private:
    friend class CanvasWidget;
    void updateDropping();

    std::shared_ptr<Picture> backdrop_;
    // Accepted file-name extensions, lower case without points; "*": any.
    QStringList acceptedExtensions_;
    bool acceptsPictures_ = false;
    bool acceptsText_ = false;
    bool allowFocus_ = false;
    bool allowTabs_ = false;
};

} // namespace ravik
