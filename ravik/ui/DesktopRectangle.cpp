/*
 * Paints a bordered box by laying a smaller round rectangle over a larger one, and lets the box
 * hold controls. The widget points back to its DesktopRectangle and reads colours and sizes at
 * each paint, so a setter only stores its value and calls Refresh.
 */
#include "ravik/ui/DesktopRectangle.h"

#include "ravik/ui/Graphics.h"

#include <QPainter>
#include <QWidget>

namespace ravik {

class RectangleWidget : public QWidget {
public:
    explicit RectangleWidget(DesktopRectangle* shape) : shape_(shape) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Graphics g(painter);
        double const corner = shape_->cornerSize_;
        // A negative thickness is drawn as no border.
        double const border = std::max(0, shape_->borderThickness_);
        g.DrawingColor(shape_->borderColor_);
        g.FillRoundRectangle(0, 0, width(), height(), corner, corner);
        g.DrawingColor(shape_->fillColor_);
        // The fill lies inside the border, its corners following the
        // border's inner edge.
        double const inner = std::max(0.0, corner - 2 * border);
        g.FillRoundRectangle(border, border, width() - 2 * border, height() - 2 * border, inner, inner);
    }

private:
    DesktopRectangle* shape_;
};

// The widget receives this before the members are built, so its constructor may only store the
// pointer.
DesktopRectangle::DesktopRectangle()
    : DesktopUIControl(new RectangleWidget(this))
{
    setSurface(widget(), QSize());
}

void DesktopRectangle::FillColor(Color color)
{
    fillColor_ = color;
    Refresh();
}

void DesktopRectangle::BorderColor(Color color)
{
    borderColor_ = color;
    Refresh();
}

void DesktopRectangle::BorderThickness(int pixels)
{
    borderThickness_ = pixels;
    Refresh();
}

void DesktopRectangle::CornerSize(int pixels)
{
    cornerSize_ = pixels;
    Refresh();
}

void DesktopRectangle::sizeChanged(QSize)
{
    resizeSurface(QSize(Width(), Height()));
}

void DesktopRectangle::open()
{
    openControls();
    Opening.Raise();
}

void DesktopRectangle::close()
{
    // Mirrors open(): handlers of Closing run before closeControls, those of Opening after
    // openControls.
    Closing.Raise();
    closeControls();
}

} // namespace ravik
