// The Message page's documents: a new or stored message shown as its three
// scripts, the unsaved-changes question and storing into the home.

#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/messagepage/MessageValues.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/EngineSaveCodeTree.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/messagepage/MessageReceiver.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

#include <utility>

void Ctrl_Messages::Cmd_MessageNew()
{
    if (!Check_Saved())
        return;
    auto msg = std::make_shared<RI20::Message>();
    for (QString const& key : DocumentKeys())
        msg->Subscript(rvk::Variant(key.toStdString()), MessageValues::Text(EmptyScript()));
    Cmd_MessageShow(msg);
}

void Ctrl_Messages::Cmd_MessageShow(std::shared_ptr<RI20::Message> const& message)
{
    for (QString const& key : DocumentKeys())
        fldCode()->Cmd_Close(key);
    // Looking the name up must not add it.
    fldMessageName()->Text(message->Contains(rvk::Variant("name"))
                               ? Commands::TextOf(Commands::ValueAt(message->value(), {QStringLiteral("name")}))
                               : QString());
    // One build of the device's completion tree; each document gets a copy
    // of its own, since the editor adds the names typed into it.
    std::shared_ptr<ravik::Dictionary> const built = deviceAutoDict();
    bool firstUse = true;
    auto dictionary = [&] {
        if (std::exchange(firstUse, false))
            return built;
        return built->DeepClone();
    };
    QString current;
    for (QString const& key : DocumentKeys()) {
        rvk::Variant const at(key.toStdString());
        if (message->Contains(at)) {
            fldCode()->Cmd_Open(key, QString::fromStdString(message->Subscript(at)->toText()), dictionary(), true, true);
            if (current.isEmpty())
                current = key;
        } else {
            if (key == DocumentKeys().first())
                message->Subscript(at, MessageValues::Text(EmptyScript()));
            fldCode()->Cmd_Open(key, EmptyScript(), dictionary(), true, true);
        }
    }
    // A message with none of the scripts opens on its send script.
    if (current.isEmpty())
        current = DocumentKeys().first();
    fldCode()->Cmd_Open(current, QString(), nullptr, true, false);
    Enable_Fields(true);
    Enable_ButtonSave();
}

bool Ctrl_Messages::Check_Saved()
{
    if (!fldCode()->isChanged(QString()))
        return true;
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
        QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this code to designer home?"));
    // A save that did not happen keeps the scripts: the caller stops.
    if (ravik::same(Globals_lib::dState, QStringLiteral("OK")) && !Cmd_MessageSave(QString()))
        return false;
    fldCode()->SetSaved(true, QString());
    return true;
}

bool Ctrl_Messages::Cmd_MessageSave(QString const& given)
{
    QString const name = fldMessageName()->Text();
    if (name.isEmpty() || popDeviceOnline()->SelectedRowIndex() < 0 || popDeviceDriver()->SelectedRowIndex() < 0
        || popDeviceReceiver()->SelectedRowIndex() < 0) {
        ravik::MessageBox(QStringLiteral(" Please select message name and device to install."));
        return false;
    }
    QString path = given;
    if (path.isEmpty()) {
        auto dialog = ravik::DesktopWindow::Implicit<winSaveCode>();
        dialog->tree = std::make_shared<EngineSaveCodeTree>();
        dialog->Init(QStringLiteral(":home.msg"), name);
        dialog->ShowModal();
        if (Globals_lib::dState.isEmpty())
            return false;
        path = Globals_lib::dState;
    }
    if (!Globals::qvGlobals)
        throw ravik::NilObjectException(QStringLiteral("The engine's value tree is not there"));

    auto msg = std::make_shared<RI20::Message>();
    MessageReceiver::Address(*msg, MessageReceiver::Of(popDeviceReceiver()->RowTextAt(popDeviceReceiver()->SelectedRowIndex())));
    for (QString const& key : DocumentKeys())
        msg->Erase(rvk::Variant(key.toStdString()));
    msg->Subscript(rvk::Variant("name"), MessageValues::Text(name));
    for (QString const& key : DocumentKeys()) {
        if (!fldCode()->isOpen(key))
            continue;
        msg->Subscript(rvk::Variant(key.toStdString()), MessageValues::Text(fldCode()->GetCurrentText(key)));
        fldCode()->SetSaved(true, key);
    }
    Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString()), msg);
    saveHome();
    return true;
}

void Ctrl_Messages::saveHome()
{
    std::shared_ptr<RI20::Value> const result = Commands::RunAt(QStringLiteral(":drv.sys.saveHome"), {});
    if (result->Type() == qv2core::V_ERROR)
        ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Saving the home data"), Globals::deviceDefault(), result->value()));
}

std::int64_t Ctrl_Messages::fldCode_Data_Close()
{
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNoCancel(
        QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this message in designer home?"));
    if (ravik::same(Globals_lib::dState, QStringLiteral("OK"))) {
        Cmd_MessageSave(QString());
        return 0;
    }
    if (ravik::same(Globals_lib::dState, QStringLiteral("No")))
        return 1;
    return 0;
}
