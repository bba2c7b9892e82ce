// The editor control's mouse on the text: placing the cursor, selecting by
// dragging (scrolling while the pointer is at or past an edge), and
// selecting a word by a double click.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/codeeditor/ViewLayout.h"
#include "designer/core/TextChars.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <cmath>

namespace {

// How near an edge of the text canvas (pixels) the pointer of a drag
// scrolls the view.
constexpr std::int64_t ScrollMargin = 18;

bool before(std::int64_t line, std::int64_t position, std::int64_t otherLine, std::int64_t otherPosition)
{
    return line < otherLine || (line == otherLine && position < otherPosition);
}

} // namespace

Ctrl_CodeFinal::TextPoint Ctrl_CodeFinal::hitTest(std::int64_t x, std::int64_t y) const
{
    CEditData const& d = *currentEdit;
    ravik::Graphics& g = imgNext->Graphics();
    double const h = g.TextHeight();
    double const dy = double(y) - std::trunc(21 - h);
    double const dx = double(x) - ViewLayout::TextLeft;
    auto const row = std::max<std::int64_t>(std::int64_t(std::trunc(dy / (h + ViewLayout::RowGap))), 0);
    std::int64_t const line = std::min<std::int64_t>(ScrY()->Value() + row, d.CurrentText.size() - 1);
    QString const& stored = d.CurrentText.at(line);
    QString const visible = visiblePart(shownText(stored));

    // The first display column whose left part reaches past the point, less
    // 4 pixels; one past the end when the point is right of the text.
    qsizetype const shownLength = TextChars::charCount(visible);
    auto const reaches = [&](qsizetype count) { return g.TextWidth(TextChars::firstChars(visible, count)) + 4 > dx; };
    std::int64_t column = shownLength + 1;
    if (reaches(shownLength)) {
        qsizetype low = 0;
        qsizetype high = shownLength;
        while (low < high) {
            qsizetype const middle = (low + high) / 2;
            if (reaches(middle))
                high = middle;
            else
                low = middle + 1;
        }
        column = low;
    }
    column += ScrX()->Value();

    // Display columns back to characters: a point inside a tab's blanks
    // lands before the tab.
    std::u32string const chars = TextChars::codePoints(stored);
    auto const tabWidth = std::int64_t(tabHelper.size());
    for (std::int64_t i = 0; i < std::int64_t(chars.size());) {
        if (chars[std::size_t(i)] == U'\t') {
            column -= tabWidth - 1;
            if (column < i)
                column = i;
        }
        ++i;
        if (column <= i)
            break;
    }
    auto const length = std::int64_t(chars.size());
    return {line, std::min(column, length), column > length};
}

bool Ctrl_CodeFinal::CnvText_MouseDown(std::int64_t x, std::int64_t y)
{
    if (ravik::IsContextualClick() || !currentEdit || !imgNext)
        return false;
    std::shared_ptr<CEditData> const document = currentEdit;
    CEditData& d = *document;
    SetFocus();
    xMouseDown = x;
    yMouseDown = y;
    if (d.SelPosition >= 0) {
        d.SelPosition = -1;
        drawText(-1);
    }
    if (autoBoxStatus >= 0) {
        autoBoxStatus = -1;
        drawText(-1);
    }
    if (!cursorOn)
        drawCursor();
    double const h = imgNext->Graphics().TextHeight();
    // A press in the gutter or above the first row leaves the cursor where
    // it was.
    if (double(y) - std::trunc(21 - h) < 0 || x - ViewLayout::TextLeft < 0)
        return false;
    TextPoint const point = hitTest(x, y);
    d.EditLine = point.line;
    d.EditPosition = point.position;
    if (point.limited)
        drawText(-1);
    return true;
}

void Ctrl_CodeFinal::CnvText_MouseDrag(std::int64_t x, std::int64_t y)
{
    if (!currentEdit || !imgNext)
        return;
    std::shared_ptr<CEditData> const document = currentEdit;
    CEditData& d = *document;
    if (y > CnvText()->Height() - ScrollMargin && ScrY()->Value() < ScrY()->MaximumValue())
        ScrY()->Value(ScrY()->Value() + 1);
    if (y < ScrollMargin && ScrY()->Value() > 0)
        ScrY()->Value(ScrY()->Value() - 1);
    if (x > CnvText()->Width() - ScrollMargin && ScrX()->Value() < ScrX()->MaximumValue())
        ScrX()->Value(ScrX()->Value() + 1);
    if (x < ViewLayout::TextLeft && ScrX()->Value() > 0)
        ScrX()->Value(ScrX()->Value() - 1);

    // A pointer that has not moved leaves the selection as it is, even when
    // the view has just scrolled under it.
    if (x == xMouseDown && y == yMouseDown)
        return;
    xMouseDown = x;
    yMouseDown = y;
    if (x - ViewLayout::TextLeft < 0)
        return;
    TextPoint const point = hitTest(x, y);
    std::int64_t const line = point.line;
    std::int64_t const position = point.position;

    bool const selected = d.SelPosition != -1;
    bool const onAnchor = d.selBackwards ? line == d.EditLine && position == d.EditPosition
                                         : line == d.SelLine && position == d.SelPosition;
    if (onAnchor) {
        d.SelPosition = -1;
        d.EditLine = line;
        d.EditPosition = position;
        if (selected)
            drawText(-1);
        return;
    }
    if (!selected) {
        // The cursor is the press point, the anchor.
        if (before(line, position, d.EditLine, d.EditPosition)) {
            d.selBackwards = true;
        } else {
            d.selBackwards = false;
            d.SelLine = d.EditLine;
            d.SelPosition = d.EditPosition;
        }
    }
    std::int64_t& followLine = d.selBackwards ? d.SelLine : d.EditLine;
    std::int64_t& followPosition = d.selBackwards ? d.SelPosition : d.EditPosition;
    if (followLine == line && followPosition == position)
        return;
    followLine = line;
    followPosition = position;
    if (before(d.EditLine, d.EditPosition, d.SelLine, d.SelPosition)) {
        std::swap(d.EditLine, d.SelLine);
        std::swap(d.EditPosition, d.SelPosition);
        d.selBackwards = !d.selBackwards;
    }
    drawText(-1);
}

void Ctrl_CodeFinal::CnvText_MouseUp(std::int64_t, std::int64_t)
{
    if (!currentEdit)
        return;
    CEditData& d = *currentEdit;
    if (d.SelPosition != -1 && d.SelLine == d.EditLine && d.SelPosition == d.EditPosition) {
        d.SelPosition = -1;
        if (autoBoxStatus >= 0)
            autoBoxStatus = -1;
        drawText(-1);
    }
    if (d.SelPosition == -1)
        drawCursor();
}

void Ctrl_CodeFinal::CnvText_DoublePressed(std::int64_t, std::int64_t)
{
    if (!currentEdit)
        return;
    CEditData& d = *currentEdit;
    QString const left = d.getExpressionLeft(-1, -1, true);
    QString const right = d.getExpressionRight(-1, -1, true);
    if (left.isEmpty() && right.isEmpty())
        return;
    // The caret takes the word's end.
    d.SelLine = d.EditLine;
    d.SelPosition = d.EditPosition - TextChars::charCount(left);
    d.EditPosition += TextChars::charCount(right);
    d.selBackwards = false;
    drawText(-1);
}
