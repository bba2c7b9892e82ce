#pragma once

#include <QString>

// Text that becomes part of script code.
namespace ScriptText {

// The text as a script string literal: a double quote, the text with a
// backslash put before every double quote and every backslash, and a
// closing double quote. The script drops such a backslash and keeps the
// character after it, so the literal reads back as the text itself.
QString Literal(QString const& text);

// True for a name that script code, menu command texts and value-tree
// paths may carry as it stands: an ASCII letter or "_", then ASCII letters,
// digits or "_". Names from devices are checked with it before they are
// joined into such texts.
bool IsIdentifier(QString const& name);

// True for a device's key as the device list shows it (project and device
// joined by "_"), and for each of its user, project and device names: ASCII
// letters, digits, "-" and "_", in any order. Such a key is a whole step of
// a ":" tree path and a plain file name; in script it goes as a literal.
bool IsDeviceKey(QString const& key);

// True for a bracketed parameter list as the engine prints one: "(", then
// only names, separators and marks (letters, digits, "_", ",", "*", ".",
// "&", "[", "]", blanks), then ")". A list from a device that holds
// anything else (quotes, brackets, ";", line breaks) could carry script of
// its own into a command text and is refused.
bool IsParameterList(QString const& text);

} // namespace ScriptText
