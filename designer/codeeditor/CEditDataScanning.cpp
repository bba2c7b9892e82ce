// The read-only scanning operations of CEditData and its compiler text.
#include "designer/codeeditor/CEditData.h"
#include "designer/codeeditor/ScriptLineScan.h"

#include "designer/core/TextChars.h"

// Answers questions about the current text without changing it: what surrounds the caret, where a
// comment starts, which line holds a character. Lines are split into code points before
// ScriptLineScan examines them, so columns count characters and not UTF-16 units. scanLine serves
// the string and expression queries: it reads a negative line as the caret's line and refuses one
// outside the text, and those queries then give false or an empty string.
bool CEditData::scanLine(std::int64_t line, std::u32string& chars) const
{
    if (line < 0)
        line = EditLine;
    if (line < 0 || line >= CurrentText.size())
        return false;
    chars = TextChars::codePoints(CurrentText.at(line));
    return true;
}

bool CEditData::inString(std::int64_t position, std::int64_t line) const
{
    std::u32string chars;
    if (!scanLine(line, chars))
        return false;
    return ScriptLineScan::inString(chars, position < 0 ? EditPosition : position);
}

bool CEditData::cursorInBlock() const
{
    qsizetype balance = 0;
    CurrentText.forEachLine([&](qsizetype index, QString const& line) {
        // Lines above the caret count in full. Their UTF-16 length is never less than their number
        // of code points, so as a limit it covers the whole line. The caret's line counts only up
        // to EditPosition, and later lines not at all.
        if (index < EditLine)
            balance += ScriptLineScan::braceBalance(TextChars::codePoints(line), qsizetype(line.size()));
        else if (index == EditLine)
            balance += ScriptLineScan::braceBalance(TextChars::codePoints(line), qsizetype(EditPosition));
    });
    return balance > 0;
}

std::int64_t CEditData::getBeginTabs(std::int64_t line) const
{
    if (line < 0)
        line = EditLine;
    if (line < 0 || line >= CurrentText.size())
        return 0;
    QString const& text = CurrentText.at(line);
    std::int64_t tabs = 0;
    while (tabs < text.size() && text.at(tabs) == QLatin1Char('\t'))
        ++tabs;
    return tabs;
}

QString CEditData::getExpressionRight(std::int64_t position, std::int64_t line, bool dotEnds) const
{
    std::u32string chars;
    if (!scanLine(line, chars))
        return QString();
    return TextChars::fromCodePoints(
        ScriptLineScan::expressionRight(chars, position < 0 ? EditPosition : position, dotEnds));
}

QString CEditData::getExpressionLeft(std::int64_t position, std::int64_t line, bool dotEnds) const
{
    std::u32string chars;
    if (!scanLine(line, chars))
        return QString();
    return TextChars::fromCodePoints(
        ScriptLineScan::expressionLeft(chars, position < 0 ? EditPosition : position, dotEnds));
}

std::int64_t CEditData::commentPosition(std::int64_t line) const
{
    // A negative line does not mean the caret's line here; it gives -1, the same answer as a line
    // without a comment.
    if (line < 0 || line >= CurrentText.size())
        return -1;
    return ScriptLineScan::commentPosition(TextChars::codePoints(CurrentText.at(line)));
}

QString CEditData::getCode() const
{
    QString code = QStringLiteral(":");
    CurrentText.forEachLine([&code](qsizetype index, QString const& line) {
        if (index > 0)
            code += QLatin1Char('\n');
        qsizetype const comment = ScriptLineScan::commentPosition(TextChars::codePoints(line));
        // The comment's position counts code points but left() counts UTF-16 units, so it is
        // converted first. With one emoji before the comment, position 1 becomes 2 units; cutting
        // at 1 would split the character.
        code += comment < 0 ? line : line.left(TextChars::unitsOfFirstChars(line, comment));
    });
    return code;
}

ravik::Pair CEditData::getCharLine(std::int64_t index) const
{
    if (index < 0 || CurrentText.size() == 0)
        return {std::int64_t(0), std::int64_t(0)};
    std::int64_t start = 0;
    std::int64_t found = -1;
    std::int64_t column = 0;
    CurrentText.forEachLine([&](qsizetype line, QString const& text) {
        if (found >= 0)
            return;
        std::int64_t const end = start + TextChars::charCount(text) + 1;
        if (end > index) {
            found = line;
            column = index - start;
        }
        start = end;
    });
    if (found < 0) {
        // An index past the end lands behind the last character of the last line.
        found = CurrentText.size() - 1;
        column = TextChars::charCount(CurrentText.at(found));
    }
    return {found, column};
}
