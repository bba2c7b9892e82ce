// Where the Event page finds events (the location popup and the list), how
// it loads one into the form, and the two ways it reaches a driver: the
// local engine at once, a device by message.
#include "designer/editors/Ctrl_Events.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/Event.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

#include <utility>

namespace {

// What a local driver method does to the event it is given, for a failure
// box.
QString eventWork(QString const& method)
{
    static std::pair<char const*, char const*> const works[] = {
        {"addEvent", "Installing"}, {"loadEvent", "Loading"},  {"eventEnabled", "Switching"},
        {"testEvent", "Testing"},   {"removeEvent", "Deleting"}, {"renameEvent", "Renaming"},
    };
    for (auto const& [name, work] : works) {
        if (method == QLatin1String(name))
            return QString::fromLatin1(work);
    }
    return QStringLiteral("Running ") + method + QStringLiteral(" for");
}

// A compare value as the form shows it: reals with three decimals and no
// digit forced before the point (2.5 as 2.500, 0.25 as .250).
QString shownValue(std::shared_ptr<RI20::Value> const& value)
{
    if (!value || value->Type() == qv2core::V_NONE)
        return {};
    if (value->Type() == qv2core::V_FLOAT || value->Type() == qv2core::V_DOUBLE) {
        QString text = QString::number(static_cast<double>(value->value()), 'f', 3);
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1String("-0.")))
            text.remove(1, 1);
        return text;
    }
    return QString::fromStdString(value->toText());
}

} // namespace

void Ctrl_Events::PopLocation_Show(QString const& path)
{
    bool const local = isLocalDevice();
    popLocation_->RemoveAllRows();
    // A driver's row is tagged with a path built from the names, so only
    // plain names get one.
    if (local || ScriptText::IsDeviceKey(deviceName)) {
        QString const prefix = local ? QStringLiteral(":drv.") : QStringLiteral(":dev.") + deviceName + QStringLiteral(".drv.");
        qv2core::PNewValue drivers = PaneProtocol::DriversMap(deviceName);
        for (QString const& driver : Commands::KeysOf(drivers)) {
            if (!ScriptText::IsIdentifier(driver))
                continue;
            qv2core::PNewValue node = Commands::ValueAt(drivers, {driver});
            for (QString const& key : Commands::KeysOf(node)) {
                if (!ravik::same(key, QStringLiteral("evt")))
                    continue;
                if (Commands::ValueAt(node, {key}).Size() > 0) {
                    popLocation_->AddRow(driver);
                    popLocation_->RowTagAt(popLocation_->RowCount() - 1, prefix + driver + QStringLiteral(".evt"));
                }
                break;
            }
        }
    }
    popLocation_->AddSeparator();
    Commands::Show_PathHome(*popLocation_, path);
}

void Ctrl_Events::BoxEvents_Init(bool installed)
{
    if (installed) {
        BoxEvents_->ColumnCount(2);
        BoxEvents_->HasHeader(true);
        BoxEvents_->HeaderAt(0, QStringLiteral("Installed Events"));
        BoxEvents_->HeaderAt(1, QStringLiteral("En"));
        BoxEvents_->ColumnWidths(QStringLiteral("*,25"));
        BoxEvents_->ColumnTypeAt(1, ravik::DesktopListBox::CellTypes::CheckBox);
    } else {
        BoxEvents_->ColumnCount(1);
        BoxEvents_->HasHeader(false);
        BoxEvents_->ColumnWidths(QString());
    }
    BoxEvents_->DefaultRowHeight(-1);
    BoxEvents_->RemoveAllRows();
}

void Ctrl_Events::BoxEvents_Show(QString const& path)
{
    if (isHomePath(path))
        GroupBox1_->Caption(QStringLiteral("Events stored in ") + path.mid(1));
    else
        GroupBox1_->Caption(QStringLiteral("Events for driver ") + driverName + QStringLiteral(" on device ") + deviceName);
    BoxEvents_->Init(path);
}

void Ctrl_Events::ShowInstalled(QString const& device, QString const& driver)
{
    bool const local = Commands::IsLocalDevice(device);
    if (!ScriptText::IsIdentifier(driver) || (!local && !ScriptText::IsIdentifier(device)))
        return;
    deviceName = device;
    driverName = driver;
    // Neither the refilled popup nor the emptied list selection may reach
    // their handlers: the form stays as it is.
    bool const wasSet = std::exchange(isSetControl, true);
    PopLocation_Show(QStringLiteral(":home.evt"));
    popLocation_->SelectedRowIndex(Pop_Find(*popLocation_, driver));
    BoxEvents_Init(true);
    BoxEvents_Show((local ? QStringLiteral(":drv.") : QStringLiteral(":dev.") + device + QStringLiteral(".drv.")) + driver
                   + QStringLiteral(".evt"));
    isSetControl = wasSet;
}

