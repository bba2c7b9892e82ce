#pragma once

#include "designer/codeeditor/LineStore.h"
#include "designer/codeeditor/RecoveryFileWriter.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ravik {
class Dictionary;
}

// A document's recovery file that grows by what changed since its last
// write, so that a write costs in proportion to the edit, not to the undo
// history: runs of lines, snapshots and completion dictionaries go in once,
// and each write adds the runs and snapshots that are new and a record of
// the whole state that names them. Once the records no longer in use
// outweigh the ones in use, the next write makes the file anew, holding
// only those.
//
//   8 bytes: 89 'Q' 'V' 'R' 'J' 0D 0A 01 (read as the key length of the
//            earlier layout, a length no file can hold)
//   records: u32 body length, u32 CRC-32 of the body, the body:
//     u8 1, u32 id, u32 line count, the lines joined by line feeds (which no
//           line holds): a run of lines
//     u8 2, u32 id, u32 count, the ids of the runs: a snapshot
//     u8 3, u32 id, u8 present, the completion dictionary as the earlier
//           layout encodes it (when present)
//     u8 4, u64 key length and key, u32 history position, u8 isCode,
//           u8 isChanged, u32 dictionary id, u32 count and the snapshots'
//           ids, u32 count and the ids of the runs of the text: the state
// Integers are little-endian, texts UTF-8; ids are never used twice in a
// file. A record names only records before it.
//
// A write appends its records and syncs them to the disk; one that is cut
// off (the program killed, the disk full) leaves a last record that is
// incomplete or fails its check, which a reader passes over: it reads the
// last state whose record is whole. A file made anew is written beside the
// old one and takes its place.
class RecoveryJournal {
public:
    // Writes the state into the file at that path: appended, when this
    // journal wrote that file last and it is as the journal left it, else
    // made anew. A state the file already ends with, to the byte, is not
    // written again. `encode` gives the state's completion dictionary encoded
    // (none: the document has none); it is not asked for while the state
    // holds the very dictionary copy that was written last. Throws
    // ravik::IOException; after a failed write the next one makes the file
    // anew.
    using DictionaryEncoder = std::function<std::optional<QByteArray>()>;
    void write(QString const& path, RecoveryState const& state, DictionaryEncoder const& encode);

    // Whether the bytes begin as such a file does.
    static bool isJournal(QByteArray const& bytes);

    struct Contents {
        // Without its dictionary, which comes as encoded.
        RecoveryState state;
        // The completion dictionary as encoded; none for none.
        std::optional<QByteArray> dictionary;
    };
    // The last whole state of such a file. Throws
    // ravik::UnsupportedFormatException when it holds none, or when a whole
    // record is damaged (a count or length beyond it, a name of a record not
    // before it, an id used twice).
    static Contents read(QByteArray const& bytes);

private:
    using Run = std::vector<QString>;
    // What the file holds, known by the runs' addresses: a run stays held
    // while it is known, so its address names it and no other.
    struct KnownRun {
        std::shared_ptr<Run const> run;
        std::uint32_t id = 0;
        qint64 bytes = 0;
        // The known snapshots and the text that use it.
        int users = 0;
    };
    struct KnownSnapshot {
        std::uint32_t id = 0;
        qint64 bytes = 0;
        std::vector<KnownRun*> runs;
        // The last write whose state held it.
        std::uint64_t used = 0;
    };

    // The records of the state after what the file holds: when `appending`,
    // only what it does not hold yet. The bytes that the records in use
    // take go into `live`, where the state's own record begins into
    // `stateAt`.
    QByteArray recordsFor(RecoveryState const& state, DictionaryEncoder const& encode, bool appending, qint64& live,
                          qsizetype& stateAt);
    void forgetFile();
    void use(KnownRun& run);
    void release(KnownRun& run);

    std::mutex mutex_;
    QString path_;
    // The bytes of the file as last written; -1 when this journal knows no
    // file.
    qint64 fileBytes_ = -1;
    // The file's last record, the state it reads back as.
    QByteArray lastState_;
    std::uint32_t nextId_ = 0;
    std::unordered_map<void const*, KnownRun> runs_;
    // By the numbers the document gave them.
    std::unordered_map<std::uint64_t, KnownSnapshot> snapshots_;
    // The runs of the text of the last state.
    std::vector<KnownRun*> text_;
    // The bytes of the records in use: runs and snapshots.
    qint64 usedBytes_ = 0;
    std::uint64_t writes_ = 0;
    std::optional<std::optional<QByteArray>> dictionary_;
    // The dictionary copy whose encoding dictionary_ is.
    std::weak_ptr<ravik::Dictionary> dictionarySource_;
    std::uint32_t dictionaryId_ = 0;
    qint64 dictionaryBytes_ = 0;
};
