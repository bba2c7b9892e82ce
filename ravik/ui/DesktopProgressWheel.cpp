/*
 * Draws a ring of spokes whose brightest one moves on with each timer tick. The timer runs from
 * the widget's show event to its hide event, and step_ survives hiding, so the wheel resumes where
 * it stopped. A tick only advances step_ and asks for a repaint; paintEvent derives each spoke's
 * look from it.
 */
#include "ravik/ui/DesktopProgressWheel.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ravik {

class ProgressWheelWidget : public QWidget {
public:
    ProgressWheelWidget()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Twelve steps of 80 ms make a full turn in 960 ms.
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % DesktopProgressWheel::Spokes;
            update();
        });
    }

    int step() const { return step_; }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double const side = std::min(width(), height());
        painter.translate(width() / 2.0, height() / 2.0);
        QPen pen(palette().color(QPalette::WindowText));
        // A side of 36 gives a width of 3; below 18 the floor of 1.5 applies.
        pen.setWidthF(std::max(1.5, side / 12));
        pen.setCapStyle(Qt::RoundCap);
        for (int spoke = 0; spoke < DesktopProgressWheel::Spokes; ++spoke) {
            // The spokes fade behind the brightest one.
            int const age = (step_ - spoke + DesktopProgressWheel::Spokes) % DesktopProgressWheel::Spokes;
            QColor colour = pen.color();
            // Alpha falls evenly from 1.0 at age 0 to 0.2 at age 11. With step_ at 2, spoke 1 has
            // age 1 and spoke 3 has (2 - 3 + 12) % 12 = 11, the faintest.
            colour.setAlphaF(1.0 - 0.8 * age / double(DesktopProgressWheel::Spokes - 1));
            pen.setColor(colour);
            painter.setPen(pen);
            painter.save();
            // Spoke 0 points up and each next one lies 30 degrees clockwise; restore keeps the
            // turns from adding up.
            painter.rotate(spoke * 360.0 / DesktopProgressWheel::Spokes);
            painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
            painter.restore();
        }
    }

private:
    QTimer timer_;
    int step_ = 0;
};

DesktopProgressWheel::DesktopProgressWheel()
    : DesktopUIControl(new ProgressWheelWidget)
{
}

ProgressWheelWidget* DesktopProgressWheel::wheel() const
{
    return static_cast<ProgressWheelWidget*>(widget());
}

int DesktopProgressWheel::Step() const
{
    return wheel()->step();
}

} // namespace ravik
