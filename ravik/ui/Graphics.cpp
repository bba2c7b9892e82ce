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

Graphics::Graphics(QPainter& painter, QSizeF area)
    : painter_(&painter)
    , area_(area)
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
    fontChanged();
}

void Graphics::FontSize(double pixels)
{
    fontSize_ = pixels;
    fontChanged();
}

void Graphics::Bold(bool bold)
{
    bold_ = bold;
    fontChanged();
}

void Graphics::fontChanged()
{
    font_.reset();
    metrics_.reset();
}

QFont const& Graphics::font() const
{
    if (!font_) {
        QFont font(fontName_);
        font.setPixelSize(std::max(1, int(std::lround(fontSize_))));
        font.setBold(bold_);
        font_ = font;
    }
    return *font_;
}

QFontMetricsF const& Graphics::metrics() const
{
    // A painter's device may change under it; its metrics are not kept.
    if (painter_)
        metrics_.reset();
    if (!metrics_)
        metrics_.emplace(font(), device());
    return *metrics_;
}

void Graphics::prepare(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setFont(font());
    painter.setPen(drawingColor_.toQColor());
}

double Graphics::Width() const
{
    if (area_)
        return area_->width();
    QPaintDevice const* target = device();
    return target ? target->width() : 0;
}

double Graphics::Height() const
{
    if (area_)
        return area_->height();
    QPaintDevice const* target = device();
    return target ? target->height() : 0;
}

double Graphics::TextWidth(QString const& text) const
{
    return metrics().horizontalAdvance(text);
}

double Graphics::TextHeight() const
{
    return metrics().height();
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2)
{
    paint([&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(drawingColor_.toQColor());
        pen.setWidth(1);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(std::floor(x1), std::floor(y1)), QPointF(std::floor(x2), std::floor(y2)));
    });
}

void Graphics::FillRectangle(double x, double y, double width, double height)
{
    paint([&](QPainter& painter) { painter.fillRect(QRectF(x, y, width, height), drawingColor_.toQColor()); });
}

void Graphics::DrawRectangle(double x, double y, double width, double height)
{
    paint([&](QPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x + 0.5, y + 0.5, width - 1, height - 1));
    });
}

void Graphics::FillRoundRectangle(double x, double y, double width, double height, double arcWidth,
                                  double arcHeight)
{
    paint([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawingColor_.toQColor());
        painter.drawRoundedRect(QRectF(x, y, width, height), arcWidth / 2, arcHeight / 2);
    });
}

void Graphics::DrawRoundRectangle(double x, double y, double width, double height, double arcWidth,
                                  double arcHeight)
{
    paint([&](QPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(x + 0.5, y + 0.5, width - 1, height - 1), arcWidth / 2, arcHeight / 2);
    });
}

void Graphics::ClearRectangle(double x, double y, double width, double height)
{
    paint([&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRectF(x, y, width, height), Qt::transparent);
    });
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
