#pragma once

#include <QString>

namespace ravik {

// One button of a message dialog.
struct MessageDialogButton {
    QString Caption;
    bool Visible = true;
};

// The framework's configurable message dialog: a message, an explanation,
// an icon and up to three buttons. ShowModal is a modal interaction (see
// Dialogs): scripted, the answer is the caption of the button pressed.
class MessageDialog {
public:
    enum class IconTypes { Note = 0, Caution = 1, Stop = 2 };

    QString Message;
    QString Explanation;
    IconTypes IconType = IconTypes::Note;
    MessageDialogButton ActionButton{QStringLiteral("OK"), true};
    MessageDialogButton AlternateActionButton{QStringLiteral("Don't Save"), false};
    MessageDialogButton CancelButton{QStringLiteral("Cancel"), false};

    // The button pressed, one of the three above; nullptr when the dialog
    // closed otherwise.
    MessageDialogButton const* ShowModal() const;
};

} // namespace ravik
