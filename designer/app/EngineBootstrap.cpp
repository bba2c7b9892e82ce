#include "designer/app/AppGlobals.h"
#include "designer/app/AppSettings.h"
#include "designer/app/CAccountStore.h"
#include "designer/app/ROZirira.h"
#include "designer/app/StorageMountRoots.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/prefs/CPrefs.h"
#include "designer/prefs/CiPrefs.h"
#include "engine/host/pmain.h"
#include "engine/system/SecureRandom.h"
#include "engine/system/Storage.h"
#include "engine/system/System.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QFile>
#include <QStringList>

#include <array>

namespace {

// The credential-store entry of the password of the engine whose data
// lives in the folder.
QString enginePasswordKey(ravik::FolderItem const& folder)
{
    return QStringLiteral("engine/") + folder.Name();
}

// A fresh engine password: 24 random bytes from the CSPRNG as hex text.
QString newEnginePassword()
{
    std::array<unsigned char, 24> bytes{};
    if (!qv2core::SecureRandom::fill(bytes.data(), bytes.size()))
        throw ravik::RuntimeException(QStringLiteral("No random source for the engine password"));
    return QString::fromLatin1(QByteArray(reinterpret_cast<char const*>(bytes.data()), int(bytes.size())).toHex());
}

// Puts the engine's standard system messages into ":home.smsg" by name.
// Messages the user stored beside them there came back with the home data
// and stay; a home data without such a map gets a fresh one.
void restoreStandardMessages(RI20::Value& tree)
{
    std::shared_ptr<RI20::Value> const standard = RI20::RestoreSmsg();
    std::shared_ptr<RI20::Value> const stored =
        tree.Contains(rvk::Variant(":home.smsg")) ? tree.Subscript(rvk::Variant(":home.smsg")) : nullptr;
    std::shared_ptr<rvk::Array> const names = standard->Keys();
    if (!stored || stored->Type() != qv2core::V_MAP || !names) {
        tree.Subscript(rvk::Variant(":home.smsg"), standard);
        return;
    }
    for (std::int64_t i = 0; i < names->Count(); ++i) {
        rvk::Variant const name(names->At(i).StringValue());
        stored->Subscript(name, standard->Subscript(name));
    }
}

// The files the application keeps beside its engine are no peer's: the
// engine's storage driver refuses its preferences in the designer folder
// (with their temporary and set-aside copies), and wherever a mount may
// reach them, the account store, the logs, the backups, the editors'
// recovery files (unsaved scripts) and the fallback file of the credential
// store.
void reserveApplicationFiles()
{
    qv2core::System::clearHostNames();
    qv2core::System::reserveHostName((Globals_lib::progName + QStringLiteral(".prefs")).toStdString());
    qv2core::Storage::clearHostPaths();
    QStringList kept{ravik::CredentialStore::FallbackFolder()};
    if (Globals::accountStore)
        kept << Globals::accountStore->FilePath();
    if (Globals::folderAppFiles)
        kept << Globals::folderAppFiles->Child(QStringLiteral("Recovery"))->NativePath();
    for (std::shared_ptr<ravik::FolderItem> const& folder : {Globals_lib::folderLogs, Globals::folderBackUps})
        if (folder)
            kept << folder->NativePath();
    for (QString const& path : kept)
        qv2core::Storage::reserveHostPath(QFile::encodeName(path).toStdString());
}

std::shared_ptr<RI20::Value> bootstrapText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

} // namespace

namespace Globals {

bool Init_System()
{
    qvGlobals = RI20::GlobalData();
    for (std::int64_t id = KeynoteFirstUID;; ++id) {
        if (RI20::RegisterDriver("Keynote", id))
            break;
    }

    qv2core::System::startNetworkGates = AppSettings::networkAtStart;
    reserveApplicationFiles();
    // The storage driver takes its saved mounts when it starts: the folders
    // the user picked for them are allowed first.
    StorageMountRoots::AllowKept();
    qvSys = AppSettings::newEngineRoot();
    if (!qvSys->Start(folderDesigner))
        return false;

    auto dev = std::make_shared<RI20::Value>();
    dev->Reset(qv2core::V_MAP);
    qvGlobals->Subscript(rvk::Variant("dev"), dev);
    restoreStandardMessages(*qvGlobals);

    std::shared_ptr<RI20::Value> user = qvGlobals->Subscript(rvk::Variant(":drv.sys.cfg.user"));
    if (user && !ravik::same(QString::fromStdString(static_cast<std::string>(user->value())), QStringLiteral("default"))) {
        qvSys->LogStarted();
        return true;
    }

    // First start on this folder: the engine takes the account as its user
    // and a password of its own, so that no peer can change its user data
    // with an empty password.
    QString const password = newEnginePassword();
    std::shared_ptr<RI20::Value> setUserData = qvGlobals->Subscript(rvk::Variant(":drv.sys.setUserData"));
    std::shared_ptr<RI20::Value> result;
    if (setUserData) {
        result = setUserData->Execute(true, {bootstrapText(accountStore->CurrentUser()),
                                             bootstrapText(accountStore->LoginName()),
                                             bootstrapText(QStringLiteral("designer")), bootstrapText(QString()),
                                             bootstrapText(password)});
    }
    if (!result || result->Type() == qv2core::V_ERROR) {
        ravik::MessageBox(QStringLiteral("Could not save data in designer"));
        return false;
    }
    ravik::CredentialStore::Write(enginePasswordKey(*folderDesigner), password);
    qvSys->LogStarted();
    return true;
}

bool Init_Prefs()
{
    // The preferences come before the engine, which would make the folder.
    if (!folderDesigner->Exists())
        folderDesigner->CreateFolder();
    if (!folderDesigner->IsFolder()) {
        ravik::MessageBox(QStringLiteral("Could not save data in designer"));
        return false;
    }
    auto prefs = std::make_shared<CiPrefs>(folderDesigner->Child(Globals_lib::progName + QStringLiteral(".prefs")), false,
                                           QString());
    registerApplicationPreferences(*prefs);
    Prefs = prefs;

    bool loaded = false;
    try {
        loaded = prefs->Run();
    } catch (ravik::IOException const&) {
        // An unreadable file fails like a malformed one; Write leaves it.
        loaded = false;
    }
    if (loaded)
        return true;
    // A damaged file does not stop the application: it is set aside for
    // whoever repairs it, never deleted, and the preferences start afresh.
    QString const reason = prefs->LoadError();
    std::optional<QString> const aside = prefs->SetAsideAndStartEmpty();
    if (!aside) {
        ravik::MessageBox(QStringLiteral("Error Init_Prefs"));
        return false;
    }
    ravik::MessageBox(QStringLiteral("The preferences file %1 could not be read (%2). It was set aside as %3, and "
                                     "the preferences start with their defaults.")
                          .arg(prefs->filePrefs->NativePath(), reason, *aside));
    return true;
}

} // namespace Globals
