// The list box: its rows and cells, held and shown at a pace; the view,
// model and cell painting are in ListBoxView.h, ListBoxModel.h and
// ListBoxCellDelegate.h.
#include "ravik/ui/DesktopListBox.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/Pacer.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/ListBoxCellDelegate.h"
#include "ravik/ui/ListBoxModel.h"
#include "ravik/ui/ListBoxView.h"
#include "ravik/ui/Picture.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace ravik {

// Connections whose handlers use this object have handlers_ as their context, so destroying that
// one object cuts them all. The model is a child of the view and goes with it.
DesktopListBox::DesktopListBox()
    : DesktopUIControl(new ListBoxView(*this))
    , FontSettings(widget())
    , handlers_(std::make_unique<QObject>())
    , model_(new ListBoxModel(*this))
{
    QTreeView* tree = view();
    model_->setParent(tree);
    tree->setModel(model_);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setHeaderHidden(true);
    tree->header()->setSectionsMovable(false);
    // The last column takes what the others leave, however narrow (a check
    // column next to a wide text column); nothing scrolls sideways.
    tree->header()->setMinimumSectionSize(8);
    tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    tree->header()->setStretchLastSection(true);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nor does anything else: with no bar to scroll back, a row brought into
    // view or a click that drifts into the narrow last column (a check box)
    // would move the first column out of sight for good.
    QScrollBar* const sideways = tree->horizontalScrollBar();
    // Setting the range to zero emits the signal again, now with a maximum of 0, which ends the
    // repetition. The handler touches only the bar, so it may live as long as the view.
    QObject::connect(sideways, &QScrollBar::rangeChanged, tree, [sideways](int, int maximum) {
        if (maximum != 0)
            sideways->setRange(0, 0);
    });
    // The vertical bar coming or going changes the room the columns share.
    QObject::connect(tree->verticalScrollBar(), &QScrollBar::rangeChanged, handlers_.get(), [this](int, int maximum) {
        // Acts only when the bar comes or goes: a maximum going from 0 to 5 shares the widths out
        // again, one going from 5 to 6 does not.
        if ((maximum > 0) != verticalBarShown_) {
            verticalBarShown_ = maximum > 0;
            ColumnWidths(columnWidths_);
        }
    });
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree->setAllColumnsShowFocus(true);
    tree->setItemDelegate(new ListBoxCellDelegate(*this));
    // A random 64-bit number in base 16, drawn once for each list box, so two list boxes are very
    // unlikely to have the same mark.
    dragMark_ = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QObject::connect(tree, &QTreeView::doubleClicked, handlers_.get(), [this](QModelIndex const& index) {
        int const row = index.row();
        if (ColumnTypeAt(index.column()) == CellTypes::TextField)
            Guard([&] { EditCellAt(row, index.column()); });
        else
            Guard([&] { DoublePressed.Raise(*this, row); });
    });
    // This must follow setModel, which gives the view a new selection model.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, handlers_.get(),
                     [this] { selectionChanged(); });
}

DesktopListBox::~DesktopListBox()
{
    // The widget outlives this object until the event loop deletes it; cut
    // everything in it that reaches back here.
    handlers_.reset();
    closing_ = true;
    pacer_.reset();
    if (QTreeView* tree = view()) {
        // The open editor is closed while its own delegate is still in place. Then a plain
        // delegate replaces it, because the old one refers to this list box.
        static_cast<ListBoxCellDelegate*>(tree->itemDelegate())->closeOpen();
        tree->setItemDelegate(new QStyledItemDelegate(tree));
        static_cast<ListBoxView*>(tree)->detach();
        model_->detach();
    }
}

QTreeView* DesktopListBox::view() const
{
    return static_cast<QTreeView*>(widget());
}

// While showHeld is telling the view of several changes, the event is put off and raised once at
// the end, when the view has caught up. During a reset quiet_ suppresses it altogether.
void DesktopListBox::selectionChanged()
{
    if (showing_) {
        selectionChangedWhileShowing_ = true;
        return;
    }
    if (!quiet_)
        Guard([this] { SelectionChanged.Raise(*this); });
}

// 0 stands for no pacing, where each change is shown as it is made.
int DesktopListBox::UpdateInterval() const
{
    return pacer_ ? pacer_->Interval() : 0;
}

