#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopContainer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>

class CEditData;
class Ctrl_CodeFinal;
class RecoveredDocument;
class QVBrowser;
class winTransfer;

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
namespace qv2core::RI20 {
class Value;
}

// The Macro page: on the left where macros come from (a folder of the home
// tree ":home.mcr" or a driver of the pane's device) and the data browser
// listing them; on the right the macro being edited (device, driver, name,
// parameters, keep flags, code) with New, Test, Install and Save.
//
// Home macros are texts in the home tree ("func (<params>)" before the code
// when they have parameters); device macros are macro objects in a driver,
// ":drv.<driver>.<name>" on the application's own engine and
// ":dev.<device>.drv.<driver>.<name>" in the mirror of a remote device.
// Requests to remote devices carry every name as a message field; the
// scripts read them from "me", so no name from a device or the user becomes
// script text, except in Test, whose values are script as typed and whose
// driver and macro must be plain names.
class Ctrl_Macros : public ravik::DesktopContainer, public MessageHandler {
public:
    static constexpr int DesignWidth = 989;
    static constexpr int DesignHeight = 490;
    // How long Save All waits for a device's answer to one load.
    static inline int SaveAllTimeoutMs = 10000;

    Ctrl_Macros();
    ~Ctrl_Macros() override;

    // Pane state.
    QString deviceName;
    QString driverName;
    bool isSetControl = false;
    QStringList arraySaveAll;
    bool isSaveAll = false;

