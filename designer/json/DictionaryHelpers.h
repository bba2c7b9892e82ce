#pragma once

#include "ravik/core/Dictionary.h"
#include "ravik/core/JSONItem.h"

#include <QString>

#include <memory>

// Plain data trees between Dictionary and JSON: no classes, types or
// references, every key taken by its text form. A Nil dictionary or JSON
// value is the framework's NilObjectException (DictionaryCopy gives Nil).
namespace Globals {

// The tree as a JSON object: nested dictionaries as nested objects, arrays
// and other objects left out, every other value as a JSON string of its text
// form ("True"/"False", decimal integers, "&hAARRGGBB", Nil as ""). The
// exclude list names keys to leave out at every depth, separated by ","
// (used exactly, letter case ignored).
std::shared_ptr<ravik::JSONItem> toJSON(std::shared_ptr<ravik::Dictionary> const& dict, QString const& excludeList);

// The JSON text laid out in lines: each "{" and "}" on a line of its own, a
// line break after each comma that follows a string, one tab of indentation
// per open object, and a carriage return after every line. Only characters
// outside string values are touched, so the text parses back to the value.
QString toFormatted(std::shared_ptr<ravik::JSONItem> const& json);

// A new tree from a JSON object or array: arrays get the keys "0", "1" ...,
// nested objects and arrays become nested dictionaries, scalars keep the
// kind the JSON layer gives them (JSON null as Nil).
std::shared_ptr<ravik::Dictionary> toDictionary(std::shared_ptr<ravik::JSONItem> const& json);

// A copy in which every dictionary of the tree is new; other objects and
// arrays are shared with the source. The key list names keys to leave out:
// at the top level, and at every depth when deep is set.
std::shared_ptr<ravik::Dictionary> DictionaryCopy(std::shared_ptr<ravik::Dictionary> const& source,
                                                  QString const& keyList, bool deep);

// The text form of the first key whose value's text matches the text,
// letter case ignored; the empty text when none does.
QString Dictionary_FindKeyByValue(std::shared_ptr<ravik::Dictionary> const& dict, QString const& text);

} // namespace Globals
