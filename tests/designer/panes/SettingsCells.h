#pragma once

// Typing into the cells of a value tree editor as a user does: a click
// through the window system opens a row's value cell, keys go into its
// field, and the cell stays open until something closes it.

#include "designer/valuetools/RI20ValueEdit.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/support/qt/QtTest.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace settingscells {

inline QTreeView* view(RI20ValueEdit& editor)
{
    return qobject_cast<QTreeView*>(editor.LBEntries()->widget());
}

// The first row whose name is the key; -1 when none is.
inline int rowOf(RI20ValueEdit& editor, QString const& key)
{
    ravik::DesktopListBox& rows = *editor.LBEntries();
    for (int row = 0; row < rows.RowCount(); ++row) {
        if (rows.CellTextAt(row, 0) == key)
            return row;
    }
    return -1;
}

// The field of the cell being edited; nullptr while none is open.
inline QLineEdit* openCell(RI20ValueEdit& editor)
{
    for (QLineEdit* field : view(editor)->findChildren<QLineEdit*>()) {
        if (!field->isHidden())
            return field;
    }
    return nullptr;
}

// Opens the value cell of the row named key and types the text over what
// it holds; false when there is no such row or no cell opened.
inline bool typeInto(RI20ValueEdit& editor, QString const& key, QString const& text)
{
    int const row = rowOf(editor, key);
    if (row < 0)
        return false;
    QTreeView* const tree = view(editor);
    QModelIndex const cell = tree->model()->index(row, 1);
    tree->scrollTo(cell);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(cell).center());
    qvtest::flushEvents();
    QLineEdit* const field = openCell(editor);
    if (!field)
        return false;
    field->selectAll();
    QTest::keyClicks(field, text);
    return true;
}

} // namespace settingscells
