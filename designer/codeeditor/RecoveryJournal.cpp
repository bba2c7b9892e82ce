/*
 * Turns a document's state into records framed by length and checksum, and turns such bytes back
 * into a state. A write holds the mutex throughout: it chooses between appending and making the
 * file anew, lets recordsFor build the bytes in memory while the tables of known runs and
 * snapshots are updated, and only then touches the disk. As the tables run ahead of the disk, an
 * exception on the way clears them through forgetFile, which forces a file made anew next time.
 * Reading shares none of this state: one pass gathers records by id, and the ids of the last state
 * are resolved at the end.
 */
#include "designer/codeeditor/RecoveryJournal.h"

#include "designer/codeeditor/RecoveryFileWriter.h"
#include "designer/codeeditor/RecoveryFormat.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray const Magic("\x89QVRJ\r\n\x01", 8);

// The values are stored as the first byte of a record's body, so renumbering them would make
// existing files unreadable.
enum RecordKind : std::uint8_t { RunRecord = 1, SnapshotRecord = 2, DictionaryRecord = 3, StateRecord = 4 };

// Appends are made anew once the file exceeds twice what its records in use
// take by more than this.
constexpr qint64 CompactionSlack = qint64(1) << 20;
// Ids are counted afresh, in a file made anew, well before they run out.
constexpr std::uint32_t IdLimit = 0xF0000000u;

// The inner call with a null buffer yields zlib's starting value. The narrowing to uInt loses
// nothing: a writer's bytes stay within the 256 MiB limit, and a reader passes a length that came
// from 32 bits.
std::uint32_t checksum(char const* data, qsizetype size)
{
    return std::uint32_t(::crc32(::crc32(0, nullptr, 0), reinterpret_cast<Bytef const*>(data), uInt(size)));
}

// A record written in place: begun with room for its length and check,
// which its end fills in; the bytes it takes in the file.
qsizetype beginRecord(RecoveryWriter& out, RecordKind kind)
{
    // An offset is kept, not a pointer, because the buffer may move while the body grows.
    qsizetype const at = out.size();
    out.u32(0);
    out.u32(0);
    out.u8(kind);
    return at;
}

// Length and check cover the body alone, which begins 8 bytes after the record. A record begun at
// offset 100 with a 20-byte body ends at 128, and 28 is returned.
qint64 endRecord(RecoveryWriter& out, qsizetype at)
{
    qsizetype const body = out.size() - at - 8;
    out.u32At(at, std::uint32_t(body));
    out.u32At(at + 4, checksum(out.data().constData() + at + 8, body));
    return 8 + body;
}

[[noreturn]] void fail(QString const& what, QString const& path, int error)
{
    throw ravik::IOException(QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))),
                             error);
}

// The size of the regular file at the path; -1 when there is none.
qint64 sizeOnDisk(QString const& path)
{
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at the path counts as no file, in keeping
    // with O_NOFOLLOW in appendDurably.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return qint64(info.st_size);
}

// Appends the bytes to a file of the given size and syncs them to the disk.
void appendDurably(QString const& path, QByteArray const& bytes, qint64 size)
{
    // Without O_CREAT a file that has vanished is an error; creating it here would leave records
    // that name runs found nowhere in the file.
    int const fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        fail(QStringLiteral("Cannot open"), path, errno);
    // The size is checked again on the opened descriptor, since the file at the path may have
    // changed after sizeOnDisk looked. A mismatch sets no errno, hence the fixed ESTALE.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || qint64(info.st_size) != size) {
        ::close(fd);
        fail(QStringLiteral("Cannot append to"), path, ESTALE);
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        // The explicit offset lets a partial write go on where it stopped: after 100 of 300 bytes
        // the next call writes 200 at size + 100.
        ssize_t const wrote = ::pwrite(fd, bytes.constData() + done, std::size_t(bytes.size() - done), off_t(size + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write of zero bytes sets no errno, so EIO is given for it. The error is saved
            // before close, which may overwrite errno.
            int const error = wrote < 0 ? errno : EIO;
            ::close(fd);
            fail(QStringLiteral("Cannot write"), path, error);
        }
        done += wrote;
    }
    // fdatasync also flushes the grown file size, without which the appended bytes could not be
    // found after a crash.
    if (::fdatasync(fd) != 0) {
        int const error = errno;
        ::close(fd);
        fail(QStringLiteral("Cannot write"), path, error);
    }
    ::close(fd);
}

