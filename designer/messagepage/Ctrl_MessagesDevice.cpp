// The Message page's device commands (install, test, load, delete, cut) and
// the handling of the devices' replies.
//
// A request carries every name as a member; its script is fixed text that
// reads them ("drv[me.driverName]", "me.name"), so nothing a device or the
// user named is ever compiled.

#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/messagepage/MessageValues.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winMsg.h"
#include "designer/messagepage/MessageReceiver.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/Message.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

using qv2core::PNewValue;

namespace {

QString const InstallScript =
    QStringLiteral(":me.result=drv[me.driverName].addMessage(me.name,me.oS,me.oR,me.oResp,me.keepOriginal,me.keepMem,"
                   "me.destination)");
QString const LoadScript = QStringLiteral(":me.result=drv[me.driverName].loadMessage(me.name,false)");
QString const DeleteScript = QStringLiteral(":me.result = drv[me.driverName].removeMessage(me.name)");
QString const TestScript = QStringLiteral(":me.result = drv.sys.sendMessage(me.qvm)");

// The request member that each document's compiled code travels in.
char const* requestKey(QString const& documentKey)
{
    if (documentKey == QLatin1String("onSend"))
        return "oS";
    if (documentKey == QLatin1String("onReceive"))
        return "oR";
    return "oResp";
}




// A member of a reply as text, read by its plain key.
QString memberText(RI20::Message& reply, char const* key)
{
    rvk::Variant const at(key);
    if (!reply.Contains(at))
        return {};
    std::shared_ptr<RI20::Value> const value = reply.Subscript(at);
    return value && value->Type() != qv2core::V_NONE ? QString::fromStdString(static_cast<std::string>(value->value()))
                                                     : QString();
}

QString fieldFromEnd(QString const& path, int n)
{
    QStringList const fields = path.split(QLatin1Char('.'));
    return fields.size() >= n ? fields[fields.size() - n] : QString();
}

// The result of a driver method run at once on the application's own
// engine; an error or a message that holds an error in place of a script
// (its scripts did not compile) is shown as a failure of `what`. True for
// success.
bool shownResult(PNewValue const& result, QString const& what)
{
    if (result.Type() == qv2core::V_ERROR) {
        ravik::MessageBox(DeviceErrors::Failed(what, Globals::deviceDefault(), result));
        return false;
    }
    if (auto message = std::dynamic_pointer_cast<qv2core::Message>(result.heldObject())) {
        PNewValue held(message);
        for (QString const& key : Ctrl_Messages::DocumentKeys()) {
            PNewValue const script = Commands::ValueAt(held, {key});
            if (script.Type() == qv2core::V_ERROR) {
                ravik::MessageBox(DeviceErrors::Failed(what, Globals::deviceDefault(),
                                                       key + QStringLiteral(" ") + DeviceErrors::TextOf(script)));
                return false;
            }
        }
    }
    return true;
}

PNewValue runDriverMethod(QString const& driver, char const* method, PNewValue arguments)
{
    PNewValue function = Commands::TreeValue({QStringLiteral("drv"), driver, QString::fromLatin1(method)});
    if (function.Type() != qv2core::V_FUNCTION)
        throw ravik::NilObjectException(QStringLiteral("the driver ") + driver + QStringLiteral(" has no ")
                                        + QString::fromLatin1(method));
    return function.execute(true, PNewValue(), arguments);
}

} // namespace

bool Ctrl_Messages::choicesMade()
{
    if (fldMessageName()->Text().isEmpty() || popDeviceOnline()->SelectedRowIndex() < 0
        || popDeviceDriver()->SelectedRowIndex() < 0 || popDeviceReceiver()->SelectedRowIndex() < 0) {
        ravik::MessageBox(QStringLiteral(" Please select message name and device to install."));
        return false;
    }
    return true;
}

