#pragma once

#include "ravik/core/Color.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;

namespace ravik {

class Picture;

// The drawing context of a picture, or of a part of a control that is being
// painted. Font sizes are in pixels, so text measures the same on every
// screen. Each call paints at once; the context keeps only its settings
// between calls.
//
// On a picture the context keeps its painter open from one call to the
// next, and keeps the measures and the shaped glyphs of the texts it met
// lately, so that a view painted line by line costs no more than its
// pixels; the picture ends the painter before anyone reads its pixels.
class Graphics {
public:
    explicit Graphics(QImage& target);
    ~Graphics();
    Graphics(Graphics const&) = delete;
    Graphics& operator=(Graphics const&) = delete;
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

    // Later drawing shows only inside the box (and inside any box set
    // before); SaveState and RestoreState bring back the clip, the drawing
    // colour and the font as they were.
    void ClipToRectangle(double x, double y, double width, double height);
    void SaveState();
    void RestoreState();

    // The size of what is drawn on, in pixels.
    double Width() const;
    double Height() const;

    // Measures in pixels, as reals.
    double TextWidth(QString const& text) const;
    double TextHeight() const;
    // Where each of the positions (counts of UTF-16 units from the start)
    // of the text stands when the text is drawn in one piece, from the
    // text's start; the text is measured once for all of them.
    std::vector<double> TextOffsets(QString const& text, std::vector<qsizetype> const& positions) const;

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
    friend class Picture;

    struct State {
        std::optional<QRectF> clip;
        Color drawingColor;
        QString fontName;
        double fontSize;
        bool bold;
    };

    // Ends the painter kept on the picture.
    void endPainting();
    QStaticText const& shaped(QString const& text) const;
    QFont const& font() const;
    QFontMetricsF const& metrics() const;
    void fontChanged();
    void drawStandardIcon(int icon, double x, double y);
    void prepare(QPainter& painter) const;
    // Draws with the context's settings; keepsPainter tells that the drawing
    // changes none of the painter's own settings.
    template <class Draw>
    void paint(Draw const& draw, bool keepsPainter = false) const;
    // Brings the held painter's font, pen and clip to the context's.
    void syncHeld() const;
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
    std::optional<QRectF> clip_;
    std::vector<State> saved_;
    // The painter kept open on the picture between calls.
    mutable std::unique_ptr<QPainter> held_;
    // The settings the held painter has now; none when unknown.
    mutable std::optional<State> heldState_;
    // Widths and shaped glyphs of texts in the current font; emptied when
    // the font changes or they grow past their bound.
    mutable QHash<QString, double> widths_;
    mutable QHash<QString, QStaticText> glyphs_;
};

} // namespace ravik
