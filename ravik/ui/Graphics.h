#pragma once

#include "ravik/core/Color.h"

#include <QFont>
#include <QString>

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

    QString const& FontName() const { return fontName_; }
    void FontName(QString const& name);
    double FontSize() const { return fontSize_; }
    void FontSize(double pixels);
    Color DrawingColor() const { return drawingColor_; }
    void DrawingColor(Color color) { drawingColor_ = color; }

    // Measures in pixels, as reals.
    double TextWidth(QString const& text) const;
    double TextHeight() const;

    void FillRectangle(double x, double y, double width, double height);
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
    QFont font() const;
    void drawStandardIcon(int icon, double x, double y);
    void prepare(QPainter& painter) const;
    template <class Draw>
    void paint(Draw const& draw) const;
    QPaintDevice* device() const;

    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    QString fontName_;
    double fontSize_ = 12;
    Color drawingColor_;
};

} // namespace ravik
