#pragma once

#include "engine/value/PNewValue.h"

#include <QString>

#include <memory>

namespace ravik {
class Dictionary;
}
namespace qv2core::RI20 {
class Value;
}

// The ":" paths of the Macro page and the texts of its macros.
namespace MacroPaths {

// Whether the path lies in the home tree: its first five characters are
// ":home", letter case ignored.
bool isHome(QString const& path);
// The last "."-field, and the path without it.
QString lastField(QString const& path);
QString parentOf(QString const& path);
// The field before the last; empty when there is none.
QString driverField(QString const& path);

// The device a macro path belongs to: the key in ":dev.<key>.drv...", the
// application's own engine for every other path.
QString deviceOf(QString const& path);

// The entry the path names, read without adding anything to the tree;
// null when it names nothing.
std::shared_ptr<qv2core::RI20::Value> entryAt(QString const& path);
// Whether the path names a macro object.
bool isMacroAt(QString const& path);

// A framework copy of a map value; null for anything else.
std::shared_ptr<ravik::Dictionary> dictionaryOf(qv2core::PNewValue const& value);

// Where Save All and Save keep the macro of a device path:
// ":dev.<device>.drv.<driver>.<name>" becomes
// ":home.mcr.<device>.<driver>.<name>"; other paths stay. Empty when a part
// of a device path is no plain name.
QString homePathOf(QString const& path);

// A macro's text as the home tree stores it: "func (" + the parameters +
// ")" before the code when there are parameters, the code alone otherwise.
QString storedText(QString const& params, QString const& code);

// A source as a device keeps it, split into its parameter list and the code
// after it when it begins with "func" (letter case ignored): the text
// between the first "(" and the first ")", then everything after that ")".
// Without the header, or when the brackets are missing or out of order,
// the parameters are absent and the code is the whole text.
struct Source {
    bool hasHeader = false;
    QString params;
    QString code;
};
Source splitSource(QString const& text);

} // namespace MacroPaths
