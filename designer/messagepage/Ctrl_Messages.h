#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/core/Event.h"
#include "ravik/ui/DesktopContainer.h"

#include <QString>

#include <memory>

class CEditData;
class Ctrl_CodeFinal;
class QVBrowser;

namespace qv2core::RI20 {
class Value;
}
namespace ravik {
class DesktopButton;
class DesktopCheckBox;
class DesktopGroupBox;
class DesktopLabel;
class DesktopListBox;
class DesktopMenuItem;
class DesktopPopupMenu;
class DesktopTextField;
class Dictionary;
} // namespace ravik

// The Message page: the stored messages of the designer home (":home.msg")
// and of the drivers of a device, each edited as three script documents
// ("onSend", "onReceive", "onResponse"), saved into the home, installed on a
// driver (at once on the application's own engine, by a device message
// elsewhere), loaded back, sent as a test, renamed, copied, cut, pasted and
// deleted. Device replies come back to MessageReceived and MessageError.
//
// Names from devices and from the user never become script text: device
// requests carry them as members that fixed scripts read ("me.name",
// "drv[me.driverName]"). Device keys and driver names become tree paths
// only when they are plain names.
class Ctrl_Messages : public ravik::DesktopContainer, public MessageHandler {
public:
    static constexpr int DesignWidth = 684;
    static constexpr int DesignHeight = 622;

    Ctrl_Messages();
    ~Ctrl_Messages() override;

    QString const& deviceName() const { return deviceName_; }
    QString const& driverName() const { return driverName_; }

    // Controls.
    std::shared_ptr<ravik::DesktopButton> btnTest() const { return btnTest_; }
    std::shared_ptr<ravik::DesktopButton> btnSave() const { return btnSave_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2() const { return GroupBox2_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceOnline() const { return popDeviceOnline_; }
    std::shared_ptr<ravik::DesktopTextField> fldMessageName() const { return fldMessageName_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceDriver() const { return popDeviceDriver_; }
    std::shared_ptr<ravik::DesktopCheckBox> fldKeepOriginal() const { return fldKeepOriginal_; }
    std::shared_ptr<ravik::DesktopCheckBox> fldKeepMem() const { return fldKeepMem_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popLocation() const { return popLocation_; }
    std::shared_ptr<QVBrowser> BoxMessages() const { return BoxMessages_; }
    std::shared_ptr<ravik::DesktopButton> btnInstall() const { return btnInstall_; }
    std::shared_ptr<ravik::DesktopButton> btnNew() const { return btnNew_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox3() const { return GroupBox3_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceReceiver() const { return popDeviceReceiver_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox4() const { return GroupBox4_; }
    std::shared_ptr<Ctrl_CodeFinal> fldCode() const { return fldCode_; }

    // Control handlers.
    void btnTest_Pressed();
    void btnSave_Pressed();
    void popDeviceOnline_SelectionChanged();
    void fldMessageName_TextChanged();
    void popDeviceDriver_SelectionChanged();
    void popLocation_SelectionChanged();
    bool BoxMessages_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool BoxMessages_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    void BoxMessages_SelectionChanged();
    void BoxMessages_DirectoryChanged(QString const& path);
    void btnInstall_Pressed();
    void btnNew_Pressed();
    std::int64_t fldCode_Data_Close();
    bool fldCode_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool fldCode_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);

    void Event_Opening();
    // Points the pane at the device (key) and driver and fills the popups.
    // Names that are no plain names leave the pane reset.
    void Init(QString const& device, QString const& driver);
    // Empties the form; `all` also the popups and the list.
    void Reset(bool all);

    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    // Commands.
    void Cmd_MessageNew();
    void Cmd_MessageShow(std::shared_ptr<RI20::Message> const& message);
    void Cmd_MessageLoad(QString const& path);
    // True when the message was stored in the home.
    bool Cmd_MessageSave(QString const& path);
    void Cmd_MessageInstall();
    void Cmd_MessageTest();
    void Cmd_MessageDelete(bool askFirst);
    // True when the message went to the copy buffer and the clipboard.
    bool Cmd_MessageCopy();
    void Cmd_MessageCut();
    void Cmd_MessagePaste();
    void Cmd_MessageRename(int row, QString const& oldName, QString const& newName);
    void PopLocation_Show(QString const& location);
    void BoxMessages_Show(QString const& path);
    // Shows the messages installed on the driver of the device as opening
    // the page on them does: the location popup refilled with the driver
    // chosen, the list and the caption on the device. The form keeps what
    // it holds. Nothing for names that are no plain names.
    void ShowInstalled(QString const& device, QString const& driver);
    void Enable_Fields(bool enabled);
    void Enable_ButtonSave();
    // True when the caller may replace or copy the shown scripts.
    bool Check_Saved();

    // A success text for the main window's status line.
    ravik::Event<void(QString const& text)> StatusText;

    // The three document keys, in their fixed order.
    static QStringList const& DocumentKeys();
    // The script of a new document: "{", a line feed, "}".
    static QString EmptyScript();

private:
    void BoxMessages_Init();
    // A completion dictionary of the pane's device tree (whole global tree
    // for the local engine), with the keyword templates.
    std::shared_ptr<ravik::Dictionary> deviceAutoDict() const;
    // The completion dictionary of a driver's node, without templates;
    // nullptr when it cannot be named.
    std::shared_ptr<ravik::Dictionary> driverAutoDict(QString const& device, QString const& driver) const;
    // Compiles the open documents in their order into `into` (when given)
    // and, for Install, marks each compiled one saved; false at the first
    // document that does not compile (its errors are shown).
    bool compileDocuments(RI20::Value* into, bool markSaved);
    // Whether the install and test choices are made; a box says so if not.
    bool choicesMade();
    void installLocally(QString const& driver, QString const& name, std::shared_ptr<RI20::Value> const& compiled);
    void loadLocally(QString const& driver, QString const& name);
    std::shared_ptr<MessageHandler> self();
    QString selectedText(ravik::DesktopPopupMenu const& popup) const;
    void onMessageDelete(RI20::Message& reply);
    void onMessageInstall(std::shared_ptr<RI20::Message> const& reply);
    void onMessageLoad(RI20::Message& reply);
    void onMessageRename(RI20::Message& reply);
    void onRefreshDriver(RI20::Message& reply);
    // Runs ":drv.sys.saveHome"; a failure is shown.
    static void saveHome();

    QString deviceName_;
    QString driverName_;
    bool isSetControl = false;
    bool opened_ = false;

    std::shared_ptr<ravik::DesktopButton> btnTest_;
    std::shared_ptr<ravik::DesktopButton> btnSave_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2_;
    std::shared_ptr<ravik::DesktopLabel> Label8_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceOnline_;
    std::shared_ptr<ravik::DesktopLabel> Label2_;
    std::shared_ptr<ravik::DesktopTextField> fldMessageName_;
    std::shared_ptr<ravik::DesktopLabel> Label10_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceDriver_;
    std::shared_ptr<ravik::DesktopCheckBox> fldKeepOriginal_;
    std::shared_ptr<ravik::DesktopCheckBox> fldKeepMem_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopLabel> Label7_;
    std::shared_ptr<ravik::DesktopPopupMenu> popLocation_;
    std::shared_ptr<QVBrowser> BoxMessages_;
    std::shared_ptr<ravik::DesktopButton> btnInstall_;
    std::shared_ptr<ravik::DesktopButton> btnNew_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox3_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceReceiver_;
    std::shared_ptr<ravik::DesktopLabel> Label9_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox4_;
    std::shared_ptr<Ctrl_CodeFinal> fldCode_;
};
