#pragma once

#include "ravik/ui/Picture.h"

#include <QByteArray>

#include <memory>

// The RGB565 picture blob of device displays and ".pix" files:
//   offset 0: width, u16 little-endian;  offset 2: height, u16 little-endian;
//   offset 4: keep-in-memory flag (1 or 0);
//   offset 5: one u16 per pixel, big-endian, rows from the top, each row from
//   the left; bits 15-11 blue, 10-5 green, 4-0 red (top bits of each 8-bit
//   component, the low bits dropped).
namespace Globals {

// The picture, reduced (proportions kept) to fit the box when larger, as a
// blob. An absent picture and a picture without pixels are reported in a
// message box; they, a box without area and a picture wider or taller than
// 65535 pixels give the empty result.
QByteArray Image_ToRGB565(std::shared_ptr<ravik::Picture> const& picture, float maxWidth, float maxHeight,
                          bool keepInMemory);

// The picture of a blob; nullptr for an empty blob. A blob shorter than its
// header says, or with a side of 0, throws UnsupportedFormatException.
std::shared_ptr<ravik::Picture> Image_FromRGB565(QByteArray const& blob);

// A reduced copy for previews: the side with the larger excess over its
// maximum (in pixels) is fitted and the other follows in proportion. A
// maximum height of -1 stands for 20. nullptr for no picture, a maximum of
// 0, or a result without area; a failure is shown in a message box.
std::shared_ptr<ravik::Picture> Trim(std::shared_ptr<ravik::Picture> const& picture, int maxWidth, int maxHeight = -1);

} // namespace Globals
