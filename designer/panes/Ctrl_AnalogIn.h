#pragma once

#include "designer/panes/IOPane.h"

#include <cstdint>

namespace ravik {
class DesktopCanvas;
class Graphics;
} // namespace ravik

// The pane of an analog input driver: its latest reading ("value", raw
// counts or millivolts by the driver's cfg.mVolts) and update time
// ("updTime") on a linear gauge. It has no list; replies other than to
// "update" and "GetConfig" change nothing.
class Ctrl_AnalogIn : public IOPane {
public:
    Ctrl_AnalogIn();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::int64_t value = 0;
    std::int64_t speed = 0;

    std::shared_ptr<ravik::DesktopCanvas> Canvas1() const { return Canvas1_; }

    void Canvas1_Paint(ravik::DesktopCanvas& canvas, ravik::Graphics& g);
    // The gauge for value and speed as the canvas's backdrop.
    void Render();
    // The two-pointer dial as the canvas's backdrop, with a beep; nothing
    // calls it yet.
    void RenderMulti();
    // Whether the driver reports millivolts.
    bool Millivolts() const;

    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

protected:
    void InitSteps() override;
    bool HasReadItem() const override { return false; }
    void ReadRequest() override;
    ravik::DesktopUIControl* FocusTarget() const override;
    void ShowValues(std::shared_ptr<ravik::Dictionary> const& values) override;

private:
    std::shared_ptr<ravik::DesktopCanvas> Canvas1_;
};
