/*
 * Draws shapes, text and pictures on an image or through a painter lent by the caller. Setters
 * just store values; most drawing methods pass a lambda to paint, which brings a painter up to
 * date and runs it. A lent painter is saved and restored round each drawing, while an image keeps
 * one painter open between drawings, with heldState_ recording which settings it already has.
 * Plain opaque boxes can skip the painter and go straight to the image's memory. Font, metrics and
 * shaped texts are cached until the font changes.
 */
#include "ravik/ui/Graphics.h"

#include "ravik/ui/Picture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ravik {

namespace {

// The box as whole pixels, when each of its edges lies on one.
std::optional<QRect> wholePixels(double x, double y, double width, double height)
{
    // Compared with its truncation rather than std::floor, which is a call
    // where the processor's rounding instruction cannot be assumed.
    auto const whole = [](double v) { return std::fabs(v) < 1e9 && v == double(std::int64_t(v)); };
    // Empty boxes are refused too, and the bound of 1e9 keeps the casts to int in range. (2, 3,
    // 10, 4) gives a box; an x of 2.5, a NaN or a width of 0 gives nothing.
    if (!whole(x) || !whole(y) || !whole(width) || !whole(height) || width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(int(x), int(y), int(width), int(height));
}

// How many texts the caches of a context keep before they start afresh.
constexpr qsizetype CachedTexts = 2048;

// Texts that one plain drawing of a single line shows alike whether shaped
// once and kept or shaped at each drawing.
bool keepsShape(QString const& text)
{
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

// The points are in the coordinates of the drawing, not of the shape filled, so one gradient can
// run across several shapes.
std::shared_ptr<GraphicsBrush> GraphicsBrush::Linear(double x1, double y1, double x2, double y2)
{
    auto brush = std::make_shared<GraphicsBrush>();
    brush->kind_ = Kind::Linear;
    brush->from_ = QPointF(x1, y1);
    brush->to_ = QPointF(x2, y2);
    return brush;
}

std::shared_ptr<GraphicsBrush> GraphicsBrush::Radial(double centerX, double centerY, double radius)
{
    auto brush = std::make_shared<GraphicsBrush>();
    brush->kind_ = Kind::Radial;
    brush->from_ = QPointF(centerX, centerY);
    brush->radius_ = radius;
    return brush;
}

void GraphicsBrush::AddStop(double position, Color color)
{
    // Qt refuses stops outside 0 to 1, so they move to the nearer end: 1.5 becomes 1.
    stops_.emplace_back(std::clamp(position, 0.0, 1.0), color);
}

QBrush GraphicsBrush::toQBrush() const
{
    // Without any stop Qt uses its default gradient, from black to white.
    QGradientStops stops;
    for (auto const& [position, color] : stops_)
        stops.append({position, color.toQColor()});
    if (kind_ == Kind::Radial) {
        QRadialGradient gradient(from_, radius_);
        gradient.setStops(stops);
        return QBrush(gradient);
    }
    QLinearGradient gradient(from_, to_);
    gradient.setStops(stops);
    return QBrush(gradient);
}

Graphics::Graphics(QImage& target)
    : image_(&target)
{
    fontSettings_.name = QFont().family();
}

Graphics::~Graphics() = default;

// Closes the painter kept open on the image. What heldState_ knows goes with it, since the next
// painter starts with Qt's defaults; the stored settings stay and are sent again at the next
// drawing.
void Graphics::endPainting()
{
    held_.reset();
    heldState_.reset();
}

Graphics::Graphics(QPainter& painter)
    : painter_(&painter)
{
    fontSettings_.name = QFont().family();
}

// The area given replaces the device's size in Width and Height; it does not clip.
Graphics::Graphics(QPainter& painter, QSizeF area)
    : painter_(&painter)
    , area_(area)
{
    fontSettings_.name = QFont().family();
}

// Runs one drawing with the current settings. keepsPainter promises that the lambda leaves the
// painter's settings as it found them, which spares a save and restore; withPen false skips font
// and pen for drawings that use neither; smooth switches the smoothing of edges and pictures. The
// last three matter for the image's own painter alone: a lent one is saved, prepared in full and
// restored each time.
template <class Draw>
void Graphics::paint(Draw const& draw, bool keepsPainter, bool withPen, bool smooth) const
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
    if (!held_) {
        held_ = std::make_unique<QPainter>(image_);
        held_->setRenderHint(QPainter::Antialiasing, true);
        held_->setRenderHint(QPainter::TextAntialiasing, true);
        held_->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // A new painter has none of the settings recorded for an earlier one.
        heldState_.reset();
    }
    // Drawing that leaves the painter's settings alone only brings them up
    // to date; the rest works on a copy of them.
    syncHeld(withPen, smooth);
    if (keepsPainter) {
        draw(*held_);
        return;
    }
    // The lambda's changes must be undone, because heldState_ goes on describing the painter. If a
    // changed pen stayed behind, syncHeld would find nothing to update and later drawings would
    // use it.
    held_->save();
    draw(*held_);
    held_->restore();
}

// Sends the painter just the settings that differ from what it last received. A setting changed on
// the held painter anywhere else must be undone or recorded in heldState_, or it goes unnoticed
// here.
void Graphics::syncHeld(bool withPen, bool smooth) const
{
    QPainter& painter = *held_;
    bool const known = heldState_.has_value();
    if (!known)
        // Assigned, not emplaced: clang judges the nested state not default
        // constructible in an optional declared inside its own class.
        heldState_ = HeldState();
    HeldState& held = *heldState_;
    // A box fill may be the first drawing and skip this part; penKnown then stays false, so the
    // first drawing with a pen sends both font and pen whatever the recorded values are.
    if (withPen) {
        if (!held.penKnown || held.font != fontSettings_) {
            painter.setFont(font());
            held.font = fontSettings_;
        }
        if (!held.penKnown || held.drawingColor != drawingColor_ || held.penSize != penSize_
            || held.lineDash != lineDash_) {
            painter.setPen(pen());
            held.drawingColor = drawingColor_;
            held.penSize = penSize_;
            held.lineDash = lineDash_;
        }
        held.penKnown = true;
    }
    // This test does not ask whether the state is known, so the starting value in HeldState must
    // agree with the hints paint sets on a new painter.
    if (held.smooth != smooth) {
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        held.smooth = smooth;
    }
    if (!known || held.transparency != transparency_) {
        // Transparency is a percentage, so 25 gives an opacity of 0.75.
        painter.setOpacity(1.0 - transparency_ / 100.0);
        held.transparency = transparency_;
    }
    // The clip is replaced rather than intersected, because RestoreState may bring back a wider
    // one or none.
    if (!known || held.clip != clip_) {
        if (clip_)
            painter.setClipRect(*clip_);
        else
            painter.setClipping(false);
        held.clip = clip_;
    }
}

QPen Graphics::pen() const
{
    QPen pen(drawingColor_.toQColor());
    pen.setWidthF(penSize_);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!lineDash_.empty()) {
        // Qt counts dashes in pen widths; the pattern is in pixels.
        QList<qreal> pattern;
        // A pen of 2 turns the pattern 6, 4 into 3, 2. PenSize keeps the divisor above zero.
        for (double length : lineDash_)
            pattern.append(std::max(length, 0.0) / penSize_);
        // Qt needs pairs of dash and gap, so an odd pattern repeats its last length: 4, 2, 6
        // becomes 4, 2, 6, 6 with a pen of 1.
        if (pattern.size() % 2 != 0)
            pattern.append(pattern.back());
        pen.setDashPattern(pattern);
        // Other caps would lengthen each dash into the gaps.
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

QBrush Graphics::fill() const
{
    // A brush takes the place of the drawing colour in fills; outlines and text keep the colour.
    return brush_ ? brush_->toQBrush() : QBrush(drawingColor_.toQColor());
}

QRectF Graphics::outlineBox(double x, double y, double width, double height) const
{
    // Qt centres a stroke on its path, so the path moves in by half a pen to keep the outline
    // inside the box. A box at 10 of width 20 with a pen of 2 gives a path from 11 to 29, whose
    // stroke covers 10 to 30. A pen wider than the box leaves a size of 0 rather than a negative
    // one.
    double const half = penSize_ / 2;
    return QRectF(x + half, y + half, std::max(0.0, width - penSize_), std::max(0.0, height - penSize_));
}

QPaintDevice* Graphics::device() const
{
    return painter_ ? painter_->device() : image_;
}

void Graphics::FontName(QString const& name)
{
    fontSettings_.name = name;
    fontChanged();
}

void Graphics::FontSize(double pixels)
{
    fontSettings_.size = pixels;
    fontChanged();
}

void Graphics::Bold(bool bold)
{
    fontSettings_.bold = bold;
    fontChanged();
}

void Graphics::Italic(bool italic)
{
    fontSettings_.italic = italic;
    fontChanged();
}

void Graphics::Underline(bool underline)
{
    fontSettings_.underline = underline;
    fontChanged();
}

void Graphics::PenSize(double pixels)
{
    // Zero, negative and non-finite sizes become 1, which pen() relies on when it divides by the
    // size.
    penSize_ = std::isfinite(pixels) && pixels > 0 ? pixels : 1;
}

void Graphics::Transparency(double percent)
{
    // Values outside the range move to its ends, so 150 becomes 100; a NaN or an infinity means
    // opaque.
    transparency_ = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0;
}

void Graphics::LineDash(std::vector<double> pattern)
{
    // A pattern that draws nothing, or holds no finite length, is solid.
    bool drawn = false;
    // Even positions are dashes and odd ones gaps. 3, 2 is kept; 0, 5 has no dash to draw and
    // becomes solid, as does any pattern with an infinite length.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!std::isfinite(pattern[i])) {
            lineDash_.clear();
            return;
        }
        drawn = drawn || (i % 2 == 0 && pattern[i] > 0);
    }
    lineDash_ = drawn ? std::move(pattern) : std::vector<double>{};
}

// Every cache here was measured or shaped with the old font, so each change to fontSettings_ must
// come through here. The open painter needs no call: syncHeld compares the font itself.
void Graphics::fontChanged()
{
    font_.reset();
    metrics_.reset();
    widths_.clear();
    glyphs_.clear();
    drawnOnce_.clear();
}

void Graphics::ClipToRectangle(double x, double y, double width, double height)
{
    QRectF const box(x, y, width, height);
    // Clips can only shrink: 0 to 20 and then 10 to 30 leaves 10 to 20. Going back to a wider one
    // takes SaveState before and RestoreState after.
    clip_ = clip_ ? clip_->intersected(box) : box;
}

void Graphics::SaveState()
{
    // The values are listed in the order of State's members, so a new member has to be added at
    // the same place here and be copied back in RestoreState.
    saved_.push_back({clip_, drawingColor_, fontSettings_, penSize_, transparency_, lineDash_, brush_});
}

void Graphics::RestoreState()
{
    // A restore without a matching save changes nothing.
    if (saved_.empty())
        return;
    State state = std::move(saved_.back());
    saved_.pop_back();
    clip_ = state.clip;
    drawingColor_ = state.drawingColor;
    penSize_ = state.penSize;
    transparency_ = state.transparency;
    lineDash_ = std::move(state.lineDash);
    brush_ = std::move(state.brush);
    // An unchanged font is left alone, since fontChanged would empty the text caches at every save
    // and restore pair.
    if (!(state.font == fontSettings_)) {
        fontSettings_ = std::move(state.font);
        fontChanged();
    }
}

QFont const& Graphics::font() const
{
    // Built at first use after a change, so several font setters in a row cost one rebuild. The
    // size is rounded and kept at 1 or more, because Qt does not accept a pixel size of 0.
    if (!font_) {
        QFont font(fontSettings_.name);
        font.setPixelSize(std::max(1, int(std::lround(fontSettings_.size))));
        font.setBold(fontSettings_.bold);
        font.setItalic(fontSettings_.italic);
        font.setUnderline(fontSettings_.underline);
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
    painter.setPen(pen());
    // Multiplied with the opacity the lent painter came with, so a painter at 0.5 and a
    // transparency of 50 draw at 0.25.
    painter.setOpacity(painter.opacity() * (1.0 - transparency_ / 100.0));
    // Intersecting keeps the drawing inside the clip the caller had already set.
    if (clip_)
        painter.setClipRect(*clip_, Qt::IntersectClip);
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
    // Widths are not cached for a lent painter, since its device, and with it the metrics, may
    // change.
    if (painter_)
        return metrics().horizontalAdvance(text);
    if (auto const known = widths_.constFind(text); known != widths_.constEnd())
        return *known;
    // At the limit the whole cache is emptied, which bounds its memory without tracking which
    // texts are in use.
    if (widths_.size() >= CachedTexts)
        widths_.clear();
    double const width = metrics().horizontalAdvance(text);
    widths_.insert(text, width);
    return width;
}

double Graphics::CharacterWidth(QChar character) const
{
    return metrics().horizontalAdvance(character);
}

QRectF Graphics::CharacterBox(QChar character) const
{
    return metrics().boundingRect(character);
}

std::vector<double> Graphics::TextOffsets(QString const& text, std::vector<qsizetype> const& positions) const
{
    // The text is laid out as a whole, so the offsets include kerning, which a sum of
    // CharacterWidth would miss.
    QTextLayout layout(text, font(), device());
    layout.beginLayout();
    QTextLine const line = layout.createLine();
    layout.endLayout();
    std::vector<double> offsets;
    offsets.reserve(positions.size());
    // Positions outside the text move to its ends: in "abc", 10 is taken as 3 and -1 as 0.
    for (qsizetype position : positions)
        offsets.push_back(line.isValid() ? line.cursorToX(int(std::clamp<qsizetype>(position, 0, text.size()))) : 0);
    return offsets;
}

// Returns the kept shape of a text, or nullptr when it is met for the first time. The first
// drawing just notes the text, the second shapes and keeps it, and the third finds it, so texts
// drawn once never pay for a shape. The pointer leads into glyphs_ and must be used before another
// call or a font change.
QStaticText const* Graphics::shaped(QString const& text) const
{
    if (auto const known = glyphs_.constFind(text); known != glyphs_.constEnd())
        return &*known;
    if (!drawnOnce_.contains(text)) {
        if (drawnOnce_.size() >= CachedTexts)
            drawnOnce_.clear();
        drawnOnce_.insert(text);
        return nullptr;
    }
    drawnOnce_.remove(text);
    if (glyphs_.size() >= CachedTexts)
        glyphs_.clear();
    QStaticText shape(text);
    // Otherwise Qt would guess the format and could read a text containing tags as rich text.
    shape.setTextFormat(Qt::PlainText);
    shape.setPerformanceHint(QStaticText::AggressiveCaching);
    // Shaped for the current font; the painter has the same one when it draws, because syncHeld
    // sets it first.
    shape.prepare(QTransform(), font());
    return &*glyphs_.insert(text, shape);
}

double Graphics::TextHeight() const
{
    return metrics().height();
}

double Graphics::TextHeight(QString const& text, double wrapWidth) const
{
    QString lines = text;
    // A Windows line end counts as one break, so "a\r\nb" has two lines.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    qsizetype count = 0;
    // A width that is not finite and positive means no wrapping, and the line breaks alone are
    // counted.
    if (!std::isfinite(wrapWidth) || wrapWidth <= 0) {
        count = lines.count(u'\n') + 1;
    } else {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (QStringView const paragraph : QStringView(lines).split(u'\n')) {
            QTextLayout layout(paragraph.toString(), font(), device());
            layout.setTextOption(option);
            layout.beginLayout();
            qsizetype made = 0;
            // The width must be set before the next createLine, as it decides where that line
            // begins.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(wrapWidth);
                ++made;
            }
            layout.endLayout();
            // An empty paragraph still takes a line, so "a\n\nb" counts three.
            count += std::max<qsizetype>(made, 1);
        }
    }
    return double(count) * TextHeight();
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2)
{
    paint([&](QPainter& painter) {
        // With smoothing off and the ends floored, the line lands on whole pixels: 10.7 starts at
        // 10.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen line = pen();
        // A square cap reaches half a pen past each end, so the end pixels are covered. Dashed
        // lines keep the flat cap from pen().
        if (lineDash_.empty())
            line.setCapStyle(Qt::SquareCap);
        painter.setPen(line);
        painter.drawLine(QPointF(std::floor(x1), std::floor(y1)), QPointF(std::floor(x2), std::floor(y2)));
    });
}

void Graphics::FillRectangle(double x, double y, double width, double height)
{
    // A box on whole pixels takes the painter's fast path for pixel boxes;
    // the pixels are the same.
    std::optional<QRect> const whole = wholePixels(x, y, width, height);
    // Neither branch needs font or pen, and smoothing is asked for only when an edge falls inside
    // a pixel.
    if (brush_) {
        QBrush const gradient = fill();
        paint([&](QPainter& painter) {
            if (whole)
                painter.fillRect(*whole, gradient);
            else
                painter.fillRect(QRectF(x, y, width, height), gradient);
        }, true, false, !whole);
        return;
    }
    if (whole && fillPixels(*whole))
        return;
    QColor const colour = drawingColor_.toQColor();
    paint([&](QPainter& painter) {
        if (whole)
            painter.fillRect(*whole, colour);
        else
            painter.fillRect(QRectF(x, y, width, height), colour);
    }, true, false, !whole);
}

// Fills the box straight in the image's memory. False means nothing was done and the caller must
// paint the box; true also covers a box wholly outside the image.
bool Graphics::fillPixels(QRect const& box) const
{
    // Pixels are overwritten here, not blended, so a gradient, a clip or any transparency is left
    // to the painter. An Alpha of 0 is an opaque colour.
    if (painter_ || !image_ || image_->isNull() || brush_ || clip_ || transparency_ != 0
        || drawingColor_.Alpha() != 0)
        return false;
    QImage::Format const format = image_->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32
        && format != QImage::Format_RGB32)
        return false;
    // Cropping keeps the writes inside the image: a box 10 wide at x -5 fills columns 0 to 4.
    QRect const shown = box.intersected(image_->rect());
    if (shown.isEmpty())
        return true;
    // An opaque colour is the same pixel in all three formats. While the
    // painter is open the image is its own (a copy made meanwhile is a deep
    // one), so writing to it neither detaches it nor races the painter.
    QRgb const pixel = 0xFF000000u | (drawingColor_.Value() & 0xFFFFFFu);
    qsizetype const stride = image_->bytesPerLine();
    uchar* const bits = image_->bits();
    // Four pixels at a time: each 16-byte copy of the pattern is one store
    // (a pixel loop compiles to a store per pixel, and a call to copy each
    // line costs more than the line in the small boxes drawn most).
    QRgb const pattern[4] = {pixel, pixel, pixel, pixel};
    std::size_t const bytes = std::size_t(shown.width()) * sizeof(QRgb);
    // With a stride of 400 bytes, top 2 and left 3 start at byte 812.
    uchar* line = bits + shown.top() * stride + shown.left() * qsizetype(sizeof(QRgb));
    for (int row = 0; row < shown.height(); ++row, line += stride) {
        uchar* at = line;
        uchar* const end = line + bytes;
        // Seven pixels are 28 bytes: one copy of 16, then three of 4 in the loop below.
        for (; end - at >= 16; at += 16)
            std::memcpy(at, pattern, 16);
        for (; at < end; at += sizeof(QRgb))
            std::memcpy(at, pattern, sizeof(QRgb));
    }
    return true;
}

