#pragma once

#include "ravik/core/DateTime.h"
#include "ravik/core/Exceptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// The application's error text and its small text helpers.
namespace Function_Lib {

// One text for a caught exception: time stamp, kind, number, message, the
// place tag, and the call stack when it has more than one frame. Lines end
// with a carriage return. It neither shows nor logs the text.
QString CheckError(ravik::RuntimeException const& error, QString const& tag);

// A date by format code (0 to 6); the empty text for any other code and for
// an absent date.
QString ToString(std::optional<ravik::DateTime> const& date, int format);

// Whether the text begins with one of the prefixes, letter case ignored.
bool MatchLeft(QString const& text, QStringList const& prefixes);

// The text without its first, or last, count characters.
QString DeleteFirstChar(QString const& text, int count);
QString DeleteLastChar(QString const& text, int count);

// The text without its first count lines; an empty line end means a
// carriage return. A text of fewer lines comes back unchanged.
QString DeleteFirstLine(QString const& text, int count, QString const& lineEnd = {});

// The first non-empty match of the pattern, or the sub-expression of that
// index (0 = whole match); the empty text for no match and for any failure.
QString RegEx_FindSingle(QString const& text, QString const& pattern, int index, bool dotMatchesLineEnds,
                         bool greedy, bool caseSensitive);

// The text without its last separator-delimited field, and that field.
QString nthFieldDeleteLast(QString const& text, QString const& separator);
QString nthFieldLast(QString const& text, QString const& separator);

} // namespace Function_Lib
