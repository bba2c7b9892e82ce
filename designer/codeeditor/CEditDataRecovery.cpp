// The recovery file of a CEditData: its whole state, brought up to date
// after every recorded snapshot and read back when the editor opens again.
// It is written as a journal (RecoveryJournal). Files of the earlier layout,
// which held the whole state once, are still read:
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
// Integers are little-endian. The journal keeps the dictionary in the same
// encoding.
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/RecoveryFileWriter.h"
#include "designer/codeeditor/RecoveryFormat.h"
#include "designer/codeeditor/RecoveryJournal.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"

#include <QCryptographicHash>

#include <atomic>
#include <cerrno>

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

// The document's state as the earlier layout holds it.
RecoveryJournal::Contents readEarlierLayout(QByteArray bytes)
{
    RecoveryReader in(std::move(bytes));
    RecoveryJournal::Contents contents;
    RecoveryState& state = contents.state;
    state.key = QString::fromUtf8(in.bytes(in.u64()));
    std::uint32_t const count = in.u32();
    state.position = in.u32();
    if (count > RecoveryLimits::MaxSnapshots || count > in.remaining() / 8)
        RecoveryReader::damaged("it names more snapshots than it holds");
    std::vector<RecoverySnapshot> history;
    history.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        history.push_back({LineStore::fromText(QString::fromUtf8(in.bytes(in.u64()))), 0});
    state.history = std::make_shared<std::vector<RecoverySnapshot> const>(std::move(history));
    state.text = LineStore::fromText(QString::fromUtf8(in.bytes(in.u64())));
    state.isCode = in.u8() != 0;
    state.isChanged = in.u8() != 0;
    // The writer left the dictionary out when the document had none.
    if (!in.atEnd())
        contents.dictionary = in.bytes(std::uint64_t(in.remaining()));
    return contents;
}

} // namespace

void RecoveryState::writeTo(QString const& path) const
{
    auto const encode = [this]() -> std::optional<QByteArray> {
        if (!dictionary)
            return std::nullopt;
        RecoveryWriter out;
        std::int64_t entries = 0;
        saveDictionary(*dictionary, out, 0, entries);
        return out.data();
    };
    (journal ? journal : std::make_shared<RecoveryJournal>())->write(path, *this, encode);
}

std::shared_ptr<std::vector<RecoverySnapshot> const> CEditData::historyForRecovery() const
{
    static std::atomic<std::uint64_t> serials{0};
    auto const copyOf = [](LineStore const& snapshot) { return RecoverySnapshot{snapshot, ++serials}; };
    std::shared_ptr<std::vector<RecoverySnapshot>>& kept = recoveryHistory_;
    if (!kept || kept.use_count() > 1) {
        auto fresh = std::make_shared<std::vector<RecoverySnapshot>>();
        fresh->reserve(History.size());
        for (LineStore const& snapshot : History)
            fresh->push_back(copyOf(snapshot));
        kept = std::move(fresh);
        return kept;
    }
    // The last holder elsewhere, perhaps the writer's thread, has let go:
    // what it read comes before this change.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Snapshots never change once recorded, so a kept copy that shares its
    // snapshot's runs still is that snapshot, and keeps its number. The
    // usual changes (snapshots recorded at the end, dropped at the front or
    // as the redo tail) leave most copies to be moved into place.
    std::vector<RecoverySnapshot>& copies = *kept;
    std::size_t first = 0;
    if (!History.empty()) {
        while (first < copies.size() && !copies[first].lines.sameChunks(History.front()))
            ++first;
    }
    std::vector<RecoverySnapshot> next;
    next.reserve(History.size());
    for (std::size_t i = 0; i < History.size(); ++i) {
        std::size_t const at = first + i;
        if (at < copies.size() && copies[at].lines.sameChunks(History[i]))
            next.push_back(std::move(copies[at]));
        else
            next.push_back(copyOf(History[i]));
    }
    copies = std::move(next);
    return kept;
}

RecoveryState CEditData::recoveryState() const
{
    RecoveryState state;
    state.key = path;
    state.history = historyForRecovery();
    state.position = HistoryPosition;
    state.text = CurrentText;
    state.isCode = isCode;
    state.isChanged = isChanged;
    if (AutoDict) {
        std::optional<std::uint64_t> const stamp = treeStamp(*AutoDict);
        RecoveryDictionary& kept = recoveryDictionary_;
        if (!stamp || !kept.copy || kept.source.lock() != AutoDict || kept.stamp != *stamp)
            kept = {stamp ? AutoDict : nullptr, stamp.value_or(0), copyForRecovery(*AutoDict)};
        state.dictionary = kept.copy;
    }
    if (!journal_)
        journal_ = std::make_shared<RecoveryJournal>();
    state.journal = journal_;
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
    RecoveryJournal::Contents contents =
        RecoveryJournal::isJournal(bytes) ? RecoveryJournal::read(bytes) : readEarlierLayout(std::move(bytes));
    std::shared_ptr<ravik::Dictionary> dictionary;
    if (contents.dictionary) {
        RecoveryReader in(*contents.dictionary);
        dictionary = recDictLoad(nullptr, 0, in, 0);
        if (!in.atEnd())
            RecoveryReader::damaged("bytes follow its end");
    }

    RecoveryState& state = contents.state;
    auto document = std::make_shared<CEditData>();
    document->path = state.key;
    document->History.clear();
    if (state.history) {
        for (RecoverySnapshot const& snapshot : *state.history)
            document->History.push_back(snapshot.lines);
    }
    std::int64_t const count = std::int64_t(document->History.size());
    document->HistoryPosition = std::min<std::int64_t>(state.position, count);
    document->isCode = state.isCode;
    document->isChanged = state.isChanged;
    if (dictionary)
        document->AutoDict = std::move(dictionary);
    document->setText(state.text.joined());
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
