#include "designer/core/FileHelpers.h"

#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Streams.h"
#include "ravik/ui/Dialogs.h"

#include <cerrno>

namespace Globals {

namespace {

void writeWhole(FolderItemPtr const& file, QByteArray const& data)
{
    std::unique_ptr<ravik::BinaryStream> stream = ravik::BinaryStream::Create(file, true);
    stream->Write(data);
    stream->Close();
}

// A sub-folder of the backups tree, created when missing; nullptr when the
// name is not a plain name or the folder would lie outside the tree.
FolderItemPtr backupFolder(ravik::FolderItem const& parent, QString const& name, ravik::FolderItem const& root)
{
    FolderItemPtr folder = parent.Child(name);
    if (!folder)
        return nullptr;
    if (!folder->Exists())
        folder->CreateFolder();
    return folder->IsInside(root) ? folder : nullptr;
}

} // namespace

QString PlainFileName(QString const& text)
{
    if (text.isEmpty())
        return QStringLiteral("-");
    QString name = text;
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar const c = name[i];
        bool const plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_')
                           || (c == QLatin1Char('.') && i > 0);
        if (!plain)
            name[i] = QLatin1Char('-');
    }
    return name;
}

QByteArray Read_BS(FolderItemPtr const& file)
{
    if (!file || !file->Exists())
        return {};
    std::unique_ptr<ravik::BinaryStream> stream = ravik::BinaryStream::Open(file);
    QByteArray bytes = stream->Read(stream->Length());
    stream->Close();
    return bytes;
}

QByteArray Read_BS_OpenDLOG(QString const& filter)
{
    FolderItemPtr const chosen = ravik::ShowOpenFileDialog(filter);
    return chosen ? Read_BS(chosen) : QByteArray();
}

bool Write_BS_SaveAsDLOG(QString const& filter, QString const& suggestedName, QByteArray const& data,
                         FolderItemPtr const& initialFolder)
{
    ravik::SaveFileDialog dialog;
    dialog.ActionButtonCaption = QStringLiteral("Save");
    dialog.CancelButtonCaption = QStringLiteral("Cancel");
    dialog.SuggestedFileName = suggestedName;
    dialog.Filter = filter;
    dialog.InitialFolder = initialFolder;
    dialog.Title = QStringLiteral("Save As");
    dialog.PromptText = QStringLiteral("Save file to");
    dialog.Left = 50;
    dialog.Top = 50;
    FolderItemPtr const chosen = dialog.ShowModal();
    if (!chosen)
        return false;
    // The old file is replaced only by a complete new one.
    writeWhole(chosen, data);
    return true;
}

bool Write_BS_Save(QString const& backupFileName, QByteArray const& data)
{
    if (!folderBackUps)
        throw ravik::NilObjectException(QStringLiteral("the backups folder is not set"));
    QStringList const fields = backupFileName.split(QLatin1Char('_'));
    if (fields.size() < 2)
        return false;
    FolderItemPtr const first = backupFolder(*folderBackUps, fields[0], *folderBackUps);
    if (!first)
        return false;
    FolderItemPtr const second = backupFolder(*first, fields[1], *folderBackUps);
    if (!second)
        return false;
    FolderItemPtr const file = second->Child(backupFileName);
    if (!file)
        return false;
    // A link in the file's place goes, so the backup is not written through it.
    if (file->IsAlias())
        file->Remove();
    writeWhole(file, data);
    return true;
}

QString Read_Text(FolderItemPtr const& file)
{
    if (!file || !file->Exists())
        return {};
    std::unique_ptr<ravik::TextInputStream> stream = ravik::TextInputStream::Open(file);
    QString text = stream->ReadAll();
    stream->Close();
    return text;
}

QString Read_Text_OpenDLOG(QString const& filter, FolderItemPtr const& initialFolder)
{
    Q_UNUSED(filter); // every file can be chosen
    ravik::OpenFileDialog dialog;
    dialog.ActionButtonCaption = QStringLiteral("Select Files");
    dialog.CancelButtonCaption = QStringLiteral("Cancel");
    dialog.SuggestedFileName = QString();
    dialog.Title = QStringLiteral("Select Files");
    dialog.PromptText = QStringLiteral("Select one or more files");
    dialog.InitialFolder = initialFolder;
    dialog.AllowMultipleSelections = false;
    FolderItemPtr const chosen = dialog.ShowModal();
    return chosen ? Read_Text(chosen) : QString();
}

void Write_FileText(FolderItemPtr const& file, QString const& text, bool append)
{
    if (!file)
        throw ravik::NilObjectException(QStringLiteral("no file given"));
    std::unique_ptr<ravik::TextOutputStream> stream = append && file->Exists()
        ? ravik::TextOutputStream::Open(file)
        : ravik::TextOutputStream::Create(file, true);
    stream->Write(text);
    stream->Close();
}

bool Write_Text_SaveAsDLOG(QString const& filter, QString const& suggestedName, QString const& text, bool append)
{
    FolderItemPtr const chosen = ravik::ShowSaveFileDialog(filter, suggestedName);
    if (!chosen)
        return false;
    Write_FileText(chosen, text, append);
    return true;
}

int FolderItem_Remove(FolderItemPtr const& item, bool continueOnError)
{
    if (!item || !item->Exists())
        return 0;
    try {
        int firstFailure = 0;
        auto failed = [&](int error) {
            if (firstFailure == 0)
                firstFailure = error;
            return !continueOnError;
        };

        // A link is an entry like a file: removed itself, its target left alone.
        std::vector<FolderItemPtr> files;
        std::vector<FolderItemPtr> folders;
        if (item->IsFolder() && !item->IsAlias()) {
            for (FolderItemPtr const& entry : item->Children()) {
                if (!entry->Exists())
                    continue;
                (entry->IsFolder() && !entry->IsAlias() ? folders : files).push_back(entry);
            }
        }
        for (FolderItemPtr const& file : files) {
            try {
                if (file->Locked())
                    file->Locked(false);
                file->Remove();
            } catch (ravik::IOException const& e) {
                if (e.ErrorNumber() != 0 && failed(e.ErrorNumber()))
                    return firstFailure;
            }
        }
        for (FolderItemPtr const& folder : folders) {
            int const result = FolderItem_Remove(folder, continueOnError);
            if (result != 0 && failed(result))
                return firstFailure;
        }
        if (firstFailure != 0)
            return firstFailure;
        try {
            item->Remove();
        } catch (ravik::IOException const& e) {
            return e.ErrorNumber();
        }
        return 0;
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(Function_Lib::CheckError(e, QStringLiteral("FolderItem_Remove")));
        // Nothing was removed for certain: never answer success.
        return e.ErrorNumber() != 0 ? e.ErrorNumber() : EIO;
    }
}

} // namespace Globals