void Graphics::DrawRectangle(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    // A solid outline of a whole number of pixels, 2 or more, round a box
    // on whole pixels covers exactly four bands of whole pixels, which are
    // filled instead of stroking the outline: the same pixels without the
    // stroker. The bands do not overlap, so a see-through colour covers
    // each pixel once, as the stroke does. (A 1-pixel outline is drawn
    // with corners smoothed, which bands do not show.)
    std::optional<QRect> const whole = wholePixels(x, y, width, height);
    double const pen = penSize_;
    bool const wholeClip = !clip_ || wholePixels(clip_->x(), clip_->y(), clip_->width(), clip_->height());
    // Sides longer than two pens leave room between opposite bands, so the side bands have a
    // positive height and width is never covered twice.
    if (whole && !painter_ && lineDash_.empty() && wholeClip && pen >= 2 && pen == std::floor(pen) && width > 2 * pen
        && height > 2 * pen) {
        int const p = int(pen);
        QRect const& box = *whole;
        // bottom() and right() name the last pixel inside, hence the + 1. For a box of 20 by 10 at
        // 0, 0 with a pen of 2, the bands are rows 0 to 1, rows 8 to 9, and columns 0 to 1 and 18
        // to 19 in rows 2 to 7.
        QRect const bands[] = {QRect(box.left(), box.top(), box.width(), p),
                               QRect(box.left(), box.bottom() - p + 1, box.width(), p),
                               QRect(box.left(), box.top() + p, p, box.height() - 2 * p),
                               QRect(box.right() - p + 1, box.top() + p, p, box.height() - 2 * p)};
        QColor const colour = drawingColor_.toQColor();
        for (QRect const& band : bands) {
            // fillPixels declines while a brush is set, yet the outline still takes the drawing
            // colour, not the gradient.
            if (!fillPixels(band))
                paint([&](QPainter& painter) { painter.fillRect(band, colour); }, true, false, false);
        }
        return;
    }
    paint([&](QPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outlineBox(x, y, width, height));
    });
}

