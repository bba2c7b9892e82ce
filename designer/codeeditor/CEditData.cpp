#include "designer/codeeditor/CEditData.h"

#include "designer/core/TextChars.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"

namespace {

// A line up to a column: its first `column` characters.
QString lineUpTo(QString const& line, std::int64_t column)
{
    return column <= 0 ? QString() : line.left(TextChars::unitsOfFirstChars(line, column));
}

// A line from a column: the characters after its first `column`.
QString lineFrom(QString const& line, std::int64_t column)
{
    return column <= 0 ? line : line.mid(TextChars::unitsOfFirstChars(line, column));
}

} // namespace

ravik::TypeInfo const& CEditData::StaticType()
{
    static ravik::TypeInfo const info(QStringLiteral("CEditData"), &ravik::Object::StaticType(),
                                      ravik::makeFactory<CEditData>());
    return info;
}

CEditData::CEditData()
    : History{LineStore::fromText(QString())}
    , AutoDict(std::make_shared<ravik::Dictionary>())
    , CurrentText(LineStore::fromText(QString()))
{
}

CEditData::~CEditData() = default;

QString const& CEditData::lineAt(std::int64_t line) const
{
    if (line < 0 || line >= CurrentText.size())
        throw ravik::OutOfBoundsException(
            QStringLiteral("line %1 is outside the document's %2 lines").arg(line).arg(CurrentText.size()));
    return CurrentText.at(line);
}

void CEditData::checkEdit() const
{
    lineAt(EditLine);
    if (SelPosition == -1)
        return;
    lineAt(SelLine);
    if (SelLine > EditLine)
        throw ravik::OutOfBoundsException(
            QStringLiteral("the selection starts on line %1, after the cursor's line %2").arg(SelLine).arg(EditLine));
}

void CEditData::setText(QString const& text)
{
    CurrentText = LineStore::fromText(text);
    keepCursorInside();
    updateHistory(-1);
}

QString CEditData::getText() const
{
    return CurrentText.joined();
}

void CEditData::insertText(QString const& text)
{
    checkEdit();
    QStringList pieces = text.split(QLatin1Char('\n'));
    if (pieces.size() == 1)
        pieces = text.split(QLatin1Char('\r'));
    bool const selected = SelPosition != -1;
    std::int64_t const startLine = selected ? SelLine : EditLine;
    std::int64_t const startColumn = selected ? SelPosition : EditPosition;

    std::vector<QString> lines;
    lines.reserve(std::size_t(pieces.size()));
    lines.push_back(lineUpTo(CurrentText.at(startLine), startColumn) + pieces.front());
    for (qsizetype i = 1; i < pieces.size(); ++i)
        lines.push_back(pieces[i]);
    std::int64_t const column = TextChars::charCount(lines.back());
    lines.back() += lineFrom(CurrentText.at(EditLine), EditPosition);

    if (lines.size() == 1 && startLine == EditLine)
        CurrentText.set(startLine, std::move(lines.front()));
    else
        CurrentText.replace(startLine, EditLine - startLine + 1, std::move(lines));
    EditLine = startLine + pieces.size() - 1;
    EditPosition = column;
    isChanged = true;
    SelPosition = -1;
}

void CEditData::removeText(bool backspace)
{
    if (SelPosition != -1) {
        insertText(QString());
        isChanged = true;
        return;
    }
    QString const line = lineAt(EditLine);
    if (backspace) {
        if (EditPosition > 0) {
            CurrentText.set(EditLine, lineUpTo(line, EditPosition - 1) + lineFrom(line, EditPosition));
            --EditPosition;
        } else if (EditLine >= 1) {
            QString const previous = CurrentText.at(EditLine - 1);
            EditPosition = TextChars::charCount(previous);
            CurrentText.replace(EditLine - 1, 2, {previous + line});
            --EditLine;
        }
        isChanged = true;
        return;
    }
    if (EditPosition < TextChars::charCount(line)) {
        CurrentText.set(EditLine, lineUpTo(line, EditPosition) + lineFrom(line, EditPosition + 1));
        isChanged = true;
    } else if (EditLine < CurrentText.size() - 1) {
        CurrentText.replace(EditLine, 2, {line + CurrentText.at(EditLine + 1)});
        isChanged = true;
    }
}