bool Ctrl_Messages::compileDocuments(RI20::Value* into, bool markSaved)
{
    for (QString const& key : DocumentKeys()) {
        if (!fldCode()->isOpen(key))
            continue;
        auto compiled = MessageValues::Script(fldCode()->GetCurrentCode(key));
        if (compiled->Type() == qv2core::V_ERROR) {
            fldCode()->setErrors(QString::fromStdString(compiled->toText()), key);
            return false;
        }
        fldCode()->setErrors(QString(), key);
        if (into)
            into->Subscript(rvk::Variant(key.toStdString()), compiled);
    }
    if (markSaved) {
        for (QString const& key : DocumentKeys()) {
            if (fldCode()->isOpen(key))
                fldCode()->SetSaved(true, key);
        }
    }
    return true;
}

void Ctrl_Messages::Cmd_MessageInstall()
{
    if (!choicesMade())
        return;
    QString const name = fldMessageName()->Text();
    QString const device = selectedText(*popDeviceOnline());
    QString const driver = selectedText(*popDeviceDriver());
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
        QStringLiteral("Install Message"),
        QStringLiteral("Installing message ") + name + QStringLiteral(" to device ") + device + QStringLiteral("?"));
    if (!ravik::same(Globals_lib::dState, QStringLiteral("OK")))
        return;
    // Compiled into a holder: nothing is marked saved unless the install
    // goes out (or, locally, succeeds).
    auto codes = std::make_shared<RI20::Value>();
    codes->Reset(qv2core::V_MAP);
    if (!compileDocuments(codes.get(), false))
        return;
    if (Commands::IsLocalDevice(device)) {
        installLocally(driver, name, codes);
        return;
    }
    std::shared_ptr<RI20::Message> const request = Commands::GetQVM(device, {});
    request->Subscript(rvk::Variant("onReceive"), MessageValues::Script(InstallScript));
    request->Subscript(rvk::Variant("cmd"), MessageValues::Text(QStringLiteral("MessageInstall")));
    request->Subscript(rvk::Variant("name"), MessageValues::Text(name));
    request->Subscript(rvk::Variant("driverName"), MessageValues::Text(driver));
    request->Subscript(rvk::Variant("keepOriginal"), std::make_shared<RI20::Value>(rvk::Variant(fldKeepOriginal()->Value())));
    request->Subscript(rvk::Variant("keepMem"), std::make_shared<RI20::Value>(rvk::Variant(fldKeepMem()->Value())));
    request->Subscript(rvk::Variant("destination"),
                       MessageValues::Text(popDeviceReceiver()->RowTextAt(popDeviceReceiver()->SelectedRowIndex())));
    for (QString const& key : DocumentKeys()) {
        rvk::Variant const at(key.toStdString());
        if (codes->Contains(at))
            request->Subscript(rvk::Variant(requestKey(key)), codes->Subscript(at));
    }
    Globals::qvSys->SendMessage(request, self());
    compileDocuments(nullptr, true);
}

void Ctrl_Messages::installLocally(QString const& driver, QString const& name, std::shared_ptr<RI20::Value> const& codes)
{
    PNewValue arguments(qv2core::V_LIST);
    arguments.push_back(PNewValue(name.toStdString()));
    for (QString const& key : DocumentKeys()) {
        rvk::Variant const at(key.toStdString());
        arguments.push_back(codes->Contains(at) ? codes->Subscript(at)->value().clone() : PNewValue());
    }
    arguments.push_back(PNewValue(fldKeepOriginal()->Value()));
    arguments.push_back(PNewValue(fldKeepMem()->Value()));
    arguments.push_back(PNewValue(popDeviceReceiver()->RowTextAt(popDeviceReceiver()->SelectedRowIndex()).toStdString()));
    if (!shownResult(runDriverMethod(driver, "addMessage", arguments),
                     QStringLiteral("Installing message ") + name + QStringLiteral(" on driver ") + driver))
        return;
    compileDocuments(nullptr, true);
    QString const device = Globals::deviceDefault();
    StatusText.Raise(QStringLiteral("Message ") + name + QStringLiteral(" installed successfully on device ") + device);
    ShowInstalled(device, driver);
}

