// The Event page's form as an event: stored in the designer home, copied
// and pasted, and installed on a driver.
#include "designer/editors/Ctrl_Events.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/EngineSaveCodeTree.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/Event.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

#include <QRegularExpression>

namespace {

std::shared_ptr<RI20::Value> textValue(QString const& text)
{
    auto made = std::make_shared<RI20::Value>();
    made->setText(text.toStdString());
    return made;
}

std::shared_ptr<RI20::Value> plainValue(rvk::Variant const& content)
{
    return std::make_shared<RI20::Value>(content);
}

// A text typed as a stored event's compare value: a whole number as an
// integer, another number as a real (a fraction is kept, never cut), true
// and false as switches, anything else as text.
std::shared_ptr<RI20::Value> storedValue(QString const& text)
{
    bool whole = false;
    long long const integer = text.toLongLong(&whole);
    if (whole)
        return plainValue(rvk::Variant(static_cast<std::int64_t>(integer)));
    bool real = false;
    double const number = text.toDouble(&real);
    if (real)
        return plainValue(rvk::Variant(number));
    if (ravik::same(text, QStringLiteral("true")))
        return plainValue(rvk::Variant(true));
    if (ravik::same(text, QStringLiteral("false")))
        return plainValue(rvk::Variant(false));
    return textValue(text);
}

// The number a text begins with; 0 when it begins with none.
double leadingNumber(QString const& text)
{
    static QRegularExpression const number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    QRegularExpressionMatch const match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

QString const EventClipboardKind = QStringLiteral("EVT");

} // namespace

bool Ctrl_Events::Cmd_EventSave()
{
    auto event = std::make_shared<RI20::QVEvent>();
    event->Subscript(rvk::Variant("var"), textValue(fldVariable_->Text()));
    event->Subscript(rvk::Variant("type"), plainValue(rvk::Variant(static_cast<std::int64_t>(popCondition_->SelectedRowIndex()))));
    event->Subscript(rvk::Variant("value"), storedValue(fldValue_->Text()));
    event->Subscript(rvk::Variant("startEnabled"), plainValue(rvk::Variant(fldStartEnabled_->Value())));
    event->Subscript(rvk::Variant("code"), textValue(fldCode_->GetCurrentText(QString())));

    auto dialog = ravik::DesktopWindow::Implicit<winSaveCode>();
    dialog->tree = std::make_shared<EngineSaveCodeTree>();
    dialog->Init(QStringLiteral(":home.evt"), fldEventName_->Text());
    dialog->ShowModal();
    QString const path = Globals_lib::dState;
    if (path.isEmpty())
        return false;
    if (!Globals::qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));
    Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString()), event);
    return saveHome();
}

bool Ctrl_Events::pasteCondition() const
{
    std::shared_ptr<ravik::Dictionary> const copy = Globals_lib::dictHelp;
    return ravik::Clipboard().RawDataAvailable(EventClipboardKind) && copy && copy->HasKey(QStringLiteral("code"))
           && copy->HasKey(QStringLiteral("type"));
}

