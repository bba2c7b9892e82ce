#pragma once

#include "ravik/core/Color.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QSet>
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
class QWidget;

namespace ravik {

class Picture;

// A fill that varies over the area it is made for: a linear gradient from a
// start point to an end point, or a radial one from a centre out to a
// radius, each through colour stops at positions 0 to 1. While a context
// holds a brush, its fills paint with it instead of the drawing colour.
class GraphicsBrush {
public:
    static std::shared_ptr<GraphicsBrush> Linear(double x1, double y1, double x2, double y2);
    static std::shared_ptr<GraphicsBrush> Radial(double centerX, double centerY, double radius);

    void AddStop(double position, Color color);

    QBrush toQBrush() const;

private:
    enum class Kind { Linear, Radial };
    Kind kind_ = Kind::Linear;
    QPointF from_;
    QPointF to_;
    double radius_ = 0;
    std::vector<std::pair<double, Color>> stops_;
};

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

    QString const& FontName() const { return fontSettings_.name; }
    void FontName(QString const& name);
    double FontSize() const { return fontSettings_.size; }
    void FontSize(double pixels);
    bool Bold() const { return fontSettings_.bold; }
    void Bold(bool bold);
    bool Italic() const { return fontSettings_.italic; }
    void Italic(bool italic);
    bool Underline() const { return fontSettings_.underline; }
    void Underline(bool underline);
    Color DrawingColor() const { return drawingColor_; }
    void DrawingColor(Color color) { drawingColor_ = color; }
    // The width of lines and outlines in pixels (1 at first); an outline
    // lies inside the edges of its box, however wide the pen.
    double PenSize() const { return penSize_; }
    void PenSize(double pixels);
    // How transparent everything drawn from now on is: 0 opaque (at first)
    // to 100 invisible.
    double Transparency() const { return transparency_; }
    void Transparency(double percent);
    // Lines and outlines drawn from now on are dashed: lengths in pixels,
    // drawn and left out by turns, starting with a drawn one. Empty (at
    // first): solid.
    std::vector<double> const& LineDash() const { return lineDash_; }
    void LineDash(std::vector<double> pattern);
    // While set, fills paint with the brush instead of the drawing colour.
    std::shared_ptr<GraphicsBrush> const& Brush() const { return brush_; }
    void Brush(std::shared_ptr<GraphicsBrush> brush) { brush_ = std::move(brush); }

    // Later drawing shows only inside the box (and inside any box set
    // before); SaveState and RestoreState bring back the clip, the drawing
    // colour, the font, the pen, the transparency and the brush as they
    // were.
    void ClipToRectangle(double x, double y, double width, double height);
    void SaveState();
    void RestoreState();

    // The size of what is drawn on, in pixels.
    double Width() const;
    double Height() const;

    // Measures in pixels, as reals.
    double TextWidth(QString const& text) const;
    // The advance of one character alone, without shaping a text for it.
    double CharacterWidth(QChar character) const;
    // The box of the character's outline drawn with its origin at (0, 0)
    // on the baseline, as the font gives it.
    QRectF CharacterBox(QChar character) const;
    double TextHeight() const;
    // The height of the text wrapped at the width, as whole lines of
    // TextHeight: each line end ("\n" or "\r\n") starts a line, and a line
    // wider than the width goes on in lines below, at a word boundary where
    // it has one. A width of 0 or less wraps nothing.
    double TextHeight(QString const& text, double wrapWidth) const;
    // Where each of the positions (counts of UTF-16 units from the start)
    // of the text stands when the text is drawn in one piece, from the
    // text's start; the text is measured once for all of them.
    std::vector<double> TextOffsets(QString const& text, std::vector<qsizetype> const& positions) const;

