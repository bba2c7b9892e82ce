#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace ravik {
class Picture;
}

// The icon set: one accessor per picture, named as the picture. The first
// call opens the picture from the application's resources; every later
// call hands out that same picture, which its users treat as read-only. A
// name without a picture gives nullptr and is asked for again next time; a
// loader error reaches the caller and caches nothing.
#define QV_ICON(name) std::shared_ptr<ravik::Picture> name();
#include "designer/ui/IconNames.h"
#undef QV_ICON

namespace IconSet {

using Loader = std::function<std::shared_ptr<ravik::Picture>(QString const& name)>;

// Replaces the loader (by default Picture::_OpenFromApp); for tests.
void SetLoader(Loader loader);

} // namespace IconSet