bool Ctrl_Events::eventForCopy(QString const& path, std::shared_ptr<ravik::Dictionary>& copy)
{
    std::shared_ptr<RI20::Value> const event = eventAt(path);
    if (!event)
        return false;
    std::shared_ptr<RI20::Value> code = ValuePaths::childOf(event, QStringLiteral("code"));
    if ((!code || code->Type() == qv2core::V_NONE) && !isHomePath(path)) {
        QStringList const fields = path.split(QLatin1Char('.'));
        QString const name = fields.last();
        QString const driver = fields.size() >= 3 ? fields.at(fields.size() - 3) : QString();
        if (!isLocalDevice()) {
            // The copy waits for the device's code (MessageReceived).
            pendingCopy_ = path;
            pendingLoad_.clear();
            std::shared_ptr<RI20::Message> const msg = deviceMessage(
                QStringLiteral("EventLoad"), QStringLiteral(":me.result=drv[me.driverName].loadEvent(me.name)"),
                {{":name", name}, {":path", path}, {":driverName", driver}, {":devKey", deviceName}}, false);
            msg->Subscript(rvk::Variant(":onResponse"),
                           std::make_shared<RI20::Value>(rvk::Variant(":dev[me.devKey].drv[me.driverName].evt[me.name].code = me.result")));
            send(msg);
            return false;
        }
        qv2core::PNewValue loaded;
        if (!runLocal(driver, QStringLiteral("loadEvent"), {qv2core::PNewValue(name.toStdString())}, &loaded))
            return false;
        code = std::make_shared<RI20::Value>();
        code->value() = loaded;
        event->Subscript(rvk::Variant("code"), code);
    }
    copy = std::make_shared<ravik::Dictionary>();
    // The members keep their kind in the copy.
    for (char const* key : {"var", "type", "value", "startEnabled"}) {
        std::shared_ptr<RI20::Value> const member = ValuePaths::childOf(event, QString::fromLatin1(key));
        if (!member)
            continue;
        QString const name = QString::fromLatin1(key);
        qv2core::vtype const type = member->Type();
        if (type == qv2core::V_BOOLEAN)
            copy->Value(name, ravik::Variant(static_cast<bool>(member->value())));
        else if (type == qv2core::V_FLOAT || type == qv2core::V_DOUBLE)
            copy->Value(name, ravik::Variant(static_cast<double>(member->value())));
        else if (type >= qv2core::V_UINT8 && type <= qv2core::V_INT64)
            copy->Value(name, ravik::Variant(static_cast<std::int64_t>(static_cast<long long>(member->value()))));
        else if (type == qv2core::V_STRING)
            copy->Value(name, ravik::Variant(QString::fromStdString(static_cast<std::string>(member->value()))));
    }
    copy->Value(QStringLiteral("code"), ravik::Variant(code ? QString::fromStdString(code->toText()) : QString()));
    return true;
}

bool Ctrl_Events::Cmd_EventCopy()
{
    pendingCopy_.clear();
    pendingCut_ = false;
    if (fldCode_->isChanged(QString())) {
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
            QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this code to designer home?"));
        QString const answer = Globals_lib::dState;
        if (answer == QLatin1String("OK")) {
            if (!Cmd_EventSave())
                return false;
        } else if (answer != QLatin1String("No")) {
            return false;
        }
        fldCode_->SetSaved(true, QString());
    }
    int const row = BoxEvents_->SelectedRowIndex();
    if (row < 0)
        return false;
    return finishCopy(BoxEvents_->RowTagAt(row).StringValue(), BoxEvents_->CellTextAt(row, 0));
}

bool Ctrl_Events::finishCopy(QString const& path, QString const& name)
{
    std::shared_ptr<ravik::Dictionary> copy;
    if (!eventForCopy(path, copy))
        return false;
    Globals_lib::dictHelp = copy;
    ravik::Clipboard clipboard;
    // The text first: setting it replaces the clipboard's whole content.
    clipboard.Text(name);
    clipboard.AddRawData(QByteArrayLiteral("dictHelp"), EventClipboardKind);
    clipboard.Close();
    return true;
}

void Ctrl_Events::Cmd_EventPaste()
{
    if (!pasteCondition())
        return;
    if (!Check_Saved())
        return;
    pendingLoad_.clear();
    std::shared_ptr<ravik::Dictionary> const copy = Globals_lib::dictHelp;
    ravik::Clipboard clipboard;
    fldValue_->Text(copy->Value(QStringLiteral("value")).StringValue());
    fldVariable_->Text(copy->Value(QStringLiteral("var")).StringValue());
    selectCondition(static_cast<int>(copy->Value(QStringLiteral("type")).Int64Value()));
    BoxVariables_Show(driverName);
    fldEventName_->Text(clipboard.Text());
    fldCode_->Cmd_Open(QString(), copy->Value(QStringLiteral("code")).StringValue(), currentCompletion(), true, false);
    Enable_Fields(true);
    Enable_ButtonSave();
    clipboard.Close();
}

std::shared_ptr<RI20::Value> Ctrl_Events::typedCompareValue(QString const& variable, QString const& text, bool& leaveOut)
{
    leaveOut = false;
    int const row = Combo_Find(*fldVariable_, variable);
    auto const list = BoxVariables_->LBEntries();
    if (row >= 0 && row < list->RowCount() && BoxVariables_->root) {
        std::shared_ptr<RI20::Value> const watched =
            ValuePaths::lookUp(BoxVariables_->root, list->RowTagAt(row).StringValue());
        qv2core::vtype const type = watched ? watched->Type() : qv2core::V_NONE;
        if (type == qv2core::V_BOOLEAN)
            return plainValue(rvk::Variant(ravik::same(text, QStringLiteral("true"))));
        if (type >= qv2core::V_UINT8 && type <= qv2core::V_DOUBLE)
            return plainValue(rvk::Variant(leadingNumber(text)));
        if (type == qv2core::V_MAP || type == qv2core::V_ARRAY || type == qv2core::V_LIST) {
            leaveOut = true;
            return nullptr;
        }
        return textValue(text);
    }
    bool numeric = false;
    text.toDouble(&numeric);
    if (numeric && !text.startsWith(QLatin1Char(':'))) {
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('.')))
            return plainValue(rvk::Variant(text.toDouble()));
        return plainValue(rvk::Variant(static_cast<std::int64_t>(text.toLongLong())));
    }
    return textValue(text);
}

