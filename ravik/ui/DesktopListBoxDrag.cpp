// Rows dragged out of the list box, and rows, texts and files dropped on it.
#include "ravik/ui/DesktopListBox.h"

#include "ravik/core/FileType.h"
#include "ravik/ui/ListBoxLayout.h"
#include "ravik/ui/ListBoxModel.h"
#include "ravik/ui/PlainText.h"

#include <QFileInfo>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace ravik {

void DesktopListBox::AllowRowDragging(bool allow)
{
    allowRowDragging_ = allow;
    updateDragging();
}

void DesktopListBox::AllowRowReordering(bool allow)
{
    allowRowReordering_ = allow;
    updateDragging();
}

void DesktopListBox::AcceptTextDrop()
{
    acceptsText_ = true;
    updateDragging();
}

void DesktopListBox::AcceptRawDataDrop(QString const& kind)
{
    if (!acceptedRawKinds_.contains(kind, Qt::CaseInsensitive))
        acceptedRawKinds_.append(kind);
    updateDragging();
}

void DesktopListBox::AcceptFileDrop(QString const& filter)
{
    if (filter == QLatin1String("????")) {
        // The star entry stands for every file: acceptsDrop then compares no extensions, so a file
        // without one is taken too.
        if (!acceptedExtensions_.contains(QStringLiteral("*")))
            acceptedExtensions_.append(QStringLiteral("*"));
    } else {
        for (FileType::Registered const& type : FileType::TypesInFilter(filter)) {
            for (QString const& extension : type.extensions) {
                // Stored in the form acceptsDrop compares with, the lower-case suffix without its
                // dot: ".TXT" becomes "txt".
                QString const plain = (extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension).toLower();
                if (!plain.isEmpty() && !acceptedExtensions_.contains(plain))
                    acceptedExtensions_.append(plain);
            }
        }
    }
    updateDragging();
}

// Derives the view's flags from all the stored settings together, so the setters can be called in
// any order. Reordering needs both dragging and dropping, since the list is then its own target.
void DesktopListBox::updateDragging()
{
    view()->setDragEnabled(allowRowDragging_ || allowRowReordering_);
    view()->setAcceptDrops(allowRowReordering_ || acceptsText_ || !acceptedRawKinds_.isEmpty()
                           || !acceptedExtensions_.isEmpty());
    view()->setDropIndicatorShown(allowRowReordering_);
}

std::unique_ptr<QMimeData> DesktopListBox::rowMimeData(int row)
{
    checkRow(row);
    DragItem item;
    // The handler runs only when row dragging is allowed. If it declines while reordering is
    // allowed, the data made below holds nothing but the row mark.
    bool const drags = allowRowDragging_ && DragRow.Raise(*this, item, row);
    if (!drags && !allowRowReordering_)
        return nullptr;
    std::unique_ptr<QMimeData> data = drags ? item.toMimeData() : std::make_unique<QMimeData>();
    if (allowRowReordering_)
        data->setData(ListBoxRowMimeType, dragMark_ + ' ' + QByteArray::number(row));
    return data;
}

bool DesktopListBox::acceptsDrop(QMimeData const& data) const
{
    // The space belongs to the comparison: without it a list marked "m" would also take "m2 5", a
    // row of a list marked "m2".
    if (allowRowReordering_ && data.data(ListBoxRowMimeType).startsWith(dragMark_ + ' '))
        return true;
    if (acceptsText_ && data.hasText())
        return true;
    for (QString const& kind : acceptedRawKinds_) {
        if (data.hasFormat(DragItem::rawDataMimeType(kind)))
            return true;
    }
    QList<QUrl> const urls = data.urls();
    if (!acceptedExtensions_.isEmpty() && !urls.isEmpty() && urls.front().isLocalFile()) {
        // The suffix is the part after the last dot, so "a.tar.GZ" is looked up as "gz".
        QString const extension = QFileInfo(urls.front().toLocalFile()).suffix().toLower();
        return acceptedExtensions_.contains(QStringLiteral("*"))
               || (!extension.isEmpty() && acceptedExtensions_.contains(extension));
    }
    return false;
}

// False means the data holds no row this list may move; true means the drop is dealt with, even
// when nothing moved. A before equal to RowCount stands for the end.
bool DesktopListBox::dropRow(QMimeData const& data, int before)
{
    QByteArray const mark = data.data(ListBoxRowMimeType);
    if (!allowRowReordering_ || !mark.startsWith(dragMark_ + ' '))
        return false;
    // The row may have gone since the drag began: such a drop does nothing.
    bool ok = false;
    int const row = mark.mid(dragMark_.size() + 1).toInt(&ok);
    if (!ok || row < 0 || row >= RowCount() || before < 0 || before > RowCount())
        return true;
    int const end = childrenEnd(row);
    // The dropped row takes the depth of the row it lands before, or 0 at the end. Its parent is
    // the nearest row above with a smaller depth: for depths 0, 1, 1 and before 2 that is row 0.
    int const depth = before < RowCount() ? rows_[size_t(before)].depth : 0;
    int parent = -1;
    for (int i = before - 1; depth > 0 && i >= 0; --i) {
        if (rows_[size_t(i)].depth < depth) {
            parent = i;
            break;
        }
    }
    if (DragReorderRows.Raise(*this, before, parent))
        return true;
    // A row dropped into its own children stays.
    if (before > row && before < end)
        return true;
    if (before < 0 || row >= RowCount() || end > RowCount() || before > RowCount())
        return true; // the handler changed the rows
    std::vector<Row> moved(rows_.begin() + row, rows_.begin() + end);
    // The whole block shifts by one amount and keeps its shape: depths 0, 1 dropped before a row
    // of depth 1 become 1, 2.
    int const shift = depth - moved.front().depth;
    for (Row& r : moved)
        r.depth = std::max(0, r.depth + shift);
    quiet_ = true;
    removeRows(row, end);
    // Removing the block moves up the rows after it. With rows 1 and 2 moved before row 4, the
    // target becomes 4 - 2 = 2; a target above the block stays.
    int const at = before > row ? before - int(moved.size()) : before;
    int const lastAdded = lastAdded_;
    for (std::size_t i = 0; i < moved.size(); ++i)
        insertRow(std::move(moved[i]), at + int(i));
    lastAdded_ = lastAdded;
    quiet_ = false;
    SelectedRowIndex(at);
    return true;
}


} // namespace ravik
