// The editor control's documents: opening, creating, switching and closing
// them, the queries of hosts, the clipboard commands and the recovery files
// of open documents.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/codeeditor/RecoveryFileWriter.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopCanvas.h"

#include <QDebug>

namespace {

// A key argument without its one leading ":".
QString keyOf(QString const& path)
{
    return path.startsWith(QLatin1Char(':')) ? path.mid(1) : path;
}

} // namespace

std::shared_ptr<CEditData> Ctrl_CodeFinal::filed(QString const& key) const
{
    if (!multiDictionary)
        return nullptr;
    return multiDictionary->Lookup(key, ravik::Variant()).ObjectValue<CEditData>();
}

std::shared_ptr<CEditData> Ctrl_CodeFinal::documentOf(QString const& path) const
{
    if (path.isEmpty())
        return currentEdit;
    return filed(keyOf(path));
}

QString Ctrl_CodeFinal::uniqueKey(QString const& key) const
{
    if (!multiDictionary || !multiDictionary->HasKey(key))
        return key;
    for (std::int64_t n = 1;; ++n) {
        QString const numbered = key + QLatin1Char('_') + QString::number(n);
        if (!multiDictionary->HasKey(numbered))
            return numbered;
    }
}

bool Ctrl_CodeFinal::mayDrop(std::shared_ptr<CEditData> const& document)
{
    if (!document->isChanged)
        return true;
    std::int64_t const answer = Data_Close.Raise(document);
    if (answer == 0)
        return false;
    // A store that fails, or that no host makes, keeps the changes.
    if (answer == 2 && !Data_Store.Raise(document))
        return false;
    return true;
}

void Ctrl_CodeFinal::makeCurrent(std::shared_ptr<CEditData> document)
{
    if (document == currentEdit)
        return;
    if (recoveryTimeCounter >= 0)
        storeRecovery();
    currentEdit = std::move(document);
}

std::shared_ptr<ravik::FolderItem> Ctrl_CodeFinal::recoveryFileFor(QString const& key) const
{
    if (!TempFolder)
        return nullptr;
    // Two open documents never share a file: a document restored from a
    // file whose name is not its key may hold the name this key gives.
    auto inUse = [this](ravik::FolderItem const& file) {
        auto holds = [&file](std::shared_ptr<CEditData> const& document) {
            return document && document->tmpFolder && document->tmpFolder->NativePath() == file.NativePath();
        };
        if (holds(currentEdit))
            return true;
        if (multiDictionary) {
            for (ravik::Variant const& value : multiDictionary->Values()) {
                if (holds(value.ObjectValue<CEditData>()))
                    return true;
            }
        }
        return false;
    };
    std::shared_ptr<ravik::FolderItem> file = CEditData::recoveryFile(TempFolder, key);
    for (std::int64_t n = 1; file && inUse(*file); ++n)
        file = CEditData::recoveryFile(TempFolder, key + QLatin1Char('_') + QString::number(n));
    return file;
}

void Ctrl_CodeFinal::dropRecoveryFile(CEditData& document)
{
    std::shared_ptr<ravik::FolderItem> const file = std::move(document.tmpFolder);
    document.tmpFolder = nullptr;
    if (!file)
        return;
    // The writer removes the file after a write into it still going on, so
    // that no write brings it back, and the window does not wait on the disk.
    if (document.recoveryWriter)
        document.recoveryWriter->removeLater(file->NativePath());
    else
        RecoveryFileWriter::removeFile(file->NativePath());
}

void Ctrl_CodeFinal::recordSnapshot(std::int64_t depth)
{
    CEditData& document = *currentEdit;
    std::int64_t const position = document.HistoryPosition;
    // The snapshot is recorded, and the recovery file with it, unless the
    // text equals the snapshot it would follow.
    bool const records = !(position > 0 && position <= std::int64_t(document.History.size())
                           && document.History[std::size_t(position - 1)] == document.CurrentText);
    document.updateHistory(depth);
    if (records && document.tmpFolder)
        recoveryTimeCounter = -1;
}

void Ctrl_CodeFinal::storeRecovery()
{
    recoveryTimeCounter = -1;
    if (!currentEdit)
        return;
    try {
        currentEdit->storeTemporaryLater();
    } catch (ravik::RuntimeException const& e) {
        qWarning().noquote() << QStringLiteral("The recovery file of \"%1\" cannot be written: %2")
                                    .arg(currentEdit->path, e.Message());
    }
}

