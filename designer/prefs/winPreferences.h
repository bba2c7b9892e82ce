#pragma once

#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

// The preferences window, for now listing the entries the current user's
// preferences registered for it (module, group, key and text).
class winPreferences : public ravik::DesktopWindow {
public:
    winPreferences();

    void Init();

    std::shared_ptr<ravik::DesktopListBox> const& lstEntries() const { return lstEntries_; }

private:
    std::shared_ptr<ravik::DesktopListBox> lstEntries_;
};
