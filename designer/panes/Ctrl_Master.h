#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/panes/CtrlControl.h"

#include <memory>

namespace ravik {
class DesktopBevelButton;
class DesktopCanvas;
class DesktopGroupBox;
class DesktopLabel;
class DesktopListBox;
class DesktopMenuItem;
} // namespace ravik

// The generic device pane: any driver whose type has no pane of its own.
// It shows the driver's name (red and bold while the driver is the one
// opened last), the type's icon with the type, id and description as
// tooltip, the driver's variables or the result of the last command in a
// "Param" / "Value" list, and a button whose menu offers "Read" and the
// driver's commands ("Available Commands"), run by the pane protocol.
class Ctrl_Master : public CtrlControl, public Ctrl_Interface, public MessageHandler {
public:
    static constexpr int DesignWidth = 250;
    static constexpr int DesignHeight = 150;

    Ctrl_Master();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopLabel> fldName() const { return fldName_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopListBox> BoxData() const { return BoxData_; }
    std::shared_ptr<ravik::DesktopCanvas> fldIcon() const { return fldIcon_; }
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions() const { return btnFunctions_; }

    void Init();
    void BoxData_Init();
    void MenuFunctions_Show();
    void btnFunctions_MenuSelected(ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item);
    void MenuFunctions_Action(ravik::DesktopMenuItem& item);
    void BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values);
    void BoxData_RowExpanded(ravik::DesktopListBox& list, int row);

    bool MessageError(std::shared_ptr<RI20::Message> reply) override;
    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

protected:
    void Event_Opening() override;
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;

private:
    std::shared_ptr<MessageHandler> self();
    void CreateControls();

    std::shared_ptr<ravik::DesktopLabel> fldName_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopListBox> BoxData_;
    std::shared_ptr<ravik::DesktopCanvas> fldIcon_;
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions_;
};