void DesktopListBox::UpdateInterval(int milliseconds)
{
    // Held changes are shown before their pacer goes, since nothing would bring them to the view
    // afterwards.
    catchUp();
    pacer_.reset();
    if (milliseconds > 0)
        pacer_ = std::make_unique<Pacer>(milliseconds, [this] { paceCame(); });
}

void DesktopListBox::paceCame()
{
    // Told of rows, the view lays all of them out again (a cost that grows
    // with the list), and it does so once more when its window paints with
    // the rows that came meanwhile. So while the view is shown, the held
    // changes wait for that paint and are shown there, with one layout.
    if (flushing_ || !view() || !view()->isVisible()) {
        // A hidden view does not paint, so waiting for a paint could hold the changes
        // indefinitely; and catchUp, which sets flushing_, needs them shown before it returns.
        showHeld();
        return;
    }
    showDue_ = true;
    view()->viewport()->update();
}

void DesktopListBox::HoldComingChanges()
{
    if (pacer_)
        pacer_->HoldComing();
}

// Decides whether a change is told to the view now or held. Callers that insert or remove rows
// must ask before they touch rows_, since the answer may first show older changes, and those must
// be told while the counts still fit them.
bool DesktopListBox::showsAtOnce()
{
    if (!pacer_)
        return true;
    // An open cell's editor finds its cell by the view's row numbers.
    if (editedRow_ >= 0) {
        catchUp();
        return true;
    }
    return !pacer_->Hold();
}

// A positive count means rows inserted at "at", a negative one rows removed from there on. Changes
// apply in order, so each position counts rows as they stand after the changes before it.
void DesktopListBox::hold(HeldChange change)
{
    // Changes the view can take as one are merged: rows inserted next to
    // rows just inserted, rows removed next to rows just removed. Rows
    // inserted before a held removal are told first, so that a list taking
    // its newest row at the top and dropping its last holds two changes,
    // not two per row.
    if (!held_.empty()) {
        HeldChange& last = held_.back();
        if (change.count > 0 && last.count < 0 && change.at <= last.at) {
            // The two are swapped and the removal moves down by the inserted rows. With 100 rows,
            // removing row 99 and then inserting at 0 becomes inserting at 0 and then removing row
            // 100. Both go through hold again, so that each can merge with its new neighbour.
            HeldChange removal = last;
            held_.pop_back();
            hold(change);
            removal.at += change.count;
            hold(removal);
            return;
        }
        // An insertion inside the last one or at either end of it extends it: two rows at 0
        // followed by one at 1 become three rows at 0.
        if (change.count > 0 && last.count > 0 && change.at >= last.at && change.at <= last.at + last.count) {
            last.count += change.count;
            return;
        }
        // The new removal must reach the place where the last one closed the gap. Rows 5 and 6
        // removed, then rows 3 and 4, become four rows removed from 3.
        if (change.count < 0 && last.count < 0 && change.at <= last.at && last.at <= change.at - change.count) {
            last.at = change.at;
            last.count += change.count;
            return;
        }
    }
    held_.push_back(change);
}

// Tells the view of the held changes in order, raising shownRows_ step by step until it matches
// rows_. The held state is emptied first, so that a change made meanwhile starts a new list and is
// not mixed into the one being told.
void DesktopListBox::showHeld()
{
    showDue_ = false;
    std::vector<HeldChange> changes;
    changes.swap(held_);
    // The model goes with the view, which may have gone with its window.
    if (!view())
        return;
    int const first = changedFirst_;
    int const last = changedLast_;
    changedFirst_ = -1;
    changedLast_ = -1;
    showing_ = true;
    selectionChangedWhileShowing_ = false;
    for (HeldChange const& change : changes) {
        if (change.count > 0) {
            model_->inserting(change.at, change.at + change.count - 1);
            // The count changes between the announcement and its end, as Qt's item models require.
            shownRows_ += change.count;
            model_->inserted();
        } else {
            // The count is negative here: four rows removed from 3 give 3 + 4 - 1 = 6 as the last
            // row.
            model_->removing(change.at, change.at - change.count - 1);
            shownRows_ += change.count;
            model_->removed();
        }
    }
    // Rows that came or went lay the whole view out again; changed cells
    // alone repaint their rows.
    if (changes.empty() && first >= 0)
        model_->rowsChanged(first, last);
    showing_ = false;
    if (selectionChangedWhileShowing_)
        selectionChanged();
}

