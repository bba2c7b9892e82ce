#pragma once

#include "designer/composer/ComposedMessage.h"
#include "designer/core/MessageHandler.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopSeparator.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"

#include <QString>

#include <memory>

namespace ravik {
class DesktopMenuItem;
}

// The message composer: one free engine message written by hand (its
// receiver, command and three scripts), sent to any device, opened from the
// value tree and stored again. The driver list opens it for one driver of
// one device (Init_New); there is one such window at a time
// (DesktopWindow::Implicit).
//
// Reads of the value tree here create nothing: paths typed by the user and
// names from devices are looked up without adding entries.
class winMessenger : public ravik::DesktopWindow, public MessageHandler {
public:
    winMessenger();

    // The device key ("<project>_<device>") and driver the window was
    // prepared for, the save mode ("New" or "Event") and the path of that
    // device's driver map (":drv." for the local engine, else
    // ":dev.<key>.drv").
    QString deviceName;
    QString driverName;
    QString messageEditType;
    QString pathDrivers;

    // Prepares the window for a new message to a driver of a device; the
    // typed texts stay.
    void Init_New(QString const& device, QString const& driver);
    // Prepares the window for the message stored at the path, in the event
    // save mode; an empty path changes nothing.
    void Init_Event(QString const& device, QString const& driver, QString const& path);

    // Shows the message stored at the path of fldMessagePath.
    void Show_Message();
    void Cmd_OpenMessage() { Show_Message(); }
    // Builds a new message from the fields and sends it; replies come to
    // this window.
    void Cmd_SendMessage();
    // Save and Save As: by the save mode, and in the mode "New" by the path
    // (below ":home.smsg" system data, anything else a driver event).
    void Cmd_SaveMessage();
    // Stores the composed message as an event of the window's driver: at a
    // local path directly, at a device path through a carrier message.
    void Cmd_SaveEvent();
    // Stores the composed message below ":home.smsg" of the local engine.
    void Cmd_SaveData();
    // Asks the window's device for the configuration of the driver, whose
    // reply refreshes that driver's mirror. The local engine's tree is live:
    // nothing is sent for it.
    void Cmd_GetConfig(QString const& driver);

    // The receiver pickers.
    void PopDevices_Show();
    void PopProject_Show(QString const& user);
    void PopDevice_Show(QString const& project);
    void PopDriver_Show(QString const& device);
    // True when one of the box's rows already has the text.
    static bool Field_CheckUnique(ravik::DesktopComboBox const& box, QString const& text);

    // The script areas' context menu: the drivers of the window's device,
    // each with the commands the receiver's device has for it, then
    // "Get Config".
    void PopContextual_Show(ravik::DesktopMenuItem& base);

    // MessageHandler: a reply changes nothing here; an error reply is shown
    // by the reply dispatch.
    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    bool _FileClose_Action();

    // The controls.
    std::shared_ptr<ravik::DesktopGroupBox> const& GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label1() const { return Label1_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label3() const { return Label3_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label4() const { return Label4_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldUser() const { return fldUser_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldProject() const { return fldProject_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldDevice() const { return fldDevice_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label7() const { return Label7_; }
    std::shared_ptr<ravik::DesktopSeparator> const& Separator1() const { return Separator1_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popDeviceOnline() const { return popDeviceOnline_; }
    std::shared_ptr<ravik::DesktopGroupBox> const& GroupBox2() const { return GroupBox2_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label5() const { return Label5_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldCmd() const { return fldCmd_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label2() const { return Label2_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldDriver() const { return fldDriver_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label6() const { return Label6_; }
    std::shared_ptr<ravik::DesktopButton> const& btnSaveMessage() const { return btnSaveMessage_; }
    std::shared_ptr<ravik::DesktopTabPanel> const& TabPanel1() const { return TabPanel1_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldOnReceive() const { return fldOnReceive_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldOnResponse() const { return fldOnResponse_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldOnSend() const { return fldOnSend_; }
    std::shared_ptr<ravik::DesktopButton> const& btnSendMessage() const { return btnSendMessage_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldMessagePath() const { return fldMessagePath_; }
    std::shared_ptr<ravik::DesktopButton> const& btnOpenMessage() const { return btnOpenMessage_; }
    std::shared_ptr<ravik::DesktopButton> const& btnSaveAs() const { return btnSaveAs_; }

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    void Event_Closing() {}
    void Event_Opening() {}

    // Event handlers.
    void fldUser_TextChanged(ravik::DesktopComboBox& box);
    void fldProject_TextChanged(ravik::DesktopComboBox& box);
    void fldDevice_TextChanged(ravik::DesktopComboBox& box);
    void popDeviceOnline_SelectionChanged(ravik::DesktopPopupMenu& popup);
    void btnSaveMessage_Pressed() { Cmd_SaveMessage(); }
    void btnSendMessage_Pressed() { Cmd_SendMessage(); }
    void btnOpenMessage_Pressed() { Cmd_OpenMessage(); }
    void btnSaveAs_Pressed() { Cmd_SaveMessage(); }
    bool ScriptArea_ConstructContextualMenu(ravik::DesktopTextArea& area, ravik::DesktopMenuItem& base);
    bool ScriptArea_ContextualMenuItemSelected(ravik::DesktopTextArea& area, ravik::DesktopMenuItem& item);

    // The fields as the message takes them.
    ComposedTexts texts() const;
    // The window as the reply target of its messages.
    std::shared_ptr<MessageHandler> replyTarget();
    // The drivers of the window's device, by name, in ascending order.
    QStringList deviceDrivers() const;

    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopLabel> Label1_;
    std::shared_ptr<ravik::DesktopLabel> Label3_;
    std::shared_ptr<ravik::DesktopLabel> Label4_;
    std::shared_ptr<ravik::DesktopComboBox> fldUser_;
    std::shared_ptr<ravik::DesktopComboBox> fldProject_;
    std::shared_ptr<ravik::DesktopComboBox> fldDevice_;
    std::shared_ptr<ravik::DesktopLabel> Label7_;
    std::shared_ptr<ravik::DesktopSeparator> Separator1_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceOnline_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2_;
    std::shared_ptr<ravik::DesktopLabel> Label5_;
    std::shared_ptr<ravik::DesktopTextField> fldCmd_;
    std::shared_ptr<ravik::DesktopLabel> Label2_;
    std::shared_ptr<ravik::DesktopComboBox> fldDriver_;
    std::shared_ptr<ravik::DesktopLabel> Label6_;
    std::shared_ptr<ravik::DesktopButton> btnSaveMessage_;
    std::shared_ptr<ravik::DesktopTabPanel> TabPanel1_;
    std::shared_ptr<ravik::DesktopTextArea> fldOnReceive_;
    std::shared_ptr<ravik::DesktopTextArea> fldOnResponse_;
    std::shared_ptr<ravik::DesktopTextArea> fldOnSend_;
    std::shared_ptr<ravik::DesktopButton> btnSendMessage_;
    std::shared_ptr<ravik::DesktopTextField> fldMessagePath_;
    std::shared_ptr<ravik::DesktopButton> btnOpenMessage_;
    std::shared_ptr<ravik::DesktopButton> btnSaveAs_;
};
