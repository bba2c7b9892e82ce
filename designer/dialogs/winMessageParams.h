#pragma once

#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

#include <QStringList>

// Asks for the values of a call's parameters: one row per name with a value
// cell beside it. OK leaves the pairs, in row order, in Globals_lib.dictHelp
// and the empty text in Globals_lib.dState; any other way out leaves
// dState "Cancel" and dictHelp as it was. Names that repeat (also in other
// letter case) share one dictHelp entry, so callers that build a call take
// the values by position from Values.
class winMessageParams : public ravik::DesktopWindow {
public:
    winMessageParams();

    // list: the parameter names, separated by commas, taken as they stand.
    void Init(QString const& list);
    bool BoxParam_CellKeyDown(ravik::DesktopListBox& box, int row, int column, QString const& key);
    void btnOK_Pressed();
    void btnCancel_Pressed();
    bool _FileClose_Action();

    // The value texts of the rows as OK read them, one per row in row order;
    // empty until OK.
    QStringList const& Values() const { return values_; }

    std::shared_ptr<ravik::DesktopListBox> const& BoxParam() const { return boxParam_; }
    std::shared_ptr<ravik::DesktopButton> const& btnOK() const { return btnOK_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }

private:
    std::shared_ptr<ravik::DesktopListBox> boxParam_;
    std::shared_ptr<ravik::DesktopButton> btnOK_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    QStringList values_;
};
