#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "ravik/core/Event.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopColorPicker.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/PagePanel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class CPageProject;
class DisplayScript;
class InstallQueue;
struct InstallTarget;
namespace ravik {
class FolderItem;
}

// The page designer: designs the screens of a device's colour display
// (mode Display), the pages of the mobile app (Mobile) and desktop
// dashboards (Dashboard). One window serves the three modes, and there is
// one at a time (DesktopWindow::Implicit). A mode set-up (Init_Designer...)
// gives the canvas a new design of its mode; the mode is the design's
// designerType from then on.
//
// The window keeps the document text of the design as it was last opened,
// saved or started, so that it knows when replacing or closing would drop
// changes and asks first.
//
// The layout and the controls are in winDesignerDisplayLayout.cpp, the
// modes, toolbar, page list and view in winDesignerDisplay.cpp, the design
// files in winDesignerDisplayFiles.cpp, the popup and View menus in
// winDesignerDisplayMenus.cpp.
class winDesignerDisplay : public ravik::DesktopWindow, public MessageHandler {
public:
    winDesignerDisplay();

    // The mode set-ups. Each replaces the shown design, after asking about
    // unsaved changes; false when the user cancelled and nothing changed.
    bool Init_DesignerDisplay(QString const& device, QString const& driver);
    bool Init_DesignerMobile();
    bool Init_DesignerDashboard();

    // Design files. Open with nullptr asks for a file of the current mode.
    // Each answers whether the command was carried out; a refused file or
    // a failed save has been reported to the user and changed nothing.
    bool Cmd_DesignNew();
    bool Cmd_DesignOpen(std::shared_ptr<ravik::FolderItem> file);
    bool Cmd_DesignSave();
    bool Cmd_DesignSaveAs();

    // The page list's commands.
    void Cmd_PageNew();
    void Cmd_PageDelete();
    void Cmd_PageRename();
    void BoxPages_Show();
    void BoxPages_Detail(std::int64_t index);

    // Screen size and zoom.
    void Set_Screen(std::int64_t width, std::int64_t height, bool touch);
    void Set_Magnify(double factor);
    void Set_PageInfo();
    void Scrollbar_Enable();

    // Runs the shown page of the design in the dashboard runner.
    void Cmd_RunDashboard();
    // The design object and the page index to run; the composition root
    // connects it to the dashboard runner.
    ravik::Event<void(std::shared_ptr<CPageProject> const& design, std::int64_t pageIndex)> RunDashboard;

    // The popup menus of the inspector and the View menu, built for the
    // mode (the font source follows designerType).
    void Init_Menus(QString const& designerType);

    // True when the design differs from the one last opened, saved or
    // started.
    bool HasUnsavedChanges() const;
    // Asks "Save / Discard / Cancel" when there are unsaved changes and
    // saves on "Save"; false when the design must stay (Cancel, or a save
    // that did not happen).
    bool MaySetDesignAside();

    // The open design (the canvas's project) and its mode.
    std::shared_ptr<CPageProject> design() const;
    QString mode() const;

    // MessageHandler: the replies to the install's messages and to the
    // target settings' requests (winDesignerDisplayInstall.cpp).
    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    // Installing the design on the device of the settings panel: all pages,
    // the page shown, or the touch layer only (sent without review).
    void Cmd_InstallDesign(bool toSD);
    void Cmd_InstallOnePage(bool toSD);
    void Cmd_InstallTouch();
    void Cmd_InstallStart();
    InstallQueue& dictMessages();
    InstallTarget installTarget() const;
    // The review of a prepared queue: true sends what is left in it. Unset,
    // the user confirms the count.
    static inline std::function<bool(InstallQueue& queue)> ReviewInstall;
    // The target settings' handlers.
    void fldMacroDevices_SelectionChanged();
    void fldMacroDrivers_SelectionChanged();
    void fldMacroTouch_SelectionChanged();
    void fldwidthTouch_FocusLost();
    void fldheightTouch_FocusLost();

