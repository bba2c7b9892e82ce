/*
 * Wraps an editable QComboBox, whose model holds the rows and whose edit field holds the text; the
 * two are kept apart, so the text need not match a row.
 */
#include "ravik/ui/DesktopComboBox.h"

#include "ravik/core/Exceptions.h"

#include <QComboBox>
#include <QCompleter>

namespace ravik {

DesktopComboBox::DesktopComboBox()
    : DesktopUIControl(new QComboBox)
{
    box()->setEditable(true);
    // Without this, pressing Enter would add the typed text to the rows.
    box()->setInsertPolicy(QComboBox::NoInsert);
}

QComboBox* DesktopComboBox::box() const
{
    return static_cast<QComboBox*>(widget());
}

void DesktopComboBox::AddRow(QString const& text)
{
    QString const typed = box()->currentText();
    box()->addItem(text);
    // Qt selects the first row added to an empty box and shows its text, so the selection is
    // cleared, which empties the field, and the typed text is put back. A row selected before the
    // call is deselected too.
    box()->setCurrentIndex(-1);
    box()->setEditText(typed);
}

void DesktopComboBox::RemoveAllRows()
{
    box()->clear();
}

int DesktopComboBox::RowCount() const
{
    return box()->count();
}

QString DesktopComboBox::RowTextAt(int row) const
{
    if (row < 0 || row >= RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
    return box()->itemText(row);
}

int DesktopComboBox::SelectedRowIndex() const
{
    return box()->currentIndex();
}

void DesktopComboBox::SelectedRowIndex(int row)
{
    box()->setCurrentIndex(row);
}

QString DesktopComboBox::Text() const
{
    return box()->currentText();
}

void DesktopComboBox::Text(QString const& text)
{
    box()->setEditText(text);
}

bool DesktopComboBox::AllowAutoComplete() const
{
    return box()->completer() != nullptr;
}

void DesktopComboBox::AllowAutoComplete(bool allow)
{
    if (allow == AllowAutoComplete())
        return;
    if (!allow) {
        box()->setCompleter(nullptr);
        return;
    }
    // Built on the box's own model, so rows added later complete as well.
    auto* completer = new QCompleter(box()->model(), box());
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    box()->setCompleter(completer);
}

} // namespace ravik
