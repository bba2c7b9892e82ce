#pragma once

#include <QString>

#include <memory>
#include <vector>

// The lines of a document, without line ends, kept in chunks that copies
// share. A copy (an undo snapshot) costs one pointer per chunk; changing a
// line copies only the chunk that holds it, and only while a copy still
// shares that chunk. So a document and its snapshots keep one copy of every
// line that they have in common, and an edit costs about the same in a long
// document as in a short one. Copies may be read on other threads while the
// store they came from changes.
class LineStore {
public:
    // No lines.
    LineStore() = default;
    // The text cut at every line feed: the pieces are the lines, so the empty
    // text gives one empty line and a trailing line feed an empty last line.
    static LineStore fromText(QString const& text);

    qsizetype size() const { return ends_.empty() ? 0 : ends_.back(); }
    // The line at an index from 0 up to size() - 1 (not checked here).
    QString const& at(qsizetype index) const;
    void set(qsizetype index, QString text);
    // Replaces the `count` lines from `first` by `lines` (first + count at
    // most size()).
    void replace(qsizetype first, qsizetype count, std::vector<QString> lines);

    // The lines joined with one line feed between neighbours.
    QString joined() const;

    // Calls visit(index, line) for every line in order.
    template <class Visit>
    void forEachLine(Visit&& visit) const
    {
        qsizetype index = 0;
        for (auto const& chunk : chunks_) {
            for (QString const& line : *chunk)
                visit(index++, line);
        }
    }

    // Calls visit(chunk, lines) for the lines in runs as they are kept, in
    // order; `chunk` tells a run apart. Stores that share a run hold the same
    // lines in it: a store changes a run that another store shares only in
    // a copy of its own.
    template <class Visit>
    void forEachChunk(Visit&& visit) const
    {
        for (auto const& chunk : chunks_)
            visit(static_cast<void const*>(chunk.get()), *chunk);
    }

    // The same runs with shared ownership, for a holder that must know a run
    // again later: while one is held, the store changes a copy of it, never
    // the run itself.
    template <class Visit>
    void forEachSharedChunk(Visit&& visit) const
    {
        for (auto const& chunk : chunks_)
            visit(std::shared_ptr<std::vector<QString> const>(chunk));
    }

    // A store of these runs of lines as they are, shared with whoever else
    // holds them; empty runs are left out.
    static LineStore fromChunks(std::vector<std::shared_ptr<std::vector<QString>>> const& chunks);

    // Whether both hold the very same runs in the same order, which makes
    // them equal without a line being read.
    bool sameChunks(LineStore const& other) const { return chunks_ == other.chunks_; }

    // Equal lines, compared exactly; chunks that both share are skipped.
    friend bool operator==(LineStore const& a, LineStore const& b);

private:
    using Chunk = std::vector<QString>;

    // The chunk that holds a line and the line's place in it.
    std::pair<std::size_t, qsizetype> locate(qsizetype index) const;
    qsizetype chunkStart(std::size_t chunk) const { return chunk == 0 ? 0 : ends_[chunk - 1]; }
    void recountFrom(std::size_t chunk);

    std::vector<std::shared_ptr<Chunk>> chunks_;
    // Line count up to the end of each chunk.
    std::vector<qsizetype> ends_;
};
