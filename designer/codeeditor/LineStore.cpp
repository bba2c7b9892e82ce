#include "designer/codeeditor/LineStore.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

// Chunks are cut to this many lines; a chunk grows up to twice that before
// it is cut again, and one left with fewer than a quarter joins a neighbour.
constexpr qsizetype TargetChunkLines = 128;
constexpr qsizetype MaxChunkLines = 2 * TargetChunkLines;
constexpr qsizetype MinChunkLines = TargetChunkLines / 4;

} // namespace

LineStore LineStore::fromText(QString const& text)
{
    LineStore store;
    std::vector<QString> lines;
    for (QStringView piece : QStringView(text).split(QLatin1Char('\n')))
        lines.push_back(piece.toString());
    store.replace(0, 0, std::move(lines));
    return store;
}

LineStore LineStore::fromChunks(std::vector<std::shared_ptr<std::vector<QString>>> const& chunks)
{
    LineStore store;
    for (auto const& chunk : chunks) {
        if (chunk && !chunk->empty())
            store.chunks_.push_back(chunk);
    }
    store.recountFrom(0);
    return store;
}

std::pair<std::size_t, qsizetype> LineStore::locate(qsizetype index) const
{
    auto const end = std::upper_bound(ends_.begin(), ends_.end(), index);
    std::size_t const chunk = std::size_t(std::distance(ends_.begin(), end));
    return {chunk, index - chunkStart(chunk)};
}

QString const& LineStore::at(qsizetype index) const
{
    auto const [chunk, offset] = locate(index);
    return (*chunks_[chunk])[std::size_t(offset)];
}

void LineStore::set(qsizetype index, QString text)
{
    auto const [chunk, offset] = locate(index);
    std::shared_ptr<Chunk>& held = chunks_[chunk];
    if (held.use_count() > 1)
        held = std::make_shared<Chunk>(*held);
    else
        // The last other holder, perhaps a copy on another thread, has let
        // go of the run: what it read comes before this change.
        std::atomic_thread_fence(std::memory_order_acquire);
    (*held)[std::size_t(offset)] = std::move(text);
}

void LineStore::replace(qsizetype first, qsizetype count, std::vector<QString> lines)
{
    if (count == 0 && lines.empty())
        return;
    // The chunks from `low` to `high` are rebuilt from their lines before
    // `first`, the new lines, and their lines after the replaced ones.
    std::size_t low = 0;
    std::size_t high = 0;
    std::vector<QString> gathered;
    if (!chunks_.empty()) {
        low = first == size() ? chunks_.size() - 1 : locate(first).first;
        high = count > 0 ? locate(first + count - 1).first : low;
        // A small result takes a neighbour in, so chunks never dwindle to a
        // few lines each.
        qsizetype const kept = ends_[high] - chunkStart(low) - count;
        if (kept + qsizetype(lines.size()) < MinChunkLines) {
            if (high + 1 < chunks_.size())
                ++high;
            else if (low > 0)
                --low;
        }
        qsizetype const start = chunkStart(low);
        qsizetype const end = ends_[high];
        gathered.reserve(std::size_t(end - start - count) + lines.size());
        qsizetype index = start;
        for (std::size_t k = low; k <= high; ++k) {
            for (QString const& line : *chunks_[k]) {
                if (index++ < first)
                    gathered.push_back(line);
            }
        }
        gathered.insert(gathered.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        index = start;
        for (std::size_t k = low; k <= high; ++k) {
            for (QString const& line : *chunks_[k]) {
                if (index++ >= first + count)
                    gathered.push_back(line);
            }
        }
        chunks_.erase(chunks_.begin() + std::ptrdiff_t(low), chunks_.begin() + std::ptrdiff_t(high) + 1);
    } else {
        gathered = std::move(lines);
    }

    std::vector<std::shared_ptr<Chunk>> rebuilt;
    qsizetype const total = qsizetype(gathered.size());
    if (total > 0) {
        qsizetype const pieces = total <= MaxChunkLines ? 1 : (total + TargetChunkLines - 1) / TargetChunkLines;
        for (qsizetype p = 0; p < pieces; ++p) {
            auto const from = gathered.begin() + std::ptrdiff_t(total * p / pieces);
            auto const to = gathered.begin() + std::ptrdiff_t(total * (p + 1) / pieces);
            rebuilt.push_back(std::make_shared<Chunk>(std::make_move_iterator(from), std::make_move_iterator(to)));
        }
    }
    chunks_.insert(chunks_.begin() + std::ptrdiff_t(low), std::make_move_iterator(rebuilt.begin()),
                   std::make_move_iterator(rebuilt.end()));
    recountFrom(low);
}

void LineStore::recountFrom(std::size_t chunk)
{
    ends_.resize(chunks_.size());
    qsizetype end = chunkStart(std::min(chunk, chunks_.size()));
    for (std::size_t k = chunk; k < chunks_.size(); ++k) {
        end += qsizetype(chunks_[k]->size());
        ends_[k] = end;
    }
}

QString LineStore::joined() const
{
    qsizetype length = size() > 0 ? size() - 1 : 0;
    forEachLine([&length](qsizetype, QString const& line) { length += line.size(); });
    QString text;
    text.reserve(length);
    forEachLine([&text](qsizetype index, QString const& line) {
        if (index > 0)
            text += QLatin1Char('\n');
        text += line;
    });
    return text;
}

bool operator==(LineStore const& a, LineStore const& b)
{
    if (a.size() != b.size())
        return false;
    std::size_t ka = 0;
    std::size_t kb = 0;
    std::size_t oa = 0;
    std::size_t ob = 0;
    while (ka < a.chunks_.size() && kb < b.chunks_.size()) {
        LineStore::Chunk const& ca = *a.chunks_[ka];
        LineStore::Chunk const& cb = *b.chunks_[kb];
        if (oa == 0 && ob == 0 && &ca == &cb) {
            ++ka;
            ++kb;
            continue;
        }
        if (ca[oa] != cb[ob])
            return false;
        if (++oa == ca.size()) {
            ++ka;
            oa = 0;
        }
        if (++ob == cb.size()) {
            ++kb;
            ob = 0;
        }
    }
    return true;
}
