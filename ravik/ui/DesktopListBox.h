#pragma once

#include "ravik/core/Variant.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QTreeWidget;

namespace ravik {

class Picture;

// The framework's list box: rows of cells, addressed by their flat index.
// Hierarchy is flat too: an expandable row's children are the rows that
// follow it with a greater depth. Expanding a row raises RowExpanded, whose
// handler adds the children with AddRow (they go right after the row, one
// level deeper); collapsing removes them again.
class DesktopListBox : public DesktopUIControl, public FontSettings {
public:
    DesktopListBox();

    int ColumnCount() const { return columnCount_; }
    void ColumnCount(int count);
    // The height of every row in pixels; -1 (the default) lets each row
    // take the height its contents need.
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void DefaultRowHeight(int pixels);

    // Adds a row of cells (the first cell is column 0). While a row is being
    // expanded the new row becomes its last child; otherwise it goes last.
    void AddRow(QStringList const& cells);
    void AddExpandableRow(QString const& text);
    int LastAddedRowIndex() const { return lastAdded_; }
    int RowCount() const { return int(rows_.size()); }
    void RemoveAllRows();
    // Removes the row and, when it is expanded, its children.
    void RemoveRowAt(int row);

    // OutOfBoundsException outside the rows; a column beyond a row's cells
    // reads as the empty text.
    QString CellTextAt(int row, int column) const;
    void CellTextAt(int row, int column, QString const& text);
    // A cell given a check-box value shows as a check box from then on.
    bool CellCheckBoxValueAt(int row, int column) const;
    void CellCheckBoxValueAt(int row, int column, bool checked);
    bool CellIsCheckBox(int row, int column) const;
    Variant RowTagAt(int row) const;
    void RowTagAt(int row, Variant const& tag);
    int RowDepthAt(int row) const;
    bool RowExpandableAt(int row) const;
    bool RowExpandedAt(int row) const;
    void RowExpandedAt(int row, bool expanded);

    // The picture drawn at the start of a row; nullptr for none.
    std::shared_ptr<Picture> RowImageAt(int row) const;
    void RowImageAt(int row, std::shared_ptr<Picture> picture);

    // The column widths as given (pixels or "*" shares, separated by
    // commas); pixel widths are applied.
    QString ColumnWidths() const { return columnWidths_; }
    void ColumnWidths(QString const& widths);
    // A column's heading; the empty text for a column without one.
    QString HeaderAt(int column) const;
    void HeaderAt(int column, QString const& heading);
    // Whether the row is selected; selecting one moves the single selection.
    bool RowSelectedAt(int row) const;
    void RowSelectedAt(int row, bool selected);

    // -1: no selection.
    int SelectedRowIndex() const;
    void SelectedRowIndex(int row);

    // A text-field column is edited in place: EditCellAt opens a cell's
    // editor (in any column), a double click opens one of such a column.
    // Return and Tab in an open editor first store the text, then raise
    // CellKeyDown with the row, column and key ("\r" or "\t"), which may open
    // another cell.
    enum class CellTypes { Default = 0, TextField = 3 };
    void ColumnTypeAt(int column, CellTypes type);
    CellTypes ColumnTypeAt(int column) const;
    void EditCellAt(int row, int column);
    // The cell being edited; -1 when none.
    int EditedRow() const { return editedRow_; }
    int EditedColumn() const { return editedColumn_; }

    Event<void(DesktopListBox&)> SelectionChanged;
    Event<bool(DesktopListBox&, int row, int column, QString key)> CellKeyDown;
    // A double click on a row.
    Event<void(DesktopListBox&, int row)> DoublePressed;
    Event<void(DesktopListBox&, int)> RowExpanded;
    Event<void(DesktopListBox&, int)> RowCollapsed;

private:
    int defaultRowHeight_ = -1;
    struct Row {
        QStringList cells;
        Variant tag;
        int depth = 0;
        bool expandable = false;
        bool expanded = false;
        // Check-box cells: column to checked.
        std::map<int, bool> checks;
        std::shared_ptr<Picture> image;
    };

    QTreeWidget* tree() const;
    void checkRow(int row) const;
    void insertRow(Row row);
    void showRow(int row);
    int childrenEnd(int row) const;

    friend class ListBoxCellEditing;
    void editorClosed(int row, int column, QString const& text);

    std::vector<Row> rows_;
    std::vector<CellTypes> columnTypes_;
    QStringList headings_;
    QString columnWidths_;
    int editedRow_ = -1;
    int editedColumn_ = -1;
    int columnCount_ = 1;
    int lastAdded_ = -1;
    // Where AddRow inserts while a row is being expanded, and at which depth.
    int insertAt_ = -1;
    int insertDepth_ = 0;
};

} // namespace ravik