// Brings the view level with rows_ at once. Changes whose pace has come but whose paint has not
// are no longer the pacer's concern, so showDue_ is looked at separately.
void DesktopListBox::catchUp() const
{
    if (!pacer_)
        return;
    flushing_ = true;
    pacer_->Flush();
    flushing_ = false;
    if (showDue_)
        const_cast<DesktopListBox*>(this)->showHeld();
}

// Between the pace and the paint the changes are still unknown to the view, so they count as held.
bool DesktopListBox::holdsChanges() const
{
    return pacer_ && (pacer_->Holding() || showDue_);
}

int DesktopListBox::RowHeight() const
{
    if (defaultRowHeight_ > 0)
        return defaultRowHeight_;
    return QFontMetrics(view()->font()).height() + 2 * ListBoxCellPadding;
}

// Zero or less returns to the height taken from the font. Uniform heights are set only with a
// fixed height; otherwise the view measures its rows.
void DesktopListBox::DefaultRowHeight(int pixels)
{
    defaultRowHeight_ = pixels > 0 ? pixels : -1;
    view()->setUniformRowHeights(defaultRowHeight_ > 0);
    // The view asks the delegate again for every row's size.
    view()->doItemsLayout();
}

// Valid rows run from 0 to RowCount() - 1, so an empty list refuses every row. Held rows count,
// because rows_ is changed at once and only the view lags behind.
void DesktopListBox::checkRow(int row) const
{
    if (row < 0 || row >= RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
}

void DesktopListBox::checkColumn(int column) const
{
    if (column < 0 || column >= columnCount_)
        throw OutOfBoundsException(QStringLiteral("column %1 of %2").arg(column).arg(columnCount_));
}

// There is at least one column: 0 or a negative count gives 1. columnCount_ changes between the
// two calls to the model, and the widths are then shared out for the new number.
void DesktopListBox::ColumnCount(int count)
{
    int const wanted = std::max(1, count);
    if (wanted == columnCount_)
        return;
    model_->columnsChanging(columnCount_, wanted);
    int const old = columnCount_;
    columnCount_ = wanted;
    model_->columnsChanged(old, wanted);
    ColumnWidths(columnWidths_);
}

void DesktopListBox::rowChanged(int row)
{
    if (showsAtOnce()) {
        model_->rowsChanged(row, row);
        return;
    }
    // With rows held the whole view is laid out anew when they are shown.
    if (held_.empty()) {
        // One span covers all changed rows: changes in rows 3 and 8 later repaint 3 to 8. The
        // first row is treated apart because -1, meaning none, would win every minimum.
        changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
        changedLast_ = std::max(changedLast_, row);
    }
}

// The row enters rows_ at once in either case; only telling the view may wait. The position must
// lie between 0 and RowCount(), which the callers see to.
void DesktopListBox::insertRow(Row row, int at)
{
    if (row.expandable)
        hierarchical_ = true;
    bool const now = showsAtOnce();
    if (now)
        model_->inserting(at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    if (now) {
        ++shownRows_;
        model_->inserted();
    } else {
        hold({at, 1});
    }
    lastAdded_ = at;
}

// Outside an expansion the row goes last. While a RowExpanded handler runs it goes under the
// expanded row: for row 2 at depth 0, the first two rows added become rows 3 and 4 at depth 1, and
// insertAt_ ends at 5.
void DesktopListBox::AddRow(QStringList const& cells)
{
    Row row;
    row.cells = cells;
    if (insertAt_ < 0) {
        insertRow(std::move(row), RowCount());
        return;
    }
    // The expansion handler may have removed rows: never insert past the end.
    row.depth = insertDepth_;
    insertAt_ = std::min(insertAt_, RowCount());
    insertRow(std::move(row), insertAt_++);
}

void DesktopListBox::AddExpandableRow(QString const& text)
{
    AddRow(QStringList{text});
    // AddRow may have put the row in the middle, under a row being expanded, so it is found
    // through lastAdded_. The view is repainted because the flag is set only after the row was
    // inserted.
    rows_[size_t(lastAdded_)].expandable = true;
    hierarchical_ = true;
    view()->viewport()->update();
}

// Here row may equal RowCount(), which appends. The depth is the caller's and a negative one
// becomes 0; the insertion point of a running expansion is not used.
void DesktopListBox::AddRowAt(int row, QStringList const& cells, int depth)
{
    if (row < 0 || row > RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
    Row added;
    added.cells = cells;
    added.depth = std::max(0, depth);
    insertRow(std::move(added), row);
}

void DesktopListBox::AddExpandableRowAt(int row, QString const& text, int depth)
{
    if (row < 0 || row > RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
    Row added;
    added.cells = QStringList{text};
    added.depth = std::max(0, depth);
    added.expandable = true;
    insertRow(std::move(added), row);
}

// The view is reset as a whole, so held changes are thrown away and not told: their row numbers
// would mean nothing to an empty list. SelectionChanged is not raised.
void DesktopListBox::RemoveAllRows()
{
    static_cast<ListBoxCellDelegate*>(view()->itemDelegate())->closeOpen();
    quiet_ = true;
    model_->resetting();
    rows_.clear();
    shownRows_ = 0;
    held_.clear();
    changedFirst_ = -1;
    changedLast_ = -1;
    if (pacer_)
        pacer_->Cancel();
    showDue_ = false;
    hierarchical_ = false;
    // An expansion under way has lost its row: later rows go last, at the top.
    insertAt_ = -1;
    model_->reset();
    quiet_ = false;
    lastAdded_ = -1;
}

// -1 means no sorting column, and Sort then does nothing.
void DesktopListBox::SortingColumn(int column)
{
    if (column != -1)
        checkColumn(column);
    sortingColumn_ = column;
}

// A column whose direction was never set sorts ascending.
DesktopListBox::SortDirections DesktopListBox::ColumnSortDirectionAt(int column) const
{
    checkColumn(column);
    auto const found = sortDirections_.find(column);
    return found == sortDirections_.end() ? SortDirections::Ascending : found->second;
}

void DesktopListBox::ColumnSortDirectionAt(int column, SortDirections direction)
{
    checkColumn(column);
    sortDirections_[column] = direction;
}

// Sorts the top-level rows by the text of the sorting column; the rows below each one keep their
// order. Cells compare as text, so "10" comes before "9".
void DesktopListBox::Sort()
{
    if (sortingColumn_ < 0 || sortingColumn_ >= columnCount_)
        return;
    SortDirections const direction = ColumnSortDirectionAt(sortingColumn_);
    if (direction == SortDirections::None)
        return;
    // Held changes carry row numbers from before the sort, so they are shown first. The editor is
    // closed because its row may move.
    catchUp();
    static_cast<ListBoxCellDelegate*>(view()->itemDelegate())->closeOpen();
    // Each top-level row moves with the rows under it.
    std::vector<std::vector<Row>> blocks;
    for (int row = 0; row < RowCount();) {
        int const end = childrenEnd(row);
        blocks.emplace_back(rows_.begin() + row, rows_.begin() + end);
        row = end;
    }
    int const column = sortingColumn_;
    auto const text = [column](std::vector<Row> const& block) {
        QStringList const& cells = block.front().cells;
        // A row with fewer cells than the sorting column sorts as empty text.
        return column < cells.size() ? cells[column] : QString();
    };
    std::stable_sort(blocks.begin(), blocks.end(), [&](auto const& a, auto const& b) {
        QString const left = text(a);
        QString const right = text(b);
        // Case matters only between texts that are otherwise equal: "Apple" comes before "apple"
        // when ascending. Fully equal texts keep their former order, since the sort is stable.
        int order = left.compare(right, Qt::CaseInsensitive);
        if (order == 0)
            order = left.compare(right, Qt::CaseSensitive);
        return direction == SortDirections::Ascending ? order < 0 : order > 0;
    });
    quiet_ = true;
    model_->resetting();
    rows_.clear();
    for (auto& block : blocks)
        for (Row& row : block)
            rows_.push_back(std::move(row));
    model_->reset();
    quiet_ = false;
}

// Returns the row after the last one below this row, which is row + 1 if it has none. With depths
// 0, 1, 2, 1, 0 the answer is 4 for row 0 and 3 for row 1.
int DesktopListBox::childrenEnd(int row) const
{
    int end = row + 1;
    while (end < RowCount() && rows_[size_t(end)].depth > rows_[size_t(row)].depth)
        ++end;
    return end;
}

// Removes the rows from first up to but not including end. An empty span does nothing, as when a
// row without children collapses.
void DesktopListBox::removeRows(int first, int end)
{
    if (end <= first)
        return;
    bool const now = showsAtOnce();
    if (now)
        model_->removing(first, end - 1);
    rows_.erase(rows_.begin() + first, rows_.begin() + end);
    if (now) {
        shownRows_ -= end - first;
        model_->removed();
    } else {
        hold({first, first - end});
    }
    // Keep an expansion's insertion point on the rows it belongs to.
    if (insertAt_ > first)
        insertAt_ = std::max(first, insertAt_ - (end - first));
}

// The rows below it go too, so that none is left without its parent.
void DesktopListBox::RemoveRowAt(int row)
{
    checkRow(row);
    removeRows(row, childrenEnd(row));
}

// The column need not exist yet: types can be set before ColumnCount, and the columns skipped over
// get Default.
void DesktopListBox::ColumnTypeAt(int column, CellTypes type)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    if (columnTypes_.size() <= size_t(column))
        columnTypes_.resize(size_t(column) + 1, CellTypes::Default);
    columnTypes_[size_t(column)] = type;
}

DesktopListBox::CellTypes DesktopListBox::ColumnTypeAt(int column) const
{
    return column >= 0 && size_t(column) < columnTypes_.size() ? columnTypes_[size_t(column)] : CellTypes::Default;
}


// A bad row throws, but a column without a cell gives empty text, since rows may hold fewer cells
// than there are columns.
QString DesktopListBox::CellTextAt(int row, int column) const
{
    checkRow(row);
    QStringList const& cells = rows_[size_t(row)].cells;
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

void DesktopListBox::CellTextAt(int row, int column, QString const& text)
{
    checkRow(row);
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    QStringList& cells = rows_[size_t(row)].cells;
    // Missing cells are filled with empty text: setting column 3 of a row with one cell leaves it
    // with four.
    while (cells.size() <= column)
        cells.append(QString());
    cells[column] = text;
    rowChanged(row);
}

bool DesktopListBox::CellCheckBoxValueAt(int row, int column) const
{
    checkRow(row);
    auto const& checks = rows_[size_t(row)].checks;
    auto const found = checks.find(column);
    return found != checks.end() && found->second;
}

// Storing a value, even false, also makes the cell a check box, unless it has a type of its own;
// see CellTypeAt.
void DesktopListBox::CellCheckBoxValueAt(int row, int column, bool checked)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].checks[column] = checked;
    rowChanged(row);
}

bool DesktopListBox::CellIsCheckBox(int row, int column) const
{
    return CellTypeAt(row, column) == CellTypes::CheckBox;
}

// The cell's own type comes first, then a stored check value, then the column's type. An own type
// of Default counts as none and lets the others decide.
DesktopListBox::CellTypes DesktopListBox::CellTypeAt(int row, int column) const
{
    checkRow(row);
    Row const& r = rows_[size_t(row)];
    if (auto const own = r.types.find(column); own != r.types.end() && own->second != CellTypes::Default)
        return own->second;
    if (r.checks.contains(column))
        return CellTypes::CheckBox;
    return ColumnTypeAt(column);
}

void DesktopListBox::CellTypeAt(int row, int column, CellTypes type)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].types[column] = type;
    rowChanged(row);
}

