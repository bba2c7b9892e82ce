// The recovery file of a CEditData: its whole state, rewritten after every
// recorded snapshot and read back when the editor opens again.
//
//   u64 key length, key bytes (UTF-8)
//   u32 snapshot count, u32 history position
//   per snapshot: u64 length, bytes
//   u64 text length, text bytes
//   u8 isCode, u8 isChanged
//   the completion dictionary, when the document has one:
//     i32 entry count negated; per entry: u16 key length, key bytes, then
//     either an i32 length (0 or more) and the value's text, or a nested
//     dictionary, whose negative count marks it
// Integers are little-endian.
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/RecoveryFileWriter.h"
#include "designer/codeeditor/RecoveryFormat.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"

#include <QCryptographicHash>

#include <cerrno>
#include <unordered_map>

namespace {

constexpr qsizetype MaxRecoveryNameBytes = 255;
QLatin1String const RecoveryExtension(".tmp");

// A completion dictionary's entry as it goes into the file.
struct SavedEntry {
    QByteArray key;
    ravik::Variant value;
};

// A copy of every level of a completion dictionary, each value that is no
// level as the text the file keeps of it.
std::shared_ptr<ravik::Dictionary> copyForRecovery(ravik::Dictionary const& dict)
{
    auto copy = std::make_shared<ravik::Dictionary>();
    for (ravik::Variant const& key : dict.Keys()) {
        ravik::Variant const value = dict.Value(key);
        if (value.IsA<ravik::Dictionary>())
            copy->Value(key, copyForRecovery(*value.ObjectValue<ravik::Dictionary>()));
        else
            copy->Value(key, value.StringValue());
    }
    return copy;
}

void saveDictionary(ravik::Dictionary const& dict, RecoveryWriter& out, int depth, std::int64_t& entries)
{
    // Keys too long for their 16-bit length, and levels deeper than a reader
    // takes, are left out.
    std::vector<SavedEntry> saved;
    for (ravik::Variant const& key : dict.Keys()) {
        QByteArray bytes = key.StringValue().toUtf8();
        if (bytes.size() > RecoveryLimits::MaxKeyBytes)
            continue;
        ravik::Variant value = dict.Value(key);
        if (value.IsA<ravik::Dictionary>() && depth >= RecoveryLimits::MaxDictionaryDepth)
            continue;
        saved.push_back({std::move(bytes), std::move(value)});
    }
    entries += std::int64_t(saved.size());
    if (entries > RecoveryLimits::MaxDictionaryEntries)
        throw ravik::IOException(QStringLiteral("a recovery file holds at most %1 completion entries")
                                     .arg(RecoveryLimits::MaxDictionaryEntries),
                                 EFBIG);
    out.i32(-std::int32_t(saved.size()));
    for (SavedEntry const& entry : saved) {
        out.u16(std::uint16_t(entry.key.size()));
        out.bytes(entry.key);
        if (entry.value.IsA<ravik::Dictionary>()) {
            saveDictionary(*entry.value.ObjectValue<ravik::Dictionary>(), out, depth + 1, entries);
        } else {
            QByteArray const text = entry.value.StringValue().toUtf8();
            out.i32(std::int32_t(text.size()));
            out.bytes(text);
        }
    }
}

QByteArray encodeLines(std::vector<QString> const& lines)
{
    QByteArray bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            bytes += '\n';
        bytes += lines[i].toUtf8();
    }
    return bytes;
}

} // namespace

void RecoveryState::writeTo(QString const& path) const
{
    if (std::int64_t(history.size()) > RecoveryLimits::MaxSnapshots)
        throw ravik::IOException(
            QStringLiteral("a recovery file holds at most %1 snapshots").arg(RecoveryLimits::MaxSnapshots), EFBIG);
    // The stream writes a new file beside the old one and puts it in place on
    // Close; an exception on the way leaves the old file as it was.
    std::unique_ptr<ravik::BinaryStream> stream =
        ravik::BinaryStream::Create(std::make_shared<ravik::FolderItem>(path), true);
    RecoveryWriter out(*stream);
    QByteArray const keyBytes = key.toUtf8();
    out.u64(std::uint64_t(keyBytes.size()));
    out.bytes(keyBytes);
    std::int64_t const kept = std::clamp<std::int64_t>(position, 0, std::int64_t(history.size()));
    out.u32(std::uint32_t(history.size()));
    out.u32(std::uint32_t(kept));
    // Snapshots share most of their lines: each shared run of lines is
    // encoded once for the whole file.
    std::unordered_map<void const*, QByteArray> encoded;
    auto const writeText = [&](LineStore const& store) {
        std::uint64_t length = 0;
        bool first = true;
        store.forEachChunk([&](void const* chunk, std::vector<QString> const& lines) {
            QByteArray& bytes = encoded[chunk];
            if (bytes.isNull())
                bytes = encodeLines(lines);
            length += std::uint64_t(bytes.size()) + (first ? 0 : 1);
            first = false;
        });
        out.u64(length);
        first = true;
        store.forEachChunk([&](void const* chunk, std::vector<QString> const&) {
            if (!first)
                out.u8('\n');
            out.bytes(encoded[chunk]);
            first = false;
        });
    };
    for (LineStore const& snapshot : history)
        writeText(snapshot);
    writeText(text);
    out.u8(isCode ? 1 : 0);
    out.u8(isChanged ? 1 : 0);
    if (dictionary) {
        std::int64_t entries = 0;
        saveDictionary(*dictionary, out, 0, entries);
    }
    out.flush();
    stream->Close();
}

