#pragma once

#include "designer/codeeditor/LineStore.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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

// Writes recovery files on a thread of its own, so that writing the file of
// a long document costs the typing nothing. Of the
// states handed in for one file only the newest one not yet begun is
// written; the ones before it are skipped. States of one file are written
// in the order they came; a failed write is logged.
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
    // Drops what waits for the file and returns once nothing is being
    // written into it.
    void forget(QString const& path);
    // Returns once every state handed in is written.
    void finish();

private:
    void run();
    // Waits, holding the lock, until nothing is being written into the file.
    void awaitIdle(std::unique_lock<std::mutex>& lock, QString const& path);
    void dropWaiting(QString const& path);

    std::mutex mutex_;
    std::condition_variable changed_;
    // The files with a state waiting, in the order their states came.
    std::deque<QString> order_;
    std::map<QString, RecoveryState> waiting_;
    std::set<QString> writing_;
    bool stopping_ = false;
    std::thread thread_;
};
