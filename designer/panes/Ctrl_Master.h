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
namespace qv2core::RI20 {
class Value;
}

// The generic device pane: any driver whose type has no pane of its own.
// It shows the driver's name (red and bold while the driver is the one
// opened last), the type's icon with the type, id and description as
// tooltip, the driver's variables in a "Param" / "Value" list, and a button
// whose menu offers "Read" and the driver's commands ("Available
// Commands"), run by the pane protocol. What a command is answered goes to
// the status line; the list keeps showing the variables.
//
// It is also the scaffold of the panes that have a class of their own: they
// place the standard controls by a PaneLayout and override the menu, its
// own entries (MenuFunctions_Own), the reply handling and the update.
class Ctrl_Master : public CtrlControl, public Ctrl_Interface, public MessageHandler {
public:
    static constexpr int DesignWidth = 250;
    static constexpr int DesignHeight = 150;

    // Where a pane puts the standard controls: its size, the list's size
    // (no list when its width is 0), the left edges of the button and of
    // the icon. The list, the button and the icon stand at top 36, the icon
    // at top 124.
    struct PaneLayout {
        int width = DesignWidth;
        int height = DesignHeight;
        int listWidth = 195;
        int listHeight = 104;
        int buttonLeft = 211;
        int iconLeft = 227;
    };

    Ctrl_Master();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopLabel> fldName() const { return fldName_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopListBox> BoxData() const { return BoxData_; }
    std::shared_ptr<ravik::DesktopCanvas> fldIcon() const { return fldIcon_; }
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions() const { return btnFunctions_; }
    // The link's state beside the name; empty for a driver that is no link.
    std::shared_ptr<ravik::DesktopLabel> fldLink() const { return fldLink_; }
    void ShowLink(QString const& state) override;

    void Init();
    void BoxData_Init();
    virtual void MenuFunctions_Show();
    void btnFunctions_MenuSelected(ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item);
    // Clears the check marks, then: "Available Commands" asks the device for
    // the driver's configuration, the pane's own entries go to
    // MenuFunctions_Own, any other entry is a driver command.
    void MenuFunctions_Action(ravik::DesktopMenuItem& item);
    void BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values);
    void BoxData_RowExpanded(ravik::DesktopListBox& list, int row);

    bool MessageError(std::shared_ptr<RI20::Message> reply) override;
    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

    // What a list shows of a read's result: a map as it is, an array as
    // one row per element ("0", "1", ...) with each element as text,
    // anything else as the row "result".
    static std::shared_ptr<ravik::Dictionary> ResultRows(std::shared_ptr<RI20::Value> const& result);
    // Whether the reply's "cmd" is exactly this command (letter case counts).
    static bool IsCommand(RI20::Message& reply, char const* command);

protected:
    explicit Ctrl_Master(PaneLayout const& layout);

    void Event_Opening() override;
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;
    // The pane's own entries of the function menu; true when the entry was
    // one of them. The generic pane's own entry is "Read".
    virtual bool MenuFunctions_Own(ravik::DesktopMenuItem& item);
    // The menu's last entry, "Available Commands", filled with the driver's
    // functions and macros.
    std::shared_ptr<ravik::DesktopMenuItem> CommandsEntry();
    // A reply to GetConfig: the menu is built again and the button enabled.
    void GetConfigArrived();
    // The name label in the style of the focus: red and bold while the
    // pane has it, else black and plain.
    void ShowFocus();

    std::shared_ptr<MessageHandler> self();

private:
    void CreateControls(PaneLayout const& layout);

    std::shared_ptr<ravik::DesktopLabel> fldName_;
    std::shared_ptr<ravik::DesktopLabel> fldLink_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopListBox> BoxData_;
    std::shared_ptr<ravik::DesktopCanvas> fldIcon_;
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions_;
};