void Ctrl_Messages::Cmd_MessageTest()
{
    auto test = std::make_shared<RI20::Message>();
    for (QString const& key : DocumentKeys())
        test->Erase(rvk::Variant(key.toStdString()));
    if (popDeviceReceiver()->SelectedRowIndex() >= 0)
        MessageReceiver::Address(*test, MessageReceiver::Of(selectedText(*popDeviceReceiver())));
    if (!compileDocuments(test.get(), false))
        return;
    QString const device = selectedText(*popDeviceOnline());
    if (Commands::IsLocalDevice(device)) {
        PNewValue arguments(qv2core::V_LIST);
        arguments.push_back(PNewValue(RI20::gClassData<qv2core::Message>(test.get())));
        PNewValue function = Commands::TreeValue({QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("sendMessage")});
        if (function.Type() != qv2core::V_FUNCTION)
            throw ravik::NilObjectException(QStringLiteral("the engine has no sendMessage"));
        QString const name = fldMessageName()->Text();
        if (shownResult(function.execute(true, PNewValue(), arguments), QStringLiteral("Sending message ") + name))
            StatusText.Raise(QStringLiteral("Message ") + name + QStringLiteral(" sent to ") + selectedText(*popDeviceReceiver())
                             + QStringLiteral(" from device ") + device);
        return;
    }
    std::shared_ptr<RI20::Message> const request = Commands::GetQVM(device, {});
    request->Subscript(rvk::Variant("cmd"), MessageValues::Text(QStringLiteral("MessageTest")));
    request->Subscript(rvk::Variant("qvm"), test);
    request->Subscript(rvk::Variant("onReceive"), MessageValues::Script(TestScript));
    Globals::qvSys->SendMessage(request, self());
}

void Ctrl_Messages::Cmd_MessageLoad(QString const& path)
{
    std::shared_ptr<RI20::Value> const value = ValuePaths::lookUp(Globals::qvGlobals, path);
    if (!value || !value->isA("RI20.Message"))
        return;
    if (!Check_Saved())
        return;
    QString const name = fieldFromEnd(path, 1);
    QString const driver = fieldFromEnd(path, 3);
    fldMessageName()->Text(name);
    if (MessageValues::IsHomePath(path)) {
        auto message = std::dynamic_pointer_cast<RI20::Message>(Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString())));
        if (message)
            Cmd_MessageShow(message);
        return;
    }
    if (path.startsWith(QStringLiteral(":drv."))) {
        loadLocally(driver, name);
        return;
    }
    std::shared_ptr<RI20::Message> const request = Commands::GetQVM(deviceName_, {});
    request->Subscript(rvk::Variant("onReceive"), MessageValues::Script(LoadScript));
    request->Erase(rvk::Variant("onSend"));
    request->Subscript(rvk::Variant("cmd"), MessageValues::Text(QStringLiteral("MessageLoad")));
    request->Subscript(rvk::Variant("name"), MessageValues::Text(name));
    request->Subscript(rvk::Variant("driverName"), MessageValues::Text(driver));
    request->Subscript(rvk::Variant("absPath"), MessageValues::Text(path));
    Globals::qvSys->SendMessage(request, self());
}

void Ctrl_Messages::loadLocally(QString const& driver, QString const& name)
{
    PNewValue arguments(qv2core::V_LIST);
    arguments.push_back(PNewValue(name.toStdString()));
    arguments.push_back(PNewValue(false));
    PNewValue const result = runDriverMethod(driver, "loadMessage", arguments);
    if (result.Type() == qv2core::V_ERROR) {
        ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Loading message ") + name + QStringLiteral(" of driver ") + driver,
                                               Globals::deviceDefault(), result));
        return;
    }
    auto message = std::dynamic_pointer_cast<qv2core::Message>(result.heldObject());
    if (!message)
        return;
    auto shown = std::make_shared<RI20::Message>(std::static_pointer_cast<qv2core::IOObject>(message));
    shown->Subscript(rvk::Variant("name"), MessageValues::Text(name));
    Cmd_MessageShow(shown);
}

