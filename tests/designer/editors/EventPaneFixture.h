#pragma once

// The Event page over an engine in this process: the device side of the
// main window (local device "home_desktop", sends captured) with the device
// "lab_esp" mirrored, its driver "led" holding variables of each kind and
// one installed event "blink", and a local driver "lamp" that can keep
// events on disk. Dialogs are answered through the scripted dialogs.

#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/editors/Ctrl_Events.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/Event.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/panes/PaneSideFixture.h"

#include <QDir>
#include <QFile>

#include <functional>

class EventPaneTest : public PaneSideTest {
protected:
    EventPaneTest()
    {
        QDir().mkpath(QString::fromStdString(engine.saveFolder.path()) + QStringLiteral("/lamp.drv"));
        lamp = engine.addDriver<qvtest::TestDriver>("lamp");
        lamp->member("var")["power"] = 12LL;
        lamp->member("evt") = qv2core::PNewValue(qv2core::V_MAP);
        mirror("lab_esp", {"drv", "led", "var", "flag"}, true);
        mirror("lab_esp", {"drv", "led", "var", "ratio"}, 0.5);
        mirror("lab_esp", {"drv", "led", "var", "label"}, std::string("on"));
        mirror("lab_esp", {"drv", "led", "var", "settings", "inner"}, 1LL);
        // An installed event as the device mirrors it: no code.
        auto blink = std::make_shared<RI20::QVEvent>();
        blink->Subscript(rvk::Variant("var"), text("level"));
        blink->Subscript(rvk::Variant("type"), value(rvk::Variant(std::int64_t(3))));
        blink->Subscript(rvk::Variant("value"), value(rvk::Variant(2.5)));
        blink->Subscript(rvk::Variant("startEnabled"), value(rvk::Variant(true)));
        blink->Subscript(rvk::Variant("enabled"), value(rvk::Variant(true)));
        Globals::qvGlobals->Subscript(rvk::Variant(":dev.lab_esp.drv.led.evt.blink"), blink);
        pane->EmbedWithin(*window, 0, 0, Ctrl_Events::DesignWidth, Ctrl_Events::DesignHeight);
        pane->StatusLine = [this](QString const& line) { status = line; };
    }

    // A home event stored as the Save button stores one.
    static std::shared_ptr<RI20::QVEvent> homeEvent(char const* var, std::int64_t type, rvk::Variant const& compare,
                                                    char const* code)
    {
        auto event = std::make_shared<RI20::QVEvent>();
        event->Subscript(rvk::Variant("var"), text(var));
        event->Subscript(rvk::Variant("type"), value(rvk::Variant(type)));
        event->Subscript(rvk::Variant("value"), value(compare));
        event->Subscript(rvk::Variant("startEnabled"), value(rvk::Variant(false)));
        event->Subscript(rvk::Variant("code"), text(code));
        return event;
    }
    static void put(char const* path, std::shared_ptr<RI20::Value> const& v)
    {
        Globals::qvGlobals->Subscript(rvk::Variant(path), v);
    }
    static bool holds(QString const& path) { return Globals::qvGlobals->Contains(rvk::Variant(path.toStdString())); }

    // Answers the next message window by the button of that caption, noting
    // its title and text.
    void answerBox(QString const& caption)
    {
        ravik::Dialogs::QueueWindowAnswer([this, caption](ravik::DesktopWindow& window) {
            auto& box = static_cast<winMsg&>(window);
            boxTitles << box.Title();
            boxTexts << box.fldMessage()->Text();
            for (auto const& button : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
                if (button->Visible() && button->Caption() == caption) {
                    button->Press();
                    return;
                }
            }
            box.Close();
        });
    }
    // Answers the save dialog with the name in its first location (or
    // cancels it for an empty name).
    static void answerSave(QString const& name)
    {
        ravik::Dialogs::QueueWindowAnswer([name](ravik::DesktopWindow& window) {
            auto& dialog = static_cast<winSaveCode&>(window);
            if (name.isEmpty()) {
                dialog.btnCancel()->Press();
                return;
            }
            dialog.fldName()->Text(name);
            dialog.btnSave()->Press();
        });
    }
    static void answerAsk(QString const& typed)
    {
        ravik::Dialogs::QueueWindowAnswer([typed](ravik::DesktopWindow& window) {
            auto& ask = static_cast<winAsk&>(window);
            if (typed.isEmpty()) {
                ask.btnCancel()->Press();
                return;
            }
            ask.fldAnswer()->Text(typed);
            ask.btnOK()->Press();
        });
    }
    // The texts of the plain message boxes shown so far.
    static QStringList shownBoxes()
    {
        QStringList texts;
        for (auto const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }

    QStringList popupRows(ravik::DesktopPopupMenu& popup)
    {
        QStringList shown;
        for (int row = 0; row < popup.RowCount(); ++row)
            shown << popup.RowTextAt(row) + QLatin1Char('=') + popup.RowTagAt(row).StringValue();
        return shown;
    }
    QStringList listRows()
    {
        QStringList shown;
        auto& list = *pane->BoxEvents();
        for (int row = 0; row < list.RowCount(); ++row) {
            QString entry = list.CellTextAt(row, 0);
            if (list.ColumnCount() > 1 && list.CellIsCheckBox(row, 1))
                entry += list.CellCheckBoxValueAt(row, 1) ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            shown << entry;
        }
        return shown;
    }
    int listRow(QString const& name)
    {
        for (int row = 0; row < pane->BoxEvents()->RowCount(); ++row) {
            if (pane->BoxEvents()->CellTextAt(row, 0) == name)
                return row;
        }
        return -1;
    }
    void selectCondition(QString const& condition)
    {
        pane->popCondition()->SelectedRowIndex(int(Ctrl_Events::ConditionNames().indexOf(condition)));
    }
    // The form as "name|variable|condition|value|start".
    QString form()
    {
        int const row = pane->popCondition()->SelectedRowIndex();
        return pane->fldEventName()->Text() + '|' + pane->fldVariable()->Text() + '|'
               + (row < 0 ? QStringLiteral("-") : pane->popCondition()->RowTextAt(row)) + '|' + pane->fldValue()->Text()
               + '|' + (pane->fldStartEnabled()->Value() ? "on" : "off");
    }
    QString code() { return pane->fldCode()->GetCurrentText(QString()); }
    // The user's edit of the script: the text, marked as changed.
    void edit(QString const& text)
    {
        pane->fldCode()->SetCurrentText(text);
        pane->fldCode()->SetSaved(false, QString());
    }
    // Which of New, Test, Install, Save are enabled, as "NTIS" with "-" for
    // a disabled one.
    QString buttons()
    {
        QString shown;
        shown += pane->btnNew()->Enabled() ? 'N' : '-';
        shown += pane->btnTest()->Enabled() ? 'T' : '-';
        shown += pane->btnInstall()->Enabled() ? 'I' : '-';
        shown += pane->btnSave()->Enabled() ? 'S' : '-';
        return shown;
    }
    // The last captured message and one of its members as text.
    RI20::Value& lastSent() { return *root->sent.back().copy; }
    QString lastMember(char const* key) { return sentText(lastSent(), key); }

    std::shared_ptr<Ctrl_Events> pane = std::make_shared<Ctrl_Events>();
    std::shared_ptr<qvtest::TestDriver> lamp;
    QString status;
    QStringList boxTitles;
    QStringList boxTexts;
};
