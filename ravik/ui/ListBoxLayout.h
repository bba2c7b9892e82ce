#pragma once

// What the list box's parts share: the indent per depth, the cell padding,
// the drag type of a row, and where the parts of a cell go.
#include <QRect>
#include <QString>

namespace ravik {

// Indent of column 0 per depth, and the room of the disclosure triangle.
inline constexpr int ListBoxIndentStep = 16;
inline constexpr int ListBoxCellPadding = 2;
inline QString const ListBoxRowMimeType = QStringLiteral("application/x-ravik-listbox-row");

// Where the parts of a cell go, in the view's coordinates.
struct ListBoxCellLayout {
    QRect expander;
    QRect image;
    QRect check;
    int textLeft = 0;
};

} // namespace ravik
