#pragma once

#include "designer/panes/Ctrl_Master.h"
#include "ravik/core/Color.h"

#include <QString>

#include <memory>
#include <vector>

class DesktopColorPickerTag;
namespace ravik {
class Graphics;
}

// The pane of an addressable LED strip: the strip's LEDs as a grid of
// squares in the colours the device reported, rows from the top, each from
// the left. A click on an LED opens the colour panel; the colour chosen is
// set on the device, which is then read again to show it.
class Ctrl_WS2812 : public Ctrl_Master {
public:
    static constexpr int PaneWidth = 161;
    // Most LEDs the pane takes from a device's values.
    static constexpr int MaxLeds = 4096;

    Ctrl_WS2812();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopCanvas> pane() const { return pane_; }
    std::shared_ptr<DesktopColorPickerTag> ColorPicker1() const { return ColorPicker1_; }

    int ledCount = 0;
    int numCols = 0;
    int numRows = 0;
    int pixelSize = 0;
    std::vector<ravik::Color> colors;
    int spacer = 2;

    // Takes the LED colours from the driver's values: the arrays "red",
    // "green" and "blue", one element per LED, as many LEDs as "blue" has
    // (at most MaxLeds); components outside 0 to 255 are clamped.
    void Update_Colors(std::shared_ptr<ravik::Dictionary> const& values);
    // The grid shape and the square size for the canvas size.
    void CalculateGrid(int width, int height);
    void DrawGrid(ravik::Graphics& g, int width, int height);
    void Draw_Leds(ravik::Graphics& g);
    // The LED under a point of the canvas (each square owns the gap to its
    // right and below); -1 where there is none.
    int LedAt(int x, int y) const;
    // Opens the colour panel for the LED under the point.
    void ClickGrid(int x, int y);
    // Sets the LED's colour on the device (the desktop's own engine has no
    // strip of its own here: nothing happens for it).
    void Cmd_ColorChange(int led, ravik::Color colour);

    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

protected:
    void Event_Opening() override;
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;

private:
    void pane_Paint(ravik::Graphics& g);
    bool pane_MouseDown(int x, int y);
    void ColorPicker1_ColorSelected(ravik::Color colour);

    std::shared_ptr<ravik::DesktopCanvas> pane_;
    std::shared_ptr<DesktopColorPickerTag> ColorPicker1_;
};
