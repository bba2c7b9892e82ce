#pragma once

#include "designer/panes/Ctrl_Master.h"

#include <QString>

#include <memory>

namespace ravik {
class DesktopProgressWheel;
class DesktopTextField;
class Graphics;
} // namespace ravik

// The pane of a device's Wi-Fi driver: the device scans for wireless
// networks (listed with a bar for their signal level), joins the network
// selected in the list with the password typed below it, or leaves it. The
// password last used for a network is kept in the credential store and
// offered again when the network is selected; a click on the icon shows or
// masks the password field.
class Ctrl_Wifi : public Ctrl_Master {
public:
    Ctrl_Wifi();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopProgressWheel> btnWait() const { return btnWait_; }
    std::shared_ptr<ravik::DesktopLabel> Label1() const { return Label1_; }
    std::shared_ptr<ravik::DesktopTextField> fldPassword() const { return fldPassword_; }

    void MenuFunctions_Show() override;
    // The driver's values sorted by their value's text.
    void BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values);

    // The three device requests, each answered to this pane.
    void Cmd_Scan();
    // Stores the password for the selected network and sends it with the
    // network's name; nothing at all without a selected row.
    void Cmd_Connect();
    void Cmd_Disconnect();

    // The width of the signal bar drawn in a cell of that width for the
    // cell's text; 0 for no bar (no number, 0, a text longer than four
    // characters, a level of 127 or more).
    static double SignalBarWidth(QString const& text, int cellWidth);

    bool MessageError(std::shared_ptr<RI20::Message> reply) override;
    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

protected:
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;
    bool MenuFunctions_Own(ravik::DesktopMenuItem& item) override;

private:
    void Event_Opening() override;
    void BoxData_SelectionChanged();
    bool BoxData_PaintCellBackground(ravik::Graphics& g, int row, int column);
    bool fldIcon_MouseDown();

    std::shared_ptr<ravik::DesktopProgressWheel> btnWait_;
    std::shared_ptr<ravik::DesktopLabel> Label1_;
    std::shared_ptr<ravik::DesktopTextField> fldPassword_;
    // The list shows the networks of the last scan, not the driver's values.
    bool listsNetworks_ = false;
};