RecoveryState CEditData::recoveryState() const
{
    RecoveryState state;
    state.key = path;
    state.history = History;
    state.position = HistoryPosition;
    state.text = CurrentText;
    state.isCode = isCode;
    state.isChanged = isChanged;
    if (AutoDict)
        state.dictionary = copyForRecovery(*AutoDict);
    return state;
}

void CEditData::storeTemporary()
{
    if (!tmpFolder)
        return;
    if (recoveryWriter)
        recoveryWriter->writeNow(tmpFolder->NativePath(), recoveryState());
    else
        recoveryState().writeTo(tmpFolder->NativePath());
}

void CEditData::storeTemporaryLater()
{
    if (!tmpFolder)
        return;
    if (recoveryWriter)
        recoveryWriter->writeLater(tmpFolder->NativePath(), recoveryState());
    else
        storeTemporary();
}

std::shared_ptr<ravik::Dictionary> CEditData::recDictLoad(std::shared_ptr<ravik::Dictionary> dict,
                                                           std::int64_t count, RecoveryReader& in, int depth)
{
    if (!dict) {
        dict = std::make_shared<ravik::Dictionary>();
        std::int32_t const header = in.i32();
        if (header > 0)
            RecoveryReader::damaged("its completion dictionary has no header");
        count = -std::int64_t(header);
    }
    // An entry takes at least its key length and its value's length.
    if (count > in.remaining() / 6)
        RecoveryReader::damaged("a dictionary has more entries than bytes");
    in.countEntries(count);
    for (std::int64_t i = 0; i < count; ++i) {
        QString const key = QString::fromUtf8(in.bytes(in.u16()));
        std::int64_t const length = in.i32();
        if (length >= 0) {
            dict->Value(key, QString::fromUtf8(in.bytes(std::uint64_t(length))));
            continue;
        }
        if (depth >= RecoveryLimits::MaxDictionaryDepth)
            RecoveryReader::damaged("its completion dictionary is nested too deep");
        dict->Value(key, recDictLoad(std::make_shared<ravik::Dictionary>(), -length, in, depth + 1));
    }
    return dict;
}

std::shared_ptr<CEditData> CEditData::fromTempFile(std::shared_ptr<ravik::FolderItem> const& file)
{
    std::unique_ptr<ravik::BinaryStream> stream = ravik::BinaryStream::Open(file);
    qint64 const length = stream->Length();
    if (length > RecoveryLimits::MaxFileBytes)
        RecoveryReader::damaged("it is too large");
    QByteArray bytes = stream->Read(length);
    stream->Close();
    RecoveryReader in(std::move(bytes));

    QString const key = QString::fromUtf8(in.bytes(in.u64()));
    std::uint32_t const count = in.u32();
    std::uint32_t const position = in.u32();
    if (count > RecoveryLimits::MaxSnapshots || count > in.remaining() / 8)
        RecoveryReader::damaged("it names more snapshots than it holds");
    std::vector<LineStore> history;
    history.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        history.push_back(LineStore::fromText(QString::fromUtf8(in.bytes(in.u64()))));
    QString const text = QString::fromUtf8(in.bytes(in.u64()));
    bool const code = in.u8() != 0;
    bool const changed = in.u8() != 0;
    // The writer leaves the dictionary out when the document has none.
    std::shared_ptr<ravik::Dictionary> dictionary;
    if (!in.atEnd()) {
        dictionary = recDictLoad(nullptr, 0, in, 0);
        if (!in.atEnd())
            RecoveryReader::damaged("bytes follow its end");
    }

    auto document = std::make_shared<CEditData>();
    document->path = key;
    document->History = std::move(history);
    document->HistoryPosition = std::min<std::int64_t>(position, count);
    document->isCode = code;
    document->isChanged = changed;
    if (dictionary)
        document->AutoDict = std::move(dictionary);
    document->setText(text);
    document->tmpFolder = file;
    return document;
}

std::shared_ptr<ravik::FolderItem> CEditData::recoveryFile(std::shared_ptr<ravik::FolderItem> const& folder,
                                                           QString const& key)
{
    if (!folder)
        return nullptr;
    QByteArray const bytes = key.toUtf8();
    // Keys come from outside (event names, the paths of opened files): one
    // that is no plain file name is named by its hash, which begins with a
    // "%" that no plain name begins with, so two keys never share a file.
    bool const plain = !key.isEmpty() && !key.startsWith(QLatin1Char('.')) && !key.startsWith(QLatin1Char('%'))
        && !key.contains(QLatin1Char('/')) && !key.contains(QChar(0))
        && bytes.size() + RecoveryExtension.size() <= MaxRecoveryNameBytes;
    QString const name = plain
        ? key
        : QLatin1Char('%') + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return folder->Child(name + RecoveryExtension);
}
