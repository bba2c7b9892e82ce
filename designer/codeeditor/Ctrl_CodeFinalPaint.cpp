// The editor control's view: painting the visible lines with their numbers,
// the selection and the syntax colours into the off-screen picture, the
// blinking cursor and the edit timer.
//
// Layout of the view: the baseline of screen row r lies at 20 + r * (h + 2),
// h being the code font's text height; line numbers end at x 45 and text
// starts at x 50. Widths are measured in the picture's graphics. A paint
// touches only the rows that fit, so its cost does not grow with the
// document, and a line that stays as it is keeps its pieces and their
// places from one paint to the next.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/codeeditor/SyntaxHighlight.h"
#include "designer/codeeditor/ViewLayout.h"
#include "designer/core/TextChars.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <cmath>

namespace {

constexpr ravik::Color Background(0xFFFFFF);
constexpr ravik::Color LineNumberColor(0x404040);
constexpr ravik::Color PlainText(0x000000);
constexpr ravik::Color SeparatorColor(0x000000);
constexpr ravik::Color CursorColor(0x000000);
// A bottom line that tells that the document ends inside the view.
constexpr std::int64_t DocumentEndsInView = 999999999;

using TextChars::firstChars;
using ViewLayout::baseline;
using ViewLayout::NumbersRight;
using ViewLayout::TextLeft;

} // namespace

QString Ctrl_CodeFinal::shownText(QString const& line) const
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString shown = line;
    return shown.replace(QLatin1Char('\t'), tabHelper);
}

QString Ctrl_CodeFinal::visiblePart(QString const& shown) const
{
    return shown.mid(TextChars::unitsOfFirstChars(shown, ScrX()->Value()));
}

ravik::Color Ctrl_CodeFinal::pieceColor(int kind) const
{
    switch (SyntaxHighlight::PieceKind(kind)) {
    case SyntaxHighlight::PieceKind::String: return StringColor;
    case SyntaxHighlight::PieceKind::Comment: return CommentColor;
    case SyntaxHighlight::PieceKind::Separator: return SeparatorColor;
    case SyntaxHighlight::PieceKind::Keyword: return KeywordColor;
    case SyntaxHighlight::PieceKind::Name: return VarColor;
    case SyntaxHighlight::PieceKind::Number: return NumberColor;
    case SyntaxHighlight::PieceKind::Error: break;
    }
    return ErrorColor;
}

void Ctrl_CodeFinal::ScrY_ValueChanged()
{
    drawText(-1);
}

void Ctrl_CodeFinal::ScrX_ValueChanged()
{
    drawText(-1);
}

void Ctrl_CodeFinal::drawText(std::int64_t)
{
    RectAutoComp()->Visible(false);
    if (!imgNext)
        return;
    ravik::Graphics& g = imgNext->Graphics();
    double const width = g.Width();
    if (!currentEdit) {
        g.ClearRectangle(0, 0, width, imgNext->Height());
        CnvText()->Backdrop(imgNext);
        return;
    }
    CEditData const& document = *currentEdit;
    // Lines of the last paint keep their layouts; the others' go.
    std::swap(previousLayouts_, layouts_);
    layouts_.clear();
    g.DrawingColor(Background);
    g.FillRectangle(0, 0, width, imgNext->Height());
    double const h = g.TextHeight();
    double const h0 = std::trunc(h);
    std::int64_t const top = ScrY()->Value();
    bool const selected = document.SelPosition >= 0;

    // The selection band covers its rows whole; its first and last rows are
    // trimmed below.
    if (selected) {
        g.DrawingColor(SelectionColor);
        double const bandTop = std::trunc(baseline(document.SelLine - top, h)) - h0 + 1;
        double const bandBottom = baseline(document.EditLine - top, h) + 2;
        g.FillRectangle(TextLeft, bandTop, width - TextLeft, bandBottom - bandTop);
    }

    bottomLine = DocumentEndsInView;
    std::int64_t const last = document.CurrentText.size() - 1;
    qsizetype const numberWidth = QString::number(last).size();
    int const canvasHeight = CnvText()->Height();
    std::int64_t widest = 0;
    QString widestText;
    for (std::int64_t i = top; i <= last; ++i) {
        double const y = baseline(i - top, h);
        if (y > canvasHeight) {
            bottomLine = i - 1;
            ScrY()->MaximumValue(int(last - i + top + 1));
            break;
        }
        QString const number = QString::number(i).rightJustified(numberWidth, QLatin1Char(' '));
        g.DrawingColor(LineNumberColor);
        g.DrawText(number, NumbersRight - g.TextWidth(number), y);

        QString const& line = document.CurrentText.at(i);
        double const rowTop = std::trunc(y - h0 + 1);
        if (selected && i == document.SelLine) {
            g.DrawingColor(Background);
            g.FillRectangle(TextLeft, rowTop,
                            g.TextWidth(visiblePart(shownText(firstChars(line, document.SelPosition)))), h0 + 2);
        }
        if (selected && i == document.EditLine) {
            double const end =
                TextLeft + g.TextWidth(visiblePart(shownText(firstChars(line, document.EditPosition))));
            g.DrawingColor(Background);
            g.FillRectangle(end, rowTop, width - end, h0 + 2);
        }

        QString const shown = shownText(line);
        auto const shownWidth = std::int64_t(iscode ? layoutOf(shown).width : g.TextWidth(shown));
        if (shownWidth > width - TextLeft && shownWidth > widest) {
            widest = shownWidth;
            widestText = shown;
        }
        if (iscode) {
            drawCodeText(shown, std::int64_t(y), i);
        } else {
            g.DrawingColor(PlainText);
            g.DrawText(visiblePart(shown), TextLeft, y);
        }
    }

    // The horizontal range follows the widest line on screen: scrolled to its
    // maximum, its last characters stand at the right edge, two more to spare.
    if (widest > 0) {
        std::int64_t const n = TextChars::charCount(widestText);
        // The fewest first characters that reach the picture's right edge.
        std::int64_t low = 1;
        std::int64_t high = n;
        while (low < high) {
            std::int64_t const k = (low + high) / 2;
            if (g.TextWidth(firstChars(widestText, k)) + TextLeft >= imgNext->Width())
                high = k;
            else
                low = k + 1;
        }
        std::int64_t const hidden = n - low;
        // Setting the value repaints the view with it at once.
        if (hidden < ScrX()->Value() - 2)
            ScrX()->Value(int(hidden));
        ScrX()->MaximumValue(int(hidden + 2));
    } else {
        if (ScrX()->Value() > 0)
            ScrX()->Value(0);
        ScrX()->MaximumValue(0);
    }
    // The popup is filled and shown again over the new view.
    if (autoBoxStatus >= 0)
        drawAutoComp();
    CnvText()->Backdrop(imgNext);
}

