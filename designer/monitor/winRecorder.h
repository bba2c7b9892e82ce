#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"

// The message recorder, for now one row per message sent or received:
// the direction and the message's text form with the passwords of user
// data calls masked.
class winRecorder : public ravik::DesktopWindow {
public:
    winRecorder();

    void Add(std::shared_ptr<RI20::Message> const& msg, bool sent);

    std::shared_ptr<ravik::DesktopListBox> const& lstMessages() const { return lstMessages_; }

private:
    std::shared_ptr<ravik::DesktopListBox> lstMessages_;
};
