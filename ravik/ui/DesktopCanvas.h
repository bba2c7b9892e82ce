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
//
// Mouse: a press at (x, y) raises MouseDown; when that answers true the
// canvas follows the press until the button comes up: MouseDrag with the
// pointer's position (which may lie outside the canvas) on every move and,
// while the button is held, every DragRepeatMs also without a move; then
// MouseUp. The second press of a double click raises MouseDown as any
// press does, then DoublePressed. During each of them the keyboard's
// modifiers (Keyboard) and whether the press is a contextual click
// (IsContextualClick) are those of the press.
class DesktopCanvas : public DesktopUIControl {
public:
    static constexpr int DragRepeatMs = 50;

    DesktopCanvas();

    std::shared_ptr<Picture> const& Backdrop() const { return backdrop_; }
    void Backdrop(std::shared_ptr<Picture> picture);

    Event<void(DesktopCanvas&, Graphics&)> Paint;
    Event<bool(int x, int y)> MouseDown;
    Event<void(int x, int y)> MouseDrag;
    Event<void(int x, int y)> MouseUp;
    Event<void(int x, int y)> DoublePressed;

private:
    friend class CanvasWidget;
    std::shared_ptr<Picture> backdrop_;
};

} // namespace ravik
