#pragma once

#include "ravik/core/Variant.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/FontSettings.h"

#include <QPointer>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class QLineEdit;
class QMimeData;
class QObject;
class QTreeView;

namespace ravik {

class DesktopListBox;
class DesktopMenuItem;
class Graphics;
class ListBoxModel;
class Pacer;
class ListBoxView;
class Picture;

// The text field of a cell being edited in place (the list's
// ActiveTextControl). Its place is in the list's coordinates. It lives as
// long as the cell stays open; afterwards it reads as empty and ignores
// changes.
class ListBoxTextField {
public:
    explicit ListBoxTextField(QLineEdit* field);

    // Setting the text counts as a change of the cell: the cell takes it and
    // CellTextChanged is raised, as for a keystroke.
    QString Text() const;
    void Text(QString const& text);
    int Left() const;
    int Width() const;
    void Width(int width);

private:
    QLineEdit* open() const;

    QPointer<QLineEdit> field_;
};

// The framework's list box: rows of cells, addressed by their flat index.
// Hierarchy is flat too: an expandable row's children are the rows that
// follow it with a greater depth. Expanding a row raises RowExpanded, whose
// handler adds the children with AddRow (they go right after the row, one
// level deeper); collapsing removes them again. The rows live here; a table
// model shows them to a Qt view and a delegate paints each cell.
class DesktopListBox : public DesktopUIControl, public FontSettings {
public:
    DesktopListBox();
    ~DesktopListBox() override;

    int ColumnCount() const { return columnCount_; }
    void ColumnCount(int count);
    // The height of every row in pixels; -1 (the default) lets each row
    // take the height its contents need.
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void DefaultRowHeight(int pixels);
    // The height of a row of plain text: the default row height when one is
    // set, else what the list's font needs.
    int RowHeight() const;

    // The least time in milliseconds between two updates of the view while
    // the rows change in quick succession (a list that takes a row per
    // message); 0, the default, updates the view at every change. The rows
    // change at once: only their showing waits, and reading the selection,
    // the scroll position or a cell's editor, or input on the list, brings
    // the view up to date first.
    int UpdateInterval() const;
    void UpdateInterval(int milliseconds);
    // The changes from now on wait for the update interval even after a
    // quiet one: a run of rows is known to begin (a transfer's messages),
    // and its first row need not be shown alone. A list that updates at
    // every change shows them at once.
    void HoldComingChanges();

    // Adds a row of cells (the first cell is column 0). While a row is being
    // expanded the new row becomes its last child; otherwise it goes last.
    void AddRow(QStringList const& cells);
    void AddExpandableRow(QString const& text);
    // Inserts a row before that row (RowCount appends) at that depth; the
    // rows from there on move down.
    void AddRowAt(int row, QStringList const& cells, int depth = 0);
    void AddExpandableRowAt(int row, QString const& text, int depth = 0);
    int LastAddedRowIndex() const { return lastAdded_; }
    int RowCount() const { return int(rows_.size()); }
    // -1 when the list is empty.
    int LastRowIndex() const { return RowCount() - 1; }
    void RemoveAllRows();
    // Removes the row and, when it is expanded, its children.
    void RemoveRowAt(int row);

    // OutOfBoundsException outside the rows; a column beyond a row's cells
    // reads as the empty text.
    QString CellTextAt(int row, int column) const;
    void CellTextAt(int row, int column, QString const& text);
    // A cell given a check-box value shows as a check box from then on
    // (unless its cell type says otherwise). A click on the box turns it
    // over and raises CellAction.
    bool CellCheckBoxValueAt(int row, int column) const;
    void CellCheckBoxValueAt(int row, int column, bool checked);
    // Whether the cell's type is CheckBox.
    bool CellIsCheckBox(int row, int column) const;
    // A value kept with a cell; nothing until one is set.
    Variant CellTagAt(int row, int column) const;
    void CellTagAt(int row, int column, Variant const& tag);
    // A cell drawn in bold; none is at first.
    bool CellBoldAt(int row, int column) const;
    void CellBoldAt(int row, int column, bool bold);
    // A cell drawn in italics; none is at first.
    bool CellItalicAt(int row, int column) const;
    void CellItalicAt(int row, int column, bool italic);
    // Where a cell's text sits in its cell; Default is the left.
    enum class Alignments { Default = 0, Left = 1, Center = 2, Right = 3 };
    Alignments CellAlignmentAt(int row, int column) const;
    void CellAlignmentAt(int row, int column, Alignments alignment);
    // The text shown when the pointer rests on the cell; none while empty.
    QString CellTooltipAt(int row, int column) const;
    void CellTooltipAt(int row, int column, QString const& text);
    Variant RowTagAt(int row) const;
    void RowTagAt(int row, Variant const& tag);
    int RowDepthAt(int row) const;
    bool RowExpandableAt(int row) const;
    // Marks a row as one with children (a disclosure triangle) or takes the
    // mark away; taking it from an expanded row collapses the row first.
    void RowExpandableAt(int row, bool expandable);
    bool RowExpandedAt(int row) const;
    void RowExpandedAt(int row, bool expanded);

