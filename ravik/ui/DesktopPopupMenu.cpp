/*
 * Presents a combo box as a list of rows that each carry a tag. Qt holds the texts and the
 * selection, while tags_ holds one entry per row in the same order, so whatever adds or removes
 * rows must change both. Selection changes come back through Qt's signal and raise
 * SelectionChanged.
 */
#include "ravik/ui/DesktopPopupMenu.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"

#include <QComboBox>

namespace ravik {

DesktopPopupMenu::DesktopPopupMenu()
    : DesktopUIControl(new QComboBox)
{
    QObject::connect(box(), &QComboBox::currentIndexChanged, box(),
                     [this] { Guard([this] { SelectionChanged.Raise(*this); }); });
}

QComboBox* DesktopPopupMenu::box() const
{
    return static_cast<QComboBox*>(widget());
}

void DesktopPopupMenu::checkRow(int row) const
{
    if (row < 0 || row >= RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
}

void DesktopPopupMenu::AddRow(QString const& text)
{
    tags_.emplace_back();
    // Adding to an empty box would select the row; the framework's popup
    // menu stays without a selection.
    QSignalBlocker const quiet(box());
    int const selected = box()->currentIndex();
    box()->addItem(text);
    box()->setCurrentIndex(selected);
}

void DesktopPopupMenu::AddSeparator()
{
    // Qt counts a separator as a row, so it needs an empty tag: with "A", a separator and "B", the
    // tag of "B" is at 2.
    tags_.emplace_back();
    QSignalBlocker const quiet(box());
    box()->insertSeparator(box()->count());
}

void DesktopPopupMenu::RemoveAllRows()
{
    // Clearing a selected row raises SelectionChanged. The tags go first, so those of rows a
    // handler adds then are not wiped.
    tags_.clear();
    box()->clear();
}

int DesktopPopupMenu::RowCount() const
{
    return box()->count();
}

QString DesktopPopupMenu::RowTextAt(int row) const
{
    checkRow(row);
    return box()->itemText(row);
}

Variant DesktopPopupMenu::RowTagAt(int row) const
{
    checkRow(row);
    return tags_[size_t(row)];
}

void DesktopPopupMenu::RowTagAt(int row, Variant const& tag)
{
    checkRow(row);
    tags_[size_t(row)] = tag;
}

int DesktopPopupMenu::SelectedRowIndex() const
{
    return box()->currentIndex();
}

void DesktopPopupMenu::SelectedRowIndex(int row)
{
    // -1 clears the selection; other negative rows throw.
    if (row != -1)
        checkRow(row);
    box()->setCurrentIndex(row);
}

} // namespace ravik
