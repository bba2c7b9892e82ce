// Tab and Shift+Tab on whole lines: indenting the lines of a selection by
// one tab, or taking one level of indentation from them, as one undo step.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include <algorithm>
#include <vector>

namespace {

// The characters one outdent takes from the start of a line: one tab, or
// up to `blanks` blanks.
qsizetype outdentWidth(QString const& line, std::int64_t blanks)
{
    if (line.startsWith(QLatin1Char('\t')))
        return 1;
    qsizetype n = 0;
    while (n < line.size() && n < blanks && line.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

// A point on a line that lost `removed` characters at its start.
void pullBack(std::int64_t& position, qsizetype removed)
{
    position = std::max<std::int64_t>(position - removed, 0);
}

} // namespace

void Ctrl_CodeFinal::indentLines(bool outdent)
{
    CEditData& d = *currentEdit;
    bool const selected = d.SelPosition >= 0;
    std::int64_t const first = std::max<std::int64_t>(selected ? d.SelLine : d.EditLine, 0);
    std::int64_t last = std::min<std::int64_t>(d.EditLine, d.CurrentText.size() - 1);
    if (selected && last > first && d.EditPosition == 0)
        --last;

    std::vector<qsizetype> removed;
    if (outdent) {
        for (std::int64_t i = first; i <= last; ++i)
            removed.push_back(outdentWidth(d.CurrentText.at(i), TabulatorLength));
        if (std::all_of(removed.begin(), removed.end(), [](qsizetype n) { return n == 0; })) {
            afterEdit(false);
            return;
        }
    }

    // Typing before the key stays an undo step of its own.
    if (historyTimeCounter >= 0) {
        recordSnapshot(HistoryDepth);
        historyTimeCounter = -1;
    }
    for (std::int64_t i = first; i <= last; ++i) {
        QString const& line = d.CurrentText.at(i);
        if (outdent) {
            qsizetype const width = removed[std::size_t(i - first)];
            if (width == 0)
                continue;
            d.CurrentText.set(i, line.mid(width));
            if (selected && i == d.SelLine)
                pullBack(d.SelPosition, width);
            if (i == d.EditLine)
                pullBack(d.EditPosition, width);
        } else {
            d.CurrentText.set(i, QLatin1Char('\t') + line);
            // A selection that starts at a line's start takes in its new tab.
            if (selected && i == d.SelLine && d.SelPosition > 0)
                ++d.SelPosition;
            if (i == d.EditLine)
                ++d.EditPosition;
        }
    }
    d.isChanged = true;
    recordSnapshot(HistoryDepth);
    if (selected && d.SelLine == d.EditLine && d.SelPosition >= d.EditPosition)
        d.SelPosition = -1;
    afterEdit(false);
}
