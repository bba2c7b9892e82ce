#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"

#include <memory>

namespace ravik {
class FolderItem;
}

// A dashboard runner, for now naming the dashboard design it was given and
// showing how many messages and log texts it was handed. It shows the
// application's menu bar, has a Close button, and opens beside the main
// window at the place a runner was last left ("Dashboard_Left",
// "Dashboard_Top").
class winDashboard : public SecondaryWindow {
public:
    winDashboard();

    // Asks for a dashboard design with the open dialog; false when the user
    // cancels. Running the chosen design comes with the page designer: until
    // then the window names it.
    bool Cmd_DesignOpen();

    void Update(std::shared_ptr<RI20::Message> const& msg);
    void UpdateLog(QString const& text);

    int MessagesSeen() const { return messages_; }
    int LogTextsSeen() const { return logTexts_; }
    std::shared_ptr<ravik::FolderItem> const& Design() const { return design_; }
    std::shared_ptr<ravik::DesktopButton> const& btnClose() const { return btnClose_; }

private:
    void showCounts();

    int messages_ = 0;
    int logTexts_ = 0;
    std::shared_ptr<ravik::FolderItem> design_;
    std::shared_ptr<ravik::DesktopLabel> lblDesign_;
    std::shared_ptr<ravik::DesktopLabel> lblState_;
    std::shared_ptr<ravik::DesktopButton> btnClose_;
};
