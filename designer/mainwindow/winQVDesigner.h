#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

// The main window, for now showing the application's name and version and
// the state of its engine: running or not, the local device and the user.
// Replies that nobody else asked for come here; the reply to a user switch
// of a device starts a new device scan.
class winQVDesigner : public ravik::DesktopWindow, public MessageHandler {
public:
    winQVDesigner();

    void Init();

    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    std::shared_ptr<ravik::DesktopLabel> const& lblName() const { return lblName_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblState() const { return lblState_; }
    // The command of the last reply handed here.
    QString const& LastCommand() const { return lastCommand_; }

private:
    QString lastCommand_;
    std::shared_ptr<ravik::DesktopLabel> lblName_;
    std::shared_ptr<ravik::DesktopLabel> lblState_;
};
