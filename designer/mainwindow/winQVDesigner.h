#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/editors/Ctrl_Events.h"
#include "designer/macropage/Ctrl_Macros.h"
#include "designer/mainwindow/LinkStates.h"
#include "designer/mainwindow/OtaUpload.h"
#include "designer/mainwindow/PagePlaceholder.h"
#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/panes/Ctrl_Config.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/Ctrl_Plugins.h"
#include "designer/ui/AccompaniedWindow.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/PagePanel.h"

#include <cstdint>
#include <map>
#include <memory>

class Ctrl_ToolPane;

namespace ravik {
class DragItem;
class Graphics;
} // namespace ravik
namespace qv2core {
class IOObject;
}

// The main designer window: toolbar on top, device and driver lists on the
// left, the page panel with the seven pages on the right and a status line
// at the bottom. One instance (reached with Implicit); its geometry is kept
// in the preferences under its title.
class winQVDesigner : public AccompaniedWindow, public MessageHandler {
public:
    // Builds the window: Layout, then CreateControls, then the menu handlers.
    winQVDesigner();
    ~winQVDesigner() override;

    static inline QString const WindowTitle = QStringLiteral("Quorvel Designer");

    // Creation hooks.
    void Layout();
    void CreateControls();
    void _CreateControls0();

    // Control accessors. Each looks its control up by name among the
    // window's controls (pages included); nullptr when it is missing.
    std::shared_ptr<ravik::PagePanel> PagePanel1() const;
    std::shared_ptr<RI20ValueEdit> CtrlScript() const;
    std::shared_ptr<ravik::DesktopLabel> lblInfo() const;
    // Shown over the device list while it lists this desktop alone.
    std::shared_ptr<ravik::DesktopLabel> lblNoDevices() const;
    std::shared_ptr<ravik::DesktopButton> Button1() const;
    std::shared_ptr<ravik::DesktopProgressBar> ProgressBar1() const;

    // Control event handlers of the toolbar and the page panel.
    void CtrlToolPane_Pressed(Ctrl_ToolPane& pane, QString const& caption);
    void CtrlToolPane_MenuSelected(Ctrl_ToolPane& pane, QString const& caption,
                                   std::shared_ptr<ravik::DesktopMenuItem> item);
    void PagePanel1_PanelChanged(ravik::PagePanel& panel);
    void CtrlEvents_MesssageReceived(Ctrl_Events& pane);