void writeWhole(QString const& path, QByteArray const& bytes)
{
    std::unique_ptr<ravik::BinaryStream> stream =
        ravik::BinaryStream::Create(std::make_shared<ravik::FolderItem>(path), true);
    stream->Write(bytes);
    stream->Close();
}

} // namespace

bool RecoveryJournal::isJournal(QByteArray const& bytes)
{
    return bytes.startsWith(Magic);
}

// text_ and the snapshots point into runs_, so they are cleared together. The dictionary's id and
// byte count may stay as they are: an empty dictionary_ makes the next recordsFor write a new
// record and set both.
void RecoveryJournal::forgetFile()
{
    snapshots_.clear();
    text_.clear();
    runs_.clear();
    usedBytes_ = 0;
    dictionary_.reset();
    dictionarySource_.reset();
    nextId_ = 0;
    fileBytes_ = -1;
    lastState_.clear();
}

// A run's bytes count once however many users share it: used by three snapshots and the text, it
// adds its size only on the step from 0 to 1 user.
void RecoveryJournal::use(KnownRun& run)
{
    if (run.users++ == 0)
        usedBytes_ += run.bytes;
}

// Must be matched with an earlier use. When the last user goes, the erase destroys the very object
// passed in, so the reference and pointers to it are dead afterwards.
void RecoveryJournal::release(KnownRun& run)
{
    if (--run.users > 0)
        return;
    usedBytes_ -= run.bytes;
    runs_.erase(run.run.get());
}

