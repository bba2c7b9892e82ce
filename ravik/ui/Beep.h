#pragma once

#include <functional>

namespace ravik {

// Sounds the system alert.
void Beep();

// While a hook is set, Beep calls it instead of sounding, so that tests can
// count alerts; an empty hook brings the sound back.
void SetBeepHook(std::function<void()> hook);

} // namespace ravik
