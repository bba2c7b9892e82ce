#pragma once

namespace ravik {

// Whether the mouse press being delivered is a contextual click (here the
// secondary button). Selection handlers use it to leave a click that opens
// a context menu alone.
bool IsContextualClick();

// Whether a mouse button is held down at this moment.
bool IsMouseButtonDown();

} // namespace ravik
