// Reads arbitrary bytes as the recovery file of a script document. A file
// that reads gives a document whose own recovery file reads back to a
// document that writes the same bytes; the editing, history, scanning and
// completion operations then run on it.
#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Every run writes two files, each flushed to its disk: in memory when the
// machine offers a memory file system.
QTemporaryDir& fuzzFolder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_recovery_file-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_recovery_file-XXXXXX"));
    return dir;
}

std::shared_ptr<ravik::FolderItem> fuzzItem(char const* name)
{
    return std::make_shared<ravik::FolderItem>(fuzzFolder().filePath(QString::fromLatin1(name)));
}

QByteArray storedBytes(CEditData& document, char const* name)
{
    document.tmpFolder = fuzzItem(name);
    document.storeTemporary();
    QFile file(document.tmpFolder->NativePath());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    auto const input = fuzzItem("input.tmp");
    {
        QFile file(input->NativePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<char const*>(data), qint64(size));
    }
    std::shared_ptr<CEditData> document;
    try {
        document = CEditData::fromTempFile(input);
    } catch (ravik::UnsupportedFormatException const&) {
        return 0;
    }
    // Texts that were no valid UTF-8, or keys that differ only in letter
    // case, change in the first reading, and a journal read back is written
    // as the whole state it holds; from then on a round trip keeps every
    // byte. The text itself is never lost on the way.
    storedBytes(*document, "written.tmp");
    auto const again = CEditData::fromTempFile(document->tmpFolder);
    if (again->getCode() != document->getCode())
        std::abort();
    QByteArray const rewritten = storedBytes(*again, "again.tmp");
    auto const third = CEditData::fromTempFile(again->tmpFolder);
    if (storedBytes(*third, "third.tmp") != rewritten)
        std::abort();

    document->tmpFolder = nullptr;
    document->getCode();
    document->getCharLine(std::int64_t(size));
    document->commentPosition(0);
    document->updateDictionary();
    document->undo();
    document->redo();
    document->insertText(QStringLiteral("a\nb.c"));
    document->removeText(true);
    document->updateHistory(200);
    document->undo();
    document->getSelectedText();
    return 0;
}