Ctrl_CodeFinal::LineLayout const& Ctrl_CodeFinal::layoutOf(QString const& shown)
{
    if (auto const kept = layouts_.constFind(shown); kept != layouts_.constEnd())
        return *kept;
    if (auto const last = previousLayouts_.find(shown); last != previousLayouts_.end())
        return *layouts_.insert(shown, std::move(*last));
    ravik::Graphics const& g = imgNext->Graphics();
    LineLayout layout;
    layout.width = g.TextWidth(shown);
    std::vector<SyntaxHighlight::Piece> const pieces = SyntaxHighlight::pieces(shown);
    std::vector<qsizetype> starts;
    for (SyntaxHighlight::Piece const& piece : pieces)
        starts.push_back(piece.start);
    // Each piece where one drawing of the whole line puts it.
    std::vector<double> const offsets = g.TextOffsets(shown, starts);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        QString text = shown.mid(pieces[k].start, pieces[k].length);
        if (text.count(QLatin1Char(' ')) == text.size())
            continue;
        layout.runs.push_back({std::move(text), offsets[k], pieces[k].kind});
    }
    return *layouts_.insert(shown, std::move(layout));
}

void Ctrl_CodeFinal::drawCodeText(QString const& line, std::int64_t y, std::int64_t)
{
    ravik::Graphics& g = imgNext->Graphics();
    LineLayout const& layout = layoutOf(line);
    if (layout.width == 0)
        return;
    // The line as one picture of its measured width and the text's height
    // would show it: each piece at the width of everything before it, the
    // part left of the horizontal scroll cut off at the gutter.
    auto const lineWidth = int(layout.width);
    auto const lineHeight = int(g.TextHeight() + 4);
    // A line narrower than a pixel shows nothing.
    if (lineWidth <= 0 || lineHeight <= 0)
        return;
    double const scrolled = g.TextWidth(firstChars(line, ScrX()->Value()));
    if (scrolled >= lineWidth)
        return;
    double const top = double(y - lineHeight + 2);
    double const baselineY = top + lineHeight - 4;
    g.SaveState();
    g.ClipToRectangle(TextLeft, top, lineWidth - scrolled, lineHeight);
    for (LineLayout::Run const& run : layout.runs) {
        g.DrawingColor(pieceColor(int(run.kind)));
        g.DrawText(run.text, TextLeft - scrolled + run.start, baselineY);
    }
    g.RestoreState();
}

void Ctrl_CodeFinal::drawCursor()
{
    if (!imgNext || !currentEdit)
        return;
    ravik::Color const colour = cursorOn ? CursorColor : Background;
    cursorOn = !cursorOn;
    CEditData const& document = *currentEdit;
    if (document.EditLine < 0 || document.EditLine >= document.CurrentText.size())
        return;
    QString const prefix = shownText(firstChars(document.CurrentText.at(document.EditLine), document.EditPosition));
    // A cursor in the columns scrolled out at the left is not drawn, one at
    // the first visible column is.
    if (TextChars::charCount(prefix) < ScrX()->Value())
        return;
    ravik::Graphics& g = imgNext->Graphics();
    double const w = std::trunc(g.TextWidth(visiblePart(prefix)));
    if (w >= g.Width() - TextLeft)
        return;
    double const h = g.TextHeight();
    std::int64_t const row = document.EditLine - ScrY()->Value();
    g.DrawingColor(colour);
    g.DrawLine(TextLeft + w, baseline(row, h) + 2, TextLeft + w, baseline(row - 1, h) + 2);
    CnvText()->Backdrop(imgNext);
}

void Ctrl_CodeFinal::EditorTimer_Action()
{
    if (!imgNext || !currentEdit)
        return;
    // While text is selected the cursor does not blink and the undo count
    // stands still.
    if (currentEdit->SelPosition < 0) {
        drawCursor();
        if (historyTimeCounter == 4) {
            recordSnapshot(HistoryDepth);
            historyTimeCounter = -1;
        } else if (historyTimeCounter >= 0) {
            ++historyTimeCounter;
        }
    }
    // The recovery file follows every change at the same pause, selection
    // or not.
    if (recoveryTimeCounter >= 4)
        storeRecovery();
    else if (recoveryTimeCounter >= 0)
        ++recoveryTimeCounter;
}
