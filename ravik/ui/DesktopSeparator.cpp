/*
 * Paints a groove of two one-pixel lines, dark beside light, along the longer side of its box,
 * choosing the direction afresh at each paint.
 */
#include "ravik/ui/DesktopSeparator.h"

#include <QPainter>
#include <QWidget>

namespace ravik {

namespace {

class SeparatorWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor const dark = palette().color(QPalette::Mid);
        QColor const light = palette().color(QPalette::Light);
        if (height() > width()) {
            int const x = width() / 2;
            painter.fillRect(x, 0, 1, height(), dark);
            painter.fillRect(x + 1, 0, 1, height(), light);
        } else {
            // A height of 10 puts the dark line at 5 and the light one at 6; a height of 1 has
            // room only for the dark one.
            int const y = height() / 2;
            painter.fillRect(0, y, width(), 1, dark);
            painter.fillRect(0, y + 1, width(), 1, light);
        }
    }
};

} // namespace

DesktopSeparator::DesktopSeparator()
    : DesktopUIControl(new SeparatorWidget)
{
}

} // namespace ravik
