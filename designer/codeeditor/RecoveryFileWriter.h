#pragma once

#include "designer/codeeditor/LineStore.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace ravik {
class Dictionary;
}

class RecoveryJournal;

// One undo snapshot of a state: its lines and a number that no snapshot of
// other lines gets, by which a recovery file's journal knows it again. A
// state read back from a file numbers none (0); one to be written numbers
// every snapshot.
struct RecoverySnapshot {
    LineStore lines;
    std::uint64_t serial = 0;
};

// What a document's recovery file holds, copied out of the document at one
// moment: the snapshots and the text share their lines with the document,
// and nothing in the copy changes afterwards, so it can be written on
// another thread while the document goes on changing.
struct RecoveryState {
    QString key;
    // The snapshots; none stands for none.
    std::shared_ptr<std::vector<RecoverySnapshot> const> history;
    std::int64_t position = 0;
    LineStore text;
    bool isCode = true;
    bool isChanged = false;
    // A copy of every level of the completion dictionary; none for none.
    std::shared_ptr<ravik::Dictionary> dictionary;
    // What the document's file holds so far, so that a write adds only what
    // changed; none: the file is made anew.
    std::shared_ptr<RecoveryJournal> journal;

    // Writes the state into the file at that path (see RecoveryJournal): a
    // reader finds the state before or this one, whole. Throws
    // ravik::IOException.
    void writeTo(QString const& path) const;
};

// Writes and removes recovery files on a thread of its own, so that neither
// the typing nor the opening and closing of documents waits on the disk. Of
// what is handed in for one file (states to write, a removal) only the
// newest not yet begun is carried out; what came before it is skipped. What
// is handed in for one file is carried out in the order it came; a failed
// write or removal is logged.
class RecoveryFileWriter {
public:
    RecoveryFileWriter();
    // Writes what still waits, then stops.
    ~RecoveryFileWriter();
    RecoveryFileWriter(RecoveryFileWriter const&) = delete;
    RecoveryFileWriter& operator=(RecoveryFileWriter const&) = delete;

    // Hands a state in to be written into the file at that path.
    void writeLater(QString const& path, RecoveryState state);
    // Writes the state at once, on the calling thread, after what is being
    // written into that file now; a state still waiting for it is dropped.
    // Throws ravik::IOException.
    void writeNow(QString const& path, RecoveryState const& state);
    // Removes the file, after what is being written into it now; a state
    // still waiting for it is dropped.
    void removeLater(QString const& path);
    // Drops what waits for the file and returns once nothing is being
    // written into it.
    void forget(QString const& path);
    // Returns once everything handed in is carried out.
    void finish();
    // Runs on the writer's thread before each file is written or removed;
    // tests hold the writer back with it.
    void beforeEachFile(std::function<void(QString const& path)> hook);

    // Removes the file, when there is one; a failure is logged.
    static void removeFile(QString const& path);

private:
    void run();
    // Waits, holding the lock, until nothing is being written into the file.
    void awaitIdle(std::unique_lock<std::mutex>& lock, QString const& path);
    void dropWaiting(QString const& path);
    void handIn(QString const& path, std::optional<RecoveryState> state);

    std::mutex mutex_;
    std::condition_variable changed_;
    // The files with something waiting, in the order it came.
    std::deque<QString> order_;
    // The state to write into each file; none: the file is to be removed.
    std::map<QString, std::optional<RecoveryState>> waiting_;
    std::set<QString> writing_;
    std::function<void(QString const&)> beforeEachFile_;
    bool stopping_ = false;
    std::thread thread_;
};
