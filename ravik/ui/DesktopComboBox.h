#pragma once

#include "ravik/ui/DesktopUIControl.h"

class QComboBox;

namespace ravik {

// The framework's combo box: a text field with a list of rows to pick from.
class DesktopComboBox : public DesktopUIControl {
public:
    DesktopComboBox();

    void AddRow(QString const& text);
    void RemoveAllRows();
    int RowCount() const;
    // OutOfBoundsException outside the rows.
    QString RowTextAt(int row) const;
    int SelectedRowIndex() const;
    void SelectedRowIndex(int row);
    QString Text() const;
    void Text(QString const& text);
    // Whether typing completes the text from the rows (on by default).
    bool AllowAutoComplete() const;
    void AllowAutoComplete(bool allow);

private:
    QComboBox* box() const;
};

} // namespace ravik
