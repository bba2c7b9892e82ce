#pragma once

#include <QString>

// Program identity and shared constants of the application.
namespace Globals_lib {

// The line end of the texts the application builds itself: a carriage
// return alone.
inline QString const cr = QString(QChar(13));

} // namespace Globals_lib
