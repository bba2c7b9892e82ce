#pragma once

// The Message page over an engine in this process: the pane side fixture
// (local device "home_desktop", remote device "lab_esp" with its driver
// "led", sends captured), the pane embedded in a window, and the helpers
// that answer its dialogs.

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/system/Message.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"
#include "tests/designer/panes/PaneSideFixture.h"

#include <QStringList>

class MessagePageTest : public PaneSideTest {
protected:
    MessagePageTest()
    {
        pane->EmbedWithin(*window, 0, 0, Ctrl_Messages::DesignWidth, Ctrl_Messages::DesignHeight);
        window->Show();
        // The copy buffer and the clipboard belong to the whole process.
        ravik::Clipboard().Clear();
        Globals_lib::dictHelp = std::make_shared<ravik::Dictionary>();
    }

    // A stored message in the device mirror, as a "GetMessages" reply
    // leaves it.
    static void mirroredMessage(std::string const& driver, std::string const& name)
    {
        qv2core::System::globalVals["dev"]["lab_esp"]["drv"][driver]["msg"][name] =
            qv2core::PNewValue(qv2core::Message::createMessage());
    }
    // A home message with the three scripts as texts.
    static void homeMessage(std::string const& path, QString const& onSend, QString const& onReceive = {})
    {
        auto msg = std::make_shared<RI20::Message>();
        msg->Subscript(rvk::Variant("name"), text(path.substr(path.rfind('.') + 1)));
        msg->Subscript(rvk::Variant("onSend"), text(onSend.toStdString()));
        if (onReceive.isEmpty())
            msg->Erase(rvk::Variant("onReceive"));
        else
            msg->Subscript(rvk::Variant("onReceive"), text(onReceive.toStdString()));
        msg->Erase(rvk::Variant("onResponse"));
        Globals::qvGlobals->Subscript(rvk::Variant(path), msg);
    }

    static void answerBox(QString const& press, QString* seen = nullptr) { answerMessageBox(press, seen); }
    // The next winAsk is answered with the text (OK), or cancelled.
    static void answerAsk(QString const& answer, bool ok = true) { answerAskBox(answer, ok); }
    // The next save dialog keeps its name and location and presses Save,
    // or is cancelled.
    static void answerSave(bool save = true)
    {
        ravik::Dialogs::QueueWindowAnswer([save](ravik::DesktopWindow& w) {
            auto& dialog = static_cast<winSaveCode&>(w);
            if (save)
                dialog.btnSave()->Press();
            else
                dialog.btnCancel()->Press();
        });
    }

    // The texts of the plain message boxes shown so far.
    static QStringList boxes()
    {
        QStringList texts;
        for (auto const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }
    static QStringList popupRows(ravik::DesktopPopupMenu& popup)
    {
        QStringList rows;
        for (int row = 0; row < popup.RowCount(); ++row)
            rows << popup.RowTextAt(row);
        return rows;
    }
    QStringList listRows()
    {
        QStringList rows;
        for (int row = 0; row < pane->BoxMessages()->RowCount(); ++row)
            rows << pane->BoxMessages()->CellTextAt(row, 0);
        return rows;
    }
    int listRow(QString const& key)
    {
        for (int row = 0; row < pane->BoxMessages()->RowCount(); ++row) {
            if (pane->BoxMessages()->CellTextAt(row, 0) == key)
                return row;
        }
        return -1;
    }
    // The user types the text into the shown document, in place of what it held.
    void type(QString const& text)
    {
        pane->fldCode()->SetCurrentText(QString());
        pane->fldCode()->currentEdit->insertText(text);
    }
    QString document(char const* key) { return pane->fldCode()->GetCurrentText(QString::fromLatin1(key)); }
    QString currentDocument() { return pane->fldCode()->currentEdit ? pane->fldCode()->currentEdit->path : QString(); }
    // Selects the popup row of that text (-1 when there is none).
    static void choose(ravik::DesktopPopupMenu& popup, QString const& text)
    {
        for (int row = 0; row < popup.RowCount(); ++row) {
            if (popup.RowTextAt(row) == text) {
                popup.SelectedRowIndex(row);
                return;
            }
        }
        popup.SelectedRowIndex(-1);
    }
    // The text of a member of a value as the engine prints it; "<none>"
    // when it is missing.
    static QString member(RI20::Value& value, char const* path)
    {
        if (!value.Contains(rvk::Variant(path)))
            return QStringLiteral("<none>");
        return QString::fromStdString(static_cast<std::string>(value.Subscript(rvk::Variant(path))->value()));
    }

    std::shared_ptr<Ctrl_Messages> pane = std::make_shared<Ctrl_Messages>();
};
