#pragma once

#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/Dialogs.h"

#include <QString>

// The next winMsg box is answered by pressing the button of that caption (an
// empty caption closes it); `seen`, when given, takes the box's text.
inline void answerMessageBox(QString const& press, QString* seen = nullptr)
{
    ravik::Dialogs::QueueWindowAnswer([press, seen](ravik::DesktopWindow& w) {
        auto& box = static_cast<winMsg&>(w);
        if (seen)
            *seen = box.fldMessage()->Text();
        for (auto const& b : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
            if (b->Visible() && b->Caption() == press) {
                b->Press();
                return;
            }
        }
        box.widget()->close();
    });
}

// The next winAsk is answered with the text (OK), or cancelled.
inline void answerAskBox(QString const& answer, bool ok = true)
{
    ravik::Dialogs::QueueWindowAnswer([answer, ok](ravik::DesktopWindow& w) {
        auto& ask = static_cast<winAsk&>(w);
        ask.fldAnswer()->Text(answer);
        if (ok)
            ask.btnOK()->Press();
        else
            ask.widget()->close();
    });
}
