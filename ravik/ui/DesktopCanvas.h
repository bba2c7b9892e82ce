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
// Drops are taken only of what is accepted: files of the accepted types
// (judged by the drag's first item) and pictures; each arrives as
// DropObject.
class DesktopCanvas : public DesktopUIControl {
public:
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
    // A mouse button pressed at (x, y) on the canvas.
    Event<bool(DesktopCanvas&, int x, int y)> MouseDown;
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
