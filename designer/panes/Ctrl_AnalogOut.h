#pragma once

#include "designer/panes/IOPane.h"

namespace ravik {
class DesktopLabel;
class DesktopSlider;
} // namespace ravik

// The pane of an analog output driver: every change of the slider (0 to
// 4095) calls the driver's writeValue, at once on the application's own
// engine, else by a message that asks for no reply.
class Ctrl_AnalogOut : public IOPane {
public:
    Ctrl_AnalogOut();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopLabel> fldValue() const { return fldValue_; }
    std::shared_ptr<ravik::DesktopSlider> Slider1() const { return Slider1_; }

    void Slider1_ValueChanged(ravik::DesktopSlider& slider);
    void Cmd_Slide();

protected:
    void InitSteps() override;
    void ShowValues(std::shared_ptr<ravik::Dictionary> const& values) override { BoxData_Show(values); }
    bool ListsDriverState() const override { return true; }

private:
    std::shared_ptr<ravik::DesktopLabel> fldValue_;
    std::shared_ptr<ravik::DesktopSlider> Slider1_;
};
