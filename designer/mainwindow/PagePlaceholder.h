#pragma once

#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopLabel.h"

#include <memory>

// A page of the main window whose own pane does not exist yet: it fills its
// page and says which page it is.
class PagePlaceholder : public ravik::DesktopContainer {
public:
    PagePlaceholder();

    // The page's name, e.g. "Library"; the page reads "Library page".
    QString PageName() const;
    void PageName(QString const& name);

private:
    QString pageName_;
    std::shared_ptr<ravik::DesktopLabel> lblPage_;
};
