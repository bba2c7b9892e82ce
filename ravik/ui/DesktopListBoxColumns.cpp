// The list box's columns, header, selection, scrolling, border and
// context menu.
#include "ravik/ui/DesktopListBox.h"

#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/ListBoxCellDelegate.h"
#include "ravik/ui/ListBoxModel.h"

#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace ravik {

// Keeps the text as given, so that sizeChanged can work the percentages out again, then parses it
// into one width per column. With three columns in a list 400 wide, "25%,80,*" gives 100, 80 and
// -1. Parts beyond the column count are ignored.
void DesktopListBox::ColumnWidths(QString const& widths)
{
    columnWidths_ = widths;
    QStringList const parts = widths.split(QLatin1Char(','));
    // -1 stands for a column without a usable width: a "*", an empty or unreadable part, a
    // negative number or no part at all. The last loop skips such columns, so they keep the width
    // the view gives them.
    std::vector<int> sized(size_t(columnCount_), -1);
    for (int column = 0; column < parts.size() && column < columnCount_; ++column) {
        QString const part = parts[column].trimmed();
        bool ok = false;
        int pixels = 0;
        if (part.endsWith(QLatin1Char('%'))) {
            double const percent = part.chopped(1).toDouble(&ok);
            pixels = int(std::max(0, Width()) * percent / 100);
        } else {
            pixels = part.toInt(&ok);
        }
        if (ok && pixels >= 0)
            sized[size_t(column)] = pixels;
    }
    // The widths are meant for scroll bars that float over the rows. Here a
    // vertical bar takes room of its own, which would all come out of the
    // last column (often a narrow check column); the widest sized column
    // gives it up instead.
    QScrollBar const* const bar = view()->verticalScrollBar();
    // Only a last column without a width of its own would lose room to the bar; when it has one,
    // the widths stay as given.
    bool const lastStretches = sized.back() < 0 || parts.size() < columnCount_;
    if (lastStretches && bar->maximum() > 0 && view()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        auto widest = std::max_element(sized.begin(), sized.end());
        int const room = bar->sizeHint().width();
        // The widest column gives way only if more than the bar's own width is left to it. With a
        // bar of 16, a column of 100 becomes 84 and one of 32 stays. The test also fails for -1,
        // when no column was sized.
        if (*widest > 2 * room)
            *widest -= room;
    }
    for (int column = 0; column < columnCount_; ++column)
        if (sized[size_t(column)] >= 0)
            view()->setColumnWidth(column, sized[size_t(column)]);
}

int DesktopListBox::ColumnWidthAt(int column) const
{
    catchUp();
    checkColumn(column);
    return view()->columnWidth(column);
}

// Measures every row, so its cost grows with the list. The heading is not counted, and an empty
// list gives 0.
int DesktopListBox::ColumnTextWidth(int column) const
{
    catchUp();
    checkColumn(column);
    auto const* delegate = static_cast<ListBoxCellDelegate*>(view()->itemDelegate());
    QStyle const* const style = view()->style();
    int widest = 0;
    for (int row = 0; row < RowCount(); ++row) {
        // Bold and italic are set per cell because they change how wide the same text runs.
        QFont font = view()->font();
        font.setBold(CellBoldAt(row, column));
        font.setItalic(CellItalicAt(row, column));
        // Laid out from x = 0, textLeft is simply the room taken before the text; the rectangle's
        // size stands for no real cell.
        int const textLeft = delegate->layout(row, column, QRect(0, 0, 1, 1), style).textLeft;
        widest = std::max(widest, textLeft + QFontMetrics(font).horizontalAdvance(CellTextAt(row, column)) + ListBoxCellPadding);
    }
    return widest;
}

// Only percentages depend on the list's width, so a list without any is left alone. With one, the
// whole text is applied again, pixel widths included.
void DesktopListBox::sizeChanged(QSize)
{
    if (columnWidths_.contains(QLatin1Char('%')))
        ColumnWidths(columnWidths_);
}

