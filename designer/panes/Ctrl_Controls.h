#pragma once

#include "designer/panes/RowsPage.h"

#include <QString>

#include <memory>
#include <vector>

class ControlsFollower;
class CtrlControl;

namespace ravik {
class Dictionary;
}

// The Control page: one device pane per driver of the device opened in the
// main window, made by the catalogue from the driver's type (Init), placed
// left to right in rows 5 pixels apart that wrap at the frame's width and
// scroll by pane heights. Fresh driver values reach the panes through
// Update; while the page is shown its panes follow their drivers
// (ControlsFollower). What the panes have to say for the status line comes
// out of StatusText.
class Ctrl_Controls : public RowsPage {
public:
    static constexpr int DesignWidth = 428;
    static constexpr int DesignHeight = 378;

    Ctrl_Controls();

    // The panes in the order they were made, which is the layout order.
    std::vector<std::shared_ptr<CtrlControl>> arrayCtrl;

    // Rebuilds the page for the device: a pane for every driver of its
    // driver map (the local engine's "drv", else its mirror entry), with the
    // type's name from driverTypes (type name to type id); the pane of
    // `driver` (letter case ignored) gets the focus mark.
    void Init(QString const& device, std::shared_ptr<ravik::Dictionary> const& driverTypes, QString const& driver);
    // Closes every pane, disables the scroll bar at 0 and shows the logo.
    void Reset();
    // Hands fresh values to the panes. A driver name: the focus route, which
    // marks that driver's pane and hands it the driver's variables from the
    // value tree, unmarking every other pane. No driver name: the report
    // route, which hands each reported driver's values to its pane; values
    // are {"driver": name, "var": values} or {name: values, ...}.
    // NilObjectException for no driver name and no values.
    void Update(QString const& device, QString const& driver, std::shared_ptr<ravik::Dictionary> const& values);
    // Shows the state of the driver's link on its pane (CtrlControl::ShowLink).
    void ShowLink(QString const& device, QString const& driver, QString const& state);

    std::shared_ptr<CtrlControl> NewControl(QString const& device, QString const& driver, QString const& typeName,
                                            std::shared_ptr<ravik::Dictionary> const& entry);
    void Cmd_ControlsShow();

    ravik::Event<void(QString const& text)> StatusText;

protected:
    void Layout() override;

private:
    std::shared_ptr<ControlsFollower> follower_;
};
