#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

#include <memory>

namespace ravik {

class BevelButtonWidget;
class DesktopMenuItem;
class Picture;

// The framework's bevel button: an icon and a caption on a square button,
// optionally with a drop-down menu. With a menu and a menu style other than
// None a press opens the menu and reports the entry chosen (MenuSelected);
// otherwise a press raises Pressed. A caption placed above or below the icon
// shows only when the button is tall enough for both.
class DesktopBevelButton : public DesktopUIControl, public FontSettings {
public:
    enum class CaptionPositions { Normal = 0, Right = 1, Left = 2, Above = 3, Below = 4 };
    enum class MenuStyles { None = 0, Normal = 1, Right = 2 };
    enum class ButtonStyles { PushButton = 0, Toggles = 1, Sticky = 2 };

    DesktopBevelButton();

    QString Caption() const;
    void Caption(QString const& caption);
    CaptionPositions CaptionPosition() const { return captionPosition_; }
    void CaptionPosition(CaptionPositions position);
    std::shared_ptr<Picture> const& Icon() const { return icon_; }
    void Icon(std::shared_ptr<Picture> icon);
    std::shared_ptr<DesktopMenuItem> const& Menu() const { return menu_; }
    void Menu(std::shared_ptr<DesktopMenuItem> menu) { menu_ = std::move(menu); }
    MenuStyles MenuStyle() const { return menuStyle_; }
    void MenuStyle(MenuStyles style);
    ButtonStyles ButtonStyle() const { return buttonStyle_; }
    void ButtonStyle(ButtonStyles style) { buttonStyle_ = style; }
    // The selected (pressed-in) look.
    bool Value() const { return value_; }
    void Value(bool value);

    // As if the user clicked the button; nothing happens while it is disabled.
    void Press();

    Event<void(DesktopBevelButton&)> Pressed;
    Event<void(DesktopBevelButton&, std::shared_ptr<DesktopMenuItem>)> MenuSelected;

protected:
    void sizeChanged(QSize oldSize) override;

private:
    friend class BevelButtonWidget;
    BevelButtonWidget* button() const;
    void clicked();
    void applyLook();

    std::shared_ptr<Picture> icon_;
    std::shared_ptr<DesktopMenuItem> menu_;
    CaptionPositions captionPosition_ = CaptionPositions::Normal;
    MenuStyles menuStyle_ = MenuStyles::None;
    ButtonStyles buttonStyle_ = ButtonStyles::PushButton;
    bool value_ = false;
};

} // namespace ravik
