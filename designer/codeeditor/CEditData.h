#pragma once

#include "designer/codeeditor/LineStore.h"
#include "ravik/core/Object.h"
#include "ravik/core/Pair.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ravik {
class Dictionary;
class FolderItem;
} // namespace ravik

class RecoveryFileWriter;
class RecoveryJournal;
class RecoveryReader;
struct RecoverySnapshot;
struct RecoveryState;

// One open document of the script editor: its lines, cursor, selection,
// undo snapshots, completion dictionary, key and recovery file.
//
// Lines count from 0 and columns in characters from the start of the line.
// The cursor is (EditLine, EditPosition); a selection runs from (SelLine,
// SelPosition) to the cursor and exists while SelPosition is not -1. The
// editor control reads and sets these fields directly; the operations check
// the line indexes they use and throw ravik::OutOfBoundsException, changing
// nothing, for one outside the lines (or a selection that starts after the
// cursor). A column beyond the end of its line stands for the line's end.
class CEditData : public ravik::Object {
    RAVIK_OBJECT
public:
    CEditData();
    ~CEditData() override;
    CEditData(CEditData const&) = delete;
    CEditData& operator=(CEditData const&) = delete;

    // Full-text snapshots, oldest first.
    std::vector<LineStore> History;
    // The completion dictionary; none when a caller set none.
    std::shared_ptr<ravik::Dictionary> AutoDict;
    // The document's lines, at least one.
    LineStore CurrentText;
    std::int64_t EditPosition = 0;
    std::int64_t EditLine = 0;
    // Count of snapshots up to the one that holds the state last recorded
    // or restored; the snapshots from this index on can be redone.
    std::int64_t HistoryPosition = 1;
    std::int64_t SelLine = -1;
    std::int64_t SelPosition = -1;
    // The document's key; it names its recovery file.
    QString path;
    bool selBackwards = false;
    // The recovery file; none when the document has none.
    std::shared_ptr<ravik::FolderItem> tmpFolder;
    // Writes the recovery file off this thread; none: the document writes it
    // itself, at once.
    std::shared_ptr<RecoveryFileWriter> recoveryWriter;
    bool isCode = true;
    bool isChanged = false;

    // Replaces the whole text (cut at line feeds), keeps the cursor and the
    // selection inside it and records a snapshot without a depth limit.
    virtual void setText(QString const& text);
    // The lines joined with line feeds.
    virtual QString getText() const;
    // Inserts text at the cursor in place of the selection; a text without
    // line feeds is cut into lines at carriage returns. The cursor ends after
    // the inserted text; sets isChanged and removes the selection.
    virtual void insertText(QString const& text);
    // Deletes the selection, else the character before (backspace) or after
    // the cursor, joining lines at their ends.
    virtual void removeText(bool backspace);
    virtual QString getSelectedText() const;

    // The scanning operations: a negative position or line stands for the
    // cursor's (commentPosition has no such default). Lines outside the
    // document give the neutral result (false, 0, empty, -1).
    virtual bool inString(std::int64_t position, std::int64_t line) const;
    virtual std::int64_t getBeginTabs(std::int64_t line) const;
    virtual QString getExpressionRight(std::int64_t position, std::int64_t line, bool dotEnds) const;
    virtual QString getExpressionLeft(std::int64_t position, std::int64_t line, bool dotEnds) const;
    // Whether the cursor stands inside a block: more "{" than "}" before it
    // in the code (string literals and comments left out).
    bool cursorInBlock() const;

    // Records the text as a new snapshot unless it equals the current one
    // exactly, drops the redo tail, keeps at most `depth` snapshots (all for
    // a negative depth) and then has the recovery file written
    // (storeTemporaryLater).
    virtual void updateHistory(std::int64_t depth);
    // Brings the recovery file up to the whole state, when the document has
    // one: what changed since its last write is appended (the file is made
    // anew when it holds too much no longer in use), so a reader finds the
    // old state or the new one, whole (RecoveryJournal).
    virtual void storeTemporary();
    // The same, handed to the recovery writer when the document has one,
    // which writes it off this thread (the newest state of the file wins).
    virtual void storeTemporaryLater();
    // The state the recovery file keeps, copied for writing elsewhere.
    RecoveryState recoveryState() const;
    // Gathers the names written in the text into the completion dictionary,
    // after removing those of the previous run.
    virtual void updateDictionary();
    virtual void undo();
    virtual void redo();