    // Controls.
    std::shared_ptr<ravik::DesktopGroupBox> const& GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popLocation() const { return popLocation_; }
    std::shared_ptr<QVBrowser> const& BoxMacros() const { return BoxMacros_; }
    std::shared_ptr<ravik::DesktopButton> const& btnSave() const { return btnSave_; }
    std::shared_ptr<ravik::DesktopGroupBox> const& GroupBox2() const { return GroupBox2_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popDeviceOnline() const { return popDeviceOnline_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popDeviceDriver() const { return popDeviceDriver_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldMacroName() const { return fldMacroName_; }
    std::shared_ptr<ravik::DesktopCheckBox> const& fldKeepMem() const { return fldKeepMem_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldParams() const { return fldParams_; }
    std::shared_ptr<ravik::DesktopCheckBox> const& fldKeepOriginal() const { return fldKeepOriginal_; }
    std::shared_ptr<ravik::DesktopButton> const& btnInstall() const { return btnInstall_; }
    std::shared_ptr<ravik::DesktopButton> const& btnTest() const { return btnTest_; }
    std::shared_ptr<ravik::DesktopGroupBox> const& GroupBox3() const { return GroupBox3_; }
    std::shared_ptr<Ctrl_CodeFinal> const& fldCode() const { return fldCode_; }
    std::shared_ptr<ravik::DesktopButton> const& btnNew() const { return btnNew_; }

    // Control handlers.
    void popLocation_SelectionChanged();
    bool BoxMacros_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool BoxMacros_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    void BoxMacros_SelectionChanged();
    void BoxMacros_DirectoryChanged(QString const& path);
    void popDeviceOnline_SelectionChanged();
    void popDeviceDriver_SelectionChanged();
    std::int64_t fldCode_Data_Close();
    bool fldCode_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool fldCode_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);

    // Lifecycle.
    void Event_Opening();
    void BoxMacros_Init();
    void Init(QString const& device, QString const& driver);
    void Reset(bool all);
    void Enable_ButtonSave();
    void Enable_Fields(bool enabled);

    // How much of a Test's result the status line shows.
    static constexpr int TestResultOnStatusLine = 80;

    // Commands.
    void Cmd_MacroNew();
    // False when nothing was stored (the save dialog was cancelled).
    bool Cmd_MacroSave(QString path);
    void Cmd_MacroInstall();
    void Cmd_MacroLoad(QString const& path);
    void Cmd_MacroDelete(bool ask);
    void Cmd_MacroTest();
    void Cmd_MacroRename(int row, QString const& oldName, QString const& newName);
    void Cmd_MacroCopy();
    void Cmd_MacroCut();
    void Cmd_MacroPaste();
    void Cmd_MacroSaveAll();
    bool Check_Saved();
    void BoxMacros_Show(QString const& path);
    void PopLocation_Show(QString const& path);

    // Device replies.
    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    // The path of the device macro the editor shows (empty for a home macro,
    // a new or a pasted one).
    QString const& shownMacro() const { return shownMacro_; }

private:
    void createControls();
    std::shared_ptr<MessageHandler> self();
    // The completion dictionary of the pane's device, keywords included.
    std::shared_ptr<ravik::Dictionary> deviceAutoDict() const;
    void openCode(QString const& text, std::shared_ptr<ravik::Dictionary> const& dict);
    // The source a load answered put into the fields and the editor (the
    // parameter header split off); false when the editor kept its document.
    bool showLoaded(QString const& path, QString const& driver, QString const& macroName,
                    std::shared_ptr<qv2core::RI20::Value> const& result);
    // Runs the function at the path of the own engine at once; an error is
    // shown as a failure of `what`.
    void runLocal(QString const& what, QString const& path, std::vector<std::shared_ptr<qv2core::RI20::Value>> const& args);
    void saveHome();
    void setStatus(QString const& text);
    // What a Test returned, on the status line; a long result whole in the
    // log, with a pointer to it.
    void reportTest(QString const& name, QString const& device, std::shared_ptr<qv2core::RI20::Value> const& result);
    // Lists the macros of the own engine's driver as opening the page on it
    // does; the form keeps what it holds.
    void listLocalDriver(QString const& driver);
    bool selectedRowIsShown() const;
    // Copy and Cut act on the macro of the selected row; when the editor
    // shows another, that macro is loaded first and the copy (and the cut)
    // follows its load.
    enum class ClipAction { None, Copy, Cut };
    void clipAfterLoad(ClipAction action);
    void copyShown();

    // Loading a macro into the fields and the editor.
    enum class LoadOutcome {
        Shown,     // the editor shows its source
        Requested, // the source was asked of the device
        NoSource,  // neither the application nor the device holds its source
        NotLoaded, // no macro there, or the unsaved changes stayed
    };
    LoadOutcome loadMacro(QString const& path);

    // Save All: loads the queue's first macro and on, saving each that the
    // editor shows, until a device is asked or the queue is done.
    void saveAllLoad();
    // Saves the editor's macro under the queue's first path and moves on.
    void saveAllStore();
    void saveAllEnd(QString const& failure);
    void saveAllTimedOut();

    void onMacroLoad(std::shared_ptr<RI20::Message> const& msg);

    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopPopupMenu> popLocation_;
    std::shared_ptr<ravik::DesktopLabel> Label7_;
    std::shared_ptr<QVBrowser> BoxMacros_;
    std::shared_ptr<ravik::DesktopButton> btnSave_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2_;
    std::shared_ptr<ravik::DesktopLabel> Label8_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceOnline_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDeviceDriver_;
    std::shared_ptr<ravik::DesktopLabel> Label9_;
    std::shared_ptr<ravik::DesktopTextField> fldMacroName_;
    std::shared_ptr<ravik::DesktopLabel> Label4_;
    std::shared_ptr<ravik::DesktopLabel> Label5_;
    std::shared_ptr<ravik::DesktopCheckBox> fldKeepMem_;
    std::shared_ptr<ravik::DesktopTextField> fldParams_;
    std::shared_ptr<ravik::DesktopCheckBox> fldKeepOriginal_;
    std::shared_ptr<ravik::DesktopButton> btnInstall_;
    std::shared_ptr<ravik::DesktopButton> btnTest_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox3_;
    std::shared_ptr<Ctrl_CodeFinal> fldCode_;
    // Code typed before a crash, which the page's resets leave in place.
    std::unique_ptr<RecoveredDocument> recovered_;
    std::shared_ptr<ravik::DesktopButton> btnNew_;

    QString shownMacro_;
    // The load request the pane waits for (its "absPath"); a load reply for
    // any other path changes nothing.
    QString awaitedLoad_;
    ClipAction clipAfterLoad_ = ClipAction::None;
    // Set while the pane deselects the list itself.
    bool deselecting_ = false;
    // Remote installs with Keep Original: message id and the document that
    // counts as saved once the device answers with success.
    std::map<std::uint32_t, std::weak_ptr<CEditData>> installsKept_;
    // Save All: the paths saved and the one whose load is awaited.
    QStringList saveAllSkipped_;
    ravik::Timer saveAllTimer_;
    std::weak_ptr<winTransfer> progress_;
};