QString DesktopListBox::HeaderAt(int column) const
{
    return column >= 0 && column < headings_.size() ? headings_[column] : QString();
}

void DesktopListBox::HeaderAt(int column, QString const& heading)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    // Fills the gap with empty headings: setting column 3 first makes four entries, 0 to 2 empty.
    // The column is not held against ColumnCount.
    while (headings_.size() <= column)
        headings_.append(QString());
    headings_[column] = heading;
    model_->headingsChanged();
}

bool DesktopListBox::HasHeader() const
{
    return !view()->isHeaderHidden();
}

void DesktopListBox::HasHeader(bool shown)
{
    view()->setHeaderHidden(!shown);
}

void DesktopListBox::SelectionType(SelectionTypes type)
{
    selectionType_ = type;
    view()->setSelectionMode(type == SelectionTypes::Multiple ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
}

bool DesktopListBox::RowSelectedAt(int row) const
{
    catchUp();
    checkRow(row);
    return view()->selectionModel()->isSelected(model_->index(row, 0));
}

void DesktopListBox::RowSelectedAt(int row, bool selected)
{
    catchUp();
    checkRow(row);
    // The selection model does not enforce the view's single mode: a plain Select would add a
    // second row. SelectedRowIndex clears the old selection first.
    if (selected && selectionType_ == SelectionTypes::Single) {
        SelectedRowIndex(row);
        return;
    }
    auto const flags = (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
    view()->selectionModel()->select(model_->index(row, 0), flags);
}

int DesktopListBox::SelectedRowCount() const
{
    catchUp();
    int count = 0;
    for (int row = 0; row < RowCount(); ++row)
        count += view()->selectionModel()->isSelected(model_->index(row, 0)) ? 1 : 0;
    return count;
}

int DesktopListBox::SelectedRowIndex() const
{
    catchUp();
    int first = -1;
    // The ranges come in no promised row order, so the smallest top is sought: 5 to 7 and 2 to 3
    // give 2.
    for (QItemSelectionRange const& range : view()->selectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

void DesktopListBox::SelectedRowIndex(int row)
{
    catchUp();
    if (row == -1) {
        // Clears the selection but leaves the view's current row where it was.
        view()->selectionModel()->clearSelection();
        return;
    }
    checkRow(row);
    // Moves the current row too, so keyboard movement goes on from here.
    view()->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int DesktopListBox::ScrollPosition() const
{
    catchUp();
    QModelIndex const top = view()->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

void DesktopListBox::ScrollPosition(int row)
{
    catchUp();
    // With no rows the clamp below would get an upper bound of -1, under its lower one, which
    // std::clamp does not allow.
    if (RowCount() == 0)
        return;
    // Rows out of range are clamped, not refused: of 10 rows, 50 scrolls to row 9 and -3 to row 0.
    // Near the end the row may stay below the top, as the view scrolls no further than its range.
    view()->scrollTo(model_->index(std::clamp(row, 0, LastRowIndex()), 0), QAbstractItemView::PositionAtTop);
}


bool DesktopListBox::HasBorder() const
{
    return view()->frameShape() != QFrame::NoFrame;
}

void DesktopListBox::HasBorder(bool border)
{
    view()->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void DesktopListBox::AllowFocusRing(bool allow)
{
    allowFocusRing_ = allow;
    view()->setAttribute(Qt::WA_MacShowFocusRect, allow);
    view()->viewport()->update();
}

bool DesktopListBox::ShowContextualMenu(int x, int y)
{
    // Shared, so that the handler may hand the base item on as a menu.
    auto const base = std::make_shared<DesktopMenuItem>();
    ConstructContextualMenu.Raise(*this, *base, x, y);
    // The entries decide whether a menu pops up; the handler's own answer is not looked at.
    if (base->Count() == 0)
        return false;
    std::shared_ptr<DesktopMenuItem> const chosen = base->PopUp();
    // When nothing was chosen the handler is not raised and the result is false.
    return chosen && ContextualMenuItemSelected.Raise(*this, *chosen);
}


} // namespace ravik
