#pragma once

#include "designer/panes/Ctrl_Master.h"
#include "ravik/core/Variant.h"

#include <QString>

#include <memory>

namespace ravik {
class DesktopHTMLViewer;
}

// The pane of a device's GPS receiver: the driver's values, and the
// position they give on a static map fetched into the pane's HTML viewer.
// The map service's key is the user's secret ("GoogleApiKey"), kept in the
// credential store; without it the viewer says where to enter it. "Show
// Map" opens a larger map in the web page window.
class Ctrl_GPS : public Ctrl_Master {
public:
    static constexpr int PaneWidth = 400;

    // What the viewer shows without a key or without a valid position, and
    // the status text that goes with the missing key.
    static QString const MissingKeyPage;
    static QString const NoValidDataPage;
    static QString const MissingKeyStatus;

    Ctrl_GPS();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopHTMLViewer> HTMLViewer1() const { return HTMLViewer1_; }

    void MenuFunctions_Show() override;

    // The map key as stored; the empty text when none is.
    static QString MapKey();
    // Asks for the map key as a secret; an answer that is empty or the
    // untouched invitation stores nothing.
    void Cmd_AskKey();

    // Whether the position lies on the map: latitude -90 to 90, longitude
    // -180 to 180, both numbers.
    static bool IsValidPosition(ravik::Variant const& latitude, ravik::Variant const& longitude);

    // The address the viewer was last told to load (it carries the key:
    // never shown).
    QString const& MapAddress() const { return mapAddress_; }

protected:
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;
    void Event_Read(std::shared_ptr<ravik::Dictionary> const& values) override;
    bool MenuFunctions_Own(ravik::DesktopMenuItem& item) override;

private:
    // Loads the missing-key page and sets the status text.
    void ShowMissingKey();
    void LoadMap();

    std::shared_ptr<ravik::DesktopHTMLViewer> HTMLViewer1_;
    QString mapAddress_;
};
