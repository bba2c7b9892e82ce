#pragma once

#include "designer/core/MessageHandler.h"
#include "engine/value/PNewValue.h"
#include "ravik/ui/DesktopContainer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Ctrl_CodeFinal;
class RecoveredDocument;
class QVBrowser;
class RI20ValueEdit;

namespace qv2core::RI20 {
class Value;
}
namespace ravik {
class DesktopButton;
class DesktopCheckBox;
class DesktopComboBox;
class DesktopGroupBox;
class DesktopLabel;
class DesktopMenuItem;
class DesktopPopupMenu;
class DesktopTextField;
class Dictionary;
} // namespace ravik

// The Event page: the events of one driver, stored in the designer home
// (":home.evt" and its folders) or installed in a driver of the local
// engine (":drv.<driver>.evt") or of a device (the mirror
// ":dev.<device>.drv.<driver>.evt"). One event at a time is edited in the
// form (name, watched variable, condition, compare value, start flag and
// script) and stored at home, installed on a driver, tested, switched,
// renamed or deleted there. The local engine is worked on at once; a device
// by messages whose replies come back to MessageReceived.
//
// Names read from the mirror (device keys, driver and event names) are
// used as plain map keys only; where a path or a script is built from
// them they must be plain names, and they reach device scripts as members
// of the message, never inside the script text.
class Ctrl_Events : public ravik::DesktopContainer, public MessageHandler {
public:
    static constexpr int DesignWidth = 687;
    static constexpr int DesignHeight = 490;

    Ctrl_Events();
    ~Ctrl_Events() override;

    QString deviceName;
    QString driverName;
    bool isSetControl = false;

