#pragma once

#include "engine/value/PNewValue.h"

#include <QString>

namespace ravik {
class Dictionary;
}

namespace LedScripts {

// The statement tree that SetLedsScript's text for the same driver and map
// reads as, built from the map's numbers without the text: a frame is a
// call per colour, often a thousand and more, and the text would only be
// written to be cut and read back. The empty value for an empty map, a
// driver that is no plain name or a map holding anything but LED numbers
// joined by ","; the caller reads the text then.
qv2core::PNewValue SetLedsTree(QString const& driver, ravik::Dictionary const& changes);

} // namespace LedScripts
