#pragma once

#include "ravik/core/Dictionary.h"

#include <QString>

#include <memory>

namespace ravik {
class FolderItem;
class Picture;
} // namespace ravik

// Program identity, shared constants and the scratch state of the modal
// dialogs.
namespace Globals_lib {

// The line end of the texts the application builds itself: a carriage
// return alone.
inline QString const cr = QString(QChar(13));
inline QString const lf = QString(QChar(10));
inline QString const crlf = cr + lf;
inline QString const quote = QString(QChar(34));
inline QString const space = QStringLiteral(" ");
inline QString const tab = QString(QChar(9));
// Key codes compared with key-down characters.
inline QString const enter = QString(QChar(3));
inline QString const arrowLeft = QString(QChar(28));
inline QString const arrowRight = QString(QChar(29));
inline QString const arrowUp = QString(QChar(30));
inline QString const arrowDown = QString(QChar(31));

// The program name, its version and its logo, set once at start-up.
inline QString progName;
inline QString progVersion;
inline std::shared_ptr<ravik::Picture> progIcon;
inline QString progCode;
// When set, the Developer menu is added at start-up.
inline bool isDev = false;

// The folder "Logs" of the program folder in Documents.
inline std::shared_ptr<ravik::FolderItem> folderLogs;

// The answer of the last modal dialog: the caption of the button pressed,
// the text typed, or the empty text for no answer. Each dialog writes it
// before it closes; its caller reads it as soon as the dialog returns.
inline QString dState;

// Scratch values handed between a dialog or a copy and its user.
inline std::shared_ptr<ravik::Dictionary> dictHelp = std::make_shared<ravik::Dictionary>();

} // namespace Globals_lib
