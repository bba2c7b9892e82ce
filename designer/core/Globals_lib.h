#pragma once

#include "ravik/core/Dictionary.h"

#include <QString>

#include <memory>

namespace ravik {
class Picture;
}

// Program identity, shared constants and the scratch state of the modal
// dialogs.
namespace Globals_lib {

// The line end of the texts the application builds itself: a carriage
// return alone.
inline QString const cr = QString(QChar(13));

// The program name, its version and its logo, set once at start-up.
inline QString progName;
inline QString progVersion;
inline std::shared_ptr<ravik::Picture> progIcon;

// The answer of the last modal dialog: the caption of the button pressed,
// the text typed, or the empty text for no answer. Each dialog writes it
// before it closes; its caller reads it as soon as the dialog returns.
inline QString dState;

// Scratch values handed between a dialog or a copy and its user.
inline std::shared_ptr<ravik::Dictionary> dictHelp = std::make_shared<ravik::Dictionary>();

} // namespace Globals_lib