void Graphics::FillRoundRectangle(double x, double y, double width, double height, double arcWidth,
                                  double arcHeight)
{
    paint([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        // The arcs are given as full widths and heights while Qt takes radii: an arc of 16 is a
        // radius of 8.
        painter.drawRoundedRect(QRectF(x, y, width, height), arcWidth / 2, arcHeight / 2);
    });
}

void Graphics::DrawRoundRectangle(double x, double y, double width, double height, double arcWidth,
                                  double arcHeight)
{
    if (width <= 0 || height <= 0)
        return;
    paint([&](QPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outlineBox(x, y, width, height), arcWidth / 2, arcHeight / 2);
    });
}

void Graphics::ClearRectangle(double x, double y, double width, double height)
{
    std::optional<QRect> const whole = wholePixels(x, y, width, height);
    // A whole picture is cleared in one pass over its memory (the painter
    // would share a box this big out among threads).
    if (whole && image_ && !painter_ && !clip_ && image_->format() == QImage::Format_ARGB32_Premultiplied
        && whole->contains(image_->rect())) {
        // The image is about to change behind the open painter, so that is closed first; the next
        // drawing opens a new one.
        endPainting();
        image_->fill(0u);
        return;
    }
    paint([&](QPainter& painter) {
        // At a lower opacity, clearing would leave part of the old pixels behind.
        painter.setOpacity(1.0);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        if (whole)
            painter.fillRect(*whole, Qt::transparent);
        else
            painter.fillRect(QRectF(x, y, width, height), Qt::transparent);
    }, false, false, !whole);
}

