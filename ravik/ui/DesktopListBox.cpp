#include "ravik/ui/DesktopListBox.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace ravik {

// Opens one-line editors for cells and hands Return and Tab to CellKeyDown
// once the text is stored.
class ListBoxCellEditing : public QStyledItemDelegate {
public:
    ListBoxCellEditing(DesktopListBox& list) : QStyledItemDelegate(list.widget()), list_(list) {}

    QWidget* createEditor(QWidget* parent, QStyleOptionViewItem const&, QModelIndex const&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->installEventFilter(const_cast<ListBoxCellEditing*>(this));
        open_ = editor;
        return editor;
    }
    // Stores and closes the open editor, if any; the view opens no second
    // editor while one is open.
    void closeOpen()
    {
        if (QLineEdit* editor = open_.data(); editor && !editor->isHidden()) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        open_.clear();
    }
    void setEditorData(QWidget* editor, QModelIndex const& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(list_.CellTextAt(index.row(), index.column()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, QModelIndex const& index) const override
    {
        list_.editorClosed(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
    }
    QSize sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (list_.DefaultRowHeight() > 0)
            size.setHeight(list_.DefaultRowHeight());
        return size;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (!editor || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(object, event);
        auto const* key = static_cast<QKeyEvent*>(event);
        QString text;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            text = QStringLiteral("\r");
        else if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            text = QStringLiteral("\t");
        else
            return QStyledItemDelegate::eventFilter(object, event);
        int const row = list_.editedRow_;
        int const column = list_.editedColumn_;
        closeOpen();
        Qt::KeyboardModifiers modifiers = key->modifiers();
        if (key->key() == Qt::Key_Backtab)
            modifiers |= Qt::ShiftModifier;
        Keyboard::EventScope const held(modifiers);
        Guard([&] { list_.CellKeyDown.Raise(list_, row, column, text); });
        return true;
    }

private:
    DesktopListBox& list_;
    mutable QPointer<QLineEdit> open_;
};

namespace {

// Children are shown indented by their depth; the cell text stays as set.
QString shownText(QString const& text, int depth, int column)
{
    return column == 0 && depth > 0 ? QString(depth * 4, QLatin1Char(' ')) + text : text;
}

} // namespace

DesktopListBox::DesktopListBox()
    : DesktopUIControl(new QTreeWidget)
    , FontSettings(widget())
{
    tree()->setRootIsDecorated(false);
    tree()->setColumnCount(1);
    tree()->header()->setVisible(false);
    tree()->setSelectionMode(QAbstractItemView::SingleSelection);
    tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree()->setItemDelegate(new ListBoxCellEditing(*this));
    QObject::connect(tree(), &QTreeWidget::itemDoubleClicked, tree(), [this](QTreeWidgetItem* item, int column) {
        int const row = tree()->indexOfTopLevelItem(item);
        if (row >= 0 && ColumnTypeAt(column) == CellTypes::TextField)
            Guard([&] { EditCellAt(row, column); });
        else if (row >= 0)
            Guard([&] { DoublePressed.Raise(*this, row); });
    });
    QObject::connect(tree(), &QTreeWidget::itemSelectionChanged, tree(),
                     [this] { Guard([this] { SelectionChanged.Raise(*this); }); });
}

void DesktopListBox::DefaultRowHeight(int pixels)
{
    defaultRowHeight_ = pixels > 0 ? pixels : -1;
    tree()->setUniformRowHeights(defaultRowHeight_ > 0);
    // The view asks the delegate again for every row's size.
    tree()->doItemsLayout();
}

QTreeWidget* DesktopListBox::tree() const
{
    return static_cast<QTreeWidget*>(widget());
}

void DesktopListBox::checkRow(int row) const
{
    if (row < 0 || row >= RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
}

void DesktopListBox::ColumnCount(int count)
{
    columnCount_ = std::max(1, count);
    tree()->setColumnCount(columnCount_);
    for (int row = 0; row < RowCount(); ++row)
        showRow(row);
}

void DesktopListBox::showRow(int row)
{
    Row const& r = rows_[size_t(row)];
    QTreeWidgetItem* item = tree()->topLevelItem(row);
    item->setIcon(0, r.image ? QIcon(QPixmap::fromImage(r.image->image())) : QIcon());
    for (int column = 0; column < columnCount_; ++column)
        item->setText(column, shownText(column < r.cells.size() ? r.cells[column] : QString(), r.depth, column));
    for (auto const& [column, checked] : r.checks)
        item->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
}

void DesktopListBox::insertRow(Row row)
{
    int at = insertAt_ >= 0 ? insertAt_++ : RowCount();
    if (insertAt_ >= 0)
        row.depth = insertDepth_;
    rows_.insert(rows_.begin() + at, std::move(row));
    tree()->insertTopLevelItem(at, new QTreeWidgetItem);
    showRow(at);
    lastAdded_ = at;
}

void DesktopListBox::AddRow(QStringList const& cells)
{
    insertRow(Row{cells, {}, 0, false, false, {}});
}

void DesktopListBox::AddExpandableRow(QString const& text)
{
    insertRow(Row{QStringList{text}, {}, 0, true, false, {}});
}

void DesktopListBox::RemoveAllRows()
{
    QSignalBlocker const quiet(tree());
    rows_.clear();
    tree()->clear();
    lastAdded_ = -1;
}

int DesktopListBox::childrenEnd(int row) const
{
    int end = row + 1;
    while (end < RowCount() && rows_[size_t(end)].depth > rows_[size_t(row)].depth)
        ++end;
    return end;
}

void DesktopListBox::RemoveRowAt(int row)
{
    checkRow(row);
    int end = childrenEnd(row);
    for (int i = end - 1; i >= row; --i)
        delete tree()->takeTopLevelItem(i);
    rows_.erase(rows_.begin() + row, rows_.begin() + end);
}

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

void DesktopListBox::EditCellAt(int row, int column)
{
    checkRow(row);
    if (column < 0 || column >= columnCount_)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    static_cast<ListBoxCellEditing*>(tree()->itemDelegate())->closeOpen();
    QTreeWidgetItem* item = tree()->topLevelItem(row);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editedRow_ = row;
    editedColumn_ = column;
    tree()->editItem(item, column);
}

void DesktopListBox::editorClosed(int row, int column, QString const& text)
{
    // An editor that closes because another opened leaves the new one's cell.
    if (row == editedRow_ && column == editedColumn_) {
        editedRow_ = -1;
        editedColumn_ = -1;
    }
    if (row >= 0 && row < RowCount())
        CellTextAt(row, column, text);
}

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
    while (cells.size() <= column)
        cells.append(QString());
    cells[column] = text;
    showRow(row);
}

bool DesktopListBox::CellCheckBoxValueAt(int row, int column) const
{
    checkRow(row);
    auto const& checks = rows_[size_t(row)].checks;
    auto const found = checks.find(column);
    return found != checks.end() && found->second;
}

void DesktopListBox::CellCheckBoxValueAt(int row, int column, bool checked)
{
    checkRow(row);
    if (column < 0 || column >= columnCount_)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    rows_[size_t(row)].checks[column] = checked;
    showRow(row);
}

bool DesktopListBox::CellIsCheckBox(int row, int column) const
{
    checkRow(row);
    return rows_[size_t(row)].checks.contains(column);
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

bool DesktopListBox::RowExpandedAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].expanded;
}

void DesktopListBox::RowExpandedAt(int row, bool expanded)
{
    checkRow(row);
    Row& r = rows_[size_t(row)];
    if (!r.expandable || r.expanded == expanded)
        return;
    if (!expanded) {
        int end = childrenEnd(row);
        for (int i = end - 1; i > row; --i)
            delete tree()->takeTopLevelItem(i);
        rows_.erase(rows_.begin() + row + 1, rows_.begin() + end);
        rows_[size_t(row)].expanded = false;
        RowCollapsed.Raise(*this, row);
        return;
    }
    r.expanded = true;
    int const savedAt = insertAt_;
    int const savedDepth = insertDepth_;
    insertAt_ = row + 1;
    insertDepth_ = r.depth + 1;
    try {
        RowExpanded.Raise(*this, row);
    } catch (...) {
        insertAt_ = savedAt;
        insertDepth_ = savedDepth;
        throw;
    }
    insertAt_ = savedAt;
    insertDepth_ = savedDepth;
}

int DesktopListBox::SelectedRowIndex() const
{
    QList<QTreeWidgetItem*> selected = tree()->selectedItems();
    return selected.isEmpty() ? -1 : tree()->indexOfTopLevelItem(selected.first());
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
    showRow(row);
}

void DesktopListBox::ColumnWidths(QString const& widths)
{
    columnWidths_ = widths;
    QStringList const parts = widths.split(QLatin1Char(','));
    for (int column = 0; column < parts.size() && column < columnCount_; ++column) {
        bool ok = false;
        int const pixels = parts[column].trimmed().toInt(&ok);
        if (ok && pixels >= 0)
            tree()->setColumnWidth(column, pixels);
    }
}

QString DesktopListBox::HeaderAt(int column) const
{
    return column >= 0 && column < headings_.size() ? headings_[column] : QString();
}

void DesktopListBox::HeaderAt(int column, QString const& heading)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    while (headings_.size() <= column)
        headings_.append(QString());
    headings_[column] = heading;
    tree()->setHeaderLabels(headings_);
}

bool DesktopListBox::RowSelectedAt(int row) const
{
    checkRow(row);
    return tree()->topLevelItem(row)->isSelected();
}

void DesktopListBox::RowSelectedAt(int row, bool selected)
{
    checkRow(row);
    if (selected)
        SelectedRowIndex(row);
    else
        tree()->topLevelItem(row)->setSelected(false);
}

void DesktopListBox::SelectedRowIndex(int row)
{
    if (row == -1) {
        tree()->clearSelection();
        return;
    }
    checkRow(row);
    tree()->setCurrentItem(tree()->topLevelItem(row));
}

} // namespace ravik
