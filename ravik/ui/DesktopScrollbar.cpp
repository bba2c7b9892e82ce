/*
 * Wraps a Qt scroll bar that holds the range, value and steps, so the accessors pass straight
 * through and Qt keeps the value inside the range. Its valueChanged signal raises ValueChanged,
 * whoever made the change. Orientation has no setter here: sizeChanged derives it from the box.
 */
#include "ravik/ui/DesktopScrollbar.h"

#include "ravik/core/UnhandledException.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace ravik {

namespace {

// A bar with nothing to scroll shows its empty track and arrows: the style
// would draw a thumb as long as the track, which is no use and, on a long
// bar, costs more than the rest of a window's painting.
class ScrollbarWidget : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (maximum() != minimum()) {
            QScrollBar::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        // The thumb is drawn only if its subcontrol is listed, so leaving it out gives the bare
        // track and arrows.
        option.subControls = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
};

} // namespace

DesktopScrollbar::DesktopScrollbar()
    : DesktopUIControl(new ScrollbarWidget(Qt::Horizontal))
{
    // Nothing to scroll yet: until a range is set, any value given becomes 0.
    bar()->setRange(0, 0);
    bar()->setSingleStep(1);
    bar()->setPageStep(20);
    bar()->setTracking(true);
    QObject::connect(bar(), &QScrollBar::valueChanged, bar(), [this] { Guard([this] { ValueChanged.Raise(*this); }); });
}

QScrollBar* DesktopScrollbar::bar() const
{
    return static_cast<QScrollBar*>(widget());
}

int DesktopScrollbar::MinimumValue() const
{
    return bar()->minimum();
}

void DesktopScrollbar::MinimumValue(int value)
{
    // Qt never lets the ends cross. From 0 to 0, a minimum of 10 gives 10 to 10 and pulls the
    // value to 10, which raises ValueChanged.
    bar()->setMinimum(value);
}

int DesktopScrollbar::MaximumValue() const
{
    return bar()->maximum();
}

void DesktopScrollbar::MaximumValue(int value)
{
    // A maximum below the minimum takes the minimum down: 10 to 50 with a maximum of 5 becomes 5
    // to 5.
    bar()->setMaximum(value);
}

int DesktopScrollbar::Value() const
{
    return bar()->value();
}

void DesktopScrollbar::Value(int value)
{
    bar()->setValue(value);
}

int DesktopScrollbar::LineStep() const
{
    return bar()->singleStep();
}

void DesktopScrollbar::LineStep(int step)
{
    bar()->setSingleStep(step);
}

int DesktopScrollbar::PageStep() const
{
    return bar()->pageStep();
}

void DesktopScrollbar::PageStep(int step)
{
    bar()->setPageStep(step);
}

bool DesktopScrollbar::AllowLiveScrolling() const
{
    return bar()->hasTracking();
}

void DesktopScrollbar::AllowLiveScrolling(bool live)
{
    // Without tracking, Value keeps its old number during a drag and changes when the thumb is let
    // go.
    bar()->setTracking(live);
}

void DesktopScrollbar::sizeChanged(QSize)
{
    // A square box counts as horizontal.
    bar()->setOrientation(Height() > Width() ? Qt::Vertical : Qt::Horizontal);
}

} // namespace ravik
