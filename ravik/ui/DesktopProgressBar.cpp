#include "ravik/ui/DesktopProgressBar.h"

#include "ravik/core/Pacer.h"

#include <QEvent>
#include <QProgressBar>

#include <algorithm>
#include <functional>
#include <utility>

namespace ravik {

namespace {

class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void()> shown) : shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown_();
        return false;
    }

private:
    std::function<void()> shown_;
};

} // namespace

DesktopProgressBar::DesktopProgressBar()
    : DesktopUIControl(new QProgressBar)
    , showWatch_(std::make_unique<ShowWatch>([this] { shown(); }))
{
    bar()->setTextVisible(false);
    bar()->installEventFilter(showWatch_.get());
    draw();
}

DesktopProgressBar::~DesktopProgressBar() = default;

QProgressBar* DesktopProgressBar::bar() const
{
    return static_cast<QProgressBar*>(widget());
}

void DesktopProgressBar::Value(double value)
{
    value_ = value;
    draw();
}

void DesktopProgressBar::MaximumValue(std::int64_t maximum)
{
    maximum_ = maximum;
    draw();
}

void DesktopProgressBar::Indeterminate(bool indeterminate)
{
    indeterminate_ = indeterminate;
    draw();
}

int DesktopProgressBar::UpdateInterval() const
{
    return pacer_ ? pacer_->Interval() : 0;
}

void DesktopProgressBar::UpdateInterval(int milliseconds)
{
    if (pacer_)
        pacer_->Flush();
    pacer_.reset();
    if (milliseconds > 0)
        pacer_ = std::make_unique<Pacer>(milliseconds, [this] { apply(); });
}

// A bar is shown before its first drawing (its window's first exposure, or
// the pass after it is made visible): what the pace holds would otherwise be
// drawn first with the value before it and then, at the end of the
// interval, once more with the value it has.
void DesktopProgressBar::shown()
{
    if (pacer_)
        pacer_->Flush();
}

void DesktopProgressBar::draw()
{
    // Qt's bar repaints at once whenever its value moves visibly.
    if (pacer_ && pacer_->Hold())
        return;
    apply();
}

// Qt's bar counts in int and treats a maximum of 0 as "busy"; it is drawn
// in thousandths of the maximum so that 64-bit maxima fit.
void DesktopProgressBar::apply()
{
    // A held drawing may come after the widget has gone with its window.
    if (!bar())
        return;
    if (indeterminate_) {
        bar()->setRange(0, 0);
        return;
    }
    double const share = maximum_ > 0 ? std::clamp(value_ / double(maximum_), 0.0, 1.0) : 0.0;
    QProgressBar* const drawn = bar();
    // Qt's bar paints itself at once when its value moves; a paced bar is
    // drawn with its window's next paint instead, together with whatever
    // changed beside it (a transfer's count), rather than in a pass of its
    // own.
    bool const later = pacer_ && drawn->updatesEnabled();
    if (later)
        drawn->setUpdatesEnabled(false);
    drawn->setRange(0, 1000);
    drawn->setValue(int(share * 1000));
    if (later) {
        drawn->setUpdatesEnabled(true);
        drawn->update();
    }
}

} // namespace ravik