// The value is stored before CellAction is raised, so a handler reads the new state. Setting the
// value directly raises no event.
void DesktopListBox::toggleCheckBox(int row, int column)
{
    CellCheckBoxValueAt(row, column, !CellCheckBoxValueAt(row, column));
    CellAction.Raise(*this, row, column);
}

Variant DesktopListBox::CellTagAt(int row, int column) const
{
    checkRow(row);
    auto const& tags = rows_[size_t(row)].cellTags;
    auto const found = tags.find(column);
    return found == tags.end() ? Variant() : found->second;
}

// Setting a tag repaints the row, unlike RowTagAt, which only stores its value.
void DesktopListBox::CellTagAt(int row, int column, Variant const& tag)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].cellTags[column] = tag;
    // Paint handlers draw from cell tags.
    rowChanged(row);
}

bool DesktopListBox::CellBoldAt(int row, int column) const
{
    checkRow(row);
    auto const& bolds = rows_[size_t(row)].bolds;
    auto const found = bolds.find(column);
    return found != bolds.end() && found->second;
}

void DesktopListBox::CellBoldAt(int row, int column, bool bold)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].bolds[column] = bold;
    rowChanged(row);
}

bool DesktopListBox::CellItalicAt(int row, int column) const
{
    checkRow(row);
    auto const& italics = rows_[size_t(row)].italics;
    auto const found = italics.find(column);
    return found != italics.end() && found->second;
}

