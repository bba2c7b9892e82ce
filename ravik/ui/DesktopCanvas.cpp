#include "ravik/ui/DesktopCanvas.h"

#include "ravik/core/UnhandledException.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace ravik {

class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(DesktopCanvas* canvas) : canvas_(canvas) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return;
        image.fill(Qt::transparent);
        if (canvas_->backdrop_) {
            QPainter backdrop(&image);
            backdrop.drawImage(0, 0, canvas_->backdrop_->image());
        }
        Graphics graphics(image);
        Guard([&] { canvas_->Paint.Raise(*canvas_, graphics); });
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

private:
    DesktopCanvas* canvas_;
};

DesktopCanvas::DesktopCanvas()
    : DesktopUIControl(new CanvasWidget(this))
{
}

void DesktopCanvas::Backdrop(std::shared_ptr<Picture> picture)
{
    backdrop_ = std::move(picture);
    Refresh();
}

} // namespace ravik
