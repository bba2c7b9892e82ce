#pragma once

// The device panes over an engine in this process: the main window's device
// side fixture (local device "home_desktop", sends captured, an empty
// catalogue) with the device "lab_esp" scanned and its driver "led" of type
// 8194 mirrored, and a window to embed panes into.

#include "designer/app/AppGlobals.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/Message.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"
#include "tests/designer/mainwindow/DeviceSideFixture.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <utility>

class PaneSideTest : public DeviceSideTest {
protected:
    PaneSideTest()
    {
        scanned("lab", "esp", "ESP32");
        mirroredDriver("lab_esp", "led", 8194, true, true);
        mirror("lab_esp", {"drv", "led", "var", "level"}, 3LL);
    }

    // The device's reply to a captured request (or to the id given): the
    // same id, the response flag, sender lab_esp, the command and entries.
    static std::shared_ptr<RI20::Message> reply(std::uint32_t id, char const* cmd,
                                                std::initializer_list<std::pair<char const*, std::shared_ptr<RI20::Value>>> entries = {})
    {
        auto msg = replyWithId(id);
        auto engineMessage = RI20::gClassData<qv2core::Message>(msg.get());
        engineMessage->setResponseFlag();
        engineMessage->kind = 1;
        msg->Subscript(rvk::Variant(":sender.project"), std::make_shared<RI20::Value>(rvk::Variant("lab")));
        msg->Subscript(rvk::Variant(":sender.device"), std::make_shared<RI20::Value>(rvk::Variant("esp")));
        auto command = std::make_shared<RI20::Value>();
        command->setText(cmd);
        msg->Subscript(rvk::Variant("cmd"), command);
        for (auto const& [key, value] : entries)
            msg->Subscript(rvk::Variant(key), value);
        return msg;
    }
    static std::shared_ptr<RI20::Value> value(rvk::Variant const& v) { return std::make_shared<RI20::Value>(v); }
    static std::shared_ptr<RI20::Value> text(std::string const& t)
    {
        auto v = std::make_shared<RI20::Value>();
        v->setText(t);
        return v;
    }

    // An entry of a captured message as text; "<none>" when it is missing.
    static QString sentText(RI20::Value& message, char const* key)
    {
        if (!message.Contains(rvk::Variant(key)))
            return QStringLiteral("<none>");
        return QString::fromStdString(static_cast<std::string>(message.Subscript(rvk::Variant(key))->value()));
    }
    QStringList sentCommands()
    {
        QStringList cmds;
        for (auto const& sent : root->sent)
            cmds << sentText(*sent.copy, "cmd");
        return cmds;
    }

    // The rows of a list: "<column 0>=<column 1>", a check box as [x] or [ ].
    static QStringList rows(ravik::DesktopListBox& list)
    {
        QStringList shown;
        for (int row = 0; row < list.RowCount(); ++row) {
            QString const value = list.CellIsCheckBox(row, 1) ? (list.CellCheckBoxValueAt(row, 1) ? "[x]" : "[ ]")
                                                              : list.CellTextAt(row, 1);
            shown << list.CellTextAt(row, 0) + QLatin1Char('=') + value;
        }
        return shown;
    }

    std::shared_ptr<ravik::DesktopWindow> window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
};