// Writes records in the order the reader demands, with names after what they name: runs, then the
// snapshot or state that lists them, and the state last. The tables are changed as if the records
// were already on disk, so the caller must either write the result or call forgetFile.
QByteArray RecoveryJournal::recordsFor(RecoveryState const& state, DictionaryEncoder const& encode, bool appending,
                                       qint64& live, qsizetype& stateAt)
{
    RecoveryWriter out;
    if (!appending) {
        // A file made anew holds at least the text once.
        qsizetype characters = 0;
        // The added 1 stands for a line feed. For 1,000,000 characters the reserve comes to
        // 1,315,536 bytes, which leaves a quarter for longer UTF-8 sequences and 64 KiB for the
        // records' own fields.
        state.text.forEachLine([&characters](qsizetype, QString const& line) { characters += line.size() + 1; });
        out.reserve(characters + characters / 4 + 65536);
        out.bytes(Magic);
    }
    // Counted even when appending, because live measures what a file made anew for this state
    // would take.
    live = Magic.size();
    // Marks the snapshots met in this call. It is at least 1, so it differs from the 0 a new
    // KnownSnapshot starts with.
    std::uint64_t const write = ++writes_;
    // The runs of a store, those the file lacks written first.
    auto const runsOf = [&](LineStore const& store) {
        // The pointers stay valid while runs_ grows, since an unordered_map does not move its
        // elements when it rehashes. A run added here has no users yet; the caller has to call use
        // for it.
        std::vector<KnownRun*> runs;
        store.forEachSharedChunk([&](std::shared_ptr<Run const> const& run) {
            auto found = runs_.find(run.get());
            if (found == runs_.end()) {
                qsizetype const at = beginRecord(out, RunRecord);
                out.u32(nextId_);
                out.u32(std::uint32_t(run->size()));
                // Lines hold no line feeds: joined by them, they part again.
                for (std::size_t i = 0; i < run->size(); ++i) {
                    if (i > 0)
                        out.u8('\n');
                    out.utf8((*run)[i]);
                }
                qint64 const bytes = endRecord(out, at);
                found = runs_.emplace(run.get(), KnownRun{run, nextId_++, bytes, 0}).first;
            }
            runs.push_back(&found->second);
        });
        return runs;
    };

    // A snapshot the file holds is known by its number alone; the work is
    // for new ones.
    std::vector<RecoverySnapshot> const noSnapshots;
    std::vector<RecoverySnapshot> const& snapshots = state.history ? *state.history : noSnapshots;
    std::vector<std::uint32_t> history;
    history.reserve(snapshots.size());
    for (RecoverySnapshot const& snapshot : snapshots) {
        auto found = snapshots_.find(snapshot.serial);
        if (found == snapshots_.end()) {
            // Comes before beginRecord because runsOf may write whole run records into the same
            // buffer; a snapshot record already begun would swallow them.
            std::vector<KnownRun*> runs = runsOf(snapshot.lines);
            qsizetype const at = beginRecord(out, SnapshotRecord);
            out.u32(nextId_);
            out.u32(std::uint32_t(runs.size()));
            for (KnownRun* run : runs) {
                out.u32(run->id);
                use(*run);
            }
            qint64 const bytes = endRecord(out, at);
            usedBytes_ += bytes;
            found = snapshots_.emplace(snapshot.serial, KnownSnapshot{nextId_++, bytes, std::move(runs), 0}).first;
        }
        found->second.used = write;
        history.push_back(found->second.id);
    }
    // The new text's uses are taken before the old text's are given up. A run in both texts thus
    // never drops to zero users, which would erase it and leave a dangling pointer in the new
    // list.
    std::vector<KnownRun*> text = runsOf(state.text);
    for (KnownRun* run : text)
        use(*run);

    // What the state no longer uses is forgotten: should a later state use
    // it again, it goes in again.
    for (KnownRun* run : text_)
        release(*run);
    text_ = text;
    // Snapshots without this write's mark are dropped. Their records stay in the file as dead
    // bytes until it is made anew; should one return, it gets a new record under a new id.
    for (auto at = snapshots_.begin(); at != snapshots_.end();) {
        if (at->second.used == write) {
            ++at;
            continue;
        }
        for (KnownRun* run : at->second.runs)
            release(*run);
        usedBytes_ -= at->second.bytes;
        at = snapshots_.erase(at);
    }
    live += usedBytes_;

    // Comparing pointers spares the encoding when the state still holds the same dictionary copy.
    if (!dictionary_ || dictionarySource_.lock() != state.dictionary) {
        std::optional<QByteArray> const dictionary = encode();
        // The outer optional is empty when this file has no dictionary record yet, the inner one
        // when the document has no dictionary, which is recorded too. Another copy that encodes to
        // the same bytes adds no record; only the remembered source changes.
        if (!dictionary_ || *dictionary_ != dictionary) {
            qsizetype const at = beginRecord(out, DictionaryRecord);
            out.u32(nextId_);
            out.u8(dictionary ? 1 : 0);
            if (dictionary)
                out.bytes(*dictionary);
            dictionaryBytes_ = endRecord(out, at);
            dictionary_ = dictionary;
            dictionaryId_ = nextId_++;
        }
        dictionarySource_ = state.dictionary;
    }
    live += dictionaryBytes_;

    qsizetype const at = beginRecord(out, StateRecord);
    stateAt = at;
    QByteArray const key = state.key.toUtf8();
    out.u64(std::uint64_t(key.size()));
    out.bytes(key);
    // Keeps the position between 0 and the number of snapshots: with 3 snapshots, 7 is stored as 3
    // and -1 as 0.
    out.u32(std::uint32_t(std::clamp<std::int64_t>(state.position, 0, std::int64_t(snapshots.size()))));
    out.u8(state.isCode ? 1 : 0);
    out.u8(state.isChanged ? 1 : 0);
    out.u32(dictionaryId_);
    out.u32(std::uint32_t(history.size()));
    for (std::uint32_t id : history)
        out.u32(id);
    out.u32(std::uint32_t(text.size()));
    for (KnownRun const* run : text)
        out.u32(run->id);
    live += endRecord(out, at);
    return out.data();
}

