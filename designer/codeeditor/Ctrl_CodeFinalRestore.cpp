// Bringing back, when the editor control opens, the documents whose
// recovery files lie in its recovery folder.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "engine/system/ItemFiles.h"
#include "engine/value/DirHelper.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

namespace {

QLatin1String const RecoveryNameEnding(".tmp");

bool isRecoveryFileName(QString const& name)
{
    return name.size() >= RecoveryNameEnding.size() && name.endsWith(RecoveryNameEnding, Qt::CaseInsensitive);
}

// What a recovery file's writer leaves when it is stopped before it has put
// its new file in place: the file's name and six letters or digits.
bool isLeftoverTemporary(QString const& name)
{
    static QRegularExpression const pattern(QStringLiteral("^.+\\.tmp\\.[A-Za-z0-9]{6}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// Moves an unreadable recovery file out of the way under a name that no
// later opening takes for a recovery file, and reports it.
void setAside(ravik::FolderItem const& file, QString const& reason)
{
    std::shared_ptr<ravik::FolderItem> const folder = file.Parent();
    std::string const aside = folder ? qv2core::ItemFiles::setAside(
                                           qv2core::DirHelper(QFile::encodeName(folder->NativePath()).toStdString()),
                                           QFile::encodeName(file.Name()).toStdString())
                                     : std::string();
    qWarning().noquote() << QStringLiteral("The recovery file \"%1\" cannot be read (%2); %3")
                                .arg(file.NativePath(), reason,
                                     aside.empty() ? QStringLiteral("it could not be set aside")
                                                   : QStringLiteral("it is set aside as \"%1\"")
                                                         .arg(QFile::decodeName(QByteArray::fromStdString(aside))));
}

} // namespace

void Ctrl_CodeFinal::restoreDocuments()
{
    std::vector<std::shared_ptr<ravik::FolderItem>> entries;
    try {
        entries = TempFolder->Children();
    } catch (ravik::RuntimeException const& e) {
        qWarning().noquote() << QStringLiteral("The recovery folder \"%1\" cannot be listed: %2")
                                    .arg(TempFolder->NativePath(), e.Message());
        return;
    }
    for (auto const& entry : entries) {
        if (!isLeftoverTemporary(entry->Name()) || entry->IsAlias() || entry->IsFolder())
            continue;
        try {
            entry->Remove();
        } catch (ravik::RuntimeException const& e) {
            qWarning().noquote() << QStringLiteral("\"%1\" cannot be removed: %2").arg(entry->NativePath(), e.Message());
        }
    }
    for (auto const& entry : entries) {
        QString const name = entry->Name();
        if (!isRecoveryFileName(name))
            continue;
        // A link could make the editor read, and later write, a file
        // elsewhere.
        if (entry->IsAlias()) {
            qWarning().noquote() << QStringLiteral("The link \"%1\" in the recovery folder is not followed")
                                        .arg(entry->NativePath());
            continue;
        }
        if (entry->IsFolder() || !entry->Exists())
            continue;
        std::shared_ptr<CEditData> document;
        try {
            document = CEditData::fromTempFile(entry);
        } catch (ravik::RuntimeException const& e) {
            setAside(*entry, e.Message());
            continue;
        }
        document->recoveryWriter = recoveryWriter_;
        if (MultiFile) {
            // Two files that name one key both come back, under that key and
            // the key with a number.
            QString const key = uniqueKey(document->path.isEmpty() ? name.chopped(RecoveryNameEnding.size())
                                                                    : document->path);
            if (!multiDictionary)
                multiDictionary = std::make_shared<ravik::Dictionary>();
            multiDictionary->Value(key, ravik::Variant(document));
        } else {
            makeCurrent(document);
        }
        Data_Reload.Raise(document);
        if (!MultiFile)
            break;
    }
}
