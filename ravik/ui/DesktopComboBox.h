#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/DesktopUIControl.h"

class QComboBox;

namespace ravik {

// The framework's combo box: a text field with a list of rows to pick from.
// TextChanged fires for every change of the text, typed, chosen from the
// rows or set by code; adding or removing rows leaves the text as it is and
// raises nothing.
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
    // Whether typing completes the text from the rows (off unless set).
    bool AllowAutoComplete() const { return autoComplete_; }
    void AllowAutoComplete(bool allow);

    Event<void(DesktopComboBox&)> TextChanged;

private:
    QComboBox* box() const;

    bool autoComplete_ = false;
};

} // namespace ravik