void Graphics::FillOval(double x, double y, double width, double height)
{
    paint([&](QPainter& painter) {
        // The painter arrives with the current pen set, which would add an outline and enlarge the
        // oval.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        painter.drawEllipse(QRectF(x, y, width, height));
    });
}

void Graphics::DrawOval(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    paint([&](QPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(outlineBox(x, y, width, height));
    });
}

void Graphics::DrawText(QString const& text, double x, double y)
{
    // On a picture a text of one line drawn again is drawn from its kept
    // shape.
    if (!painter_ && keepsShape(text)) {
        // A null shape means the text is new; it then falls through to the plain drawing below.
        if (QStaticText const* shape = shaped(text)) {
            // y is the baseline, but a static text is placed by its top: a baseline of 30 with an
            // ascent of 12 gives 18.
            double const top = y - metrics().ascent();
            paint([&](QPainter& painter) { painter.drawStaticText(QPointF(x, top), *shape); }, true);
            return;
        }
    }
    paint([&](QPainter& painter) { painter.drawText(QPointF(x, y), text); }, true);
}

// Draws the character's glyph directly, without laying out text, so x and y are the glyph's origin
// on the baseline.
void Graphics::DrawCharacter(QChar character, double x, double y)
{
    QRawFont const raw = QRawFont::fromFont(font());
    QList<quint32> const glyph = raw.glyphIndexesForString(QString(character));
    // Glyph 0 stands for a character the font lacks. DrawText then lets Qt look for it in other
    // fonts.
    if (glyph.size() != 1 || glyph.front() == 0) {
        DrawText(QString(character), x, y);
        return;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyph);
    run.setPositions({QPointF(0, 0)});
    paint([&](QPainter& painter) { painter.drawGlyphRun(QPointF(x, y), run); }, true);
}

