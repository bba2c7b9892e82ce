/*
 * Adds a bus scan to the standard list and function menu: the button sends scan() to the driver
 * and names this pane as the receiver of the reply, whose values ShowValues puts in the list.
 */
#include "designer/panes/Ctrl_I2C.h"

#include "designer/app/Commands.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopGroupBox.h"

namespace {

IOPane::Geometry i2cGeometry()
{
    IOPane::Geometry g;
    g.icon = {227, 124};
    g.functions = {211, 36};
    g.functionsAnchor = IOPane::Geometry::FunctionsAnchor::RightBottom;
    // The list ends at 175, which leaves the column from 183 to 243 for the Scan button.
    g.list = QRect(10, 36, 165, 104);
    g.listRowHeight = 18;
    return g;
}

} // namespace

Ctrl_I2C::Ctrl_I2C()
    : IOPane(i2cGeometry())
{
    btnScan_ = GroupBox1()->NewControl<ravik::DesktopButton>(QStringLiteral("btnScan"), 183, 92 - GroupBox1()->Top(), 60, 20);
    btnScan_->Caption(QStringLiteral("Scan"));
    btnScan_->LockLeft(true);
    btnScan_->LockTop(true);
    btnScan_->Pressed.AddHandler([this](ravik::DesktopButton& button) { btnScan_Pressed(button); });
}

std::shared_ptr<CtrlControl> Ctrl_I2C::Get_NewControl()
{
    return std::make_shared<Ctrl_I2C>();
}

void Ctrl_I2C::InitSteps()
{
    BoxData_Init();
    MenuFunctions_Show();
}

void Ctrl_I2C::btnScan_Pressed(ravik::DesktopButton&)
{
    // With an unusable driver name the press does nothing.
    if (DriverNameUsable())
        Commands::Cmd_SimpleMessage(deviceName, driverName, QStringLiteral("scan()"), self(), QStringLiteral("result"));
}
