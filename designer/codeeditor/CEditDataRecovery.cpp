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
#include "designer/codeeditor/RecoveryFormat.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"

#include <QCryptographicHash>

#include <cerrno>

namespace {

constexpr qsizetype MaxRecoveryNameBytes = 255;
QLatin1String const RecoveryExtension(".tmp");

// A completion dictionary's entry as it goes into the file.
struct SavedEntry {
    QByteArray key;
    ravik::Variant value;
};

} // namespace

void CEditData::storeTemporary()
{
    if (!tmpFolder)
        return;
    if (std::int64_t(History.size()) > RecoveryLimits::MaxSnapshots)
        throw ravik::IOException(
            QStringLiteral("a recovery file holds at most %1 snapshots").arg(RecoveryLimits::MaxSnapshots), EFBIG);
    // The stream writes a new file beside the old one and puts it in place on
    // Close; an exception on the way leaves the old file as it was.
    std::unique_ptr<ravik::BinaryStream> stream = ravik::BinaryStream::Create(tmpFolder, true);
    RecoveryWriter out(*stream);
    QByteArray const key = path.toUtf8();
    out.u64(std::uint64_t(key.size()));
    out.bytes(key);
    std::int64_t const position = std::clamp<std::int64_t>(HistoryPosition, 0, std::int64_t(History.size()));
    out.u32(std::uint32_t(History.size()));
    out.u32(std::uint32_t(position));
    // The text is usually the current snapshot, already encoded.
    QByteArray current;
    bool encoded = false;
    for (std::size_t i = 0; i < History.size(); ++i) {
        QByteArray const snapshot = History[i].joined().toUtf8();
        out.u64(std::uint64_t(snapshot.size()));
        out.bytes(snapshot);
        if (std::int64_t(i) == position - 1 && History[i] == CurrentText) {
            current = snapshot;
            encoded = true;
        }
    }
    if (!encoded)
        current = getText().toUtf8();
    out.u64(std::uint64_t(current.size()));
    out.bytes(current);
    out.u8(isCode ? 1 : 0);
    out.u8(isChanged ? 1 : 0);
    if (AutoDict) {
        std::int64_t entries = 0;
        recDictSave(*AutoDict, out, 0, entries);
    }
    out.flush();
    stream->Close();
}

void CEditData::recDictSave(ravik::Dictionary const& dict, RecoveryWriter& out, int depth, std::int64_t& entries)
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
            recDictSave(*entry.value.ObjectValue<ravik::Dictionary>(), out, depth + 1, entries);
        } else {
            QByteArray const text = entry.value.StringValue().toUtf8();
            out.i32(std::int32_t(text.size()));
            out.bytes(text);
        }
    }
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
