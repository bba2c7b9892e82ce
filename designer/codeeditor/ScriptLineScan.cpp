/*
 * Scans a single line of script to tell code from string literals and the line comment. The quote
 * map that stringMap builds in one pass underlies the comment search, the brace count and the list
 * of names, so these agree on what is a literal. The expression functions look at delimiters alone
 * and know nothing of literals; names combines both views. Nothing is carried over between lines,
 * and the views returned point into the caller's characters, so they last only as long as those
 * do.
 */
#include "designer/codeeditor/ScriptLineScan.h"

#include <algorithm>
#include <array>

namespace ScriptLineScan {

namespace {

constexpr char32_t LiteralQuote = U'"';

// The delimiters other than the full stop, as a table over ASCII.
constexpr std::array<bool, 128> expressionDelimiterTable()
{
    std::array<bool, 128> table{};
    for (char c : std::string_view(" :,;+-*/%&|()[]{}#<>=!\"\t\n\r"))
        table[std::size_t(c)] = true;
    return table;
}

constexpr std::array<bool, 128> ExpressionDelimiters = expressionDelimiterTable();

bool startsScriptName(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_';
}

// The first "//" whose first "/" is outside a literal, given inString of
// every position; -1 when there is none.
qsizetype lineCommentStart(std::u32string_view line, std::vector<bool> const& inside)
{
    // Writing p + 1 < size instead of p < size - 1 keeps an empty line from wrapping around. In
    // "a//b" // c, quotes included, the pair at 2 lies inside the literal and the result is 7.
    for (std::size_t p = 0; p + 1 < line.size(); ++p) {
        if (line[p] == U'/' && line[p + 1] == U'/' && !inside[p])
            return qsizetype(p);
    }
    return -1;
}

} // namespace

bool isDelimiter(char32_t c, bool dotEnds)
{
    if (c == U'.')
        return dotEnds;
    // The size test comes first, so characters beyond ASCII are never looked up and never delimit.
    return c < ExpressionDelimiters.size() && ExpressionDelimiters[c];
}

std::vector<bool> stringMap(std::u32string_view line)
{
    // The extra last entry stays false and lets callers ask about the end of the line without a
    // range check.
    std::vector<bool> map(line.size() + 1, false);
    if (line.empty())
        return map;
    // The answer at a position is the state that the characters before it
    // left (at position 0, whether the line begins with a quote).
    bool inside = line[0] == LiteralQuote;
    map[0] = inside;
    for (std::size_t p = 1; p < line.size(); ++p) {
        // Stored before the quote changes the state, which is why an opening quote reads as
        // outside and a closing one as inside: a"b"c gives false, false, true, true, false.
        map[p] = inside;
        if (line[p] == LiteralQuote) {
            if (!inside)
                inside = true;
            else if (line[p - 1] != U'\\')
                inside = false;
        }
    }
    return map;
}

bool inString(std::u32string_view line, qsizetype position)
{
    if (line.empty() || position < 0 || position >= qsizetype(line.size()))
        return false;
    // Gives the same answers as stringMap without building a map; a change to the quote rules has
    // to be made in both.
    bool inside = line[0] == LiteralQuote;
    for (qsizetype i = 1; i <= position; ++i) {
        if (line[std::size_t(i)] != LiteralQuote)
            continue;
        if (inside) {
            if (line[std::size_t(i) - 1] == U'\\')
                continue;
            if (i == position)
                return true;
            inside = false;
        } else {
            if (i == position)
                return false;
            inside = true;
        }
    }
    return inside;
}

qsizetype commentPosition(std::u32string_view line)
{
    return lineCommentStart(line, stringMap(line));
}

qsizetype braceBalance(std::u32string_view line, qsizetype position)
{
    std::vector<bool> const inside = stringMap(line);
    qsizetype const comment = lineCommentStart(line, inside);
    qsizetype end = std::min(position, qsizetype(line.size()));
    if (comment >= 0)
        end = std::min(end, comment);
    qsizetype balance = 0;
    // A negative position runs no round and gives 0. The result may be negative: "}}" gives -2,
    // and "} else { // {" gives 0, as the last brace is in the comment.
    for (qsizetype p = 0; p < end; ++p) {
        if (inside[std::size_t(p)])
            continue;
        if (line[std::size_t(p)] == U'{')
            ++balance;
        else if (line[std::size_t(p)] == U'}')
            --balance;
    }
    return balance;
}

std::u32string_view expressionRight(std::u32string_view line, qsizetype position, bool dotEnds)
{
    if (position < 0 || position >= qsizetype(line.size()))
        return {};
    std::u32string_view const rest = line.substr(std::size_t(position));
    // A full stop that is the line's last character gets past this test and is returned when
    // dotEnds is false.
    if (rest.size() >= 2 && rest[0] == U'.')
        return {};
    std::size_t end = 0;
    while (end < rest.size() && !isDelimiter(rest[end], dotEnds))
        ++end;
    return rest.substr(0, end);
}

std::u32string_view expressionLeft(std::u32string_view line, qsizetype position, bool dotEnds)
{
    if (position < 0 || position > qsizetype(line.size()))
        return {};
    std::size_t start = std::size_t(position);
    // From the end of foo.bar this gives bar when dotEnds is set and foo.bar when it is not.
    while (start > 0 && !isDelimiter(line[start - 1], dotEnds))
        --start;
    return line.substr(start, std::size_t(position) - start);
}

std::vector<std::u32string_view> names(std::u32string_view line)
{
    std::vector<std::u32string_view> found;
    std::vector<bool> const inside = stringMap(line);
    qsizetype const comment = lineCommentStart(line, inside);
    qsizetype const codeEnd = comment >= 0 ? comment : qsizetype(line.size());
    qsizetype p = 0;
    while (p < codeEnd) {
        if (!inside[std::size_t(p)]) {
            std::u32string_view const expression = expressionRight(line, p, false);
            if (!expression.empty()) {
                // The whole expression is skipped even if it is no name, so 2x does not yield x.
                // For a.b(c) the names are a.b and c.
                p += qsizetype(expression.size());
                // The character right behind an expression never starts one.
                if (!inside[std::size_t(p)] && startsScriptName(expression[0]))
                    found.push_back(expression);
            }
        }
        ++p;
    }
    return found;
}

} // namespace ScriptLineScan
