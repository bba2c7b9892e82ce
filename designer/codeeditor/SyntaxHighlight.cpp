/*
 * Cuts one line of script into consecutive pieces that cover it without gap or overlap, and gives
 * each a kind. Unescaped quotes are marked first; the segments between them are then taken in turn
 * as code and literal, and a "//" found in code makes the rest of the line a comment. Code is cut
 * further into separator runs and tokens, and a token's kind comes from the tests for keyword,
 * name and number. Nothing is carried over between lines, so a literal left open ends with its
 * line.
 */
#include "designer/codeeditor/SyntaxHighlight.h"

#include "ravik/core/TextCompare.h"

#include <array>

namespace SyntaxHighlight {

namespace {

constexpr std::array<char const*, 19> Keywords = {"for",  "foreach", "while", "dowhile", "continue", "break", "return",
                                                   "if",   "else",    "true",  "false",   "NIL",      "switch", "case",
                                                   "self", "delay",   "wait",  "notify",  "default"};

// The blank and the twenty characters that end a token; ".", "_", "#",
// "$", "?", "@", "'", the backslash and the tab are token characters.
bool isSeparator(QChar c)
{
    // This set differs from the delimiters in ScriptLineScan: there "#" ends an expression, here
    // it belongs to the token, so #a fails the three tests and becomes an Error.
    switch (c.unicode()) {
    case u' ': case u'(': case u')': case u'[': case u']': case u':': case u',':
    case u'>': case u'<': case u'=': case u'!': case u'&': case u'|': case u'+':
    case u'-': case u'/': case u'*': case u'%': case u'{': case u'}': case u';':
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The order of the tests decides the kind. A keyword such as for would also pass as a name, and
// abc passes both isVar and isNumber, as its letters are hex digits; it is a Name because isVar is
// asked first.
PieceKind tokenKind(QStringView token)
{
    QString const text = token.toString();
    if (isKeyWord(text))
        return PieceKind::Keyword;
    if (isVar(text))
        return PieceKind::Name;
    if (isNumber(text))
        return PieceKind::Number;
    return PieceKind::Error;
}

// The code from `from` to `end` as alternating separator runs and tokens.
void cutCode(QString const& line, qsizetype from, qsizetype end, std::vector<Piece>& out)
{
    qsizetype p = from;
    while (p < end) {
        bool const separators = isSeparator(line.at(p));
        qsizetype q = p;
        // The character at p matches its own class, so each round takes at least one character and
        // the loop ends. "a += b" becomes a, " += " and b.
        while (q < end && isSeparator(line.at(q)) == separators)
            ++q;
        out.push_back({p, q - p, separators ? PieceKind::Separator : tokenKind(QStringView(line).mid(p, q - p))});
        p = q;
    }
}

} // namespace

bool isKeyWord(QString const& token)
{
    for (char const* keyword : Keywords) {
        if (ravik::same(token, QLatin1String(keyword)))
            return true;
    }
    return false;
}

bool isVar(QString const& token)
{
    if (token.isEmpty())
        return false;
    // A leading full stop is allowed, so .5 passes here and tokenKind calls it a Name before
    // isNumber is asked.
    QChar const first = token.at(0);
    if (!isAsciiLetter(first) && first != u'_' && first != u'.')
        return false;
    for (qsizetype i = 1; i < token.size(); ++i) {
        QChar const c = token.at(i);
        if (!isAsciiLetter(c) && !isDigit(c) && c != u'_' && c != u'.')
            return false;
    }
    return true;
}

bool isNumber(QString const& token)
{
    if (token.isEmpty())
        return false;
    // At most one x may occur, and only as the second character after a 0: 0x1F passes, 1x2 and
    // x10 do not.
    qsizetype const xs = token.count(QLatin1Char('x'), Qt::CaseInsensitive);
    if (xs > 1)
        return false;
    bool const hex = xs == 1;
    if (hex && token.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive) != 1)
        return false;
    if (hex && token.at(0) != u'0')
        return false;
    qsizetype const dots = token.count(QLatin1Char('.'));
    if (dots > 1 || (dots == 1 && hex))
        return false;
    for (QChar c : token) {
        if (c == u'.' || c == u'x' || c == u'X')
            continue;
        // The letters a to f pass without the 0x prefix too, so 12ab counts as a number while 12g
        // does not.
        QChar const lower = c.toLower();
        if (!isDigit(lower) && !(lower >= u'a' && lower <= u'f'))
            return false;
    }
    return true;
}

std::vector<Piece> pieces(QString const& line)
{
    std::vector<Piece> out;
    qsizetype const size = line.size();
    // An escaped quote (a backslash and a quote) opens and closes nothing;
    // a backslash before a backslash has no meaning of its own.
    std::vector<bool> quote(std::size_t(size), false);
    for (qsizetype i = 0; i < size; ++i) {
        if (line.at(i) == u'\\' && i + 1 < size && line.at(i + 1) == u'"') {
            // Steps over the quote as well, leaving both marks false, so the pair stays within its
            // segment.
            ++i;
            continue;
        }
        quote[std::size_t(i)] = line.at(i) == u'"';
    }
    // Segments between unescaped quotes alternate code and literal,
    // beginning with code.
    qsizetype pos = 0;
    bool literal = false;
    // For a "b" // c the pieces begin at 0, 1, 2, 5 and 6: name, separator, string, separator,
    // comment. An empty line enters once and yields nothing.
    while (pos <= size) {
        qsizetype segmentEnd = pos;
        // Without this step the search would stop at the opening quote itself and take it for the
        // closing one.
        if (literal)
            ++segmentEnd; // the opening quote
        while (segmentEnd < size && !quote[std::size_t(segmentEnd)])
            ++segmentEnd;
        if (literal) {
            // The literal with both quotes, or to the end of the line.
            qsizetype const end = std::min(size, segmentEnd + 1);
            // In a literal left open segmentEnd equals size, and the minimum above keeps the piece
            // from reaching one past the line.
            out.push_back({pos, end - pos, PieceKind::String});
            pos = end;
        } else {
            // Only the code segment is searched, so a "//" within a literal is not found. The
            // index counts from pos, which is added back below.
            qsizetype const found = QStringView(line).mid(pos, segmentEnd - pos).indexOf(QLatin1String("//"));
            if (found >= 0) {
                qsizetype const comment = pos + found;
                cutCode(line, pos, comment, out);
                out.push_back({comment, size - comment, PieceKind::Comment});
                return out;
            }
            cutCode(line, pos, segmentEnd, out);
            pos = segmentEnd;
        }
        if (pos >= size)
            break;
        literal = !literal;
    }
    return out;
}

} // namespace SyntaxHighlight
