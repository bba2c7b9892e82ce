/*
 * Sets the shared folder items, one tree under the application data folder and one under the
 * user's documents, and makes missing folders on the way. Init_Folders comes before Init_Accounts,
 * which builds the account store on folderAppFiles and takes the designer folder's name from the
 * current user. deviceDefault stands apart: it reads the engine's data tree through qvGlobals and
 * touches no folder.
 */
#include "designer/app/AppGlobals.h"
#include "designer/app/CAccountStore.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/FolderItem.h"

#include <QDir>
#include <QFileInfo>

using ravik::FolderItem;

namespace {

// The child folder, made when missing; a folder that cannot be made is
// passed over (its users meet the error when they write there).
std::shared_ptr<FolderItem> dataFolder(std::shared_ptr<FolderItem> const& parent, QString const& name)
{
    std::shared_ptr<FolderItem> folder = parent->Child(name);
    if (!folder->Exists()) {
        try {
            folder->CreateFolder();
        } catch (ravik::IOException const&) {
        }
    }
    // Returned even when the creation failed, so a caller that needs the folder must check Exists
    // itself.
    return folder;
}

QString dataTreeText(char const* path)
{
    // Dereferences qvGlobals unchecked, so the caller tests it first.
    std::shared_ptr<RI20::Value> value = Globals::qvGlobals->Subscript(rvk::Variant(path));
    return value ? QString::fromStdString(static_cast<std::string>(value->value())) : QString();
}

} // namespace

namespace Globals {

bool Init_Target()
{
    return true;
}

bool Init_Folders()
{
    // The data home itself may be missing on a fresh account.
    folderAppFiles = ravik::SpecialFolder::ApplicationData()->Child(Globals_lib::progName);
    // The OS folder and the account store are placed under this folder, so a failure here throws,
    // unlike in dataFolder. mkpath makes missing parents too.
    if (!QFileInfo(folderAppFiles->NativePath()).isDir() && !QDir().mkpath(folderAppFiles->NativePath()))
        throw ravik::IOException(QStringLiteral("Cannot create the folder ") + folderAppFiles->NativePath());

    folderOS = dataFolder(folderAppFiles, QStringLiteral("OS"));
    auto const devices = dataFolder(folderOS, QStringLiteral("Devices"));
    for (char const* board : {"std", "c3", "s3", "p4", "raspberry"})
        dataFolder(devices, QString::fromLatin1(board));

    folderDocumentsQV = ravik::SpecialFolder::Documents()->Child(Globals_lib::progName);
    QDir().mkpath(folderDocumentsQV->NativePath());
    folderBackUps = dataFolder(folderDocumentsQV, QStringLiteral("BackUps"));
    dataFolder(folderBackUps, QStringLiteral("M5"));
    folderDesigns = dataFolder(folderDocumentsQV, QStringLiteral("Designs"));
    folderImages = dataFolder(folderDocumentsQV, QStringLiteral("Images"));
    Globals_lib::folderLogs = dataFolder(folderDocumentsQV, QStringLiteral("Logs"));
    folderLogsAPI = dataFolder(Globals_lib::folderLogs, QStringLiteral("API"));
    folderLogsApp = dataFolder(Globals_lib::folderLogs, QStringLiteral("App"));
    folderLogsSerial = dataFolder(Globals_lib::folderLogs, QStringLiteral("Serial"));
    folderMidi = dataFolder(folderDocumentsQV, QStringLiteral("Midi"));
    folderRecordings = dataFolder(folderDocumentsQV, QStringLiteral("Recordings"));
    folderSounds = dataFolder(folderDocumentsQV, QStringLiteral("Sounds"));
    return true;
}

void Init_Accounts()
{
    accountStore = std::make_shared<CAccountStore>(folderAppFiles);
    // Only names the folder, for user "user1" as "user1_designer"; nothing is created here.
    folderDesigner = folderAppFiles->Child(accountStore->CurrentUser() + QStringLiteral("_designer"));
}

QString deviceDefault()
{
    if (!qvGlobals)
        return {};
    // Project "home" and device "desk" give "home_desk"; when both texts are empty the result is
    // "_", not the empty text.
    return dataTreeText(":drv.sys.cfg.project") + QLatin1Char('_') + dataTreeText(":drv.sys.cfg.device");
}

} // namespace Globals
