#pragma once

#include "ravik/ui/DesktopContainer.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ravik {
class DesktopCanvas;
class DesktopLabel;
} // namespace ravik

// A tile of the driver palette: a driver type's 64-pixel icon above its
// name. Dragging the icon starts a drag that carries empty raw data of the
// kind "CAPS" and the icon, and leaves the tile in Globals::ctrlDrag, the
// one channel that tells the drop target which type was dragged. The
// pointer over the tile shows the type's description; a press on the
// tile's own area (not the icon, not the label) raises Pressed; a double
// click anywhere on the tile raises TileDoublePressed.
class Ctrl_PlugIn : public ravik::DesktopContainer {
public:
    static constexpr int DesignWidth = 94;
    static constexpr int DesignHeight = 84;

    Ctrl_PlugIn();

    QString description;
    std::int64_t driverID = 0;
    // The type's name as the device lists it ("mqtt"): the label, and the
    // name a drop offers for the new driver.
    QString name;
    QString group;

    std::shared_ptr<ravik::DesktopLabel> Label1() const { return Label1_; }
    std::shared_ptr<ravik::DesktopCanvas> picIcon() const { return picIcon_; }

    // Starts the drag while the button is still held; always false.
    bool picIcon_MouseDown(ravik::DesktopCanvas& icon, int x, int y);
    bool Event_MouseDown(int x, int y);
    void Event_MouseEnter();

    ravik::Event<void(Ctrl_PlugIn&)> Pressed;
    ravik::Event<void(Ctrl_PlugIn&)> TileDoublePressed;

private:
    std::shared_ptr<ravik::DesktopLabel> Label1_;
    std::shared_ptr<ravik::DesktopCanvas> picIcon_;
};

namespace Globals {

// The palette tile that started the latest drag; nothing clears it.
inline std::shared_ptr<Ctrl_PlugIn> ctrlDrag;

} // namespace Globals
