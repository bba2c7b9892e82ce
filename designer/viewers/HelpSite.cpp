/*
 * Puts the help pages together in the application's data folder and gives out their local file
 * addresses. PageAddress is the way in: it finds the installed pages, has build copy them and add
 * the generated drivers page, and remembers the folder it filled. Inside, build reports failure as
 * a sentence for the user and success as an empty string, which PageAddress passes on through its
 * problem pointer.
 */
#include "designer/viewers/HelpSite.h"

#include "designer/core/Globals.h"
#include "designer/viewers/HelpDriversPage.h"
#include "ravik/core/FolderItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace HelpSite {

namespace {

QString siteFolder()
{
    return Globals::folderAppFiles ? Globals::folderAppFiles->NativePath() + QStringLiteral("/Help") : QString();
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
// write leaves an earlier copy of the page whole.
bool writeFile(QString const& path, QByteArray const& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The installed pages copied into the site, and the drivers page written
// beside them; the reason when that failed.
QString build(QString const& from, QString const& to)
{
    if (!QDir().mkpath(to))
        return QStringLiteral("The help pages cannot be put into the folder ") + to + QLatin1Char('.');
    QDir const source(from);
    // Plain files are copied, not subfolders or symbolic links, so a page or picture must lie
    // directly in the installed folder to reach the site.
    for (QFileInfo const& entry : source.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable)) {
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly) || !writeFile(to + QLatin1Char('/') + entry.fileName(), file.readAll()))
            return QStringLiteral("The help page ") + entry.fileName() + QStringLiteral(" cannot be copied into the folder ")
                   + to + QLatin1Char('.');
    }
    // Written after the copying, so the generated page replaces an installed file of the same
    // name.
    if (!writeFile(to + QLatin1Char('/') + QLatin1String(DriversPage),
                   HelpDriversPage::Html(HelpDriversPage::DesktopTypes()).toUtf8()))
        return QStringLiteral("The drivers page cannot be written into the folder ") + to + QLatin1Char('.');
    return {};
}

} // namespace

QString InstalledFolder()
{
    QString const program = QCoreApplication::applicationDirPath();
    QStringList places;
    // The named folder is tried first but not forced: without a start page in it, the search goes
    // on to the other places.
    if (QString const named = qEnvironmentVariable(FolderVariable); !named.isEmpty())
        places << named;
    places << program + QStringLiteral("/help") << program + QStringLiteral("/../share/quorvel-designer/help");
    for (QString const& place : places) {
        if (QFileInfo(place + QLatin1Char('/') + QLatin1String(StartPage)).isFile())
            return QDir::cleanPath(place);
    }
    return {};
}

QString PageAddress(QString const& page, QString* problem)
{
    static QString built;
    QString const to = siteFolder();
    if (to.isEmpty()) {
        if (problem)
            *problem = QStringLiteral("The help pages need the application's data folder, which is not set up.");
        return {};
    }
    // Builds on the first call, when the data folder has changed, or when the start page is gone;
    // otherwise the site is used as it stands.
    if (built != to || !QFileInfo(to + QLatin1Char('/') + QLatin1String(StartPage)).isFile()) {
        QString const from = InstalledFolder();
        if (from.isEmpty()) {
            if (problem)
                *problem = QStringLiteral("The help pages are not installed: no folder \"help\" beside the program holds ")
                           + QLatin1String(StartPage) + QLatin1Char('.');
            return {};
        }
        if (QString const failed = build(from, to); !failed.isEmpty()) {
            if (problem)
                *problem = failed;
            return {};
        }
        // Set after a successful build, so that a failed one is tried again on the next call.
        built = to;
    }
    return QUrl::fromLocalFile(to + QLatin1Char('/') + page).toString();
}

} // namespace HelpSite
