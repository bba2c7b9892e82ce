#pragma once

#include "ravik/core/Color.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSizeF>
#include <QString>

#include <optional>

class QImage;
class QPaintDevice;
class QPainter;

namespace ravik {

class Picture;

// The drawing context of a picture, or of a part of a control that is being
// painted. Font sizes are in pixels, so text measures the same on every
// screen. Each call paints at once; the context keeps only its settings
// between calls.
class Graphics {
public:
    explicit Graphics(QImage& target);
    // Draws through a painter that a control is painting with, in the
    // painter's coordinates and clip; each call leaves the painter's state
    // as it found it.
    explicit Graphics(QPainter& painter);
    // The same for a part of a control of that size (a list's cell, say):
    // Width and Height are the part's, not the whole control's.
    Graphics(QPainter& painter, QSizeF area);

    QString const& FontName() const { return fontName_; }
    void FontName(QString const& name);
    double FontSize() const { return fontSize_; }
    void FontSize(double pixels);
    bool Bold() const { return bold_; }
    void Bold(bool bold);
    Color DrawingColor() const { return drawingColor_; }
    void DrawingColor(Color color) { drawingColor_ = color; }

    // The size of what is drawn on, in pixels.
    double Width() const;
    double Height() const;

    // Measures in pixels, as reals.
    double TextWidth(QString const& text) const;
    double TextHeight() const;

    // A line of one pixel from the pixel at (x1, y1) to the pixel at
    // (x2, y2), drawn without smoothing, so that drawing it again in the
    // background colour erases it without a trace.
    void DrawLine(double x1, double y1, double x2, double y2);
    void FillRectangle(double x, double y, double width, double height);
    // The outline of the box, one pixel inside its edges.
    void DrawRectangle(double x, double y, double width, double height);
    // A box whose corners are quarter ovals of that width and height.
    void FillRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight);
    void DrawRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight);
    // Makes the box fully transparent.
    void ClearRectangle(double x, double y, double width, double height);
    // Fills the oval inside the box.
    void FillOval(double x, double y, double width, double height);
    // Draws the text with its baseline at y, without wrapping.
    void DrawText(QString const& text, double x, double y);
    // Draws a picture at its own size.
    void DrawPicture(Picture const& picture, double x, double y);
    // Draws the source part of a picture scaled into the destination box.
    void DrawPicture(Picture const& picture, double x, double y, double width, double height, double sourceX,
                     double sourceY, double sourceWidth, double sourceHeight);

    // The platform's 32-pixel note (information), caution and stop icons.
    void DrawNoteIcon(double x, double y);
    void DrawCautionIcon(double x, double y);
    void DrawStopIcon(double x, double y);

private:
    QFont const& font() const;
    QFontMetricsF const& metrics() const;
    void fontChanged();
    void drawStandardIcon(int icon, double x, double y);
    void prepare(QPainter& painter) const;
    template <class Draw>
    void paint(Draw const& draw) const;
    QPaintDevice* device() const;

    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    std::optional<QSizeF> area_;
    QString fontName_;
    double fontSize_ = 12;
    bool bold_ = false;
    Color drawingColor_;
    // The font and its measures, made when first needed after a change.
    mutable std::optional<QFont> font_;
    mutable std::optional<QFontMetricsF> metrics_;
};

} // namespace ravik
