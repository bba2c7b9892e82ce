#include "designer/codeeditor/EditorRecoveryFolder.h"

#include "designer/core/Globals.h"
#include "ravik/core/FolderItem.h"

#include <QDebug>
#include <QDir>

namespace EditorRecoveryFolder {

std::shared_ptr<ravik::FolderItem> of(QString const& host)
{
    if (!Globals::folderAppFiles || host.isEmpty())
        return nullptr;
    std::shared_ptr<ravik::FolderItem> const folder =
        Globals::folderAppFiles->Child(QStringLiteral("Recovery"))->Child(host);
    if (!QDir().mkpath(folder->NativePath())) {
        qWarning().noquote() << QStringLiteral("The recovery folder \"%1\" cannot be made; the editor keeps no recovery files")
                                    .arg(folder->NativePath());
        return nullptr;
    }
    return folder;
}

} // namespace EditorRecoveryFolder
