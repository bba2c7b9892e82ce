#pragma once

#include "designer/panes/IOPane.h"

#include <cstdint>

namespace ravik {
class DesktopCheckBox;
class DesktopLabel;
class DesktopSlider;
} // namespace ravik

// The pane of a two-channel motor driver: each slider (-100 to 100) sets
// its channel's speed by the driver's setSpeed(channel,speed); values that
// arrive ("channel0", "channel1", "enabled") move the sliders and the
// "Enabled" box without being sent back.
class Ctrl_Motor : public IOPane {
public:
    Ctrl_Motor();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    // True while shown values are written into the controls.
    bool isSetControl = false;

    std::shared_ptr<ravik::DesktopSlider> Slider0() const { return Slider0_; }
    std::shared_ptr<ravik::DesktopSlider> Slider1() const { return Slider1_; }
    std::shared_ptr<ravik::DesktopLabel> Label1() const { return Label1_; }
    std::shared_ptr<ravik::DesktopLabel> Label2() const { return Label2_; }
    std::shared_ptr<ravik::DesktopLabel> fldCh1() const { return fldCh1_; }
    std::shared_ptr<ravik::DesktopLabel> fldCh2() const { return fldCh2_; }
    std::shared_ptr<ravik::DesktopCheckBox> fldEnabled() const { return fldEnabled_; }

    void Slider0_ValueChanged(ravik::DesktopSlider& slider);
    void Slider1_ValueChanged(ravik::DesktopSlider& slider);
    void Set_Channel(std::int64_t channel, std::int64_t speed);
    void BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values) override;

protected:
    void InitSteps() override;
    ravik::DesktopUIControl* FocusTarget() const override { return nullptr; }
    void ShowValues(std::shared_ptr<ravik::Dictionary> const& values) override { BoxData_Show(values); }

private:
    std::shared_ptr<ravik::DesktopSlider> Slider0_;
    std::shared_ptr<ravik::DesktopLabel> Label1_;
    std::shared_ptr<ravik::DesktopLabel> Label2_;
    std::shared_ptr<ravik::DesktopSlider> Slider1_;
    std::shared_ptr<ravik::DesktopLabel> fldCh2_;
    std::shared_ptr<ravik::DesktopCheckBox> fldEnabled_;
    std::shared_ptr<ravik::DesktopLabel> fldCh1_;
};