void DesktopListBox::CellItalicAt(int row, int column, bool italic)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].italics[column] = italic;
    rowChanged(row);
}

DesktopListBox::Alignments DesktopListBox::CellAlignmentAt(int row, int column) const
{
    checkRow(row);
    auto const& alignments = rows_[size_t(row)].alignments;
    auto const found = alignments.find(column);
    return found == alignments.end() ? Alignments::Default : found->second;
}

void DesktopListBox::CellAlignmentAt(int row, int column, Alignments alignment)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].alignments[column] = alignment;
    rowChanged(row);
}

QString DesktopListBox::CellTooltipAt(int row, int column) const
{
    checkRow(row);
    auto const& tips = rows_[size_t(row)].cellTooltips;
    auto const found = tips.find(column);
    return found == tips.end() ? QString() : found->second;
}

// Nothing visible in the row changes, so the view is not told.
void DesktopListBox::CellTooltipAt(int row, int column, QString const& text)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].cellTooltips[column] = text;
}

Variant DesktopListBox::RowTagAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].tag;
}

void DesktopListBox::RowTagAt(int row, Variant const& tag)
{
    checkRow(row);
    rows_[size_t(row)].tag = tag;
}

int DesktopListBox::RowDepthAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].depth;
}

bool DesktopListBox::RowExpandableAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].expandable;
}

