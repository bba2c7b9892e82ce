#pragma once

#include "ravik/ui/DragItem.h"

#include <vector>

namespace ravik {

// Every drag the application starts (DragItem::Drag) passes through here.
// A drag runs as the platform's drag and drop from its source control, its
// drag rectangle under the pointer, and returns once it was dropped or
// cancelled. While a script is active (tests) nothing runs: each drag is
// recorded and returns at once, and the test hands the item to the drop
// target it chooses.
class Drags {
public:
    static void BeginScript();
    static void EndScript();
    static bool Scripted();
    // The drags started since the script began, in order.
    static std::vector<DragItem> const& Started();

    static void Start(DragItem const& item);
};

} // namespace ravik