    // The picture drawn at the start of a row; nullptr for none.
    std::shared_ptr<Picture> RowImageAt(int row) const;
    void RowImageAt(int row, std::shared_ptr<Picture> picture);

    // The column widths as given (pixels, percentages of the list's width
    // or "*" shares, separated by commas); pixel and percentage widths are
    // applied, percentages again whenever the list changes size.
    QString ColumnWidths() const { return columnWidths_; }
    void ColumnWidths(QString const& widths);
    // The width the column has now, in pixels: the one given, less the room
    // of a vertical scroll bar where it took that room from this column.
    int ColumnWidthAt(int column) const;
    // The width the column needs to show the text of each of its cells
    // whole, with the indentation, triangles, pictures and check boxes
    // before it.
    int ColumnTextWidth(int column) const;
    // A column's heading; the empty text for a column without one.
    QString HeaderAt(int column) const;
    void HeaderAt(int column, QString const& heading);
    // Whether the header row shows; it does not at first.
    bool HasHeader() const;
    void HasHeader(bool shown);

    // Sorting by one column's text, letter case ignored first and then
    // heeded, so the order is the same each time. SortingColumn -1 (the
    // start) sorts nothing; Sort puts the top-level rows, each with the rows
    // under it, in order, keeps the order of rows whose texts are equal and
    // leaves no row selected.
    enum class SortDirections { Ascending = 1, None = 0, Descending = -1 };
    int SortingColumn() const { return sortingColumn_; }
    void SortingColumn(int column);
    SortDirections ColumnSortDirectionAt(int column) const;
    void ColumnSortDirectionAt(int column, SortDirections direction);
    void Sort();

    // Single: one row at most. Multiple: the user extends the selection
    // with Shift and Ctrl, and selecting a row by code adds it.
    enum class SelectionTypes { Single = 0, Multiple = 1 };
    SelectionTypes SelectionType() const { return selectionType_; }
    void SelectionType(SelectionTypes type);
    // Whether the row is selected; in a single selection, selecting one
    // moves the selection.
    bool RowSelectedAt(int row) const;
    void RowSelectedAt(int row, bool selected);
    int SelectedRowCount() const;

    // The first selected row; -1: no selection. Setting a row selects only
    // that row; -1 clears the selection.
    int SelectedRowIndex() const;
    void SelectedRowIndex(int row);

    // The first row shown at the top; setting it scrolls there.
    int ScrollPosition() const;
    void ScrollPosition(int row);

    // How a cell shows and takes input. A check-box cell draws a box that a
    // click turns over. A text-field column is edited in place: a double
    // click opens a cell of such a column. EditCellAt opens any cell's
    // editor. A cell's own type, when set, wins over its column's; Default
    // leaves a cell to its column (and to a check-box value given to it).
    //
    // While a cell is open, every change of its text goes into the cell and
    // raises CellTextChanged. CellFocusReceived comes when its field takes
    // the focus, CellFocusLost when the cell closes (its text stored), also
    // before a press on the list that closed it is reported. Return and Tab
    // in an open editor first close it, then raise CellKeyDown with the row,
    // column and key ("\r" or "\t"), which may open another cell; Escape
    // closes it as it is.
    enum class CellTypes { Default = 0, Normal = 1, CheckBox = 2, TextField = 3 };
    void ColumnTypeAt(int column, CellTypes type);
    CellTypes ColumnTypeAt(int column) const;
    CellTypes CellTypeAt(int row, int column) const;
    void CellTypeAt(int row, int column, CellTypes type);
    void EditCellAt(int row, int column);
    // The cell being edited; -1 when none.
    int EditedRow() const { return editedRow_; }
    int EditedColumn() const { return editedColumn_; }
    // The open cell's text field; nullptr while no cell is open.
    std::shared_ptr<ListBoxTextField> ActiveTextControl() const;