    // Controls.
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2() const { return GroupBox2_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox3() const { return GroupBox3_; }
    std::shared_ptr<Ctrl_CodeFinal> fldCode() const { return fldCode_; }
    std::shared_ptr<QVBrowser> BoxEvents() const { return BoxEvents_; }
    std::shared_ptr<RI20ValueEdit> BoxVariables() const { return BoxVariables_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popLocation() const { return popLocation_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popCondition() const { return popCondition_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceOnline() const { return popDeviceOnline_; }
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceDriver() const { return popDeviceDriver_; }
    std::shared_ptr<ravik::DesktopComboBox> fldVariable() const { return fldVariable_; }
    std::shared_ptr<ravik::DesktopTextField> fldValue() const { return fldValue_; }
    std::shared_ptr<ravik::DesktopTextField> fldEventName() const { return fldEventName_; }
    std::shared_ptr<ravik::DesktopCheckBox> fldStartEnabled() const { return fldStartEnabled_; }
    std::shared_ptr<ravik::DesktopButton> btnNew() const { return btnNew_; }
    std::shared_ptr<ravik::DesktopButton> btnTest() const { return btnTest_; }
    std::shared_ptr<ravik::DesktopButton> btnInstall() const { return btnInstall_; }
    std::shared_ptr<ravik::DesktopButton> btnSave() const { return btnSave_; }
    std::shared_ptr<ravik::DesktopLabel> label(QString const& name) const;

    // Handlers.
    std::int64_t fldCode_Data_Close();
    bool fldCode_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    bool fldCode_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    void BoxEvents_CellAction(int row, int column);
    bool BoxEvents_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    bool BoxEvents_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    void BoxEvents_SelectionChanged();
    void BoxEvents_DirectoryChanged(QString const& path);
    void popLocation_SelectionChanged();
    void popCondition_SelectionChanged();
    void popDeviceOnline_SelectionChanged();
    void popDeviceDriver_SelectionChanged();
    void formChanged();
    // Selects the condition row as the program does: the timer preset of
    // the user's choice stays out.
    void selectCondition(int row);
    void Event_Opening();

    // Opening on a device and driver.
    void Init(QString const& device, QString const& driver);
    void Reset(bool full);
    void PopLocation_Show(QString const& path);
    void BoxEvents_Init(bool installed);
    void BoxEvents_Show(QString const& path);
    // Shows the events installed on the driver of the device as opening
    // the page on them does: the location popup refilled with the driver
    // chosen, the list with its "En" column, the caption naming both. The
    // form keeps what it holds. Nothing for names that are no plain names.
    void ShowInstalled(QString const& device, QString const& driver);
    void BoxVariables_Show(QString const& driver);
    void BoxVariables_Detail();
    void Enable_Fields(bool on);
    void Enable_ButtonSave();

    // Commands.
    void Cmd_EventLoad(QString const& path);
    void Cmd_EventNew();
    // True when the event was stored (false: the dialog was cancelled).
    bool Cmd_EventSave();
    void Cmd_EventTest();
    void Cmd_EventInstall();
    void Cmd_EventEnable(int row, bool enabled);
    // True when the copy holds the selected event.
    bool Cmd_EventCopy();
    void Cmd_EventPaste();
    void Cmd_EventCut();
    void Cmd_EventDelete(bool ask);
    void Cmd_EventRename(int row, QString const& oldName, QString const& newName);
    // True when the form may be replaced: nothing unsaved, or saved, or
    // dropped by "No"; false when a save was cancelled.
    bool Check_Saved();

    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    // The status line a reply writes to; the main window sets it.
    std::function<void(QString const&)> StatusLine;

    // The condition rows; the row index is the event's condition kind.
    static QStringList const& ConditionNames();

private:
    void createControls();
    bool isLocalDevice() const;
    bool isHomePath(QString const& path) const;
    // The completion dictionary of the local engine's whole tree, or of the
    // device's mirror entry.
    std::shared_ptr<ravik::Dictionary> completionOf(bool wholeTree) const;
    // The dictionary of the device's driver, for "me."; nullptr when none.
    std::shared_ptr<ravik::Dictionary> driverCompletion(QString const& driver) const;
    void openTemplate(bool wholeTree);
    std::shared_ptr<ravik::Dictionary> currentCompletion() const;
    // Runs the local driver's method at once with the values; an error
    // result is shown and gives false.
    bool runLocal(QString const& driver, QString const& method, std::vector<qv2core::PNewValue> args,
                  qv2core::PNewValue* result = nullptr);
    // A new message for the pane's device with the members given as texts.
    std::shared_ptr<RI20::Message> deviceMessage(QString const& cmd, QString const& onReceive,
                                                 std::vector<std::pair<char const*, QString>> const& members,
                                                 bool dropOnSend);
    void send(std::shared_ptr<RI20::Message> const& msg);
    std::shared_ptr<MessageHandler> self();
    void showStatus(QString const& text);
    // The event at the path of the global tree, read without creating
    // anything; nullptr when there is none.
    std::shared_ptr<RI20::Value> eventAt(QString const& path) const;
    std::shared_ptr<RI20::Value> valueAt(QString const& path) const;
    QString selectedTag() const;
    // A copy of the event at the path with its code, loading it first from
    // a local driver; false when the code cannot be had now.
    bool eventForCopy(QString const& path, std::shared_ptr<ravik::Dictionary>& copy);
    // Copies the event at the path under the name; false when the copy
    // does not hold it (yet).
    bool finishCopy(QString const& path, QString const& name);
    // Deletes the event at the path (its name given) where it lies.
    void deleteEvent(QString const& path, QString const& name, int row);
    bool saveHome();
    bool pasteCondition() const;
    std::shared_ptr<RI20::Value> typedCompareValue(QString const& variable, QString const& text, bool& leaveOut);

    // Replies.
    void replyDelete(RI20::Message& msg, QString const& sender);
    void replyInstall(RI20::Message& msg, QString const& sender);
    void replyLoad(RI20::Message& msg, QString const& sender);
    void replyRename(RI20::Message& msg, QString const& sender);
    void replyRefresh(RI20::Message& msg);

    // The path an "EventLoad" request was sent for, cleared when the form
    // moves on to another event.
    QString pendingLoad_;
    // A copy (or cut) waiting for the code of a device event: its path.
    QString pendingCopy_;
    bool pendingCut_ = false;
    bool conditionByProgram_ = false;

    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox3_;
    std::shared_ptr<Ctrl_CodeFinal> fldCode_;
    // Code typed before a crash, which the page's resets leave in place.
    std::unique_ptr<RecoveredDocument> recovered_;
    std::shared_ptr<QVBrowser> BoxEvents_;
    std::shared_ptr<RI20ValueEdit> BoxVariables_;
    std::shared_ptr<ravik::DesktopPopupMenu> popLocation_;
    std::shared_ptr<ravik::DesktopPopupMenu> popCondition_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceOnline_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceDriver_;
    std::shared_ptr<ravik::DesktopComboBox> fldVariable_;
    std::shared_ptr<ravik::DesktopTextField> fldValue_;
    std::shared_ptr<ravik::DesktopTextField> fldEventName_;
    std::shared_ptr<ravik::DesktopCheckBox> fldStartEnabled_;
    std::shared_ptr<ravik::DesktopButton> btnNew_;
    std::shared_ptr<ravik::DesktopButton> btnTest_;
    std::shared_ptr<ravik::DesktopButton> btnInstall_;
    std::shared_ptr<ravik::DesktopButton> btnSave_;
    std::vector<std::shared_ptr<ravik::DesktopLabel>> labels_;
};