void DesktopListBox::RowExpandableAt(int row, bool expandable)
{
    checkRow(row);
    // Collapsing must come first, because RowExpandedAt ignores a row that is not expandable and
    // its children would stay. RowCollapsed is raised if the row was expanded.
    if (!expandable)
        RowExpandedAt(row, false);
    rows_[size_t(row)].expandable = expandable;
    hierarchical_ = hierarchical_ || expandable;
    rowChanged(row);
    view()->viewport()->update();
}

bool DesktopListBox::RowExpandedAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].expanded;
}

// Children exist only while their row is expanded: the RowExpanded handler adds them with AddRow,
// and collapsing removes them, so the handler fills the row anew each time. Setting the present
// state again raises nothing.
void DesktopListBox::RowExpandedAt(int row, bool expanded)
{
    checkRow(row);
    Row& r = rows_[size_t(row)];
    if (!r.expandable || r.expanded == expanded)
        return;
    // Set before the event, so that a handler expanding the same row again returns at once.
    r.expanded = expanded;
    rowChanged(row);
    if (!expanded) {
        removeRows(row + 1, childrenEnd(row));
        RowCollapsed.Raise(*this, row);
        return;
    }
    int const savedAt = insertAt_;
    int const savedDepth = insertDepth_;
    int const rowsBefore = RowCount();
    insertAt_ = row + 1;
    // The reference r is last used here: rows added by the handler can move the storage of rows_.
    insertDepth_ = r.depth + 1;
    // A row expanded while another one is filled: the outer filling goes on
    // after this row's children.
    auto restore = [&] {
        // Say the outer filling stood at 5 and row 4 gets three children at 5 to 7: it goes on at
        // 5 + 3 = 8. An insertion point at or above the row, or -1 for none, stays as it was.
        insertAt_ = savedAt > row ? std::max(row + 1, savedAt + RowCount() - rowsBefore) : savedAt;
        insertDepth_ = savedDepth;
    };
    try {
        RowExpanded.Raise(*this, row);
    } catch (...) {
        // Without this, a throwing handler would leave later AddRow calls going under this row.
        restore();
        throw;
    }
    restore();
}

std::shared_ptr<Picture> DesktopListBox::RowImageAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].image;
}

void DesktopListBox::RowImageAt(int row, std::shared_ptr<Picture> picture)
{
    checkRow(row);
    rows_[size_t(row)].image = std::move(picture);
    rowChanged(row);
}


} // namespace ravik
