#pragma once

#include <QString>

#include <vector>

// Cutting one line of script into the coloured pieces the editor draws:
// string literals, a trailing "//" comment, runs of separators and tokens.
// The cut is lexical and sees one line only, so nothing carries over into
// the next line, and it never rejects text: what fits no class is an error
// token.
namespace SyntaxHighlight {

enum class PieceKind { String, Comment, Separator, Keyword, Name, Number, Error };

// A piece of the line: its start and length in the line's UTF-16 units (a
// piece never ends inside a character) and what it is.
struct Piece {
    qsizetype start = 0;
    qsizetype length = 0;
    PieceKind kind = PieceKind::Error;
    friend bool operator==(Piece const&, Piece const&) = default;
};

// The pieces of the line in the order they stand; together they cover the
// line. An empty line has none.
std::vector<Piece> pieces(QString const& line);

// One of the script's keywords, letter case ignored.
bool isKeyWord(QString const& token);
// A name: a first character that is an ASCII letter, "_" or ".", followed
// by ASCII letters, digits, "_" and ".".
bool isVar(QString const& token);
// A number: digits and the letters a to f (either case), at most one ".",
// and at most one "x" after a lone "0", which makes it hexadecimal and
// forbids the ".".
bool isNumber(QString const& token);

} // namespace SyntaxHighlight
