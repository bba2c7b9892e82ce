#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/ui/DesktopWindow.h"

// The start-up window: exists, hidden, while the application starts, and is
// closed by the start-up sequence's last step. It has no controls and does
// nothing but close on File > Close; replies handed to it are not handled.
class winMaster : public ravik::DesktopWindow, public MessageHandler {
public:
    winMaster();

    void Init() {}

    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    bool _FileClose_Action();

private:
    void AddMenuHandlers();
    void Event_Closing() {}
    void Event_Opening() {}
};
