#pragma once

// The state of a document as the tables of the code editor tests write it:
// lines, cursor, selection and, where a test looks at them, the snapshots
// and the flags; and completion dictionaries in a short text form.

#include "designer/codeeditor/CEditData.h"
#include "ravik/core/Dictionary.h"
#include "tests/support/qt/QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace editstate {

// One character that takes two UTF-16 units.
inline QString const Wrench = QString::fromUtf8("\xF0\x9F\x94\xA7");

struct Cursor {
    std::int64_t line = 0;
    std::int64_t column = 0;
    friend bool operator==(Cursor, Cursor) = default;
};

// No selection.
inline constexpr Cursor NoSelection{-1, -1};

struct EditState {
    QStringList lines{QString()};
    Cursor cursor{};
    Cursor selection = NoSelection;
    friend bool operator==(EditState const&, EditState const&) = default;
};

inline void PrintTo(EditState const& state, std::ostream* out)
{
    ::PrintTo(state.lines, out);
    *out << " cursor (" << state.cursor.line << "," << state.cursor.column << ")";
    if (state.selection.column != -1)
        *out << " selection from (" << state.selection.line << "," << state.selection.column << ")";
}

inline QStringList linesOf(LineStore const& store)
{
    QStringList lines;
    store.forEachLine([&lines](qsizetype, QString const& line) { lines << line; });
    return lines;
}

inline LineStore storeOf(QStringList const& lines)
{
    LineStore store;
    store.replace(0, 0, std::vector<QString>(lines.begin(), lines.end()));
    return store;
}

inline void load(CEditData& document, EditState const& state)
{
    document.CurrentText = storeOf(state.lines);
    document.EditLine = state.cursor.line;
    document.EditPosition = state.cursor.column;
    document.SelLine = state.selection.line;
    document.SelPosition = state.selection.column;
}

// The selection as the document holds it: only SelPosition tells whether
// there is one.
inline EditState stateOf(CEditData const& document)
{
    EditState state;
    state.lines = linesOf(document.CurrentText);
    state.cursor = {document.EditLine, document.EditPosition};
    state.selection = document.SelPosition == -1 ? NoSelection : Cursor{document.SelLine, document.SelPosition};
    return state;
}

// The snapshots, each as its text.
inline QStringList historyOf(CEditData const& document)
{
    QStringList texts;
    for (LineStore const& snapshot : document.History)
        texts << snapshot.joined();
    return texts;
}

inline void loadHistory(CEditData& document, QStringList const& texts, std::int64_t position)
{
    document.History.clear();
    for (QString const& text : texts)
        document.History.push_back(LineStore::fromText(text));
    document.HistoryPosition = position;
}

// A completion dictionary as text: {"key":"text","level":{...}} in the
// dictionary's order; a value that is neither a dictionary nor a text is
// shown as <kind>.
QString dictText(std::shared_ptr<ravik::Dictionary> const& dict);
// The dictionary a text of that form describes (keys and texts may hold \"
// and \\ escapes); nullptr for "nil".
std::shared_ptr<ravik::Dictionary> parseDict(QString const& text);
// A copy of every level.
std::shared_ptr<ravik::Dictionary> deepCopy(std::shared_ptr<ravik::Dictionary> const& dict);

} // namespace editstate
