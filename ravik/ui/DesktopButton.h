#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QPushButton;

namespace ravik {

// The framework's push button. The window's default button is pressed by
// Return, its cancel button by Escape, each only while shown and enabled.
class DesktopButton : public DesktopUIControl, public FontSettings {
public:
    DesktopButton();

    QString Caption() const;
    void Caption(QString const& caption);
    bool Default() const { return default_; }
    void Default(bool isDefault);
    bool Cancel() const { return cancel_; }
    void Cancel(bool isCancel) { cancel_ = isCancel; }

    // As if the user clicked the button; nothing happens while it is disabled.
    void Press();

    Event<void(DesktopButton&)> Pressed;

private:
    QPushButton* button() const;

    bool default_ = false;
    bool cancel_ = false;
};

} // namespace ravik
