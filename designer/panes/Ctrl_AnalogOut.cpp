#include "designer/panes/Ctrl_AnalogOut.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/app/ROZirira.h"
#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopSlider.h"

namespace {

IOPane::Geometry analogOutGeometry()
{
    IOPane::Geometry g;
    g.name = {11, 4};
    g.icon = {224, 124};
    g.functions = {10, 121};
    g.functionsAnchor = IOPane::Geometry::FunctionsAnchor::LeftBottom;
    // The list ends above the value label, which ends where the slider
    // begins: nothing is painted over the value.
    g.list = QRect(10, 34, 230, 68);
    g.listRowHeight = -1;
    return g;
}

std::shared_ptr<RI20::Value> analogOutText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

} // namespace

Ctrl_AnalogOut::Ctrl_AnalogOut()
    : IOPane(analogOutGeometry())
{
    int const top = GroupBox1()->Top();
    fldValue_ = GroupBox1()->NewControl<ravik::DesktopLabel>(QStringLiteral("fldValue"), 54, 103 - top, 158, 20);
    fldValue_->LockLeft(true);
    fldValue_->LockTop(false);
    fldValue_->LockBottom(true);
    fldValue_->Text(QStringLiteral("0"));
    fldValue_->TextAlignment(ravik::DesktopLabel::TextAlignments::Center);
    fldValue_->TextColor(ravik::Color::RGB(0, 0, 0));

    Slider1_ = GroupBox1()->NewControl<ravik::DesktopSlider>(QStringLiteral("Slider1"), 52, 123 - top, 160, 24);
    Slider1_->LockLeft(true);
    Slider1_->LockTop(false);
    Slider1_->LockRight(true);
    Slider1_->LockBottom(true);
    Slider1_->MinimumValue(0);
    Slider1_->MaximumValue(4095);
    Slider1_->Value(0);
    Slider1_->LineStep(1);
    Slider1_->PageStep(500);
    Slider1_->AllowLiveScrolling(false);
    Slider1_->TickMarkStyle(ravik::DesktopSlider::TickMarkStyles::BottomRight);
    Slider1_->ValueChanged.AddHandler([this](ravik::DesktopSlider& slider) { Slider1_ValueChanged(slider); });
}

std::shared_ptr<CtrlControl> Ctrl_AnalogOut::Get_NewControl()
{
    return std::make_shared<Ctrl_AnalogOut>();
}

void Ctrl_AnalogOut::InitSteps()
{
    fldValue_->Text(QString::number(Slider1_->Value()) + QLatin1Char('/') + QString::number(Slider1_->MaximumValue()));
    BoxData_Init();
    MenuFunctions_Show();
}

void Ctrl_AnalogOut::Slider1_ValueChanged(ravik::DesktopSlider&)
{
    Cmd_Slide();
}

void Ctrl_AnalogOut::Cmd_Slide()
{
    QString const value = QString::number(Slider1_->Value());
    fldValue_->Text(value);
    if (!DriverNameUsable())
        return;
    QString const call = PaneProtocol::Call(driverName, QStringLiteral("writeValue"), {value});
    if (IsLocal()) {
        RunLocalNow(call);
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName, {});
    msg->Subscript(rvk::Variant(":driver"), analogOutText(driverName));
    msg->Subscript(rvk::Variant(":onReceive"), std::make_shared<RI20::Value>(rvk::Variant((QLatin1Char(':') + call).toStdString())));
    msg->Subscript(rvk::Variant(":cmd"), analogOutText(QStringLiteral("writeValue")));
    // Without the response script the device sends nothing back.
    msg->Erase(rvk::Variant("onResponse"));
    Globals::qvSys->SendMessage(msg, self());
}