void Ctrl_CodeFinal::Cmd_Open(QString const& path, QString const& text,
                              std::shared_ptr<ravik::Dictionary> const& autoDict, bool isCode, bool replaceText)
{
    if (currentEdit)
        recordSnapshot(HistoryDepth);
    QString const key = keyOf(path);
    std::shared_ptr<CEditData> const open = MultiFile ? filed(key) : nullptr;
    if (open) {
        // Its recovery file is brought up to the state before anything
        // changes.
        open->storeTemporaryLater();
        makeCurrent(open);
        if (replaceText)
            open->setText(text);
    } else {
        if (!MultiFile && currentEdit) {
            if (!mayDrop(currentEdit))
                return;
            dropRecoveryFile(*currentEdit);
        }
        auto document = std::make_shared<CEditData>();
        document->path = key;
        document->setText(text);
        document->AutoDict = autoDict;
        document->tmpFolder = recoveryFileFor(key);
        document->recoveryWriter = recoveryWriter_;
        // Until the writer comes to it, the file holds nothing or the state
        // of the document that had it before.
        document->storeTemporaryLater();
        if (MultiFile) {
            if (!multiDictionary)
                multiDictionary = std::make_shared<ravik::Dictionary>();
            multiDictionary->Value(key, ravik::Variant(document));
        }
        makeCurrent(document);
    }
    currentEdit->isCode = isCode;
    Data_Open.Raise(currentEdit);
    Cmd_SetErrorBox(false);
    CnvNavigator()->Refresh();
    drawText(-1);
}

void Ctrl_CodeFinal::Cmd_New(std::shared_ptr<ravik::Dictionary> const&, QString const& name, QString const& text)
{
    // The dictionary argument is not used: a new document starts with an
    // empty completion dictionary.
    auto document = std::make_shared<CEditData>();
    if (MultiFile) {
        if (!multiDictionary)
            multiDictionary = std::make_shared<ravik::Dictionary>();
        QString const key = uniqueKey(name);
        document->tmpFolder = recoveryFileFor(key);
        document->recoveryWriter = recoveryWriter_;
        multiDictionary->Value(key, ravik::Variant(document));
        CnvNavigator()->Refresh();
    } else {
        if (currentEdit) {
            if (!mayDrop(currentEdit))
                return;
            dropRecoveryFile(*currentEdit);
        }
        document->tmpFolder = recoveryFileFor(name);
        document->recoveryWriter = recoveryWriter_;
    }
    makeCurrent(document);
    document->setText(text);
    Data_New.Raise(document);
    Cmd_SetErrorBox(false);
    CnvNavigator()->Refresh();
    drawText(-1);
}

void Ctrl_CodeFinal::Cmd_Close(QString const& path)
{
    if (path.isEmpty() || !MultiFile) {
        if (!currentEdit || !mayDrop(currentEdit))
            return;
        // In multi-document mode the document stays open and keeps its tab;
        // it only stops being current.
        if (!MultiFile)
            dropRecoveryFile(*currentEdit);
        makeCurrent(nullptr);
        drawText(-1);
        Cmd_SetErrorBox(false);
        return;
    }
    QString const key = keyOf(path);
    std::shared_ptr<CEditData> const document = filed(key);
    if (!document || !mayDrop(document))
        return;
    multiDictionary->Remove(key);
    dropRecoveryFile(*document);
    if (document == currentEdit)
        makeCurrent(multiDictionary->KeyCount() == 0
                        ? nullptr
                        : multiDictionary->Value(multiDictionary->Key(0)).ObjectValue<CEditData>());
    CnvNavigator()->Refresh();
    drawText(-1);
    Cmd_SetErrorBox(false);
}

QString Ctrl_CodeFinal::GetCurrentCode(QString const& path) const
{
    std::shared_ptr<CEditData> const document = documentOf(path);
    return document ? document->getCode() : QString();
}

QString Ctrl_CodeFinal::GetCurrentText(QString const& path) const
{
    std::shared_ptr<CEditData> const document = documentOf(path);
    return document ? document->getText() : QString();
}

void Ctrl_CodeFinal::SetCurrentText(QString const& text)
{
    if (!currentEdit)
        return;
    currentEdit->setText(text);
    drawText(-1);
}

void Ctrl_CodeFinal::SetSaved(bool saved, QString const& path)
{
    if (std::shared_ptr<CEditData> const document = documentOf(path))
        document->isChanged = !saved;
}

bool Ctrl_CodeFinal::isOpen(QString const& path) const
{
    if (path.isEmpty() || !multiDictionary)
        return currentEdit != nullptr;
    return multiDictionary->HasKey(keyOf(path));
}

bool Ctrl_CodeFinal::isChanged(QString const& path) const
{
    std::shared_ptr<CEditData> const document = path.isEmpty() || !MultiFile ? currentEdit : filed(keyOf(path));
    return document && document->isChanged;
}

void Ctrl_CodeFinal::Cmd_Copy()
{
    if (!currentEdit)
        return;
    ravik::Clipboard clipboard;
    clipboard.Text(currentEdit->getSelectedText());
    clipboard.Close();
}

void Ctrl_CodeFinal::Cmd_Cut()
{
    if (!currentEdit)
        return;
    Cmd_Copy();
    currentEdit->insertText(QString());
    textChanged();
    drawText(-1);
}

void Ctrl_CodeFinal::Cmd_Paste()
{
    if (!currentEdit)
        return;
    ravik::Clipboard clipboard;
    if (!clipboard.TextAvailable())
        return;
    currentEdit->insertText(clipboard.Text());
    clipboard.Close();
    textChanged();
    drawText(-1);
}
