#include "designer/panes/Ctrl_AnalogIn.h"

#include "designer/app/Commands.h"
#include "designer/panes/AnalogGauge.h"
#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Beep.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/Picture.h"

#include <QApplication>

namespace {

IOPane::Geometry analogInGeometry()
{
    IOPane::Geometry g;
    g.icon = {223, 126};
    g.functions = {10, 122};
    g.functionsAnchor = IOPane::Geometry::FunctionsAnchor::LeftBottom;
    return g;
}

std::int64_t analogInEntry(ravik::Dictionary const& values, char const* key)
{
    ravik::Variant const name{QLatin1String(key)};
    return values.HasKey(name) ? values.Value(name).Int64Value() : 0;
}

} // namespace

Ctrl_AnalogIn::Ctrl_AnalogIn()
    : IOPane(analogInGeometry())
{
    Canvas1_ = GroupBox1()->NewControl<ravik::DesktopCanvas>(QStringLiteral("Canvas1"), 9, 36 - GroupBox1()->Top(), 230, 80);
    Canvas1_->LockLeft(true);
    Canvas1_->LockTop(false);
    Canvas1_->LockRight(true);
    Canvas1_->LockBottom(true);
    Canvas1_->Paint.AddHandler([this](ravik::DesktopCanvas& canvas, ravik::Graphics& g) { Canvas1_Paint(canvas, g); });
}

std::shared_ptr<CtrlControl> Ctrl_AnalogIn::Get_NewControl()
{
    return std::make_shared<Ctrl_AnalogIn>();
}

void Ctrl_AnalogIn::InitSteps()
{
    GroupBox1()->SetBounds(GroupBox1()->Left(), GroupBox1()->Top() + 8, GroupBox1()->Width(), GroupBox1()->Height() - 8);
    MenuFunctions_Show();
    Render();
}

void Ctrl_AnalogIn::ReadRequest()
{
    Commands::Cmd_ReadAll(deviceName, self());
}

ravik::DesktopUIControl* Ctrl_AnalogIn::FocusTarget() const
{
    return Canvas1_.get();
}

void Ctrl_AnalogIn::ShowValues(std::shared_ptr<ravik::Dictionary> const& values)
{
    speed = analogInEntry(*values, "updTime");
    value = analogInEntry(*values, "value");
    Render();
}

void Ctrl_AnalogIn::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    if (RepliesTo(*reply, "GetConfig")) {
        MenuFunctions_Show();
        btnFunctions()->Enabled(true);
        return;
    }
    if (!RepliesTo(*reply, "update") || !reply->Contains(rvk::Variant("result")))
        return;
    std::shared_ptr<RI20::Value> const result = reply->Subscript(rvk::Variant("result"));
    // A reading comes as a map; any other answer is no reading.
    if (result && result->Type() == qv2core::V_MAP)
        ShowValues(ReplyDictionary(result));
}

bool Ctrl_AnalogIn::Millivolts() const
{
    // The driver's own setting: on this engine for the local device, else
    // in the device's mirror.
    qv2core::PNewValue const setting = PaneProtocol::DriverNode(deviceName, driverName, {QStringLiteral("cfg"), QStringLiteral("mVolts")});
    switch (setting.Type()) {
    case qv2core::V_BOOLEAN: return static_cast<bool>(setting);
    case qv2core::V_NONE: return false;
    default: return setting.isNumeric() && static_cast<double>(setting) != 0;
    }
}

void Ctrl_AnalogIn::Canvas1_Paint(ravik::DesktopCanvas& canvas, ravik::Graphics& g)
{
    // Drawn straight into this paint: installing a backdrop here would ask
    // for the next paint.
    AnalogGauge::DrawLinear(g, canvas.Width(), canvas.Height(), value, speed, Millivolts());
}

void Ctrl_AnalogIn::Render()
{
    auto picture = std::make_shared<ravik::Picture>(Canvas1_->Width(), Canvas1_->Height());
    AnalogGauge::DrawLinear(picture->Graphics(), Canvas1_->Width(), Canvas1_->Height(), value, speed, Millivolts());
    Canvas1_->Backdrop(picture);
}

void Ctrl_AnalogIn::RenderMulti()
{
    auto picture = std::make_shared<ravik::Picture>(Canvas1_->Width(), Canvas1_->Height());
    AnalogGauge::DrawDial(picture->Graphics(), Canvas1_->Width(), Canvas1_->Height(), value, speed);
    Canvas1_->Backdrop(picture);
    ravik::Beep();
}