QString CEditData::getSelectedText() const
{
    if (SelPosition == -1)
        return QString();
    checkEdit();
    QString const& first = CurrentText.at(SelLine);
    if (SelLine == EditLine) {
        qsizetype const from = SelPosition <= 0 ? 0 : TextChars::unitsOfFirstChars(first, SelPosition);
        qsizetype const to = EditPosition <= 0 ? 0 : TextChars::unitsOfFirstChars(first, EditPosition);
        return to > from ? first.mid(from, to - from) : QString();
    }
    QString text = lineFrom(first, SelPosition);
    for (std::int64_t line = SelLine + 1; line < EditLine; ++line)
        text += QLatin1Char('\n') + CurrentText.at(line);
    text += QLatin1Char('\n') + lineUpTo(CurrentText.at(EditLine), EditPosition);
    return text;
}

void CEditData::keepCursorInside()
{
    std::int64_t const last = CurrentText.size() - 1;
    if (EditLine > last)
        EditLine = last;
    if (EditLine >= 0 && EditLine <= last)
        EditPosition = std::min<std::int64_t>(EditPosition, TextChars::charCount(CurrentText.at(EditLine)));
    // A selection that no longer fits is pulled in, or dropped when its
    // start would then lie after the cursor, so that the next insert finds
    // both ends in the text.
    if (SelPosition == -1)
        return;
    if (SelLine > last)
        SelLine = last;
    if (SelLine >= 0 && SelLine <= last)
        SelPosition = std::min<std::int64_t>(SelPosition, TextChars::charCount(CurrentText.at(SelLine)));
    if (SelLine > EditLine || (SelLine == EditLine && SelPosition > EditPosition))
        SelPosition = -1;
}

void CEditData::restore(LineStore const& snapshot)
{
    CurrentText = snapshot;
    keepCursorInside();
}

void CEditData::updateHistory(std::int64_t depth)
{
    std::int64_t const count = std::int64_t(History.size());
    if (HistoryPosition < 0 || HistoryPosition > count)
        throw ravik::OutOfBoundsException(
            QStringLiteral("history position %1 is outside the %2 snapshots").arg(HistoryPosition).arg(count));
    // Compared exactly: a change of letter case alone is a change.
    if (HistoryPosition > 0 && History[std::size_t(HistoryPosition - 1)] == CurrentText)
        return;
    History.resize(std::size_t(HistoryPosition));
    History.push_back(CurrentText);
    ++HistoryPosition;
    if (depth >= 0 && std::int64_t(History.size()) > depth) {
        std::int64_t const excess = std::int64_t(History.size()) - depth;
        History.erase(History.begin(), History.begin() + std::ptrdiff_t(excess));
        HistoryPosition -= excess;
    }
    storeTemporaryLater();
}

void CEditData::undo()
{
    if (HistoryPosition <= 0) {
        isChanged = true;
        return;
    }
    updateHistory(-1);
    if (HistoryPosition > 1) {
        restore(History[std::size_t(HistoryPosition - 2)]);
        --HistoryPosition;
    } else {
        restore(History[0]);
        HistoryPosition = 1;
    }
    isChanged = true;
}

void CEditData::redo()
{
    if (HistoryPosition >= 0 && HistoryPosition < std::int64_t(History.size())) {
        // Text changed since the last snapshot is recorded rather than
        // replaced; recording it drops the redo tail.
        if (HistoryPosition > 0 && History[std::size_t(HistoryPosition - 1)] != CurrentText) {
            updateHistory(-1);
        } else {
            restore(History[std::size_t(HistoryPosition)]);
            ++HistoryPosition;
        }
    }
    isChanged = true;
}
