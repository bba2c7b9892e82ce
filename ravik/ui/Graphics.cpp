#include "ravik/ui/Graphics.h"

#include "ravik/ui/Picture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace ravik {

Graphics::Graphics(QImage& target)
    : image_(&target)
    , fontName_(QFont().family())
{
}

Graphics::Graphics(QPainter& painter)
    : painter_(&painter)
    , fontName_(QFont().family())
{
}

template <class Draw>
void Graphics::paint(Draw const& draw) const
{
    if (painter_) {
        painter_->save();
        prepare(*painter_);
        draw(*painter_);
        painter_->restore();
        return;
    }
    if (image_->isNull())
        return;
    QPainter painter(image_);
    prepare(painter);
    draw(painter);
}

QPaintDevice* Graphics::device() const
{
    return painter_ ? painter_->device() : image_;
}

void Graphics::FontName(QString const& name)
{
    fontName_ = name;
}

void Graphics::FontSize(double pixels)
{
    fontSize_ = pixels;
}

QFont Graphics::font() const
{
    QFont font(fontName_);
    font.setPixelSize(std::max(1, int(std::lround(fontSize_))));
    return font;
}

void Graphics::prepare(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setFont(font());
    painter.setPen(drawingColor_.toQColor());
}

double Graphics::TextWidth(QString const& text) const
{
    return QFontMetricsF(font(), device()).horizontalAdvance(text);
}

double Graphics::TextHeight() const
{
    return QFontMetricsF(font(), device()).height();
}

void Graphics::FillRectangle(double x, double y, double width, double height)
{
    paint([&](QPainter& painter) { painter.fillRect(QRectF(x, y, width, height), drawingColor_.toQColor()); });
}

void Graphics::FillOval(double x, double y, double width, double height)
{
    paint([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawingColor_.toQColor());
        painter.drawEllipse(QRectF(x, y, width, height));
    });
}

void Graphics::DrawText(QString const& text, double x, double y)
{
    paint([&](QPainter& painter) { painter.drawText(QPointF(x, y), text); });
}

void Graphics::DrawPicture(Picture const& picture, double x, double y)
{
    DrawPicture(picture, x, y, picture.Width(), picture.Height(), 0, 0, picture.Width(), picture.Height());
}

void Graphics::DrawNoteIcon(double x, double y)
{
    drawStandardIcon(QStyle::SP_MessageBoxInformation, x, y);
}

void Graphics::DrawCautionIcon(double x, double y)
{
    drawStandardIcon(QStyle::SP_MessageBoxWarning, x, y);
}

void Graphics::DrawStopIcon(double x, double y)
{
    drawStandardIcon(QStyle::SP_MessageBoxCritical, x, y);
}

void Graphics::drawStandardIcon(int icon, double x, double y)
{
    QPixmap const pixmap = QApplication::style()->standardIcon(QStyle::StandardPixmap(icon)).pixmap(32, 32);
    paint([&](QPainter& painter) { painter.drawPixmap(QPointF(x, y), pixmap); });
}

void Graphics::DrawPicture(Picture const& picture, double x, double y, double width, double height, double sourceX,
                           double sourceY, double sourceWidth, double sourceHeight)
{
    paint([&](QPainter& painter) {
        painter.drawImage(QRectF(x, y, width, height), picture.image(),
                          QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
    });
}

} // namespace ravik