    // The text for the script compiler: ":" and the lines, each cut at its
    // comment, joined by line feeds.
    virtual QString getCode() const;
    virtual std::int64_t commentPosition(std::int64_t line) const;
    virtual void mergeAutoDict(std::shared_ptr<ravik::Dictionary> const& source);
    // The line (Left) and column (Right) of a character offset into the text;
    // (0, 0) for a negative offset, the end of the last line for an offset
    // at or beyond the end.
    virtual ravik::Pair getCharLine(std::int64_t index) const;

    // A document rebuilt from its recovery file. Throws ravik::IOException
    // when the file cannot be read and ravik::UnsupportedFormatException when
    // it is damaged.
    static std::shared_ptr<CEditData> fromTempFile(std::shared_ptr<ravik::FolderItem> const& file);
    // The completion dictionary of a value tree (nil for none), with the
    // keyword templates on the top level when asked for.
    static std::shared_ptr<ravik::Dictionary> createAutoDict(std::shared_ptr<ravik::Dictionary> const& tree,
                                                             bool keywords);
    // The recovery file of the document with this key in the recovery folder:
    // the key followed by ".tmp" when the key is a plain file name, else a
    // name made from the key that stays inside the folder.
    static std::shared_ptr<ravik::FolderItem> recoveryFile(std::shared_ptr<ravik::FolderItem> const& folder,
                                                           QString const& key);

private:
    QString const& lineAt(std::int64_t line) const;
    // The line of a scanning operation (negative: the cursor's) as
    // characters; false when it is outside the document.
    bool scanLine(std::int64_t line, std::u32string& chars) const;
    void checkEdit() const;
    // The snapshot's lines become the text; the cursor and the selection are
    // kept inside them.
    void restore(LineStore const& snapshot);
    void keepCursorInside();

    // The names of the lines as last read, and what the last gathering of
    // names entered into which dictionary; with them a gathering over a
    // text that gives the same names changes nothing and costs about a
    // look-up per line.
    struct GatheredNames;
    std::shared_ptr<GatheredNames> gathered_;

    static std::shared_ptr<ravik::Dictionary> recDictLoad(std::shared_ptr<ravik::Dictionary> dict,
                                                           std::int64_t count, RecoveryReader& in, int depth);
    void recDictClear(ravik::Dictionary* dict);
    // The greatest change stamp in the tree of dictionaries; none when a
    // level is a kind of dictionary whose changes may go unstamped.
    static std::optional<std::uint64_t> treeStamp(ravik::Dictionary const& dict);

    // What the recovery file holds so far; made with the first state copied
    // for writing. A document read back from its file starts without one, so
    // its first write makes the file anew.
    mutable std::shared_ptr<RecoveryJournal> journal_;
    // The copy of the completion dictionary that the last state copied for
    // writing took; the next one takes it again while the dictionary's
    // stamps say that it has not changed, so that an unchanged dictionary
    // is neither copied nor written again.
    struct RecoveryDictionary {
        std::weak_ptr<ravik::Dictionary> source;
        std::uint64_t stamp = 0;
        std::shared_ptr<ravik::Dictionary> copy;
    };
    mutable RecoveryDictionary recoveryDictionary_;
    // The snapshots as the last state copied for writing took them; while
    // no state holds them any more they are brought up to date in place.
    mutable std::shared_ptr<std::vector<RecoverySnapshot>> recoveryHistory_;
    std::shared_ptr<std::vector<RecoverySnapshot> const> historyForRecovery() const;
    void mergeHelper(ravik::Dictionary& target, ravik::Dictionary const& source);
};