    // Window state.
    QStringList arrayElementAvailable;
    std::shared_ptr<ravik::FolderItem> pFile;
    QString pControl;
    std::shared_ptr<ravik::DesktopMenuItem> menuMagnify;
    std::shared_ptr<ravik::DesktopMenuItem> menuPages;
    std::shared_ptr<ravik::DesktopMenuItem> menuAction;
    std::shared_ptr<ravik::DesktopMenuItem> menuGradient;
    std::shared_ptr<ravik::DesktopMenuItem> menuFont;
    std::shared_ptr<ravik::DesktopMenuItem> menuDirection;

    // The toolbar's and the controls' handlers, reached by tests as a user
    // would reach them.
    void CtrlToolPane_Pressed(QString const& name);
    void CtrlToolPane_MenuSelected(QString const& name, std::shared_ptr<ravik::DesktopMenuItem> const& item);
    bool Pane_MouseWheel(int deltaX, int deltaY, bool command);

    // The controls.
    std::shared_ptr<Ctrl_ToolPane> const& CtrlToolPane() const { return CtrlToolPane_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxPages() const { return BoxPages_; }
    std::shared_ptr<ravik::PagePanel> const& PagePanel1() const { return PagePanel1_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxElements() const { return BoxElements_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxInspector() const { return BoxInspector_; }
    std::shared_ptr<ravik::DesktopGroupBox> const& GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label2() const { return Label2_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldSizeHeight() const { return fldSizeHeight_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldSizeWidth() const { return fldSizeWidth_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popSize() const { return popSize_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label1() const { return Label1_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldGridSpacing() const { return fldGridSpacing_; }
    std::shared_ptr<ravik::DesktopCheckBox> const& fldShowCoordinates() const { return fldShowCoordinates_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxImages() const { return BoxImages_; }
    std::shared_ptr<ravik::DesktopGroupBox> const& gbCloud() const { return gbCloud_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxDesigns() const { return BoxDesigns_; }
    std::shared_ptr<ravik::DesktopButton> const& btnUpload() const { return btnUpload_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label3() const { return Label3_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldAppName() const { return fldAppName_; }
    std::shared_ptr<ravik::DesktopCheckBox> const& fldPublic() const { return fldPublic_; }
    std::shared_ptr<ravik::DesktopGroupBox> const& gbMacro() const { return gbMacro_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label4() const { return Label4_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label5() const { return Label5_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldMacroDevices() const { return fldMacroDevices_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldMacroDrivers() const { return fldMacroDrivers_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldMacroTouch() const { return fldMacroTouch_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label6() const { return Label6_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label7() const { return Label7_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldheightTouch() const { return fldheightTouch_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldwidthTouch() const { return fldwidthTouch_; }
    std::shared_ptr<ravik::DesktopColorPicker> const& colPicker() const { return colPicker_; }
    std::shared_ptr<CPane> const& Pane() const { return Pane_; }
    std::shared_ptr<ravik::DesktopScrollbar> const& ScrollbarTB() const { return ScrollbarTB_; }
    std::shared_ptr<ravik::DesktopScrollbar> const& ScrollbarLR() const { return ScrollbarLR_; }
    std::shared_ptr<ravik::DesktopSlider> const& SliderH() const { return SliderH_; }
    std::shared_ptr<ravik::DesktopSlider> const& SliderV() const { return SliderV_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldInfo() const { return fldInfo_; }

protected:
    // One step down and right of the main window, on a screen.
    void PlaceWindow() override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void AddMenuHandlers();
    void AddInstallHandlers();
    bool prepareInstall(bool touchOnly, std::function<void(DisplayScript&)> const& generate);
    bool reviewInstall();
    std::shared_ptr<MessageHandler> handlerSelf();
    void driverChosen(ravik::DesktopComboBox& box, bool touch);
    void touchSizeEntered(ravik::DesktopTextField& field, bool width);
    void configReply(RI20::Message& reply);

    void Event_Activated();
    void Event_Closing();
    bool Event_CancelClosing();
    void Event_Resizing() { Scrollbar_Enable(); }

    // A mode's set-up after the unsaved question.
    void setUp(QString const& mode, QString const& title, std::int64_t width, std::int64_t height, double magnify,
               QString const& device = {}, QString const& driver = {});
    void Init_Toolbar();
    void Init_Boxes();
    void AvailableDisplay_Init();
    void AvailableMobile_Init();
    void AvailableDashboard_Init();
    void BoxElements_Show();
    // Opens the mode's last work file when it names one that exists;
    // clears pFile otherwise.
    void openLastWorkFile(QString const& mode);
    // Reads and puts in place; false (the user told) when the file was
    // refused.
    bool openDesign(std::shared_ptr<ravik::FolderItem> const& file);
    bool writeDesign(std::shared_ptr<ravik::FolderItem> const& file);
    // Marks the design as it is now as the one last opened, saved or
    // started.
    void markClean();
    void restoreBounds(QString const& mode);

    // Control handlers.
    void BoxPages_SelectionChanged();
    bool BoxElements_DragRow(ravik::DragItem& item, int row);
    void PagePanel1_PanelChanged();
    void popSize_SelectionChanged();
    void fldSizeWidth_FocusLost();
    void fldSizeHeight_FocusLost();
    void fldGridSpacing_FocusLost();
    void fldShowCoordinates_ValueChanged();
    void ScrollbarTB_ValueChanged();
    void ScrollbarLR_ValueChanged();

    // Set while Cmd_DesignOpen runs the Mobile set-up, which then opens no
    // last work file.
    bool opening_ = false;
    std::shared_ptr<InstallQueue> dictMessages_;
    QString cleanText_;

    std::shared_ptr<Ctrl_ToolPane> CtrlToolPane_;
    std::shared_ptr<ravik::DesktopListBox> BoxPages_;
    std::shared_ptr<ravik::PagePanel> PagePanel1_;
    std::shared_ptr<ravik::DesktopListBox> BoxElements_;
    std::shared_ptr<ravik::DesktopListBox> BoxInspector_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopLabel> Label2_;
    std::shared_ptr<ravik::DesktopTextField> fldSizeHeight_;
    std::shared_ptr<ravik::DesktopTextField> fldSizeWidth_;
    std::shared_ptr<ravik::DesktopPopupMenu> popSize_;
    std::shared_ptr<ravik::DesktopLabel> Label1_;
    std::shared_ptr<ravik::DesktopTextField> fldGridSpacing_;
    std::shared_ptr<ravik::DesktopCheckBox> fldShowCoordinates_;
    std::shared_ptr<ravik::DesktopListBox> BoxImages_;
    std::shared_ptr<ravik::DesktopGroupBox> gbCloud_;
    std::shared_ptr<ravik::DesktopListBox> BoxDesigns_;
    std::shared_ptr<ravik::DesktopButton> btnUpload_;
    std::shared_ptr<ravik::DesktopLabel> Label3_;
    std::shared_ptr<ravik::DesktopTextField> fldAppName_;
    std::shared_ptr<ravik::DesktopCheckBox> fldPublic_;
    std::shared_ptr<ravik::DesktopGroupBox> gbMacro_;
    std::shared_ptr<ravik::DesktopLabel> Label4_;
    std::shared_ptr<ravik::DesktopLabel> Label5_;
    std::shared_ptr<ravik::DesktopComboBox> fldMacroDevices_;
    std::shared_ptr<ravik::DesktopComboBox> fldMacroDrivers_;
    std::shared_ptr<ravik::DesktopComboBox> fldMacroTouch_;
    std::shared_ptr<ravik::DesktopLabel> Label6_;
    std::shared_ptr<ravik::DesktopLabel> Label7_;
    std::shared_ptr<ravik::DesktopTextField> fldheightTouch_;
    std::shared_ptr<ravik::DesktopTextField> fldwidthTouch_;
    std::shared_ptr<ravik::DesktopColorPicker> colPicker_;
    std::shared_ptr<CPane> Pane_;
    std::shared_ptr<ravik::DesktopScrollbar> ScrollbarTB_;
    std::shared_ptr<ravik::DesktopScrollbar> ScrollbarLR_;
    std::shared_ptr<ravik::DesktopSlider> SliderH_;
    std::shared_ptr<ravik::DesktopSlider> SliderV_;
    std::shared_ptr<ravik::DesktopLabel> fldInfo_;
};
