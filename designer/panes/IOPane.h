#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/panes/CtrlControl.h"
#include "ravik/ui/DesktopListBox.h"

#include <QRect>
#include <QString>

#include <memory>

namespace ravik {
class DesktopBevelButton;
class DesktopCanvas;
class DesktopGroupBox;
class DesktopLabel;
class DesktopMenuItem;
class DesktopUIControl;
} // namespace ravik
namespace qv2core::RI20 {
class Value;
}

// What the six input/output panes (clock, analog input and output, digital
// pin, I2C bus, motor) share: the name label with the focus highlight, the
// frame, the type's icon with its tooltip, the function button with "Read"
// and "Available Commands", the optional Param/Value list, the reply
// handling and the factory. A pane class gives its geometry and overrides
// only the hooks below where it differs.
//
// Driver names go into script text only when they are plain names: a pane
// whose driver name is not one sends and runs nothing and says so.
class IOPane : public CtrlControl, public Ctrl_Interface, public MessageHandler {
public:
    // Where the common controls sit, in the pane's coordinates.
    struct Geometry {
        int width = 250;
        int height = 150;
        QRect groupBox{0, 18, 250, 132};
        QPoint name{10, 4};
        QPoint icon;
        QPoint functions;
        // The anchors of the function button: right and bottom, left and
        // bottom, or top and right.
        enum class FunctionsAnchor { RightBottom, LeftBottom, TopRight } functionsAnchor = FunctionsAnchor::RightBottom;
        // An empty rectangle: the pane has no list.
        QRect list;
        int listRowHeight = -1;
        // False: the list lies in the pane itself, outside the frame.
        bool listInFrame = true;
    };

    explicit IOPane(Geometry const& geometry);

    std::shared_ptr<ravik::DesktopLabel> fldName() const { return fldName_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopCanvas> fldIcon() const { return fldIcon_; }
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions() const { return btnFunctions_; }
    // nullptr in the panes without a list.
    std::shared_ptr<ravik::DesktopListBox> BoxData() const { return BoxData_; }

    void Init();
    void BoxData_Init();
    void MenuFunctions_Show();
    void btnFunctions_MenuSelected(ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item);
    void MenuFunctions_Action(ravik::DesktopMenuItem& item);
    // The list panes' show hook: the values as the list's rows.
    virtual void BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values);
    void BoxData_RowExpanded(ravik::DesktopListBox& list, int row);

    bool MessageError(std::shared_ptr<RI20::Message> reply) override;
    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

    // What a reply's result becomes for a show hook: a map's entries, an
    // array's elements as texts under "0", "1", ..., anything else under
    // "result".
    static std::shared_ptr<ravik::Dictionary> ReplyDictionary(std::shared_ptr<RI20::Value> const& result);

protected:
    void Event_Opening() override;
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;

    // The pane's own start-up steps after the common header.
    virtual void InitSteps() = 0;
    // Whether the function menu starts with "Read" and a separator.
    virtual bool HasReadItem() const { return true; }
    // "Read" of the function menu.
    virtual void ReadRequest();
    // The control that takes the keyboard focus with the highlight; nullptr
    // for none.
    virtual ravik::DesktopUIControl* FocusTarget() const { return BoxData_.get(); }
    // True while the user types into a field of the pane: the highlight
    // then leaves the keyboard where it is.
    virtual bool KeepsKeyboard() const { return false; }
    // Shows values of the Update event or of a reply.
    virtual void ShowValues(std::shared_ptr<ravik::Dictionary> const& values) = 0;
    // Whether the pane's list shows the driver's variables: what a command
    // is answered then goes to the status line, and the rows stay.
    virtual bool ListsDriverState() const { return false; }

    std::shared_ptr<MessageHandler> self();
    // Whether the driver name may go into script text; says so when not.
    bool DriverNameUsable();
    // Runs the driver call at once on the application's engine; an error
    // result is written to the application log.
    void RunLocalNow(QString const& call);
    // Whether the pane's device is the application's own engine.
    bool IsLocal() const;
    // Whether the reply answers the command (letter case counts).
    static bool RepliesTo(RI20::Message& reply, char const* cmd);

private:
    void CreateCommonControls(Geometry const& geometry);

    std::shared_ptr<ravik::DesktopLabel> fldName_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopListBox> BoxData_;
    std::shared_ptr<ravik::DesktopCanvas> fldIcon_;
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions_;
};
