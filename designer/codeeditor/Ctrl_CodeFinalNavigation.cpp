// The editor control's cursor keys beyond the arrows: Home and End, Page Up
// and Page Down, and with Command the document's start and end and the word
// steps, each with Shift extending the selection; the view follows the caret.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/codeeditor/ViewLayout.h"
#include "designer/core/TextChars.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace {

using CaretMove = Ctrl_CodeFinal::CaretMove;

bool movesBackwards(CaretMove move)
{
    return move == CaretMove::LineStart || move == CaretMove::PageUp || move == CaretMove::DocumentStart
        || move == CaretMove::WordLeft;
}

// What a word step passes over at once: a run of name characters, a run of
// other signs, and the blanks after (or, going left, before) either.
enum class CharKind { Blank, Name, Sign };

CharKind kindOf(char32_t c)
{
    if (c == U' ' || c == U'\t')
        return CharKind::Blank;
    if (c == U'_' || QChar::isLetterOrNumber(c))
        return CharKind::Name;
    return CharKind::Sign;
}

void wordRight(CEditData const& document, std::int64_t& line, std::int64_t& position)
{
    std::u32string const chars = TextChars::codePoints(document.CurrentText.at(line));
    auto const n = std::int64_t(chars.size());
    std::int64_t p = std::min(position, n);
    if (p >= n) {
        if (line < document.CurrentText.size() - 1) {
            ++line;
            position = 0;
        }
        return;
    }
    CharKind const kind = kindOf(chars[std::size_t(p)]);
    if (kind != CharKind::Blank) {
        while (p < n && kindOf(chars[std::size_t(p)]) == kind)
            ++p;
    }
    while (p < n && kindOf(chars[std::size_t(p)]) == CharKind::Blank)
        ++p;
    position = p;
}

void wordLeft(CEditData const& document, std::int64_t& line, std::int64_t& position)
{
    std::u32string const chars = TextChars::codePoints(document.CurrentText.at(line));
    std::int64_t p = std::min(position, std::int64_t(chars.size()));
    if (p <= 0) {
        if (line > 0) {
            --line;
            position = TextChars::charCount(document.CurrentText.at(line));
        }
        return;
    }
    while (p > 0 && kindOf(chars[std::size_t(p - 1)]) == CharKind::Blank)
        --p;
    if (p > 0) {
        CharKind const kind = kindOf(chars[std::size_t(p - 1)]);
        while (p > 0 && kindOf(chars[std::size_t(p - 1)]) == kind)
            --p;
    }
    position = p;
}

} // namespace

std::int64_t Ctrl_CodeFinal::visibleRows() const
{
    if (!imgNext)
        return 1;
    double const h = imgNext->Graphics().TextHeight();
    // The rows whose baselines lie on the canvas, as the paint shows them.
    auto const rows = std::int64_t(std::floor((CnvText()->Height() - ViewLayout::FirstBaseline) / (h + ViewLayout::RowGap))) + 1;
    return std::max<std::int64_t>(rows, 1);
}

void Ctrl_CodeFinal::scrollLineIntoView(std::int64_t line)
{
    std::int64_t const rows = visibleRows();
    // The paint sets the bar's range only as far as it has painted.
    auto const lastTop = int(std::max<std::int64_t>(currentEdit->CurrentText.size() - rows, 0));
    if (ScrY()->MaximumValue() < lastTop)
        ScrY()->MaximumValue(lastTop);
    std::int64_t const top = ScrY()->Value();
    if (line < top)
        ScrY()->Value(int(line));
    else if (line > top + rows - 1)
        ScrY()->Value(int(line - rows + 1));
}

void Ctrl_CodeFinal::moveCaret(CaretMove move)
{
    CEditData& d = *currentEdit;
    if (!cursorOn)
        drawCursor();
    bool const shift = ravik::Keyboard::ShiftKey();
    if (shift && d.SelPosition < 0) {
        d.SelLine = d.EditLine;
        d.SelPosition = d.EditPosition;
        d.selBackwards = movesBackwards(move);
    }
    if (!shift)
        d.SelPosition = -1;
    if (autoBoxStatus >= 0)
        autoBoxStatus = -1;
    bool const movesStart = shift && d.selBackwards;
    std::int64_t& line = movesStart ? d.SelLine : d.EditLine;
    std::int64_t& position = movesStart ? d.SelPosition : d.EditPosition;
    std::int64_t const last = d.CurrentText.size() - 1;
    switch (move) {
    case CaretMove::LineStart:
        position = 0;
        break;
    case CaretMove::LineEnd:
        position = TextChars::charCount(d.CurrentText.at(line));
        break;
    case CaretMove::PageUp:
    case CaretMove::PageDown: {
        // A page of lines, the view scrolled by as much, so that the caret
        // keeps its row on the screen where the document allows.
        std::int64_t const rows = visibleRows();
        std::int64_t const step = move == CaretMove::PageDown ? rows : -rows;
        line = std::clamp<std::int64_t>(line + step, 0, last);
        position = std::min<std::int64_t>(position, TextChars::charCount(d.CurrentText.at(line)));
        auto const lastTop = int(std::max<std::int64_t>(last + 1 - rows, 0));
        if (ScrY()->MaximumValue() < lastTop)
            ScrY()->MaximumValue(lastTop);
        ScrY()->Value(int(std::clamp<std::int64_t>(ScrY()->Value() + step, 0, lastTop)));
        break;
    }
    case CaretMove::DocumentStart:
        line = 0;
        position = 0;
        break;
    case CaretMove::DocumentEnd:
        line = last;
        position = TextChars::charCount(d.CurrentText.at(last));
        break;
    case CaretMove::WordLeft:
        wordLeft(d, line, position);
        break;
    case CaretMove::WordRight:
        wordRight(d, line, position);
        break;
    }
    std::int64_t const caretLine = line;
    std::int64_t const caretPosition = position;
    scrollLineIntoView(caretLine);
    followSideways(caretLine, caretPosition);
    drawText(-1);
    tidyKeySelection();
}
