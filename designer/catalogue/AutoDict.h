#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace ravik {
class Dictionary;
class Variant;
} // namespace ravik

namespace Globals {

// The code editor's completion dictionary of a value tree in its framework
// form (nil gives no entries from the walk): nested maps become nested
// completion dictionaries, callables (function data, and texts of the form
// "(...)" or "extern (...)") the key followed by their parameter list
// without "*" marks, everything else the plain key; all with empty text.
// With `keywords`, the twenty keyword templates are added at the top level
// after the walk, replacing walk entries of the same key.
//
// Keys are inserted into script by the editor, so source keys that are not
// identifiers, and parameter lists that are not plain lists of names, are
// not offered (such a key is left out; such a list leaves the plain key).
std::shared_ptr<ravik::Dictionary> CreateAutoDict(std::shared_ptr<ravik::Dictionary> const& source, bool keywords);

// The parameter list that a callable value of a value tree carries, as it
// follows the value's key in a completion dictionary, without "*" marks:
// "(" and a function's parameters and ")" (a native function's list, which
// its parameters begin after "xtern", keeps what follows that), or the
// list of a text of the form "(...)" or "extern (...)"; nothing for any
// other value.
std::optional<QString> CompletionSuffix(ravik::Variant const& value);

} // namespace Globals