    // Dragging: with AllowRowDragging a row dragged out raises DragRow,
    // whose handler fills the drag item and answers true to start the drag.
    // With AllowRowReordering a row dropped back into the list raises
    // DragReorderRows; unless that answers true the list moves the row (with
    // its children) there itself.
    bool AllowRowDragging() const { return allowRowDragging_; }
    void AllowRowDragging(bool allow);
    bool AllowRowReordering() const { return allowRowReordering_; }
    void AllowRowReordering(bool allow);
    // Drops are taken only of what is accepted: text, or raw data of a kind.
    void AcceptTextDrop();
    void AcceptRawDataDrop(QString const& kind);
    // Drops of files of the filter's types; the wildcard type "????" takes
    // every file. The drag's first item decides.
    void AcceptFileDrop(QString const& filter);
    // The data a drag of that row carries (DragRow's item included);
    // nullptr when DragRow refuses and the list cannot reorder.
    std::unique_ptr<QMimeData> rowMimeData(int row);

    // The frame around the list; shown at first.
    bool HasBorder() const;
    void HasBorder(bool border);
    // Whether the list marks that it has the keyboard focus; it does at first.
    bool AllowFocusRing() const { return allowFocusRing_; }
    void AllowFocusRing(bool allow);

    // A right click (or the menu key): ConstructContextualMenu fills the base
    // item; when it holds entries they pop up at (x, y) and the entry chosen
    // goes to ContextualMenuItemSelected. True when an entry was chosen and
    // handled.
    bool ShowContextualMenu(int x, int y);