    // The items of the window's menu bar, by name. No bar raises
    // NilObjectException; an item of another class IllegalCastException; a
    // name the bar lacks gives nullptr.
    std::shared_ptr<ravik::DesktopMenuItem> HelpMenu() const { return menuItem<ravik::DesktopMenuItem>("HelpMenu"); }
    std::shared_ptr<ravik::DesktopApplicationMenuItem> AppleAbout() const
    {
        return menuItem<ravik::DesktopApplicationMenuItem>("AppleAbout");
    }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator() const { return plainItem("UntitledSeparator"); }
    std::shared_ptr<ravik::DesktopMenuItem> HelpHomepage() const { return plainItem("HelpHomepage"); }
    std::shared_ptr<ravik::DesktopMenuItem> HelpDocumentation(int index) const
    {
        return plainItem("HelpDocumentation", index);
    }
    std::shared_ptr<ravik::DesktopMenuItem> HelpQuickReference(int index) const
    {
        return plainItem("HelpQuickReference", index);
    }
    std::shared_ptr<ravik::DesktopMenuItem> ToolsMenu() const { return plainItem("ToolsMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> ToolsPictureViewer(int index) const
    {
        return plainItem("ToolsPictureViewer", index);
    }
    std::shared_ptr<ravik::DesktopMenuItem> ToolsColorPicker(int index) const
    {
        return plainItem("ToolsColorPicker", index);
    }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator1() const { return plainItem("UntitledSeparator1"); }
    std::shared_ptr<ravik::DesktopMenuItem> ToolsRecorder() const { return plainItem("ToolsRecorder"); }
    std::shared_ptr<ravik::DesktopMenuItem> ToolsLog() const { return plainItem("ToolsLog"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerMenu() const { return plainItem("DesignerMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerSound() const { return plainItem("DesignerSound"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerPixel() const { return plainItem("DesignerPixel"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerMobile() const { return plainItem("DesignerMobile"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerDisplay() const { return plainItem("DesignerDisplay"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerDashboard() const { return plainItem("DesignerDashboard"); }
    std::shared_ptr<ravik::DesktopMenuItem> ViewMenu() const { return plainItem("ViewMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditMenu() const { return plainItem("EditMenu"); }
    std::shared_ptr<ravik::DesktopPreferencesMenuItem> EditPreferences() const
    {
        return menuItem<ravik::DesktopPreferencesMenuItem>("EditPreferences");
    }
    std::shared_ptr<ravik::DesktopMenuItem> EditClipboard() const { return plainItem("EditClipboard"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSeparator2() const { return plainItem("EditSeparator2"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditClearAll() const { return plainItem("EditClearAll"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSelectAll(int index) const { return plainItem("EditSelectAll", index); }
    std::shared_ptr<ravik::DesktopMenuItem> EditDuplicate() const { return plainItem("EditDuplicate"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator2() const { return plainItem("UntitledSeparator2"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditDelete() const { return plainItem("EditDelete"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditPaste() const { return plainItem("EditPaste"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditCopy() const { return plainItem("EditCopy"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditCut() const { return plainItem("EditCut"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSeparator1() const { return plainItem("EditSeparator1"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditUndo() const { return plainItem("EditUndo"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileMenu() const { return plainItem("FileMenu"); }
    std::shared_ptr<ravik::DesktopQuitMenuItem> FileQuit() const
    {
        return menuItem<ravik::DesktopQuitMenuItem>("FileQuit");
    }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator3() const { return plainItem("UntitledSeparator3"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileClose() const { return plainItem("FileClose"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator01() const { return plainItem("UntitledSeparator01"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileSaveAs() const { return plainItem("FileSaveAs"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator0() const { return plainItem("UntitledSeparator0"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileCloudLogin() const { return plainItem("FileCloudLogin"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator02() const { return plainItem("UntitledSeparator02"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileOpenDesign() const { return plainItem("FileOpenDesign"); }
    std::shared_ptr<ravik::DesktopMenuItem> OpenDesignPixel() const { return plainItem("OpenDesignPixel"); }
    std::shared_ptr<ravik::DesktopMenuItem> OpenDesignMobile() const { return plainItem("OpenDesignMobile"); }
    std::shared_ptr<ravik::DesktopMenuItem> OpenDesignDisplay() const { return plainItem("OpenDesignDisplay"); }
    std::shared_ptr<ravik::DesktopMenuItem> OpenDesignDashboard() const { return plainItem("OpenDesignDashboard"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileOpenDashboard() const { return plainItem("FileOpenDashboard"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator00() const { return plainItem("UntitledSeparator00"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileScan() const { return plainItem("FileScan"); }

    // Window events.
    void AddMenuHandlers();
    void Event_Resizing();
    void Event_Activated();
    void Event_Closing();
    void Event_Opening();

    // Menu handlers of the window; each reports the item as handled.
    bool _ViewLibrary_Action();
    bool _ViewControl_Action();
    bool _ViewConfig_Action();
    bool _ViewScript_Action();
    bool _FileClose_Action();
    bool _ViewEvent_Action();
    bool _ViewMacro_Action();
    bool _FileScan_Action();
    bool _ViewMessage_Action();
    bool _HelpHomepage_Action();
    bool _HelpDocumentation_Action(int index);

    // The set-up the start-up runs once: toolbar, page menu, lists, the
    // value tree page, page 0, the device scan and the present user.
    void Init();

    int DeviceListWidth() const override;

    // Where each page sits in PagePanel1.
    enum Page { PageLibrary = 0, PageControl, PageEvent, PageMessage, PageMacro, PageScript, PageConfig };

protected:
    bool isPluginLog = false;
    std::shared_ptr<ravik::Dictionary> dictDriverList;

private:
    QByteArray transferData;
    bool isSetControl = false;
    std::int64_t timerUpdateCounter = 0;
    std::int64_t backUpIndex = 0;

    std::shared_ptr<Ctrl_ToolPane> CtrlToolPane() const;
    std::shared_ptr<ravik::DesktopListBox> BoxDevices() const;
    std::shared_ptr<ravik::DesktopListBox> BoxDriver() const;
    std::shared_ptr<Ctrl_Plugins> CtrlPlugins() const;
    std::shared_ptr<Ctrl_Controls> CtrlControls() const;
    std::shared_ptr<Ctrl_Config> CtrlConfig() const;
    std::shared_ptr<Ctrl_Events> CtrlEvents() const;
    std::shared_ptr<Ctrl_Macros> CtrlMacros() const;
    std::shared_ptr<Ctrl_Messages> CtrlMessages() const;

    void Init_Toolbar();
    void Init_Menus();
    // Shows a page through PagePanel1, which reports the change.
    void showPage(Page page);
    // Moves a window with a stored geometry that no screen shows back onto
    // the main screen.
    void keepOnScreen();

    template <class T>
    std::shared_ptr<T> control(QString const& name) const;
    // Controls found by name, kept while they stay on this window under
    // that name: replies look up the device list for every message.
    mutable std::map<QString, std::weak_ptr<ravik::DesktopUIControl>> controlsFound_;
    template <class T>
    std::shared_ptr<T> menuItem(char const* name, int index = ravik::DesktopMenuItem::NoIndex) const;
    std::shared_ptr<ravik::DesktopMenuItem> plainItem(char const* name,
                                                      int index = ravik::DesktopMenuItem::NoIndex) const;
    std::shared_ptr<ravik::DesktopMenuItem> findMenuItem(char const* name, int index) const;

    // The timer is no control of the window, so the window holds it.
    std::shared_ptr<ravik::Timer> timerUpdateDriver_;

public:
    // Device and driver lists
    // ------------------------------------------------------------------
    // The list operations (winQVDesigner_Lists.cpp, DeviceSelection.cpp),
    // the context menus (DeviceMenu.cpp, DriverMenu.cpp), the device and
    // driver commands (DeviceCommands.cpp, DriverCommands.cpp) and the reply
    // handling (DeviceReplies.cpp).
    void BoxDevices_SelectionChanged(ravik::DesktopListBox& list);
    bool BoxDevices_ConstructContextualMenu(ravik::DesktopListBox& list, ravik::DesktopMenuItem& base, int x, int y);
    bool BoxDevices_ContextualMenuItemSelected(ravik::DesktopListBox& list, ravik::DesktopMenuItem& item);
    bool BoxDevices_PaintCellText(ravik::DesktopListBox& list, ravik::Graphics& g, int row, int column, int x, int y);
    bool BoxDevices_PaintCellBackground(ravik::DesktopListBox& list, ravik::Graphics& g, int row, int column);
    void BoxDriver_SelectionChanged(ravik::DesktopListBox& list);
    void BoxDriver_DropObject(ravik::DesktopListBox& list, ravik::DragItem& obj, int action);
    void BoxDriver_CellAction(ravik::DesktopListBox& list, int row, int column);
    bool BoxDriver_ContextualMenuItemSelected(ravik::DesktopListBox& list, ravik::DesktopMenuItem& item);
    bool BoxDriver_ConstructContextualMenu(ravik::DesktopListBox& list, ravik::DesktopMenuItem& base, int x, int y);
    bool CtrlPlugins_ConstructContextualMenu(Ctrl_Plugins& pane, ravik::DesktopMenuItem& base, int x, int y);
    bool CtrlPlugins_ContextualMenuItemSelected(Ctrl_Plugins& pane, ravik::DesktopMenuItem& item);
    bool CtrlConfig_MessageReceived(Ctrl_Config& pane, std::shared_ptr<RI20::Message> msg);
    void CtrlConfig_SavedLocally(Ctrl_Config& pane);
    // Link states (LinkDisplay.cpp)
    // ------------------------------------------------------------------
    // A driver of the desktop's engine has fresh variables (a gate's link
    // came up or went down): the log records a link lost or found again
    // with the devices reached over it, and while the desktop is the
    // selected device its driver row, its Control pane and the Config
    // page's variables show the driver as it is now.
    void LocalDriverUpdated(QString const& driver);
    bool BoxDriver_PaintCellText(ravik::DesktopListBox& list, ravik::Graphics& g, int row, int column, int x, int y);
    // The timer that loads the selected device's drivers one by one.
    std::shared_ptr<ravik::Timer> timerUpdateDriver() const { return timerUpdateDriver_; }
    void timerUpdateDriver_Action(ravik::Timer& timer);
    void Button1_Pressed(ravik::DesktopButton& button);

    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;
    // The command of the last reply handed to MessageReceived.
    QString const& LastCommand() const { return lastCommand_; }

    void Show_PresentUser();

    // How long a device may take to answer one request of its loading
    // chain before the chain ends and the device is marked as silent.
    static inline int AnswerTimeoutMs = 10000;
    // How often the device list's view shows changes while a firmware
    // upload moves its bars.
    static constexpr int UploadListInterval = 100;
    // Whether an unasked "BackUp" response of this device belongs to the
    // backup that runs: the engine's own follow-up requests have no
    // handler.
    bool isBackingUp(QString const& device) const;
    // Whether the device stopped answering its loading chain; its row is
    // drawn grey until it answers again.
    bool isSilentDevice(QString const& device) const;
    // The drop of a palette tile on the driver list, once the drag is known
    // to carry a tile: asks for the driver name and installs a driver of
    // the tile's type on the selected device.
    void dropDriverTile(QString const& typeName, std::int64_t typeId);

protected:
    void Cmd_SleepLight(QString const& device);
    void Cmd_LogToDesigner(QString const& driver, bool on);
    void Cmd_ResetFactory();

private:
    void BoxDevices_Init();
    void BoxDriver_Init();
    void BoxDevices_Show();
    // Shows lblNoDevices, with the desktop's user name, while the device
    // list holds the desktop alone; hides it otherwise.
    void ShowNoDevicesHint();
    void BoxDriver_Show(bool keepSelection);
    // The state of each listed driver's link, on its row (drawn beside the
    // name, and its tooltip) and on its Control pane, for the selected
    // device: the desktop's links as watched, a device's as its mirror
    // last showed them.
    void ShowLinkStates();
    QString linkStateOf(QString const& device, QString const& driver) const;
    void logLinkChange(QString const& driver, LinkStates::Change change);
    LinkStates linkStates_;
    void BoxDriver_Available(QString const& device);
    void Cmd_DriverInstall(QString const& device, std::int64_t driverID, QString const& name, bool enabled);
    void Cmd_DriverRemove(QString const& driver);
    void Cmd_DriverEnable(QString const& driver, bool enabled);
    void BoxDriver_Selected(int row);
    void BoxDevices_Selected(int row);
    void Cmd_DriverChangeName(QString const& driver, QString const& newName);
    void Cmd_ResetDevice(QString const& device);
    void Cmd_SleepDeep(QString const& device);
    void Cmd_Speed(QString const& device, QString const& speed);
    void Cmd_ConfigRestore(QString const& device);
    void Cmd_DriverConfig(QString const& device);
    void Reset_Interface();
    void Cmd_AboutDevice(std::shared_ptr<RI20::Message> msg);
    void Cmd_DeviceInfo(QString const& device);
    void Cmd_Scan();
    void Cmd_TimerUpdateStart();
    void Cmd_TimerUpdateStop();
    void Cmd_ResetRestartCount(QString const& device);
    void Cmd_ConfigBackUpNext();
    // Sends one piece of the device's firmware image: offset -1 starts the
    // upload from the end of the file; otherwise the piece that ends at
    // offset goes. The piece size comes from the preference "OTASpeed".
    void Cmd_OTAUpload(QString const& device, QString const& env, std::int64_t offset, std::int64_t packetSize);
    void Cmd_ConfigBackUp(QString const& device);
    void Cmd_AboutHome(QString const& device);

    std::shared_ptr<winQVDesigner> self();
    // The loading chain's watch: the device and the command whose reply is
    // due; that reply (or an error in its place) ends the wait, the time-out
    // ends the chain with a message. Any reply of a silent device clears its
    // mark.
    void awaitAnswer(QString const& device, QString const& cmd);
    void answerArrived(QString const& device, QString const& cmd);
    void answerOverdue();
    // Ends the wait when it is for the device: a device the window forgets
    // (at its restart) is no longer loaded.
    void stopAwaiting(QString const& device);
    // Device keys and driver names become value-tree paths in the panes: a
    // key of other characters than a device may carry, or a driver name
    // that is no plain name, is listed but not loaded (the status line says
    // why). True when both may be loaded.
    bool loadableNames(QString const& device, QString const& driver);
    // An error answer shown in a message box with the device and command;
    // the same for a remote reply and a local command.
    void reportDeviceError(QString const& device, QString const& cmd, QString const& text);
    // Shows the result of a local command when it is an error; true then.
    bool localCommandFailed(QString const& cmd, std::shared_ptr<RI20::Value> const& result);
    // Menu actions with more than one step.
    void changeUserData(QString const& device, QString const& title);
    void backUpAll();
    // Replies that need more than one line of the dispatch.
    void Reply_DriverConfig(RI20::Message& msg);
    void Reply_GetConfig(RI20::Message& msg, QString const& device);
    void Reply_PinMap(RI20::Message& msg, QString const& device);
    void Reply_BackUp(RI20::Message& msg, QString const& device);
    void Reply_Restore(RI20::Message& msg, QString const& device);
    void Reply_OTAUpload(RI20::Message& msg, QString const& device);
    // An error answer to a firmware piece: true when it was taken as the
    // device's wish to go on from an earlier offset (the piece that ends
    // there goes again), false when it ends the upload.
    bool otaUploadResumed(RI20::Message& msg, QString const& device);
    // Sends the chunk of transferData that starts at the block.
    void restoreSend(QString const& device, std::int64_t block);

    // One backup or restore at a time: the transfer that runs, its device
    // and the block the next answer must start at.
    enum class Transfer { None, BackUp, Restore };
    // False (with a message) when another transfer runs.
    bool transferMayStart();
    void transferStarted(Transfer kind, QString const& device);
    // The transfer window's Cancel stops the transfer that runs.
    void transferCancellable();
    void transferAnswered();
    // Ends the transfer that runs and a backup of every device with it; a
    // non-empty text goes to the status line.
    void transferEnded(QString const& text);
    // Forgets the device's transfer; a backup of every device goes on.
    void transferStopped();
    // Cancel of the transfer window: nothing further is sent.
    void transferCancelled();
    // Starts the backup of one device; the reason when it could not start.
    QString startBackUp(QString const& device);
    // Asks the device for the chunk that starts at the block.
    void backUpSend(std::int64_t block);
    // The backup of the device failed: a backup of every device notes the
    // reason and goes on with the next one, a single backup ends with the
    // text.
    void backUpFailed(QString const& text, QString const& reason);
    void backUpSave(QString const& device);
    // Ends a backup of every device with what was saved and what was not.
    void backUpRunEnded(QString const& how);

    QString lastCommand_;
    std::shared_ptr<ravik::Timer> answerTimer_;
    QString awaitedDevice_;
    QString awaitedCommand_;
    QStringList silentDevices_;
    Transfer transfer_ = Transfer::None;
    QString transferDevice_;
    std::int64_t transferNextBlock_ = 0;
    int transferRepeats_ = 0;
    std::shared_ptr<ravik::Timer> transferTimer_;
    // The backup request, asked again for each chunk.
    std::shared_ptr<RI20::Message> backUpRequest_;
    // A backup of every device: the keys saved so far, and those not saved
    // with their reasons.
    QStringList backUpSaved_;
    QStringList backUpMissed_;
    // The stored restore request this transfer has addressed to its device:
    // the next chunks of the transfer leave in it as it is addressed.
    std::shared_ptr<qv2core::IOObject> restoreAddressed_;

    // The firmware uploads that run, one per device (by its key in lower
    // case): the image being sent as it was when the upload started, the
    // build number the device is told, the piece in flight and the resends
    // asked for in a row. Each piece opens the image, which must keep the
    // size and time of change of the start; the request is built at the
    // first piece, and each further piece changes only its data and offset.
    struct OtaUploadRun {
        QString device;
        QString env;
        QString path;
        QByteArray nativePath;
        OtaUpload::FileStamp stamp;
        std::int64_t size = 0;
        QString build;
        std::int64_t pieceBytes = 0;
        std::int64_t inFlight = -1;
        int resends = 0;
        std::shared_ptr<ravik::Timer> timer;
        std::shared_ptr<RI20::Message> request;
    };
    OtaUploadRun* otaUploadRun(QString const& device);
    // Sends the piece that ends at `end`; false when the upload ended.
    bool otaUploadSend(OtaUploadRun& run, std::int64_t end);
    // Ends the device's upload; a non-empty text goes to the status line.
    void otaUploadEnded(QString const& device, QString const& text);
    std::map<QString, OtaUploadRun> otaUploads_;
    std::map<QString, std::shared_ptr<ravik::Timer>> otaTimers_;
};
