#pragma once

#include "ravik/core/Color.h"
#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopSeparator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ravik {
class DesktopBevelButton;
class DesktopMenuItem;
class DesktopSlider;
class Picture;
} // namespace ravik

class conBtn;

// The toolbar of a window: button, separator and slider items in a left
// group packed against the left edge, a centre group centred in the pane
// and a right group packed against the right edge. The window adds items in
// display order per side, then lays them out with Tools_Show; the pane lays
// itself out again whenever its size changes. Items are addressed by side
// (0 left, 1 centre, 2 right) and position within the side, separators and
// sliders counted; presses and menu choices are reported with the caption
// the button was added with.
class Ctrl_ToolPane : public ravik::DesktopContainer {
public:
    Ctrl_ToolPane();

    std::int64_t margainLeft = 0;
    std::int64_t margainRight = 0;

    std::shared_ptr<ravik::DesktopSeparator> const& Separator1() const { return separator1_; }

    void AddLeftButton(QString const& caption, std::shared_ptr<ravik::Picture> icon, std::int64_t menuStyle,
                       std::shared_ptr<ravik::DesktopMenuItem> menu);
    void AddCenterButton(QString const& caption, std::shared_ptr<ravik::Picture> icon, std::int64_t menuStyle,
                         std::shared_ptr<ravik::DesktopMenuItem> menu);
    void AddRightButton(QString const& caption, std::shared_ptr<ravik::Picture> icon, std::int64_t menuStyle,
                        std::shared_ptr<ravik::DesktopMenuItem> menu);
    void AddLeftSeparator();
    void AddCenterSeparator();
    void AddRightSeparator();
    // The second argument is accepted and not applied: the slider starts at 0.
    void AddCenterSlider(QString const& caption, std::int64_t value);

    void Tools_Show();
    void Tools_Reset();

    // Each acts only on a button item at an existing position of side 0, 1
    // or 2, and lays nothing out again.
    void ChangeIcon(std::int64_t side, std::int64_t index, std::shared_ptr<ravik::Picture> icon);
    void ChangeText(std::int64_t side, std::int64_t index, QString const& text);
    void ChangeTextColor(std::int64_t side, std::int64_t index, ravik::Color color);
    void ChangeIconSelection(std::int64_t side, std::int64_t index, bool selected);
    void ChangeEnabled(std::int64_t side, std::int64_t index, bool enabled);
    void ChangeVisible(std::int64_t side, std::int64_t index, bool visible);

    // The items of side 0, 1 or 2 as they stand: how many, and the button
    // at a position (nullptr for a separator, a slider or no such item).
    std::int64_t ItemCount(std::int64_t side) const;
    conBtn const* ButtonAt(std::int64_t side, std::int64_t index) const;

    ravik::Event<void(Ctrl_ToolPane&, QString const& caption)> Pressed;
    ravik::Event<void(Ctrl_ToolPane&, QString const& caption, std::shared_ptr<ravik::DesktopMenuItem> item)>
        MenuSelected;
    ravik::Event<void(Ctrl_ToolPane&, QString const& name, std::int64_t value)> SliderChanged;

private:
    using Items = std::vector<std::shared_ptr<ravik::DesktopContainer>>;

    void Event_Opening() {}
    void Event_Resized() {}
    void Event_Resizing() { Tools_Show(); }
    void Tools_Clear();
    void Event_Pressed(ravik::DesktopBevelButton& button);
    void Event_MenuSelected(ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item);
    void Event_Slider(ravik::DesktopSlider& slider);

    void addButton(Items& items, QString const& caption, std::shared_ptr<ravik::Picture> icon, std::int64_t menuStyle,
                   std::shared_ptr<ravik::DesktopMenuItem> menu);
    void addSeparator(Items& items);
    void place(ravik::DesktopContainer& item);
    Items* side(std::int64_t code);
    conBtn* buttonAt(std::int64_t side, std::int64_t index);

    std::int64_t offset = 0;
    Items arrayLeft;
    Items arrayRight;
    Items arrayCenter;
    std::shared_ptr<ravik::DesktopSeparator> separator1_;
};
