#pragma once

#include <cstdint>

// The geometry of the editor's text view, in pixels of its picture: screen
// row r has its baseline at FirstBaseline + r * (h + RowGap), h being the
// code font's text height; the line numbers end at NumbersRight and the text
// starts at TextLeft.
namespace ViewLayout {

constexpr double FirstBaseline = 20;
constexpr double RowGap = 2;
constexpr double NumbersRight = 45;
constexpr double TextLeft = 50;

inline double baseline(std::int64_t row, double textHeight)
{
    return FirstBaseline + double(row) * (textHeight + RowGap);
}

} // namespace ViewLayout
