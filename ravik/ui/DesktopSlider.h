#pragma once

#include "ravik/ui/DesktopUIControl.h"

class QSlider;

namespace ravik {

class Graphics;

// The framework's slider, horizontal unless it is taller than wide.
// ValueChanged fires for every change of the value, also for changes made by
// code and, with live scrolling, while the thumb is dragged.
class DesktopSlider : public DesktopUIControl {
public:
    enum class TickMarkStyles { None = 0, BottomRight = 1, TopLeft = 2, Both = 3 };

    DesktopSlider();

    int MinimumValue() const;
    void MinimumValue(int value);
    int MaximumValue() const;
    void MaximumValue(int value);
    int Value() const;
    void Value(int value);
    int LineStep() const;
    void LineStep(int step);
    int PageStep() const;
    void PageStep(int step);
    bool AllowLiveScrolling() const;
    void AllowLiveScrolling(bool live);
    TickMarkStyles TickMarkStyle() const { return tickMarkStyle_; }
    void TickMarkStyle(TickMarkStyles style);
    // Whether the user holds the thumb, dragging it.
    bool IsHeld() const;
    // Draws the slider as it looks now, at its own size, with its top-left
    // corner at (x, y) of the graphics; shown or not, placed in a window or
    // not.
    void DrawInto(Graphics& g, double x, double y);

    Event<void(DesktopSlider&)> ValueChanged;

protected:
    void sizeChanged(QSize oldSize) override;

private:
    QSlider* slider() const;

    TickMarkStyles tickMarkStyle_ = TickMarkStyles::None;
};

} // namespace ravik