void Graphics::DrawPicture(Picture const& picture, double x, double y)
{
    // At a whole pixel the picture is copied without the scaling path, to
    // the same pixels.
    if (wholePixels(x, y, picture.Width(), picture.Height())) {
        QPoint const at{int(x), int(y)};
        paint([&](QPainter& painter) { painter.drawImage(at, picture.image()); }, true, false, false);
        return;
    }
    DrawPicture(picture, x, y, picture.Width(), picture.Height(), 0, 0, picture.Width(), picture.Height());
}

void Graphics::DrawWidget(QWidget& widget, double x, double y)
{
    // A widget that was never shown may not have its style applied yet, which would change how it
    // renders.
    widget.ensurePolished();
    paint([&](QPainter& painter) {
        painter.translate(x, y);
        // Giving DrawChildren alone leaves out the window background that render draws by default,
        // so what lies beneath shows through.
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    });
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
    // 32 is an upper bound: an icon without that size may yield a smaller pixmap.
    QPixmap const pixmap = QApplication::style()->standardIcon(QStyle::StandardPixmap(icon)).pixmap(32, 32);
    paint([&](QPainter& painter) { painter.drawPixmap(QPointF(x, y), pixmap); });
}

void Graphics::DrawPicture(Picture const& picture, double x, double y, double width, double height, double sourceX,
                           double sourceY, double sourceWidth, double sourceHeight)
{
    // The source rectangle, in the picture's pixels, is scaled to the target one, so a 16 by 16
    // source drawn at 32 by 32 doubles in size.
    paint([&](QPainter& painter) {
        painter.drawImage(QRectF(x, y, width, height), picture.image(),
                          QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
    });
}

} // namespace ravik
