// Editing a cell in place: the one-line editor the list opens, its text
// stored on close, and the text field it is known by.
#include "ravik/ui/DesktopListBox.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/ListBoxCellDelegate.h"
#include "ravik/ui/ListBoxModel.h"

#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace ravik {

void DesktopListBox::EditCellAt(int row, int column)
{
    catchUp();
    checkRow(row);
    checkColumn(column);
    auto* delegate = static_cast<ListBoxCellDelegate*>(view()->itemDelegate());
    delegate->closeOpen();
    // The handler of the closed cell's loss of focus may have changed the rows.
    checkRow(row);
    editedRow_ = row;
    editedColumn_ = column;
    view()->edit(model_->index(row, column));
    if (!delegate->openEditor()) {
        editedRow_ = -1;
        editedColumn_ = -1;
        return;
    }
    CellFocusReceived.Raise(*this, row, column);
}

QLineEdit* DesktopListBox::openEditor() const
{
    return static_cast<ListBoxCellDelegate*>(view()->itemDelegate())->openEditor();
}

std::shared_ptr<ListBoxTextField> DesktopListBox::ActiveTextControl() const
{
    catchUp();
    QLineEdit* const field = editedRow_ >= 0 ? openEditor() : nullptr;
    return field ? std::make_shared<ListBoxTextField>(field) : nullptr;
}

void DesktopListBox::editorClosed(int row, int column, QString const& text)
{
    // An editor that closes because another opened leaves the new one's cell.
    if (row == editedRow_ && column == editedColumn_) {
        editedRow_ = -1;
        editedColumn_ = -1;
    }
    if (row >= 0 && row < RowCount()) {
        CellTextAt(row, column, text);
        focusLostRow_ = row;
        focusLostColumn_ = column;
    }
}

void DesktopListBox::editorTextChanged(int row, int column, QString const& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || CellTextAt(row, column) == text)
        return;
    QStringList& cells = rows_[size_t(row)].cells;
    while (cells.size() <= column)
        cells.append(QString());
    // The field covers the cell: no repaint, which would also set the
    // field's text again.
    cells[column] = text;
    CellTextChanged.Raise(*this, row, column);
}

void DesktopListBox::raiseFocusLost()
{
    int const row = focusLostRow_;
    int const column = focusLostColumn_;
    focusLostRow_ = -1;
    focusLostColumn_ = -1;
    if (row < 0 || closing_ || row >= RowCount())
        return;
    Guard([&] { CellFocusLost.Raise(*this, row, column); });
}

ListBoxTextField::ListBoxTextField(QLineEdit* field)
    : field_(field)
{
}

QLineEdit* ListBoxTextField::open() const
{
    // A closed cell's field is hidden until the event loop deletes it.
    return field_ && !field_->isHidden() ? field_.data() : nullptr;
}

QString ListBoxTextField::Text() const
{
    QLineEdit const* field = open();
    return field ? field->text() : QString();
}

void ListBoxTextField::Text(QString const& text)
{
    if (QLineEdit* field = open())
        field->setText(text);
}

int ListBoxTextField::Left() const
{
    QLineEdit const* field = open();
    QWidget const* list = field ? field->parentWidget() : nullptr;
    while (list && !qobject_cast<QTreeView const*>(list))
        list = list->parentWidget();
    return list ? field->mapTo(list, QPoint(0, 0)).x() : 0;
}

int ListBoxTextField::Width() const
{
    QLineEdit const* field = open();
    return field ? field->width() : 0;
}

void ListBoxTextField::Width(int width)
{
    if (QLineEdit* field = open())
        field->resize(std::max(0, width), field->height());
}


} // namespace ravik