void RecoveryJournal::write(QString const& path, RecoveryState const& state, DictionaryEncoder const& encode)
{
    std::lock_guard const lock(mutex_);
    if (state.history && std::int64_t(state.history->size()) > RecoveryLimits::MaxSnapshots)
        throw ravik::IOException(
            QStringLiteral("a recovery file holds at most %1 snapshots").arg(RecoveryLimits::MaxSnapshots), EFBIG);
    try {
        // A size other than the one last written means that something else changed the file, so
        // its contents can't be built upon. The id limit is tested once per write and leaves
        // 268,435,456 ids for that write alone.
        bool appending = fileBytes_ >= 0 && path == path_ && nextId_ < IdLimit && sizeOnDisk(path) == fileBytes_;
        if (!appending)
            forgetFile();
        qint64 live = 0;
        qsizetype stateAt = 0;
        QByteArray records = recordsFor(state, encode, appending, live, stateAt);
        // Nothing new, and a state record the same to the byte as the file's
        // last: the file already reads back as this state.
        if (appending && stateAt == 0 && records == lastState_)
            return;
        // With 3 MiB in use, the file may grow to 7 MiB before it is made anew. forgetFile must
        // come first: the call above has already entered the new runs as held, and they would be
        // missing from the new file.
        if (appending && fileBytes_ + records.size() > 2 * live + CompactionSlack) {
            forgetFile();
            appending = false;
            records = recordsFor(state, encode, false, live, stateAt);
        }
        // Checked before the disk is touched, so a state that is too large leaves the file already
        // there as it was.
        qint64 const total = (appending ? fileBytes_ : 0) + records.size();
        if (total > RecoveryLimits::MaxFileBytes)
            throw ravik::IOException(QStringLiteral("the recovery file would be larger than %1 bytes")
                                         .arg(RecoveryLimits::MaxFileBytes),
                                     EFBIG);
        if (appending)
            appendDurably(path, records, fileBytes_);
        else
            writeWhole(path, records);
        path_ = path;
        fileBytes_ = total;
        // The state record is the last one built, so everything from stateAt on is that record,
        // ready for the comparison in the next write.
        lastState_ = records.mid(stateAt);
    } catch (...) {
        // The tables may name records that never reached the disk; appending on top of them would
        // produce a file that names missing runs.
        forgetFile();
        throw;
    }
}

