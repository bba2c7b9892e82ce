#pragma once

#include "designer/panes/IOPane.h"

namespace ravik {
class DesktopButton;
}

// The pane of an I2C bus driver: "Scan" calls the driver's scan() and the
// reply (the addresses found, as the device gives them) fills the
// Param/Value list.
class Ctrl_I2C : public IOPane {
public:
    Ctrl_I2C();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopButton> btnScan() const { return btnScan_; }
    void btnScan_Pressed(ravik::DesktopButton& button);

protected:
    void InitSteps() override;
    void ShowValues(std::shared_ptr<ravik::Dictionary> const& values) override { BoxData_Show(values); }
    bool ListsDriverState() const override { return true; }

private:
    std::shared_ptr<ravik::DesktopButton> btnScan_;
};
