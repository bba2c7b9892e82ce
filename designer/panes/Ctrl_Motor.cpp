/*
 * Builds the pane's controls and carries channel speeds both ways. A slider move runs its
 * ValueChanged handler, which calls Set_Channel to update the readout and issue the setSpeed call,
 * either as code for the local engine or as a message to the device. Reported values enter through
 * BoxData_Show, which writes the same controls. Both directions share isSetControl: while it is
 * true the slider handlers return early, so a shown value does not become a new command.
 */
#include "designer/panes/Ctrl_Motor.h"

#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopSlider.h"

#include <cmath>

namespace {

IOPane::Geometry motorGeometry()
{
    IOPane::Geometry g;
    g.width = 308;
    g.groupBox = QRect(0, 18, 308, 133);
    g.icon = {282, 124};
    g.functions = {269, 36};
    g.functionsAnchor = IOPane::Geometry::FunctionsAnchor::TopRight;
    return g;
}

void motorLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

// Clears the flag however the block is left.
class MotorSettingControls {
public:
    // The destructor writes false instead of restoring the earlier value, so two guards on the
    // same flag must not overlap. Copying is deleted because the copy's destructor would lower the
    // flag while the original still needs it.
    explicit MotorSettingControls(bool& flag) : flag_(flag) { flag_ = true; }
    ~MotorSettingControls() { flag_ = false; }
    MotorSettingControls(MotorSettingControls const&) = delete;
    MotorSettingControls& operator=(MotorSettingControls const&) = delete;

private:
    bool& flag_;
};

} // namespace

Ctrl_Motor::Ctrl_Motor()
    : IOPane(motorGeometry())
{
    int const top = GroupBox1()->Top();
    // Tops are written in pane coordinates and converted to the frame's by subtracting its top:
    // with the frame at 18, a slider at 73 is created at 55.
    auto slider = [&](char const* name, int sliderTop) {
        auto made = GroupBox1()->NewControl<ravik::DesktopSlider>(QLatin1String(name), 45, sliderTop - top, 218, 30);
        motorLock(*made, true, false, true, true);
        made->MinimumValue(-100);
        made->MaximumValue(100);
        made->Value(0);
        made->LineStep(1);
        made->PageStep(20);
        made->AllowLiveScrolling(true);
        made->TickMarkStyle(ravik::DesktopSlider::TickMarkStyles::None);
        return made;
    };
    // The offset must match the parent: the frame's top for labels inside the frame, 0 for
    // fldCh1_, which is a child of the pane itself.
    auto label = [&](ravik::ControlParent& parent, char const* name, int left, int labelTop, int width, char const* text,
                     int offset) {
        auto made = parent.NewControl<ravik::DesktopLabel>(QLatin1String(name), left, labelTop - offset, width, 20);
        made->Text(QLatin1String(text));
        made->TextColor(ravik::Color::RGB(0, 0, 0));
        return made;
    };
    Slider0_ = slider("Slider0", 73);
    // Attached after the helper has set the range and the value 0, so building the pane does not
    // reach Set_Channel.
    Slider0_->ValueChanged.AddHandler([this](ravik::DesktopSlider& s) { Slider0_ValueChanged(s); });
    Label1_ = label(*GroupBox1(), "Label1", 10, 73, 34, "Ch1", top);
    motorLock(*Label1_, true, false, false, true);
    Label2_ = label(*GroupBox1(), "Label2", 10, 103, 34, "Ch2", top);
    motorLock(*Label2_, true, false, false, true);
    Slider1_ = slider("Slider1", 103);
    Slider1_->ValueChanged.AddHandler([this](ravik::DesktopSlider& s) { Slider1_ValueChanged(s); });
    fldCh2_ = label(*GroupBox1(), "fldCh2", 270, 103, 28, "", top);
    motorLock(*fldCh2_, false, false, true, true);
    fldEnabled_ = GroupBox1()->NewControl<ravik::DesktopCheckBox>(QStringLiteral("fldEnabled"), 10, 36 - top, 100, 23);
    fldEnabled_->Caption(QStringLiteral("Enabled"));
    motorLock(*fldEnabled_, true, true, false, true);
    fldCh1_ = label(*this, "fldCh1", 270, 72, 28, "", 0);
    motorLock(*fldCh1_, false, false, true, true);
}

std::shared_ptr<CtrlControl> Ctrl_Motor::Get_NewControl()
{
    return std::make_shared<Ctrl_Motor>();
}

void Ctrl_Motor::InitSteps()
{
    // Moves the top edge down by 8 and takes 8 off the height, so the bottom edge stays: top 18
    // and height 133 become 26 and 125, both ending at 151. Each further call would shift the
    // frame again.
    GroupBox1()->SetBounds(GroupBox1()->Left(), GroupBox1()->Top() + 8, GroupBox1()->Width(), GroupBox1()->Height() - 8);
    MenuFunctions_Show();
}

void Ctrl_Motor::Slider0_ValueChanged(ravik::DesktopSlider& slider)
{
    if (!isSetControl)
        Set_Channel(0, slider.Value());
}

void Ctrl_Motor::Slider1_ValueChanged(ravik::DesktopSlider& slider)
{
    if (!isSetControl)
        Set_Channel(1, slider.Value());
}

// Channel 0 writes to fldCh1_ and any other number to fldCh2_. The readout changes before the name
// is tested, so it follows the slider even when no call goes out.
void Ctrl_Motor::Set_Channel(std::int64_t channel, std::int64_t speed)
{
    (channel == 0 ? fldCh1_ : fldCh2_)->Text(QString::number(speed));
    if (!DriverNameUsable())
        return;
    QString const call = PaneProtocol::Call(driverName, QStringLiteral("setSpeed"),
                                            {PaneProtocol::NumberArgument(channel), PaneProtocol::NumberArgument(speed)});
    // A local pane returns from this branch in every case, so a call takes one route only. Text
    // that does not yield an executable value is dropped without a message.
    if (IsLocal()) {
        // The engine runs the block on its own schedule; nothing comes back.
        auto code = std::make_shared<RI20::Value>(rvk::Variant((QStringLiteral(":{") + call + QStringLiteral(";}")).toStdString()));
        if (code->IsExecutable())
            code->Execute(false, {});
        return;
    }
    PaneProtocol::Send(self(), deviceName, QStringLiteral("setSpeed"), call);
}

void Ctrl_Motor::BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values)
{
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, lowering the flag before the sliders are written.
    MotorSettingControls const setting(isSetControl);
    if (!values)
        return;
    struct Channel {
        char const* key;
        std::shared_ptr<ravik::DesktopLabel> readout;
        std::shared_ptr<ravik::DesktopSlider> slider;
    };
    for (Channel const& channel : {Channel{"channel0", fldCh1_, Slider0_}, Channel{"channel1", fldCh2_, Slider1_}}) {
        ravik::Variant const key(QLatin1String(channel.key));
        // A map may carry one channel only; the other keeps its readout and slider position.
        if (!values->HasKey(key))
            continue;
        ravik::Variant const speed = values->Value(key);
        // The readout is updated even while the thumb is held. llround goes to the nearest whole
        // number, halves away from zero: 49.6 shows as 50 and -2.5 as -3.
        channel.readout->Text(QString::number(std::llround(speed.DoubleValue())));
        // A thumb the user is dragging stays under the hand.
        if (!channel.slider->IsHeld())
            channel.slider->Value(static_cast<int>(speed.Int64Value()));
    }
    ravik::Variant const enabled(QStringLiteral("enabled"));
    if (values->HasKey(enabled))
        fldEnabled_->Value(values->Value(enabled).BooleanValue());
}
