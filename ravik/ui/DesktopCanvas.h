#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/DragItem.h"

#include <QStringList>

#include <memory>

class QMimeData;

namespace ravik {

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
// (judged by the drag's first item) and pictures; each arrives as
// DropObject.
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
    // Whether a drag of that data would be taken.
    bool acceptsDrop(QMimeData const& data) const;

    Event<void(DesktopCanvas&, Graphics&)> Paint;
    Event<bool(DesktopCanvas&, int x, int y)> MouseDown;
    Event<void(DesktopCanvas&, int x, int y)> MouseDrag;
    Event<void(DesktopCanvas&, int x, int y)> MouseUp;
    Event<void(DesktopCanvas&, int x, int y)> DoublePressed;
    Event<void(DesktopCanvas&, DragItem& item, DragItem::Types action)> DropObject;

private:
    friend class CanvasWidget;
    void updateDropping();

    std::shared_ptr<Picture> backdrop_;
    // Accepted file-name extensions, lower case without points; "*": any.
    QStringList acceptedExtensions_;
    bool acceptsPictures_ = false;
};

} // namespace ravik