void Ctrl_Messages::Cmd_MessageDelete(bool askFirst)
{
    int const row = BoxMessages()->SelectedRowIndex();
    if (row < 0)
        return;
    QString const path = BoxMessages()->RowTagAt(row).StringValue();
    QString const name = BoxMessages()->CellTextAt(row, 0);
    if (askFirst) {
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
            QStringLiteral("Delete"), QStringLiteral("Do you want to delete message ") + name + QStringLiteral(" on device ") + deviceName_);
        if (!ravik::same(Globals_lib::dState, QStringLiteral("Ok")))
            return;
    }
    QString const folder = Function_Lib::nthFieldDeleteLast(path, QStringLiteral("."));
    // The row's own path names the driver: the driver popup may show another.
    QString const driver = fieldFromEnd(path, 3);
    if (MessageValues::IsHomePath(path)) {
        int const parent = ParentRow(*BoxMessages(), row);
        Globals::qvGlobals->Erase(rvk::Variant(path.toStdString()));
        saveHome();
        if (parent >= 0) {
            BoxMessages()->RowExpandedAt(parent, false);
            BoxMessages()->RowExpandedAt(parent, true);
        } else {
            BoxMessages_Show(folder);
        }
        return;
    }
    if (path.startsWith(QStringLiteral(":drv."))) {
        PNewValue arguments(qv2core::V_LIST);
        arguments.push_back(PNewValue(name.toStdString()));
        shownResult(runDriverMethod(driver, "removeMessage", arguments),
                    QStringLiteral("Deleting message ") + name + QStringLiteral(" of driver ") + driver);
        BoxMessages_Show(folder);
        return;
    }
    std::shared_ptr<RI20::Message> const request = Commands::GetQVM(deviceName_, {});
    request->Subscript(rvk::Variant("cmd"), MessageValues::Text(QStringLiteral("MessageDelete")));
    request->Subscript(rvk::Variant("name"), MessageValues::Text(name));
    request->Subscript(rvk::Variant("driverName"), MessageValues::Text(driver));
    request->Subscript(rvk::Variant("onReceive"), MessageValues::Script(DeleteScript));
    Globals::qvSys->SendMessage(request, self());
}

void Ctrl_Messages::Cmd_MessageCut()
{
    // A copy that did not happen leaves the message where it is.
    if (Cmd_MessageCopy())
        Cmd_MessageDelete(false);
}

bool Ctrl_Messages::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void Ctrl_Messages::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    if (!reply)
        return;
    // Exact: a command in other letter case is none of ours.
    QString const cmd = memberText(*reply, "cmd");
    if (cmd == QLatin1String("MessageDelete"))
        onMessageDelete(*reply);
    else if (cmd == QLatin1String("MessageInstall"))
        onMessageInstall(reply);
    else if (cmd == QLatin1String("MessageLoad"))
        onMessageLoad(*reply);
    else if (cmd == QLatin1String("MessageRename"))
        onMessageRename(*reply);
    else if (cmd == QLatin1String("RefreshDriver"))
        onRefreshDriver(*reply);
}

