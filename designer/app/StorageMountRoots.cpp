/*
 * Keeps two records of the mount folders in step: the engine's allowed roots, mirrored in a set
 * for the life of the process, and the list in the preferences. Allow and Forget change both,
 * while AllowKept rebuilds the engine's side from the preferences.
 */
#include "designer/app/StorageMountRoots.h"

#include "designer/core/Globals.h"
#include "designer/prefs/CPrefs.h"
#include "engine/system/Storage.h"

#include <QDir>
#include <QSet>

namespace StorageMountRoots {

namespace {

// The folders this module has allowed in the engine.
QSet<QString>& allowed()
{
    static QSet<QString> folders;
    return folders;
}

void allowInEngine(QString const& folder)
{
    if (allowed().contains(folder))
        return;
    qv2core::Storage::allowMountRoot(folder.toStdString());
    allowed().insert(folder);
}

// Only folders in the set are taken back, so a root the engine has from elsewhere stays.
void forgetInEngine(QString const& folder)
{
    if (!allowed().remove(folder))
        return;
    qv2core::Storage::removeMountRoot(folder.toStdString());
}

void keep(QStringList const& folders)
{
    if (!Globals::Prefs)
        return;
    Globals::Prefs->SetString(PrefKey, folders.join(QLatin1Char('\n')));
    // SetString is followed by a write only when the store is a CPrefs.
    if (auto* prefs = dynamic_cast<CPrefs*>(Globals::Prefs.get()))
        prefs->Write();
}

} // namespace

QStringList Kept()
{
    if (!Globals::Prefs)
        return {};
    // Skipping empty parts makes an empty preference an empty list, not a list with one empty
    // folder.
    return Globals::Prefs->GetString(PrefKey, QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Allow(QString const& folder)
{
    // The line feed separates the kept folders: a name containing one would come back as two.
    if (!QDir::isAbsolutePath(folder) || folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')))
        return false;
    allowInEngine(folder);
    QStringList folders = Kept();
    if (!folders.contains(folder)) {
        folders.append(folder);
        keep(folders);
    }
    return true;
}

void Forget(QString const& folder)
{
    forgetInEngine(folder);
    QStringList folders = Kept();
    if (folders.removeAll(folder) > 0)
        keep(folders);
}

// values() returns a copy, so forgetInEngine can remove from the set while the loop runs.
void AllowKept()
{
    // Taken back and allowed anew: only the current user's folders stay.
    for (QString const& folder : allowed().values())
        forgetInEngine(folder);
    for (QString const& folder : Kept())
        allowInEngine(folder);
}

} // namespace StorageMountRoots
