/*
 * Wraps a Qt slider that holds the range, value and steps; only the tick mark style is kept here
 * as well. Changes of the value, by the user or by code, come back through Qt's signal and raise
 * ValueChanged, and sizeChanged picks the orientation from the box.
 */
#include "ravik/ui/DesktopSlider.h"

#include "ravik/core/UnhandledException.h"
#include "ravik/ui/Graphics.h"

#include <QSlider>

namespace ravik {

DesktopSlider::DesktopSlider()
    : DesktopUIControl(new QSlider(Qt::Horizontal))
{
    slider()->setRange(0, 100);
    slider()->setSingleStep(1);
    slider()->setPageStep(20);
    slider()->setTracking(true);
    QObject::connect(slider(), &QSlider::valueChanged, slider(), [this] { Guard([this] { ValueChanged.Raise(*this); }); });
}

QSlider* DesktopSlider::slider() const
{
    return static_cast<QSlider*>(widget());
}

int DesktopSlider::MinimumValue() const
{
    return slider()->minimum();
}

void DesktopSlider::MinimumValue(int value)
{
    slider()->setMinimum(value);
}

int DesktopSlider::MaximumValue() const
{
    return slider()->maximum();
}

void DesktopSlider::MaximumValue(int value)
{
    slider()->setMaximum(value);
}

bool DesktopSlider::IsHeld() const
{
    // With live scrolling off, Value still gives the number from before the drag while this is
    // true.
    return slider()->isSliderDown();
}

int DesktopSlider::Value() const
{
    return slider()->value();
}

void DesktopSlider::Value(int value)
{
    // Qt pulls the value into the range: 150 in the initial 0 to 100 becomes 100. A value equal to
    // the current one raises nothing.
    slider()->setValue(value);
}

int DesktopSlider::LineStep() const
{
    return slider()->singleStep();
}

void DesktopSlider::LineStep(int step)
{
    slider()->setSingleStep(step);
}

int DesktopSlider::PageStep() const
{
    return slider()->pageStep();
}

void DesktopSlider::PageStep(int step)
{
    slider()->setPageStep(step);
}

bool DesktopSlider::AllowLiveScrolling() const
{
    return slider()->hasTracking();
}

void DesktopSlider::AllowLiveScrolling(bool live)
{
    slider()->setTracking(live);
}

void DesktopSlider::TickMarkStyle(TickMarkStyles style)
{
    tickMarkStyle_ = style;
    // Indexed by TickMarkStyles. A plain cast would swap the sides, since Qt numbers TicksAbove 1
    // and TicksBelow 2.
    static constexpr QSlider::TickPosition positions[] = {QSlider::NoTicks, QSlider::TicksBelow, QSlider::TicksAbove,
                                                          QSlider::TicksBothSides};
    // The mask keeps the index within the four entries, whatever number was cast to the style.
    slider()->setTickPosition(positions[int(style) & 3]);
}

void DesktopSlider::DrawInto(Graphics& g, double x, double y)
{
    g.DrawWidget(*slider(), x, y);
}

void DesktopSlider::sizeChanged(QSize)
{
    slider()->setOrientation(Height() > Width() ? Qt::Vertical : Qt::Horizontal);
}

} // namespace ravik
