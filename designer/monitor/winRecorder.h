#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/mainwindow/SecondaryWindow.h"
#include "ravik/ui/DesktopListBox.h"

// The message recorder ("Command Recorder"), for now one row per message
// sent or received: the direction and the message's text form with the
// passwords of user data calls masked. It shows the application's menu bar
// (File > Close, Edit > Clear All), opens beside the main window below the
// log window at the place it was left, and clears the Tools > Recorder
// check mark when it closes.
class winRecorder : public SecondaryWindow {
public:
    winRecorder();

    static inline QString const WindowTitle = QStringLiteral("Command Recorder");

    void Add(std::shared_ptr<RI20::Message> const& msg, bool sent);

    bool _FileClose_Action();
    bool _EditClearAll_Action();

    std::shared_ptr<ravik::DesktopListBox> const& lstMessages() const { return lstMessages_; }

protected:
    // Beside the main window's right edge, below where the log window
    // opens, where that fits on the main screen.
    QPoint DefaultPlace() const override;
    void Event_Closing() override;

private:
    std::shared_ptr<ravik::DesktopListBox> lstMessages_;
};
