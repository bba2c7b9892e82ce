#pragma once

#include "ravik/ui/Picture.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The font bitmap blob of device displays: the characters 32 to 126 of one
// font at one pixel size.
//   bytes 0-3: largest glyph width, height and ascent, largest descent;
//   byte 4: advance of the space;
//   then for each code 33 to 126 a record: ascent, width w, height h,
//   advance, x offset (signed), then ceiling(w*h/4) bytes of 2-bit levels
//   (0 background, 3 full), row by row, four pixels a byte from the high
//   bits down, running on across row ends.
namespace Globals {

// Renders the blob. The third argument has no effect. A size that is not
// positive, or whose glyphs do not fit the record fields or the drawing
// area, throws UnsupportedFormatException. A character the font draws
// nothing for has a record of width and height 0 and no pixels.
QByteArray Font_ToPixel(QString const& fontName, int size, int mode);

// The name of the font on the device: at most 11 characters made from the
// first letters of each word of the font name, and the size text.
QString Font_ToFileName(QString const& fontName, QString const& sizeText);

// A sample of the font: its name drawn at size 12 on a picture of that size.
std::shared_ptr<ravik::Picture> Picture_FromFont(QString const& fontName, int width, int height);

} // namespace Globals

// The steps of the blob writer that work on a rendered glyph.
namespace FontBlob {

// The rows and columns of a glyph's lit pixels.
struct GlyphBox {
    int left;
    int top;
    int right;
    int bottom;
};

// The box of the pixels with a red intensity other than 0 in the rows 0 to
// lastRow; nullopt when none is lit.
std::optional<GlyphBox> litBox(ravik::Picture& picture, int lastRow);

// litBox read only within `near` (rows and columns, edges included), which
// the caller knows to hold every lit pixel that is not joined to its edge
// (the glyph's outline box with a margin): a box that reaches an edge of
// `near` with more of the picture beyond it, or no lit pixel there at all,
// is looked for in the whole picture instead.
std::optional<GlyphBox> litBox(ravik::Picture& picture, int lastRow, GlyphBox const& near);

// The 2-bit level of an intensity from 0 to 255.
int level(int intensity);

// Appends the levels of the box's pixels, packed as the blob stores them.
void appendPixels(QByteArray& blob, ravik::Picture& picture, GlyphBox const& box);

} // namespace FontBlob
