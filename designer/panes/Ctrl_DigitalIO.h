#pragma once

#include "designer/panes/IOPane.h"

namespace ravik {
class DesktopBevelButton;
}

// The pane of a digital input/output driver: "On", "Toggle" and "Off" call
// the driver's on(), toggle() and off(), at once on the application's own
// engine, else by a message whose reply shows in the Param/Value list.
class Ctrl_DigitalIO : public IOPane {
public:
    Ctrl_DigitalIO();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopBevelButton> btnOn() const { return btnOn_; }
    std::shared_ptr<ravik::DesktopBevelButton> btnToggle() const { return btnToggle_; }
    std::shared_ptr<ravik::DesktopBevelButton> btnOff() const { return btnOff_; }

    void btnToggle_Pressed(ravik::DesktopBevelButton& button);
    void btnOn_Pressed(ravik::DesktopBevelButton& button);
    void btnOff_Pressed(ravik::DesktopBevelButton& button);
    void Cmd_On();
    void Cmd_Toggle();
    void Cmd_Off();

protected:
    void InitSteps() override;
    void ShowValues(std::shared_ptr<ravik::Dictionary> const& values) override { BoxData_Show(values); }
    bool ListsDriverState() const override { return true; }

private:
    // Calls the driver's method (no arguments); cmd names the command of a
    // message.
    void Switch(char const* method, char const* cmd);

    std::shared_ptr<ravik::DesktopBevelButton> btnToggle_;
    std::shared_ptr<ravik::DesktopBevelButton> btnOn_;
    std::shared_ptr<ravik::DesktopBevelButton> btnOff_;
};
