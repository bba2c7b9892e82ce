#pragma once

// What the Macro page's tests share: reading its popups and answering its
// dialogs.

#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace macrotest {

inline QStringList popupRows(ravik::DesktopPopupMenu const& popup)
{
    QStringList rows;
    for (int row = 0; row < popup.RowCount(); ++row)
        rows << popup.RowTextAt(row);
    return rows;
}

inline QString selected(ravik::DesktopPopupMenu const& popup)
{
    int const row = popup.SelectedRowIndex();
    return row < 0 ? QStringLiteral("<none>") : popup.RowTextAt(row);
}

inline void answerMsg(QString const& caption)
{
    ravik::Dialogs::QueueWindowAnswer([caption](ravik::DesktopWindow& w) {
        auto& box = static_cast<winMsg&>(w);
        for (auto const& button : {box.btnOk(), box.btnNo(), box.btnCancel()})
            if (button->Visible() && button->Caption() == caption) {
                button->Press();
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
        box.Close();
    });
}

inline void answerSave(QString const& name)
{
    ravik::Dialogs::QueueWindowAnswer([name](ravik::DesktopWindow& w) {
        auto& dialog = static_cast<winSaveCode&>(w);
        if (name.isEmpty()) {
            dialog.btnCancel()->Press();
            return;
        }
        dialog.fldName()->Text(name);
        dialog.btnSave()->Press();
    });
}

} // namespace macrotest