RecoveryJournal::Contents RecoveryJournal::read(QByteArray const& bytes)
{
    if (!isJournal(bytes))
        RecoveryReader::damaged("it does not begin as a journal");
    std::unordered_map<std::uint32_t, std::shared_ptr<Run>> runs;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> snapshots;
    std::unordered_map<std::uint32_t, std::optional<QByteArray>> dictionaries;
    std::unordered_set<std::uint32_t> used;
    // Runs, snapshots and dictionaries draw their ids from one sequence, so a single set covers
    // all three. State records have no id.
    auto const claim = [&used](std::uint32_t id) {
        if (!used.insert(id).second)
            RecoveryReader::damaged("an id is used twice");
    };
    auto const runIds = [&runs](RecoveryReader& in) {
        std::uint32_t const count = in.u32();
        // An id takes four bytes, so 40 bytes left allow at most 10. Testing this before the
        // vector is made keeps a damaged count from asking for gigabytes.
        if (count > in.remaining() / 4)
            RecoveryReader::damaged("a record names more runs than it holds");
        std::vector<std::uint32_t> ids(count);
        for (std::uint32_t& id : ids) {
            id = in.u32();
            if (runs.count(id) == 0)
                RecoveryReader::damaged("a record names a run not before it");
        }
        return ids;
    };

    // Holds ids only. Each later state replaces the one before it, and texts are put together just
    // for the last.
    struct State {
        QString key;
        std::uint32_t position = 0;
        bool isCode = true;
        bool isChanged = false;
        std::uint32_t dictionary = 0;
        std::vector<std::uint32_t> history;
        std::vector<std::uint32_t> text;
    };
    std::optional<State> last;

    qsizetype at = Magic.size();
    while (bytes.size() - at >= 8) {
        auto const length = qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
        auto const check = qFromLittleEndian<std::uint32_t>(bytes.constData() + at + 4);
        // A record cut off, or one that fails its check, ends what is read:
        // nothing after it was written whole.
        if (length > std::uint64_t(bytes.size() - at - 8))
            break;
        if (checksum(bytes.constData() + at + 8, qsizetype(length)) != check)
            break;
        QByteArray const body = bytes.mid(at + 8, qsizetype(length));
        at += 8 + qsizetype(length);

        // The body has passed its check, so a wrong field from here on throws, whereas a short or
        // failing record above merely ended the loop. A reader of its own keeps reads from
        // crossing into the next record.
        RecoveryReader in(body);
        switch (in.u8()) {
        case RunRecord: {
            std::uint32_t const id = in.u32();
            claim(id);
            std::uint32_t const count = in.u32();
            QString const joined = QString::fromUtf8(in.bytes(std::uint64_t(in.remaining())));
            auto run = std::make_shared<Run>();
            // Splitting an empty string gives one empty line, so a run of no lines has to be told
            // apart by its count. "a", "" and "b" are stored as a, two line feeds and b, and split
            // into three lines again.
            if (count > 0) {
                for (QStringView line : QStringView(joined).split(QLatin1Char('\n')))
                    run->push_back(line.toString());
            } else if (!joined.isEmpty()) {
                RecoveryReader::damaged("a run without lines holds text");
            }
            if (run->size() != count)
                RecoveryReader::damaged("a run holds another number of lines than it names");
            runs.emplace(id, std::move(run));
            break;
        }
        case SnapshotRecord: {
            std::uint32_t const id = in.u32();
            claim(id);
            snapshots.emplace(id, runIds(in));
            break;
        }
        case DictionaryRecord: {
            std::uint32_t const id = in.u32();
            claim(id);
            bool const present = in.u8() != 0;
            dictionaries.emplace(id, present ? std::optional(in.bytes(std::uint64_t(in.remaining())))
                                             : std::optional<QByteArray>());
            break;
        }
        case StateRecord: {
            State state;
            state.key = QString::fromUtf8(in.bytes(in.u64()));
            state.position = in.u32();
            state.isCode = in.u8() != 0;
            state.isChanged = in.u8() != 0;
            state.dictionary = in.u32();
            if (dictionaries.count(state.dictionary) == 0)
                RecoveryReader::damaged("a state names a dictionary not before it");
            std::uint32_t const count = in.u32();
            if (count > RecoveryLimits::MaxSnapshots || count > in.remaining() / 4)
                RecoveryReader::damaged("a state names more snapshots than it holds");
            state.history.resize(count);
            for (std::uint32_t& id : state.history) {
                id = in.u32();
                if (snapshots.count(id) == 0)
                    RecoveryReader::damaged("a state names a snapshot not before it");
            }
            state.text = runIds(in);
            last = std::move(state);
            break;
        }
        default:
            RecoveryReader::damaged("a record is of no known kind");
        }
        // A body must be used up exactly, so a field added to a record needs a matching read here.
        if (!in.atEnd())
            RecoveryReader::damaged("a record holds more than its fields");
    }
    if (!last)
        RecoveryReader::damaged("it holds no whole state");

    // The lookups can't fail, as runIds has checked each id. Stores that name the same run are
    // given the same Run object.
    auto const storeOf = [&runs](std::vector<std::uint32_t> const& ids) {
        std::vector<std::shared_ptr<Run>> held;
        held.reserve(ids.size());
        for (std::uint32_t id : ids)
            held.push_back(runs.at(id));
        LineStore store = LineStore::fromChunks(held);
        if (store.size() == 0)
            RecoveryReader::damaged("a text has no lines");
        return store;
    };
    Contents contents;
    RecoveryState& state = contents.state;
    state.key = last->key;
    state.position = last->position;
    state.isCode = last->isCode;
    state.isChanged = last->isChanged;
    contents.dictionary = dictionaries.at(last->dictionary);
    std::vector<RecoverySnapshot> history;
    history.reserve(last->history.size());
    // The file keeps no serials, so the second field is 0 for each snapshot.
    for (std::uint32_t id : last->history)
        history.push_back({storeOf(snapshots.at(id)), 0});
    state.history = std::make_shared<std::vector<RecoverySnapshot> const>(std::move(history));
    state.text = storeOf(last->text);
    return contents;
}