    Event<void(DesktopListBox&)> SelectionChanged;
    // The list has taken or lost the keyboard focus.
    Event<void(DesktopListBox&)> FocusReceived;
    Event<void(DesktopListBox&)> FocusLost;
    Event<bool(DesktopListBox&, int row, int column, QString key)> CellKeyDown;
    // A key while the list has the focus and no cell is edited; true keeps
    // the list from handling it (and Tab from moving the focus on). Keys
    // without text come as the framework's control characters (arrows 28
    // to 31, Return 13, Delete 127 ...).
    Event<bool(DesktopListBox&, QString key)> KeyDown;
    // A mouse press in a cell, at (x, y) inside the cell, the second press
    // of a double click included; true consumes it (no selection, no box
    // or triangle handling and, for a second press, no double click
    // follows).
    Event<bool(DesktopListBox&, int row, int column, int x, int y)> CellPressed;
    // The release of a left press that CellPressed consumed, with the row
    // and column under the release point: row -1 below the rows, column -1
    // beside the columns. Handled, the release goes no further.
    Event<void(DesktopListBox&, int row, int column)> CellReleased;
    Event<void(DesktopListBox&, int row, int column)> CellTextChanged;
    Event<void(DesktopListBox&, int row, int column)> CellFocusReceived;
    Event<void(DesktopListBox&, int row, int column)> CellFocusLost;
    // The wheel over the list at (x, y) in the list's coordinates; the
    // deltas count lines, positive down and to the right. True keeps the
    // list from scrolling.
    Event<bool(DesktopListBox&, int x, int y, int deltaX, int deltaY)> MouseWheel;
    // The user turned a check box over; the cell holds the new value.
    Event<void(DesktopListBox&, int row, int column)> CellAction;
    // A double click on a row.
    Event<void(DesktopListBox&, int row)> DoublePressed;
    Event<void(DesktopListBox&, int)> RowExpanded;
    Event<void(DesktopListBox&, int)> RowCollapsed;
    // Cell painting, in the cell's coordinates. A background handler that
    // answers true replaces the list's background and selection drawing;
    // a text handler that answers true replaces the text, and otherwise the
    // list draws the text at (x, y) (its baseline) in the drawing colour the
    // handler left. In column 0 the text handler's context starts after the
    // indentation, the disclosure triangle and the row's picture, so its
    // width is what the cell leaves for the text; its font is the cell's.
    Event<bool(DesktopListBox&, Graphics&, int row, int column)> PaintCellBackground;
    Event<bool(DesktopListBox&, Graphics&, int row, int column, int x, int y)> PaintCellText;
    Event<bool(DesktopListBox&, DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    Event<bool(DesktopListBox&, DesktopMenuItem& item)> ContextualMenuItemSelected;
    Event<bool(DesktopListBox&, DragItem& item, int row)> DragRow;
    // A dragged row dropped to stand before row newPosition (RowCount: at the
    // end), under parentRow (-1: at the top level); true refuses the move.
    Event<bool(DesktopListBox&, int newPosition, int parentRow)> DragReorderRows;
    Event<void(DesktopListBox&, DragItem& item, DragItem::Types action)> DropObject;
    // A drop that is no reordered row, raised before DropObject: the row it
    // landed on, or -1 below the rows.
    Event<void(DesktopListBox&, DragItem& item, int row)> DropObjectOnRow;

protected:
    void sizeChanged(QSize oldSize) override;

private:
    friend class ListBoxModel;
    friend class ListBoxView;
    friend class ListBoxCellDelegate;

    struct Row {
        QStringList cells;
        Variant tag;
        int depth = 0;
        bool expandable = false;
        bool expanded = false;
        // Check-box cells: column to checked.
        std::map<int, bool> checks;
        std::map<int, Variant> cellTags;
        std::shared_ptr<Picture> image;
        std::map<int, QString> cellTooltips;
        std::map<int, bool> bolds;
        std::map<int, bool> italics;
        std::map<int, Alignments> alignments;
        std::map<int, CellTypes> types;
    };

    // A change of the rows that the view has not been told of yet: count
    // rows inserted before row at (count > 0), or removed from row at on
    // (count < 0), numbered as the rows stood when it was made.
    struct HeldChange {
        int at = 0;
        int count = 0;
    };

    QTreeView* view() const;
    // Whether a change is told to the view at once; otherwise the caller
    // holds it for the next showing.
    bool showsAtOnce();
    void hold(HeldChange change);
    // Tells the view of every held change, in order.
    void showHeld();
    // The pacing interval is over: the held changes are shown now, or with
    // the view's next paint while it is shown.
    void paceCame();
    // Shows what is held, before the view's rows are read or used.
    void catchUp() const;
    bool holdsChanges() const;
    void checkRow(int row) const;
    void checkColumn(int column) const;
    void insertRow(Row row, int at);
    void rowChanged(int row);
    int childrenEnd(int row) const;
    void removeRows(int first, int end);
    void selectionChanged();
    void toggleCheckBox(int row, int column);
    bool acceptsDrop(QMimeData const& data) const;
    // A drop of a row of this list before row `before`; false when the data
    // is no row of this list.
    bool dropRow(QMimeData const& data, int before);
    void updateDragging();

    // The open cell's editor stored its text; CellFocusLost follows once
    // the editor is gone (focusLostPending).
    void editorClosed(int row, int column, QString const& text);
    void editorTextChanged(int row, int column, QString const& text);
    void raiseFocusLost();
    QLineEdit* openEditor() const;

    // The context of the handlers of the view's signals that reach this
    // object. It goes first when the list goes, so that none of them runs on
    // a list part-way through its destruction (the view and its scroll bars
    // live on until the event loop deletes them).
    std::unique_ptr<QObject> handlers_;
    ListBoxModel* model_;
    // A deque: a list that takes its newest row at the top moves no rows.
    std::deque<Row> rows_;
    // The rows the view knows of; less or more than rows_ while changes are
    // held.
    int shownRows_ = 0;
    std::unique_ptr<Pacer> pacer_;
    std::vector<HeldChange> held_;
    // The pace came while the view was shown: the held changes go to the
    // view with its window's next paint, or before, when the rows are read.
    bool showDue_ = false;
    // Set while a reader brings the view up to date: the pacer's showing is
    // done at once.
    mutable bool flushing_ = false;
    // The rows whose cells changed while no rows came or went held, or -1.
    int changedFirst_ = -1;
    int changedLast_ = -1;
    // Set while the view is told of held changes: a selection that changes
    // on the way is raised once the view is up to date.
    bool showing_ = false;
    bool selectionChangedWhileShowing_ = false;
    std::vector<CellTypes> columnTypes_;
    QStringList headings_;
    QString columnWidths_;
    // Whether the vertical scroll bar was last seen with something to scroll.
    bool verticalBarShown_ = false;
    bool allowFocusRing_ = true;
    QStringList acceptedRawKinds_;
    // Lower-case extensions of accepted files; "*" for every file.
    QStringList acceptedExtensions_;
    // A random mark that tells this list's own row drags from others.
    QByteArray dragMark_;
    int defaultRowHeight_ = -1;
    int editedRow_ = -1;
    int editedColumn_ = -1;
    // The cell whose editor closed and whose CellFocusLost is still due.
    int focusLostRow_ = -1;
    int focusLostColumn_ = -1;
    int columnCount_ = 1;
    int sortingColumn_ = -1;
    std::map<int, SortDirections> sortDirections_;
    int lastAdded_ = -1;
    // Where AddRow inserts while a row is being expanded, and at which depth.
    int insertAt_ = -1;
    int insertDepth_ = 0;
    SelectionTypes selectionType_ = SelectionTypes::Single;
    bool acceptsText_ = false;
    bool allowRowDragging_ = false;
    bool allowRowReordering_ = false;
    // Whether a row was ever expandable: then column 0 keeps room for the
    // disclosure triangle in every row, so the rows line up.
    bool hierarchical_ = false;
    // Set while the list empties itself, which raises no SelectionChanged.
    bool quiet_ = false;
    // Set while the list goes: closing its open cell raises nothing.
    bool closing_ = false;
};

} // namespace ravik
