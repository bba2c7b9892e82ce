#pragma once

#include "designer/panes/Ctrl_Master.h"
#include "ravik/core/Color.h"

#include <QString>

#include <memory>
#include <vector>

class DesktopColorPickerTag;
namespace ravik {
class DesktopMenuItem;
class DesktopTextField;
class Graphics;
} // namespace ravik

// The pane of an addressable LED strip: the strip's LEDs in the colours the
// device reported, as a grid of squares (rows from the top, each from the
// left) or, for ring strips, as circles on a ring (clockwise from the top),
// one LED in its centre if the user names one. The function menu switches
// between the two. A click on an LED opens the colour panel; the colour
// chosen is set on the device, which is then read again to show it.
class Ctrl_WS2812 : public Ctrl_Master {
public:
    static constexpr int PaneWidth = 161;
    // Most LEDs the pane takes from a device's values.
    static constexpr int MaxLeds = 4096;

    Ctrl_WS2812();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopCanvas> pane() const { return pane_; }
    std::shared_ptr<DesktopColorPickerTag> ColorPicker1() const { return ColorPicker1_; }
    // The number of the LED in the ring's centre; shown in the ring layout.
    std::shared_ptr<ravik::DesktopTextField> fldCenterLed() const { return fldCenterLed_; }

    // The two layouts, as the function menu names them.
    static inline QString const GridStyle = QStringLiteral("Grid");
    static inline QString const CircularStyle = QStringLiteral("Circular");
    // Where the centre field's text is kept between panes.
    static inline QString const CenterLedPreference = QStringLiteral("fldCenterLed");

    int ledCount = 0;
    int numCols = 0;
    int numRows = 0;
    int pixelSize = 0;
    std::vector<ravik::Color> colors;
    QString styleType = GridStyle;
    // The LED drawn in the ring's centre; -1 (or any number that is no LED)
    // for none.
    int centerLed = -1;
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

    // The ring: each LED a circle of the grid's square size, its bounding
    // square's corner given here, on a ring through the canvas's centre;
    // the centre LED, if any, in the middle. In drawing order.
    struct RingSpot {
        int led;
        int left;
        int top;
    };
    std::vector<RingSpot> RingSpots(int width, int height);
    void DrawCircular(ravik::Graphics& g, int width, int height);
    // The LED whose circle holds the point (of overlapping circles the one
    // drawn last, which shows on top); -1 where there is none.
    int LedAtCircular(int x, int y);
    void ClickCircular(int x, int y);
    static double Pi() { return 3.14159265358979; }
    // Each component 0 to 254.
    static ravik::Color GetRandomColor();
    // Sets the LED's colour on the device (the desktop's own engine has no
    // strip of its own here: nothing happens for it).
    void Cmd_ColorChange(int led, ravik::Color colour);

    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

    void MenuFunctions_Show() override;

protected:
    void Event_Opening() override;
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;
    bool MenuFunctions_Own(ravik::DesktopMenuItem& item) override;

private:
    bool circular() const;
    void pane_Paint(ravik::Graphics& g);
    bool pane_MouseDown(int x, int y);
    void fldCenterLed_FocusLost();
    void ColorPicker1_ColorSelected(ravik::Color colour);
    // The colour panel for the LED, preset to its colour.
    void pickColour(int led);
    // The centre LED as the field's text gives it: its whole number, -1
    // for a text that is none.
    void takeCenterLed();

    std::shared_ptr<ravik::DesktopCanvas> pane_;
    std::shared_ptr<ravik::DesktopTextField> fldCenterLed_;
    std::shared_ptr<DesktopColorPickerTag> ColorPicker1_;
    std::shared_ptr<ravik::DesktopMenuItem> gridItem_;
    std::shared_ptr<ravik::DesktopMenuItem> circularItem_;
};