void Ctrl_Events::Cmd_EventInstall()
{
    int const deviceRow = popDeviceOnline_->SelectedRowIndex();
    int const driverRow = popDeviceDriver_->SelectedRowIndex();
    int const conditionRow = popCondition_->SelectedRowIndex();
    QString const device = deviceRow < 0 ? QString() : popDeviceOnline_->RowTextAt(deviceRow);
    QString const driver = driverRow < 0 ? QString() : popDeviceDriver_->RowTextAt(driverRow);
    QString const fullName = fldEventName_->Text();
    QString const shortName = fullName.left(12);
    bool const timer = conditionRow >= 0 && popCondition_->RowTextAt(conditionRow) == QLatin1String("Timer");
    bool const complete = !fullName.isEmpty() && (timer || !fldVariable_->Text().isEmpty()) && conditionRow >= 0
                          && (!timer || !fldValue_->Text().isEmpty()) && deviceRow >= 0 && driverRow >= 0;
    if (!complete) {
        ravik::MessageBox(QStringLiteral(" Please select event name, variable, compare and value to install. Also select "
                                         "device and driver"));
        return;
    }
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
        QStringLiteral("Install Event"), QStringLiteral("Installing event ") + fullName + QStringLiteral(" to driver ")
                                             + driver + QStringLiteral(" on device ") + device + QStringLiteral("?"));
    if (!ravik::same(Globals_lib::dState, QStringLiteral("OK")))
        return;

    auto event = std::make_shared<RI20::QVEvent>();
    event->Subscript(rvk::Variant("var"), textValue(fldVariable_->Text()));
    event->Subscript(rvk::Variant("type"), plainValue(rvk::Variant(static_cast<std::int64_t>(conditionRow))));
    bool leaveOut = false;
    std::shared_ptr<RI20::Value> const compare = typedCompareValue(fldVariable_->Text(), fldValue_->Text(), leaveOut);
    // A new engine event comes with a value of its own; a watched map,
    // array or list has none.
    if (leaveOut)
        event->Erase(rvk::Variant("value"));
    else
        event->Subscript(rvk::Variant("value"), compare);
    auto const code = std::make_shared<RI20::Value>(rvk::Variant(fldCode_->GetCurrentCode(QString()).toStdString()));
    if (code->Type() == qv2core::V_ERROR) {
        fldCode_->setErrors(QString::fromStdString(code->toText()), QString());
        return;
    }
    fldCode_->setErrors(QString(), QString());
    event->Subscript(rvk::Variant("code"), code);
    event->Subscript(rvk::Variant("startEnabled"), plainValue(rvk::Variant(fldStartEnabled_->Value())));

    if (ravik::same(device, Globals::deviceDefault())) {
        auto const engineEvent = RI20::gClassData<qv2core::Event>(event.get());
        if (!runLocal(driver, QStringLiteral("addEvent"),
                      {qv2core::PNewValue(engineEvent),
                       qv2core::PNewValue(shortName.toStdString())}))
            return;
        // The engine's own state: addEvent switched the event as its start
        // flag says.
        showStatus(QStringLiteral("Event ") + shortName + QStringLiteral(" installed successfully on device ") + device);
        ShowInstalled(device, driver);
    } else {
        std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, {});
        msg->Subscript(rvk::Variant(":cmd"), textValue(QStringLiteral("EventInstall")));
        msg->Subscript(rvk::Variant(":event"), event);
        msg->Subscript(rvk::Variant(":eventName"), textValue(shortName));
        msg->Subscript(rvk::Variant(":driverName"), textValue(driver));
        msg->Subscript(rvk::Variant(":onReceive"),
                       plainValue(rvk::Variant(":me.result=drv[me.driverName].addEvent(me.event, me.eventName)")));
        send(msg);
    }
    fldCode_->SetSaved(true, QString());
}
