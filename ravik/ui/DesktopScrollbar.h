#pragma once

#include "ravik/ui/DesktopUIControl.h"

class QScrollBar;

namespace ravik {

// The framework's scrollbar, vertical when it is taller than wide.
// ValueChanged fires for every change of the value: by the user, by code,
// and when a new range pulls the value inside it; with live scrolling also
// while the thumb is dragged.
class DesktopScrollbar : public DesktopUIControl {
public:
    DesktopScrollbar();

    int MinimumValue() const;
    void MinimumValue(int value);
    int MaximumValue() const;
    void MaximumValue(int value);
    int Value() const;
    // A value outside the range is taken as the nearest end of it.
    void Value(int value);
    int LineStep() const;
    void LineStep(int step);
    int PageStep() const;
    void PageStep(int step);
    bool AllowLiveScrolling() const;
    void AllowLiveScrolling(bool live);

    Event<void(DesktopScrollbar&)> ValueChanged;

protected:
    void sizeChanged(QSize oldSize) override;

private:
    QScrollBar* bar() const;
};

} // namespace ravik
