#pragma once

#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/PlainText.h"

#include <QAbstractTableModel>

namespace ravik {

// Shows the rows of a list box as a flat table; the list box owns the rows
// and announces every change through the begin/end calls below.
class ListBoxModel : public QAbstractTableModel {
public:
    explicit ListBoxModel(DesktopListBox& list) : list_(&list) {}

    // The list box goes before its widget, which leaves from the event
    // loop: from then on the model is empty.
    void detach()
    {
        beginResetModel();
        list_ = nullptr;
        endResetModel();
    }

    int rowCount(QModelIndex const& parent) const override
    {
        return parent.isValid() || !list_ ? 0 : list_->shownRows_;
    }
    int columnCount(QModelIndex const& parent) const override
    {
        return parent.isValid() || !list_ ? 0 : list_->columnCount_;
    }

    QVariant data(QModelIndex const& index, int role) const override
    {
        if (!list_ || !index.isValid() || index.row() >= list_->RowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return list_->CellTextAt(index.row(), index.column());
        if (role == Qt::ToolTipRole) {
            QString const tip = list_->CellTooltipAt(index.row(), index.column());
            return tip.isEmpty() ? QVariant() : QVariant(ShownAsIs(tip));
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (list_ && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return list_->HeaderAt(section);
        return {};
    }

    Qt::ItemFlags flags(QModelIndex const& index) const override
    {
        if (!list_ || !index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
        if (list_->allowRowDragging_ || list_->allowRowReordering_)
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }

    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    void inserting(int first, int last) { beginInsertRows({}, first, last); }
    void inserted() { endInsertRows(); }
    void removing(int first, int last) { beginRemoveRows({}, first, last); }
    void removed() { endRemoveRows(); }
    void resetting() { beginResetModel(); }
    void reset() { endResetModel(); }
    void columnsChanging(int from, int to)
    {
        if (to > from)
            beginInsertColumns({}, from, to - 1);
        else
            beginRemoveColumns({}, to, from - 1);
    }
    void columnsChanged(int from, int to)
    {
        if (to > from)
            endInsertColumns();
        else
            endRemoveColumns();
    }
    void rowsChanged(int first, int last)
    {
        emit dataChanged(index(first, 0), index(last, std::max(0, list_->columnCount_ - 1)));
    }
    void headingsChanged() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, list_->columnCount_ - 1)); }

private:
    DesktopListBox* list_;
};

// Paints each cell (raising the list's paint events) and opens one-line
// editors for cells, handing Return and Tab to CellKeyDown once the text is
// stored.

} // namespace ravik