void Ctrl_Messages::onMessageDelete(RI20::Message& reply)
{
    QString const sender = QString::fromStdString(reply.CombinedSender());
    QString const driver = memberText(reply, "driverName");
    QString const name = memberText(reply, "name");
    if (!ScriptText::IsDeviceKey(sender) || !ScriptText::IsIdentifier(driver))
        return;
    PNewValue messages = Commands::MirrorValue(sender, {QStringLiteral("drv"), driver, QStringLiteral("msg")});
    if (messages.Type() == qv2core::V_MAP)
        messages.erase(name.toStdString());
    StatusText.Raise(QStringLiteral("Message ") + name + QStringLiteral(" deleted successfully on device ") + sender);
    BoxMessages_Show(QStringLiteral(":dev.") + sender + QStringLiteral(".drv.") + driver + QStringLiteral(".msg"));
}

void Ctrl_Messages::onMessageInstall(std::shared_ptr<RI20::Message> const& reply)
{
    QString const sender = QString::fromStdString(reply->CombinedSender());
    QString const driver = memberText(*reply, "driverName");
    QString const name = memberText(*reply, "name");
    StatusText.Raise(QStringLiteral("Message ") + name + QStringLiteral(" installed successfully on device ") + sender);
    if (!ScriptText::IsDeviceKey(sender) || !ScriptText::IsIdentifier(driver) || !ScriptText::IsIdentifier(name))
        return;
    if (!Globals::qvGlobals)
        return;
    PNewValue& root = Globals::qvGlobals->value();
    root["dev"][sender.toStdString()]["drv"][driver.toStdString()]["msg"][name.toStdString()] =
        PNewValue(RI20::gClassData<qv2core::Message>(reply.get()));
    ShowInstalled(sender, driver);
}

void Ctrl_Messages::onMessageLoad(RI20::Message& reply)
{
    // Only the message still selected is shown.
    int const row = BoxMessages()->SelectedRowIndex();
    if (row < 0 || BoxMessages()->RowTagAt(row).StringValue() != memberText(reply, "absPath"))
        return;
    if (!reply.Contains(rvk::Variant("result")))
        return;
    auto shown = std::dynamic_pointer_cast<RI20::Message>(reply.Subscript(rvk::Variant("result")));
    if (!shown)
        return;
    shown->Subscript(rvk::Variant("name"), MessageValues::Text(memberText(reply, "name")));
    Cmd_MessageShow(shown);
}

void Ctrl_Messages::onMessageRename(RI20::Message& reply)
{
    QString const sender = QString::fromStdString(reply.CombinedSender());
    QString const driver = memberText(reply, "driver");
    QString const oldName = memberText(reply, "oldName");
    QString const newName = memberText(reply, "newName");
    if (!ScriptText::IsDeviceKey(sender) || !ScriptText::IsIdentifier(driver) || !ScriptText::IsIdentifier(newName))
        return;
    PNewValue messages = Commands::MirrorValue(sender, {QStringLiteral("drv"), driver, QStringLiteral("msg")});
    auto message = std::dynamic_pointer_cast<qv2core::Message>(Commands::ValueAt(messages, {oldName}).heldObject());
    if (!message)
        return;
    messages[newName.toStdString()] = PNewValue(message);
    messages.erase(oldName.toStdString());
    BoxMessages_Show(QStringLiteral(":dev.") + sender + QStringLiteral(".drv.") + driver + QStringLiteral(".msg"));
}

void Ctrl_Messages::onRefreshDriver(RI20::Message& reply)
{
    std::shared_ptr<CEditData> const shown = fldCode()->currentEdit;
    if (!shown || PaneProtocol::IsLocal(deviceName_) || deviceName_.isEmpty())
        return;
    PNewValue const mirror = Commands::MirrorValue(deviceName_, {});
    std::shared_ptr<ravik::Dictionary> const dict = Globals::CreateAutoDictOf(mirror, true);
    QString const driver = memberText(reply, "driver");
    QString const location = selectedText(*popLocation());
    if (ravik::same(driver, location)) {
        if (std::shared_ptr<ravik::Dictionary> const me = driverAutoDict(deviceName_, location))
            dict->Value(ravik::Variant(QStringLiteral("me")), ravik::Variant(me));
    }
    shown->mergeAutoDict(dict);
}
