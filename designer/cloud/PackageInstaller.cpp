/*
 * Installs a downloaded OS package: unpacks it in a working folder, builds a new OS folder beside
 * the current one, swaps the two and then moves the packaged documents into the user's folders.
 * Download_FilesSave drives the steps; the helpers throw on failure, and it catches, shows the
 * error, removes its temporary folders and returns false. The old OS folder is zipped and set
 * aside before the swap, so a failed swap can put it back. folderOS must be set beforehand, while
 * a document folder that is unset just has its step skipped.
 */
#include "designer/cloud/PackageInstaller.h"

#include "designer/cloud/UpdateFolders.h"
#include "designer/core/FileHelpers.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using ravik::Dictionary;
using ravik::FolderItem;

namespace Globals {

namespace {

// The tool's folder in an OS package for this platform.
QString const ToolFolder = QStringLiteral("esptool-linux-amd64");
QString const NoToolMessage = QStringLiteral(
    "ESPTool not found. 32 bit not supported. Please contact software support. Please download "
    "https://github.com/espressif/esptool/releases and place the esptools in Quorvels Applicationfolder/OS");

// exists() follows a link and is false when the target is gone, so links are tested for
// separately. A path with nothing at it is no error.
void remove(QString const& path)
{
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        FolderItem_Remove(std::make_shared<FolderItem>(path), false);
}

bool present(QString const& path)
{
    QFileInfo const info(path);
    return info.exists() || info.isSymLink();
}

// Copies a tree (links left out), for a move across file systems.
void copyTree(QString const& from, QString const& to)
{
    QFileInfo const info(from);
    // Tested before isDir, which follows links: a link to a parent folder would otherwise be
    // copied without end.
    if (info.isSymLink())
        return;
    if (info.isDir()) {
        if (!QDir().mkpath(to))
            throw ravik::IOException(QStringLiteral("The folder %1 cannot be made.").arg(to));
        for (QString const& name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            copyTree(QDir(from).filePath(name), QDir(to).filePath(name));
        return;
    }
    if (!QFile::copy(from, to))
        throw ravik::IOException(QStringLiteral("The file %1 cannot be copied to %2.").arg(from, to));
    QFile::setPermissions(to, QFile::permissions(from));
}

// Moves the item into the folder under `name`; the target must be free.
void moveInto(QString const& item, QString const& folder, QString const& name)
{
    QString const target = QDir(folder).filePath(name);
    if (present(target))
        throw ravik::IOException(QStringLiteral("%1 is in the way.").arg(target));
    // A rename may fail between two file systems; the tree is then copied. The source is removed
    // last, so a failed copy leaves it whole.
    if (QDir().rename(item, target))
        return;
    copyTree(item, target);
    remove(item);
}

bool visible(QString const& path)
{
    return !QFileInfo(path).fileName().startsWith(QLatin1Char('.'));
}

// Step by step from the user's backup sets: a visible namesake is replaced,
// a hidden one kept, and the user's other items stay.
void mergeBackUps(QString const& packaged)
{
    QString const sets = folderBackUps->NativePath();
    for (QFileInfo const& set : QDir(packaged).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // Only real folders directly below the packaged folder count as sets; loose files and
        // links there are passed over.
        if (!set.isDir() || set.isSymLink())
            continue;
        QString const target = QDir(sets).filePath(set.fileName());
        if (!present(target) && !QDir().mkpath(target))
            throw ravik::IOException(QStringLiteral("The folder %1 cannot be made.").arg(target));
        QFileInfoList const items = QDir(set.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (!it->isDir() && it->fileName() == QLatin1String(".DS_Store"))
                continue;
            QString const namesake = QDir(target).filePath(it->fileName());
            // If a set holds notes.txt and .keep and the package brings both, notes.txt is deleted
            // and replaced, while the user's .keep stays. A visible folder is replaced as a whole,
            // not merged.
            if (present(namesake) && visible(namesake))
                remove(namesake);
            // Tested again because a namesake that was kept would make moveInto throw and end the
            // installation.
            if (!present(namesake))
                moveInto(it->filePath(), target, it->fileName());
        }
    }
}

// A source missing from the package is passed over, since these parts are optional. The source
// keeps its last name: Designs/QVDesigns becomes QVDesigns inside the given folder, and an item of
// that name already there is replaced as a whole.
void replaceIn(QString const& source, std::shared_ptr<FolderItem> const& folder)
{
    if (!present(source) || !folder)
        return;
    QString const name = QFileInfo(source).fileName();
    QString const target = QDir(folder->NativePath()).filePath(name);
    remove(target);
    if (!present(target))
        moveInto(source, folder->NativePath(), name);
}

// "<old>.zip" in the archive folder, or "<old>-2.zip" and on when that is
// taken: an archive is never overwritten.
QString archiveName(QString const& folder, QString const& oldVersion)
{
    QString name = oldVersion + QStringLiteral(".zip");
    // With 1.4.zip and 1.4-2.zip present, the loop ends at 1.4-3.zip.
    for (int n = 2; present(QDir(folder).filePath(name)); ++n)
        name = oldVersion + QStringLiteral("-%1.zip").arg(n);
    return QDir(folder).filePath(name);
}

// Replaces the OS folder by the one built beside it; the old one is kept as
// its archive, and restored when the swap fails.
void swapInOS(QString const& built, QString const& oldVersion)
{
    QString const os = folderOS->NativePath();
    if (present(os)) {
        QString const archives = QFileInfo(os).absoluteDir().filePath(QStringLiteral("OS Archive"));
        if (!QDir().mkpath(archives))
            throw ravik::IOException(QStringLiteral("The folder %1 cannot be made.").arg(archives));
        // The archive is written before anything moves, so an exception up to here leaves the
        // current OS folder as it was.
        ZipArchive::ZipFolder(os, archiveName(archives, oldVersion));
        QString const aside = os + QStringLiteral(".replaced");
        // A folder left by an earlier run would block the rename below.
        remove(aside);
        if (!QDir().rename(os, aside))
            throw ravik::IOException(QStringLiteral("The OS folder %1 cannot be replaced.").arg(os));
        if (!QDir().rename(built, os)) {
            QDir().rename(aside, os);
            throw ravik::IOException(QStringLiteral("The new OS folder cannot be put in place of %1.").arg(os));
        }
        remove(aside);
        return;
    }
    // Without a current OS folder there is nothing to archive or to restore.
    if (!QDir().rename(built, os))
        throw ravik::IOException(QStringLiteral("The new OS folder cannot be put in place of %1.").arg(os));
}

} // namespace

// True also covers entries this function has no work for: a file without ".zip" in its name, or a
// dlType other than "os" in any case. Such files stay where they are. False follows a message box.
bool Download_FilesSave(std::shared_ptr<Dictionary> const& entry)
{
    // Declared outside the try so that the catch can delete both folders; an empty path means
    // there is nothing to delete.
    QString working;
    QString built;
    try {
        if (!entry)
            throw ravik::NilObjectException(QStringLiteral("The download entry is missing."));
        QString const kind = entry->Value(QStringLiteral("dlType")).StringValue();
        auto const file = entry->Value(QStringLiteral("destFile")).ObjectValue<FolderItem>();
        if (!file)
            throw ravik::TypeMismatchException(QStringLiteral("The downloaded file of the entry is not a file."));
        if (!file->Name().contains(QLatin1String(".zip"), Qt::CaseInsensitive))
            return true;
        if (kind.compare(QLatin1String("os"), Qt::CaseInsensitive) != 0)
            return true;
        QString const fileName = entry->Value(QStringLiteral("file_name")).StringValue();
        QString const oldVersion = entry->Value(QStringLiteral("oldVersion")).StringValue();
        // The text before the first dot: Pack-1.4.zip gives Pack-1. It names the working folder,
        // so it has to be a plain name.
        QString const base = fileName.section(QLatin1Char('.'), 0, 0);
        if (!UpdateFolders::IsPlainName(base))
            throw ravik::IOException(QStringLiteral("The package name \"%1\" is no plain name.").arg(fileName));
        // The old version becomes the file name of an archive: 1.4-b passes, 1/4 is refused for
        // its slash.
        static QRegularExpression const versionChars(QStringLiteral("^[0-9A-Za-z._-]*$"));
        if (!versionChars.match(oldVersion).hasMatch())
            throw ravik::IOException(QStringLiteral("The version \"%1\" cannot name an archive.").arg(oldVersion));
        if (!folderOS)
            throw ravik::NilObjectException(QStringLiteral("The OS folder is not set."));

        working = UpdateFolders::PrivateTemporary()->Child(base)->NativePath();
        // mkdir fails on a folder that exists, so one left by an earlier run goes first. The new
        // one is then limited to its owner.
        remove(working);
        if (!QDir().mkdir(working) || !QFile::setPermissions(working, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw ravik::IOException(QStringLiteral("The working folder %1 cannot be made.").arg(working));
        ZipArchive::Unzip(file->NativePath(), working, PackageLimits);
        // The package is deleted once it is unpacked, so a retry after a later failure needs a new
        // download.
        if (!QFile::remove(file->NativePath()))
            throw ravik::IOException(QStringLiteral("The package %1 cannot be deleted.").arg(file->NativePath()));
        // A package may hold its content at the top or inside a folder named like itself;
        // Pack-1.4.zip may start with Pack-1.
        QString root = working;
        if (QFileInfo(QDir(working).filePath(base)).isDir())
            root = QDir(working).filePath(base);

        // The new OS folder, built beside the old one.
        built = folderOS->NativePath() + QStringLiteral(".new");
        remove(built);
        if (!QDir().mkpath(built))
            throw ravik::IOException(QStringLiteral("The folder %1 cannot be made.").arg(built));
        // The one required part, checked while the current OS folder is still untouched.
        QString const devices = QDir(root).filePath(QStringLiteral("Devices"));
        if (!QFileInfo(devices).isDir())
            throw ravik::IOException(QStringLiteral("The package %1 holds no \"Devices\" folder.").arg(fileName));
        moveInto(devices, built, QStringLiteral("Devices"));
        QString const tool = QDir(root).filePath(ToolFolder + QStringLiteral("/esptool"));
        // A missing tool does not stop the installation: the user is told, and the new OS folder
        // goes in without it. A tool that is there becomes executable for its owner and readable
        // for others (0744).
        if (QFileInfo(tool).isFile()) {
            if (!QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther))
                throw ravik::IOException(QStringLiteral("The mode of esptool cannot be set."));
            moveInto(tool, built, QStringLiteral("esptool"));
        } else {
            ravik::MessageBox(NoToolMessage);
        }
        // The new folder has to be finished by now, because after the swap it is the one in use.
        swapInOS(built, oldVersion);
        // The folder now carries the OS folder's name, so the catch has nothing to delete under
        // the old one. An error in the document steps below still returns false, but the new OS
        // folder stays in place.
        built.clear();

        QString const documents = QDir(root).filePath(QStringLiteral("Documents"));
        QString const backUps = QDir(documents).filePath(QStringLiteral("BackUps"));
        if (QFileInfo(backUps).isDir() && folderBackUps)
            mergeBackUps(backUps);
        replaceIn(QDir(documents).filePath(QStringLiteral("Designs/QVDesigns")), folderDesigns);
        replaceIn(QDir(documents).filePath(QStringLiteral("Images/QVImages")), folderImages);
        replaceIn(QDir(documents).filePath(QStringLiteral("Sounds/QVSounds")), folderSounds);
        replaceIn(QDir(documents).filePath(QStringLiteral("Extras")), folderDocumentsQV);
        replaceIn(QDir(documents).filePath(QStringLiteral("Read Me")), folderDocumentsQV);
        remove(working);
        return true;
    } catch (ravik::RuntimeException const& error) {
        ravik::MessageBox(Function_Lib::CheckError(error, QStringLiteral("Download_FilesSave")));
        if (!built.isEmpty())
            remove(built);
        if (!working.isEmpty())
            remove(working);
        return false;
    }
}

} // namespace Globals
