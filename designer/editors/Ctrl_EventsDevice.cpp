// The Event page's commands on an event of its list: switch it on or off,
// test, delete, rename and cut it, in the home tree, on the local engine
// or on a device.
#include "designer/editors/Ctrl_Events.h"

#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winMsg.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

void Ctrl_Events::Cmd_EventEnable(int row, bool enabled)
{
    if (row < 0 || row >= BoxEvents_->RowCount())
        return;
    QString const path = BoxEvents_->RowTagAt(row).StringValue();
    if (isHomePath(path))
        return;
    QStringList const fields = path.split(QLatin1Char('.'));
    QString const flag = enabled ? QStringLiteral("true") : QStringLiteral("false");
    if (isLocalDevice()) {
        if (fields.size() != 4)
            return;
        runLocal(fields.at(1), QStringLiteral("eventEnabled"),
                 {qv2core::PNewValue(fields.at(3).toStdString()), qv2core::PNewValue(enabled)});
        return;
    }
    if (fields.size() != 6)
        return;
    send(deviceMessage(QStringLiteral("EventEnable"),
                       QStringLiteral(":me.result = drv[me.driverName].eventEnabled(me.eventName,") + flag + QLatin1Char(')'),
                       {{":driverName", fields.at(3)}, {":eventName", fields.at(5)}}, true));
}

void Ctrl_Events::Cmd_EventTest()
{
    QString const path = selectedTag();
    if (path.isEmpty())
        return;
    QString const name = path.section(QLatin1Char('.'), -1);
    if (isLocalDevice()) {
        // The method only queues the run; its answer tells whether there
        // was an event to run.
        if (runLocal(driverName, QStringLiteral("testEvent"), {qv2core::PNewValue(name.toStdString())}))
            showStatus(QStringLiteral("Event ") + name + QStringLiteral(" tested successfully on device ") + deviceName);
        return;
    }
    send(deviceMessage(QStringLiteral("EventTest"), QStringLiteral(":me.result=drv[me.driverName].testEvent(me.eventName)"),
                       {{":driverName", driverName}, {":eventName", name}}, false));
}

void Ctrl_Events::Cmd_EventDelete(bool ask)
{
    int const row = BoxEvents_->SelectedRowIndex();
    if (row < 0)
        return;
    QString const path = BoxEvents_->RowTagAt(row).StringValue();
    QString const name = BoxEvents_->CellTextAt(row, 0);
    if (ask) {
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
            QStringLiteral("Delete"), QStringLiteral("Do you want to delete the event ") + name
                                          + QStringLiteral(" on device ") + deviceName);
        if (!ravik::same(Globals_lib::dState, QStringLiteral("Ok")))
            return;
    }
    deleteEvent(path, name, row);
}

void Ctrl_Events::deleteEvent(QString const& path, QString const& name, int row)
{
    QString const folder = Function_Lib::nthFieldDeleteLast(path, QStringLiteral("."));
    // The driver that holds the event: the third field from the end.
    QString const driver = path.section(QLatin1Char('.'), -3, -3);
    if (Function_Lib::MatchLeft(path, {QStringLiteral(":home")})) {
        int const parent = row < 0 ? -1 : ParentRow(*BoxEvents_, row);
        if (!Globals::qvGlobals)
            throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));
        Globals::qvGlobals->Erase(rvk::Variant(path.toStdString()));
        saveHome();
        BoxEvents_Show(folder);
        if (parent >= 0 && parent < BoxEvents_->RowCount()) {
            BoxEvents_->RowExpandedAt(parent, false);
            BoxEvents_->RowExpandedAt(parent, true);
        }
        return;
    }
    if (isLocalDevice()) {
        if (runLocal(driver, QStringLiteral("eventEnabled"),
                     {qv2core::PNewValue(name.toStdString()), qv2core::PNewValue(false)}))
            runLocal(driver, QStringLiteral("removeEvent"), {qv2core::PNewValue(name.toStdString())});
        BoxEvents_Show(folder);
        return;
    }
    send(deviceMessage(QStringLiteral("EventDelete"),
                       QStringLiteral(":{drv[me.driverName].eventEnabled(me.eventName,false); me.result = "
                                      "drv[me.driverName].removeEvent(me.eventName);}"),
                       {{":eventName", name}, {":driverName", driver}}, false));
}

void Ctrl_Events::Cmd_EventRename(int row, QString const& oldName, QString const& newName)
{
    if (row < 0 || row >= BoxEvents_->RowCount())
        return;
    // The new name becomes a part of tree paths and file names.
    if (!ScriptText::IsIdentifier(newName)) {
        ravik::MessageBox(QStringLiteral("\"") + newName + QStringLiteral("\" is no valid event name"));
        return;
    }
    QString const oldPath = BoxEvents_->RowTagAt(row).StringValue();
    QString const newPath = Function_Lib::nthFieldDeleteLast(oldPath, QStringLiteral(".")) + QLatin1Char('.') + newName;
    if (valueAt(newPath)) {
        ravik::MessageBox(QStringLiteral("Name allready exists"));
        return;
    }
    QString const folder = Function_Lib::nthFieldDeleteLast(newPath, QStringLiteral("."));
    if (Function_Lib::MatchLeft(newPath, {QStringLiteral(":home")})) {
        std::shared_ptr<RI20::Value> const event = eventAt(oldPath);
        if (!event)
            return;
        Globals::qvGlobals->Subscript(rvk::Variant(newPath.toStdString()), event);
        Globals::qvGlobals->Erase(rvk::Variant(oldPath.toStdString()));
        BoxEvents_Show(folder);
        return;
    }
    if (isLocalDevice()) {
        runLocal(driverName, QStringLiteral("renameEvent"),
                 {qv2core::PNewValue(oldName.toStdString()), qv2core::PNewValue(newName.toStdString())});
        BoxEvents_Show(folder);
        return;
    }
    int const selected = BoxEvents_->SelectedRowIndex();
    bool const wasEnabled = selected >= 0 && BoxEvents_->ColumnCount() > 1 && BoxEvents_->CellCheckBoxValueAt(selected, 1);
    std::shared_ptr<RI20::Message> const msg =
        deviceMessage(QStringLiteral("EventRename"), QStringLiteral(":me.result = drv[me.driver].renameEvent(me.oldName,me.newName)"),
                      {{"oldName", oldName}, {"newName", newName}, {"driver", driverName}}, true);
    msg->Subscript(rvk::Variant("wasEnabled"), std::make_shared<RI20::Value>(rvk::Variant(wasEnabled)));
    send(msg);
}

void Ctrl_Events::Cmd_EventCut()
{
    int const row = BoxEvents_->SelectedRowIndex();
    if (row < 0)
        return;
    QString const path = BoxEvents_->RowTagAt(row).StringValue();
    // The event goes only once the copy holds it; a device event's code
    // comes first, and the cut ends with its reply.
    if (Cmd_EventCopy()) {
        deleteEvent(path, BoxEvents_->CellTextAt(row, 0), row);
        return;
    }
    pendingCut_ = pendingCopy_ == path;
}