    // A line of the pen's width from the pixel at (x1, y1) to the pixel at
    // (x2, y2), drawn without smoothing, so that drawing it again in the
    // background colour erases it without a trace.
    void DrawLine(double x1, double y1, double x2, double y2);
    void FillRectangle(double x, double y, double width, double height);
    // The outline of the box, the pen's width inside its edges.
    void DrawRectangle(double x, double y, double width, double height);
    // A box whose corners are quarter ovals of that width and height.
    void FillRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight);
    void DrawRoundRectangle(double x, double y, double width, double height, double arcWidth, double arcHeight);
    // Makes the box fully transparent.
    void ClearRectangle(double x, double y, double width, double height);
    // Fills the oval inside the box, or draws its outline inside it.
    void FillOval(double x, double y, double width, double height);
    void DrawOval(double x, double y, double width, double height);
    // Draws the text with its baseline at y, without wrapping.
    void DrawText(QString const& text, double x, double y);
    // Draws one character as DrawText draws a text of it alone, from the
    // font's glyph without shaping a text (a character the font has no
    // glyph for is drawn by DrawText, which finds it in another font).
    void DrawCharacter(QChar character, double x, double y);
    // Draws a picture at its own size.
    void DrawPicture(Picture const& picture, double x, double y);
    // Draws the source part of a picture scaled into the destination box.
    void DrawPicture(Picture const& picture, double x, double y, double width, double height, double sourceX,
                     double sourceY, double sourceWidth, double sourceHeight);

    // Draws a control's present appearance with its top-left corner at
    // (x, y), in the context's transparency and clip.
    void DrawWidget(QWidget& widget, double x, double y);

    // The platform's 32-pixel note (information), caution and stop icons.
    void DrawNoteIcon(double x, double y);
    void DrawCautionIcon(double x, double y);
    void DrawStopIcon(double x, double y);

private:
    friend class Picture;

    struct Font {
        QString name;
        double size = 12;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        friend bool operator==(Font const&, Font const&) = default;
    };
    struct State {
        std::optional<QRectF> clip;
        Color drawingColor;
        Font font;
        double penSize = 1;
        double transparency = 0;
        std::vector<double> lineDash;
        std::shared_ptr<GraphicsBrush> brush;
    };
    // What the painter kept on a picture was last brought to.
    struct HeldState {
        std::optional<QRectF> clip;
        Color drawingColor;
        Font font;
        double penSize = 1;
        double transparency = 0;
        std::vector<double> lineDash;
        // Whether font and pen have been brought over since the painter
        // was made.
        bool penKnown = false;
        // Whether antialiasing and smooth picture scaling are on, as a new
        // painter has them.
        bool smooth = true;
    };

    // Ends the painter kept on the picture.
    void endPainting();
    // The text's kept shape, made at the text's second drawing; nullptr at
    // its first, which draws it plainly (alike), so that a picture drawn
    // once pays for no shapes it never uses again.
    QStaticText const* shaped(QString const& text) const;
    QFont const& font() const;
    QFontMetricsF const& metrics() const;
    void fontChanged();
    void drawStandardIcon(int icon, double x, double y);
    void prepare(QPainter& painter) const;
    QPen pen() const;
    QBrush fill() const;
    // Fills the box (whole pixels) in the drawing colour by writing the
    // picture's pixels, when the colour is opaque and no clip,
    // transparency or brush applies; false, drawing nothing, otherwise.
    bool fillPixels(QRect const& box) const;
    // The box an outline of the pen's width follows, so that its outer edge
    // lies on the box's.
    QRectF outlineBox(double x, double y, double width, double height) const;
    // Draws with the context's settings; keepsPainter tells that the drawing
    // changes none of the painter's own settings, withPen that it uses the
    // pen or the font (fills and pictures use neither), smooth that it wants
    // smoothing (drawing on whole pixels shows the same without it, and
    // takes the painter's fast paths).
    template <class Draw>
    void paint(Draw const& draw, bool keepsPainter = false, bool withPen = true, bool smooth = true) const;
    // Brings the held painter's clip, opacity and smoothing, and with
    // withPen its font and pen, to the context's.
    void syncHeld(bool withPen, bool smooth) const;
    QPaintDevice* device() const;

    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    std::optional<QSizeF> area_;
    Font fontSettings_;
    Color drawingColor_;
    double penSize_ = 1;
    double transparency_ = 0;
    std::vector<double> lineDash_;
    std::shared_ptr<GraphicsBrush> brush_;
    // The font and its measures, made when first needed after a change.
    mutable std::optional<QFont> font_;
    mutable std::optional<QFontMetricsF> metrics_;
    std::optional<QRectF> clip_;
    std::vector<State> saved_;
    // The painter kept open on the picture between calls.
    mutable std::unique_ptr<QPainter> held_;
    // The settings the held painter has now; none when unknown.
    mutable std::optional<HeldState> heldState_;
    // Widths and shaped glyphs of texts in the current font; emptied when
    // the font changes or they grow past their bound.
    mutable QHash<QString, double> widths_;
    mutable QHash<QString, QStaticText> glyphs_;
    mutable QSet<QString> drawnOnce_;
};

} // namespace ravik
