#pragma once

#include "ravik/core/Variant.h"
#include "ravik/ui/DesktopUIControl.h"

class QComboBox;

namespace ravik {

// The framework's popup menu: a list of rows of which one (or none) is
// selected. SelectionChanged fires for every change of the selection, also
// for changes made by code.
class DesktopPopupMenu : public DesktopUIControl {
public:
    DesktopPopupMenu();

    void AddRow(QString const& text);
    // A dividing line between rows: a row of its own, with empty text, that
    // the user cannot choose.
    void AddSeparator();
    void RemoveAllRows();
    int RowCount() const;
    // OutOfBoundsException outside the rows.
    QString RowTextAt(int row) const;
    Variant RowTagAt(int row) const;
    void RowTagAt(int row, Variant const& tag);
    // -1: no selection.
    int SelectedRowIndex() const;
    void SelectedRowIndex(int row);

    Event<void(DesktopPopupMenu&)> SelectionChanged;

private:
    QComboBox* box() const;
    void checkRow(int row) const;

    std::vector<Variant> tags_;
};

} // namespace ravik
