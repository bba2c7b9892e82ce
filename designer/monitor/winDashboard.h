#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

// A dashboard runner, for now showing how many messages and log texts it
// was handed.
class winDashboard : public ravik::DesktopWindow {
public:
    winDashboard();

    void Update(std::shared_ptr<RI20::Message> const& msg);
    void UpdateLog(QString const& text);

    int MessagesSeen() const { return messages_; }
    int LogTextsSeen() const { return logTexts_; }

private:
    void showCounts();

    int messages_ = 0;
    int logTexts_ = 0;
    std::shared_ptr<ravik::DesktopLabel> lblState_;
};
