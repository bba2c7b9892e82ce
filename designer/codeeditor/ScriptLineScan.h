#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

// Reading one line of script, given as its characters: string literals,
// line comments and the expressions around a position. Positions count
// characters from 0; a position equal to the line's length is its end.
namespace ScriptLineScan {

// The expression delimiters; the full stop is one only when dotEnds is set.
bool isDelimiter(char32_t c, bool dotEnds);

// Whether the character at the position lies inside a string literal. The
// opening quote of a literal counts as outside, its closing quote as inside,
// except that a quote at position 0 counts as inside; a quote right after a
// backslash does not close a literal. False for an empty line and for a
// position at or past the end.
bool inString(std::u32string_view line, qsizetype position);

// inString of every position from 0 to the line's length, in one pass.
std::vector<bool> stringMap(std::u32string_view line);

// The first "//" outside a string literal, or -1.
qsizetype commentPosition(std::u32string_view line);

// How many more "{" than "}" the line's code holds before the position
// (outside string literals, before its comment); a position past the end
// counts the whole line.
qsizetype braceBalance(std::u32string_view line, qsizetype position);

// The run of non-delimiters from the position rightwards; empty at or past
// the end, and when two or more characters remain and the first is a full
// stop.
std::u32string_view expressionRight(std::u32string_view line, qsizetype position, bool dotEnds);

// The run of non-delimiters that ends right before the position; empty for a
// negative position or one past the end.
std::u32string_view expressionLeft(std::u32string_view line, qsizetype position, bool dotEnds);

// The identifiers and member paths written in the line's code (before its
// comment, outside string literals), in the order they appear: expressions
// that begin with a letter or "_" and whose end is not inside a literal.
std::vector<std::u32string_view> names(std::u32string_view line);

} // namespace ScriptLineScan