void Ctrl_Events::Cmd_EventLoad(QString const& path)
{
    std::shared_ptr<RI20::Value> const event = eventAt(path);
    if (!event)
        return;
    if (!Check_Saved())
        return;
    pendingLoad_.clear();
    QStringList const fields = path.split(QLatin1Char('.'));
    QString const name = fields.last();
    QString const driver = fields.size() >= 3 ? fields.at(fields.size() - 3) : QString();
    fldEventName_->Text(name);
    fldValue_->Text(shownValue(ValuePaths::childOf(event, QStringLiteral("value"))));
    std::shared_ptr<RI20::Value> const variable = ValuePaths::childOf(event, QStringLiteral("var"));
    fldVariable_->Text(variable ? Commands::TextOf(variable->value()) : QString());
    std::shared_ptr<RI20::Value> const type = ValuePaths::childOf(event, QStringLiteral("type"));
    selectCondition(type && type->value().isNumeric() ? static_cast<int>(static_cast<long long>(type->value())) : -1);
    std::shared_ptr<RI20::Value> const start = ValuePaths::childOf(event, QStringLiteral("startEnabled"));
    fldStartEnabled_->Value(start && start->Val().BooleanValue());

    std::shared_ptr<RI20::Value> const code = ValuePaths::childOf(event, QStringLiteral("code"));
    if (code && code->Type() != qv2core::V_NONE) {
        fldCode_->Cmd_Open(QString(), QString::fromStdString(code->toText()), currentCompletion(), true, false);
        if (isHomePath(path))
            BoxVariables_->Enabled(false);
        else
            BoxVariables_Show(driver);
        return;
    }
    if (isLocalDevice()) {
        qv2core::PNewValue loaded;
        if (!runLocal(driver, QStringLiteral("loadEvent"), {qv2core::PNewValue(name.toStdString())}, &loaded))
            return;
        auto stored = std::make_shared<RI20::Value>();
        stored->value() = loaded;
        event->Subscript(rvk::Variant("code"), stored);
        fldCode_->Cmd_Open(QString(), QString::fromStdString(stored->toText()), completionOf(true), true, false);
        return;
    }
    // The reply stores the code in the device's mirror by plain keys (the
    // message's own members) and opens it while the form still shows this
    // event.
    pendingLoad_ = path;
    std::shared_ptr<RI20::Message> const msg = deviceMessage(
        QStringLiteral("EventLoad"), QStringLiteral(":me.result=drv[me.driverName].loadEvent(me.name)"),
        {{":name", name}, {":path", path}, {":driverName", driver}, {":devKey", deviceName}}, false);
    msg->Subscript(rvk::Variant(":onResponse"),
                   std::make_shared<RI20::Value>(rvk::Variant(":dev[me.devKey].drv[me.driverName].evt[me.name].code = me.result")));
    send(msg);
}

bool Ctrl_Events::runLocal(QString const& driver, QString const& method, std::vector<qv2core::PNewValue> args,
                           qv2core::PNewValue* result)
{
    // The driver's method is called with engine values as they are: an
    // event reaches addEvent as the event itself.
    qv2core::PNewValue function = Commands::TreeValue({QStringLiteral("drv"), driver, method});
    if (function.Type() != qv2core::V_FUNCTION) {
        ravik::MessageBox(QStringLiteral("The driver ") + driver + QStringLiteral(" has no ") + method);
        return false;
    }
    // The event's name comes after the event itself for addEvent.
    std::size_t const named = method == QLatin1String("addEvent") ? 1 : 0;
    QString const name = named < args.size() ? Commands::TextOf(args[named]) : QString();
    qv2core::PNewValue arguments(qv2core::V_LIST);
    for (qv2core::PNewValue& each : args)
        arguments.push_back(each);
    qv2core::PNewValue const answer = function.execute(true, qv2core::PNewValue(), arguments);
    if (answer.Type() == qv2core::V_ERROR) {
        ravik::MessageBox(DeviceErrors::Failed(eventWork(method) + QStringLiteral(" event ") + name
                                                   + QStringLiteral(" on driver ") + driver,
                                               Globals::deviceDefault(), answer));
        return false;
    }
    if (result)
        *result = answer;
    return true;
}

std::shared_ptr<RI20::Message> Ctrl_Events::deviceMessage(QString const& cmd, QString const& onReceive,
                                                          std::vector<std::pair<char const*, QString>> const& members,
                                                          bool dropOnSend)
{
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName, {});
    auto command = std::make_shared<RI20::Value>();
    command->setText(cmd.toStdString());
    msg->Subscript(rvk::Variant(":cmd"), command);
    if (dropOnSend)
        msg->Erase(rvk::Variant("onSend"));
    for (auto const& [key, text] : members) {
        auto value = std::make_shared<RI20::Value>();
        value->setText(text.toStdString());
        msg->Subscript(rvk::Variant(key), value);
    }
    // Our own script; the names it works on are the message's members.
    msg->Subscript(rvk::Variant(":onReceive"), std::make_shared<RI20::Value>(rvk::Variant(onReceive.toStdString())));
    return msg;
}

void Ctrl_Events::send(std::shared_ptr<RI20::Message> const& msg)
{
    if (!Globals::qvSys)
        throw ravik::NilObjectException(QStringLiteral("The engine is not running"));
    Globals::qvSys->SendMessage(msg, self());
}

bool Ctrl_Events::saveHome()
{
    std::shared_ptr<RI20::Value> const save = valueAt(QStringLiteral(":drv.sys.saveHome"));
    if (!save)
        throw ravik::NilObjectException(QStringLiteral("The engine cannot save its home data"));
    std::shared_ptr<RI20::Value> const result = save->Execute(true, {});
    if (result && result->Type() == qv2core::V_ERROR) {
        ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Saving the home data"), Globals::deviceDefault(),
                                               result->value()));
        return false;
    }
    return true;
}
