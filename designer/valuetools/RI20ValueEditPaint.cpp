// The value tree editor's painting: placeholders for script values and for
// texts too long for their cell, red names for constant entries, and the
// fitting of the name column after a paint; and the list's plain events.
#include "designer/valuetools/RI20ValueEdit.h"

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Graphics.h"

namespace {

using CellTypes = ravik::DesktopListBox::CellTypes;

constexpr int NothingMeasured = -9999;
// The room kept right of the widest name.
constexpr int NameMargin = 15;
// The value column keeps more than this.
constexpr int ValueColumnRoom = 50;

} // namespace

bool RI20ValueEdit::LBEntries_PaintCellBackground(ravik::Graphics&, int, int)
{
    return false;
}

bool RI20ValueEdit::LBEntries_PaintCellText(ravik::Graphics& g, int row, int column, int, int)
{
    ravik::DesktopListBox& list = *lbEntries_;
    if (column != 0) {
        if (list.CellTypeAt(row, column) != CellTypes::TextField || rowIsSecret(row))
            return false;
        std::shared_ptr<RI20::Value> const value = rowValue(row);
        bool const isCode = value && value->IsMacroElement();
        QString const text = list.CellTextAt(row, column);
        bool const tooLong = g.TextWidth(text) > g.Width() || text.contains(QLatin1Char('\n'));
        if (isCode || tooLong) {
            list.CellTagAt(row, column, ravik::Variant(text));
            list.CellTypeAt(row, column, CellTypes::Normal);
            list.CellTextAt(row, column, isCode ? QStringLiteral("x+1..") : QStringLiteral("abc.."));
            list.CellBoldAt(row, column, true);
        }
        return false;
    }

    // Setting a cell's tag repaints its row: only a new indentation is set.
    ravik::Variant const indentation(double(firstColumnWidth()) - g.Width());
    if (!(list.CellTagAt(row, 0) == indentation))
        list.CellTagAt(row, 0, indentation);
    std::shared_ptr<RI20::Value> const value = rowValue(row);
    if (value && value->IsConst())
        g.DrawingColor(ravik::Color::RGB(255, 0, 0));
    int const overflow = int(int(g.TextWidth(list.CellTextAt(row, 0))) - (g.Width() - NameMargin));
    if (overflow > widthChange) {
        widthChange = overflow;
        if (timerActive == 0)
            refreshTimer_->RunMode(ravik::Timer::RunModes::Single);
        timerActive = 1;
    }
    return false;
}

void RI20ValueEdit::fitNameColumn()
{
    ravik::DesktopListBox const& list = *lbEntries_;
    if (list.RowCount() == 0)
        return;
    // The width at which painting finds no name over its margin: the text
    // measured from the cell's edge, 2 pixels of it already in.
    int const needed = list.ColumnTextWidth(0) + NameMargin - 4;
    widthChange = needed - shownFirstColumnWidth();
    RefreshTimer_Action();
}

void RI20ValueEdit::RefreshTimer_Action()
{
    timerActive = 0;
    if (widthChange == NothingMeasured)
        return;
    if (widthChange == 0) {
        widthChange = NothingMeasured;
        return;
    }
    int const width = firstColumnWidth() + widthChange;
    if (width > 0 && width < lbEntries_->Width() - ValueColumnRoom)
        lbEntries_->ColumnWidths(QString::number(width));
    if (codeEdit_->Enabled())
        placeCodeEditor();
    widthChange = NothingMeasured;
}

void RI20ValueEdit::LBEntries_RowExpanded(int row)
{
    expand(row);
    offerRecovered();
}

void RI20ValueEdit::LBEntries_DoublePressed()
{
    ravik::DesktopListBox& list = *lbEntries_;
    if (doubleRow < 0 || doubleRow > list.LastRowIndex() || list.CellTypeAt(doubleRow, 0) != CellTypes::TextField)
        return;
    int const row = doubleRow;
    doubleRow = -1;
    list.EditCellAt(row, 0);
}

void RI20ValueEdit::LBEntries_SelectionChanged()
{
    SelectionChanged.Raise();
}
