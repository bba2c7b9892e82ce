/*
 * Turns button presses into argument-free method calls on the pane's driver. A press runs its
 * handler, then the matching Cmd_ method, and ends in Switch, which builds the call text and picks
 * the route. The pane hands itself over as the handler of a reply.
 */
#include "designer/panes/Ctrl_DigitalIO.h"

#include "designer/panes/PaneProtocol.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopGroupBox.h"

namespace {

IOPane::Geometry digitalIOGeometry()
{
    IOPane::Geometry g;
    g.icon = {224, 124};
    g.functions = {10, 121};
    g.functionsAnchor = IOPane::Geometry::FunctionsAnchor::LeftBottom;
    g.list = QRect(10, 36, 230, 78);
    g.listRowHeight = -1;
    return g;
}

} // namespace

Ctrl_DigitalIO::Ctrl_DigitalIO()
    : IOPane(digitalIOGeometry())
{
    // The buttons sit in the frame's coordinates, kept to its left and
    // bottom edges.
    int const top = GroupBox1()->Top();
    // 121 is a top in the pane's coordinates, so the frame's own top is taken off: a frame at 18
    // would put the buttons at 103. The three lefts 42, 103 and 163 leave a gap of 1 or 0 between
    // buttons 60 wide.
    auto button = [&](char const* name, char const* caption, int left) {
        auto made = GroupBox1()->NewControl<ravik::DesktopBevelButton>(QLatin1String(name), left, 121 - top, 60, 22);
        made->Caption(QLatin1String(caption));
        made->LockLeft(true);
        made->LockTop(false);
        made->LockBottom(true);
        return made;
    };
    btnToggle_ = button("btnToggle", "Toggle", 103);
    btnToggle_->Pressed.AddHandler([this](ravik::DesktopBevelButton& b) { btnToggle_Pressed(b); });
    btnOn_ = button("btnOn", "On", 42);
    btnOn_->Pressed.AddHandler([this](ravik::DesktopBevelButton& b) { btnOn_Pressed(b); });
    btnOff_ = button("btnOff", "Off", 163);
    btnOff_->Pressed.AddHandler([this](ravik::DesktopBevelButton& b) { btnOff_Pressed(b); });
}

std::shared_ptr<CtrlControl> Ctrl_DigitalIO::Get_NewControl()
{
    return std::make_shared<Ctrl_DigitalIO>();
}

void Ctrl_DigitalIO::InitSteps()
{
    BoxData_Init();
    MenuFunctions_Show();
}

void Ctrl_DigitalIO::btnToggle_Pressed(ravik::DesktopBevelButton&)
{
    Cmd_Toggle();
}

void Ctrl_DigitalIO::btnOn_Pressed(ravik::DesktopBevelButton&)
{
    Cmd_On();
}

void Ctrl_DigitalIO::btnOff_Pressed(ravik::DesktopBevelButton&)
{
    Cmd_Off();
}

void Ctrl_DigitalIO::Cmd_On()
{
    Switch("on", "On");
}

void Ctrl_DigitalIO::Cmd_Toggle()
{
    Switch("toggle", "Toggle");
}

void Ctrl_DigitalIO::Cmd_Off()
{
    Switch("off", "Off");
}

void Ctrl_DigitalIO::Switch(char const* method, char const* cmd)
{
    // An unusable driver name drops the press before any call text is built from it.
    if (!DriverNameUsable())
        return;
    // Both routes use the same call text. cmd only labels the message, so the local route ignores
    // it: "On" runs on() and is labelled "On".
    QString const call = PaneProtocol::Call(driverName, QLatin1String(method));
    if (IsLocal()) {
        RunLocalNow(call);
        return;
    }
    PaneProtocol::Send(self(), deviceName, QLatin1String(cmd), call, {{QStringLiteral(":driver"), driverName}});
}
