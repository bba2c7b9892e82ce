#pragma once

#include "ravik/ui/DesktopUIControl.h"

#include <memory>

namespace ravik {

class Graphics;
class Picture;

// The framework's canvas: shows its backdrop picture at its own size from
// the top-left corner, then whatever the Paint handler draws; what lies
// beyond the canvas is cut off. Each paint draws into a fresh transparent
// picture of the canvas's size, put on screen in one piece.
class DesktopCanvas : public DesktopUIControl {
public:
    DesktopCanvas();

    std::shared_ptr<Picture> const& Backdrop() const { return backdrop_; }
    void Backdrop(std::shared_ptr<Picture> picture);

    Event<void(DesktopCanvas&, Graphics&)> Paint;

private:
    friend class CanvasWidget;
    std::shared_ptr<Picture> backdrop_;
};

} // namespace ravik
