/*
 * Shows a message with up to three buttons and answers with a pointer to the member that was
 * chosen. One request describes the dialog; a scripted run picks the button by caption, while
 * otherwise a message box is built and its buttons are mapped back to the members. The result
 * points into this object, so it must not outlive it.
 */
#include "ravik/ui/MessageDialog.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/PlainText.h"

#include <QMessageBox>
#include <QPushButton>

#include <map>
#include <memory>

namespace ravik {

MessageDialogButton const* MessageDialog::ShowModal() const
{
    MessageDialogButton const* const buttons[] = {&ActionButton, &AlternateActionButton, &CancelButton};
    DialogRequest request;
    request.kind = DialogRequest::Kind::MessageDialog;
    request.text = Message;
    request.prompt = Explanation;
    for (MessageDialogButton const* button : buttons) {
        if (button->Visible)
            request.choices.append(button->Caption);
    }
    if (Dialogs::Scripted()) {
        QString const choice = Dialogs::TakeChoice(request);
        // An empty choice stands for closing the dialog without pressing a button.
        if (choice.isEmpty())
            return nullptr;
        for (MessageDialogButton const* button : buttons) {
            if (button->Visible && same(button->Caption, choice))
                return button;
        }
        throw RuntimeException(QStringLiteral("the message dialog has no button \"%1\"").arg(choice));
    }

    // Indexed by the value of IconType, so the order must follow Note = 0, Caution = 1, Stop = 2.
    static constexpr QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Critical};
    std::unique_ptr<QMessageBox> const shownBox = NewPlainMessageBox(Message, Explanation);
    QMessageBox& box = *shownBox;
    box.setIcon(icons[int(IconType)]);
    std::map<QAbstractButton*, MessageDialogButton const*> shown;
    if (ActionButton.Visible)
        box.setDefaultButton(box.addButton(ActionButton.Caption, QMessageBox::AcceptRole));
    if (AlternateActionButton.Visible)
        box.addButton(AlternateActionButton.Caption, QMessageBox::DestructiveRole);
    // Qt presses the escape button when the user hits Escape or closes the box, so with a visible
    // CancelButton that answers CancelButton, not nullptr.
    if (CancelButton.Visible)
        box.setEscapeButton(box.addButton(CancelButton.Caption, QMessageBox::RejectRole));
    for (QAbstractButton* button : box.buttons()) {
        for (MessageDialogButton const* candidate : buttons) {
            if (candidate->Visible && button->text() == candidate->Caption)
                shown[button] = candidate;
        }
    }
    box.exec();
    auto const it = shown.find(box.clickedButton());
    return it == shown.end() ? nullptr : it->second;
}

} // namespace ravik
