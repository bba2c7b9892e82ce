#include "ravik/ui/DesktopComboBox.h"

#include "ravik/core/Exceptions.h"

#include <QComboBox>

namespace ravik {

DesktopComboBox::DesktopComboBox()
    : DesktopUIControl(new QComboBox)
{
    box()->setEditable(true);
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

} // namespace ravik
