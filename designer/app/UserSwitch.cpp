/*
 * Switches the user of a device. For the local device it replaces account, folder, preferences and
 * engine in this process, and goes back to the saved SwitchPoint when a step fails or throws. For
 * any other device it only sends a message and returns without waiting for the answer.
 */
#include "designer/app/AppGlobals.h"
#include "designer/app/CAccountStore.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "engine/host/RI20Classes.h"

namespace {

std::shared_ptr<RI20::Value> switchText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

// What a local switch replaces, kept so that a switch that fails half-way
// can go back to it.
struct SwitchPoint {
    QString user;
    std::shared_ptr<ravik::FolderItem> folder;
    std::shared_ptr<PrefsStore> prefs;
};

// Back to the previous account, folder and preferences, on a new engine
// on the previous folder.
void switchBack(SwitchPoint const& before)
{
    // The engine may already be stopped by the failed switch; a second Stop does nothing.
    if (Globals::qvSys)
        Globals::qvSys->Stop();
    Globals::accountStore->MakeCurrent(before.user);
    Globals::folderDesigner = before.folder;
    Globals::Prefs = before.prefs;
    Globals::Init_System();
}

} // namespace

namespace Globals {

void Switch_User(QString const& device, QString const& text)
{
    if (Commands::IsLocalDevice(device)) {
        // Taken before MakeCurrent, which changes the current user; later it would record the new
        // account as the one to go back to.
        SwitchPoint const before{accountStore->CurrentUser(), folderDesigner, Prefs};
        // A refused account returns here with folder, preferences and engine untouched.
        if (!accountStore->MakeCurrent(text))
            return;
        try {
            folderDesigner = folderAppFiles->Child(accountStore->CurrentUser() + QStringLiteral("_designer"));
            if (!folderDesigner->Exists())
                folderDesigner->CreateFolder();
            qvSys->Stop();
            // The folder is set before this line, and the old engine is stopped before Init_System
            // starts its successor.
            if (!Init_Prefs() || !Init_System()) {
                switchBack(before);
                return;
            }
        } catch (...) {
            switchBack(before);
            throw;
        }
        // Reached only when both steps succeeded, so the windows never hear of a switch that was
        // taken back.
        ROZirira::EngineReplaced();
        return;
    }

    auto msg = Commands::GetQVM(device, {});
    msg->Subscript(rvk::Variant(":onReceive"), std::make_shared<RI20::Value>(rvk::Variant((QStringLiteral(":me.result = ") + text).toStdString())));
    msg->Subscript(rvk::Variant(":onResponse"),
                   std::make_shared<RI20::Value>(rvk::Variant(
                       (QStringLiteral(":lib.val.erase(dev,") + ScriptText::Literal(device) + QLatin1Char(')')).toStdString())));
    msg->Subscript(rvk::Variant(":cmd"), switchText(QStringLiteral("SetUserData")));
    ROZirira::WindowHandlers const& windows = ROZirira::Windows();
    // Without a registered device window the handler is null: the message still goes out, but no
    // handler is registered for its reply.
    qvSys->SendMessage(msg, windows.deviceWindow ? windows.deviceWindow() : nullptr);
}

} // namespace Globals
