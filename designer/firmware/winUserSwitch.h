#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopSeparator.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"

#include <QString>

#include <memory>

// The user switch dialog, for one device key. For the application's own
// engine it switches the application to another known account; for any
// other device it sends the device a script that sets its user, project,
// device name and password and restarts it. The caller shows it modally
// after Init and reads Globals_lib.dState: "Ok" (handed on), "Restore", or
// the empty text (Cancel); closing it otherwise leaves the result alone.
//
// The password rows lie below the group of names; the dialog opens tall
// enough to show them, and they stay at its lower edge when it grows.
class winUserSwitch : public ravik::DesktopWindow, public MessageHandler {
public:
    winUserSwitch();

    // The height the dialog opens at, and its smallest: the password rows
    // and a margin below them.
    static constexpr int OpeningHeight = 246;

    // The device key the dialog was opened for, and the user it showed then.
    QString deviceName;
    QString oldUser;

    void Init(QString const& device, bool offerRestore);
    void Cmd_Save();

    void btnRestore_Pressed();
    void btnCancel_Pressed();
    void btnSave_Pressed();
    void AddMenuHandlers();
    bool _FileClose_Action();

    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    std::shared_ptr<ravik::DesktopGroupBox> const& GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldDevice() const { return fldDevice_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldProject() const { return fldProject_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldUser() const { return fldUser_; }
    std::shared_ptr<ravik::DesktopButton> const& btnRestore() const { return btnRestore_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }
    std::shared_ptr<ravik::DesktopButton> const& btnSave() const { return btnSave_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldPasswordNew() const { return fldPasswordNew_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldPasswordOld() const { return fldPasswordOld_; }

private:
    void CreateControls();
    std::shared_ptr<ravik::DesktopLabel> newLabel(QString const& name, int left, int top, QString const& text);
    std::shared_ptr<ravik::DesktopTextField> newField(QString const& name, int left, int top, int width);
    std::shared_ptr<ravik::DesktopButton> newButton(QString const& name, int left, QString const& caption);
    // The script that sets the typed data on a device and restarts it.
    QString userDataScript() const;

    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopTextField> fldDevice_;
    std::shared_ptr<ravik::DesktopTextField> fldProject_;
    std::shared_ptr<ravik::DesktopComboBox> fldUser_;
    std::shared_ptr<ravik::DesktopButton> btnRestore_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::shared_ptr<ravik::DesktopButton> btnSave_;
    std::shared_ptr<ravik::DesktopTextField> fldPasswordNew_;
    std::shared_ptr<ravik::DesktopTextField> fldPasswordOld_;
};
