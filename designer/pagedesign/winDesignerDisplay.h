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

class CDictProperty;
class CPageProject;
class DisplayScript;
class InstallSender;
struct InstallTarget;
namespace ravik {
class Dictionary;
class FolderItem;
class Picture;
} // namespace ravik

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
// winDesignerDisplayMenus.cpp, the Edit commands, the page clipboard and
// the menu enabling in winDesignerDisplayEdit.cpp, picture export in
// winDesignerDisplayExport.cpp.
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

    // Pages through the system clipboard ("CopyPage"). Copy, cut and
    // duplicate take the page of the list's selected row and do nothing
    // without one; paste and duplicate name the new page so that no other
    // page has its name (letter case ignored).
    void Cmd_PageCopy();
    void Cmd_PageCut();
    void Cmd_PagePaste();
    void Cmd_PageDuplicate();

    // The five Edit items follow the keyboard focus: page commands while the
    // page list has it, element commands while the canvas has it.
    void BoxPages_FocusReceived();
    void BoxPages_FocusLost();
    void Pane_GotFocus();
    void Pane_LostFocus();
    bool BoxPages_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool BoxPages_ContextualMenuItemSelected(ravik::DesktopMenuItem const& item);

    // The enabling of the items the bar leaves to the window, run each time
    // the user opens the bar or presses one of its shortcuts.
    void Event_MenuBarSelected();
    void Menu_Enable(bool enable);

    // The shown page's background picture, or the selected Image element's
    // picture; the page as last painted. Each as PNG through the save
    // dialog; nothing to export shows no dialog.
    void Cmd_ExportPicture();
    void Cmd_ExportBackdrop();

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

    // The image library: the pictures at the top of the Images folder, by
    // file name (winDesignerDisplayImages.cpp). A name that is not a plain
    // file name opens nothing and is never written.
    void BoxImages_Show(std::shared_ptr<ravik::FolderItem> const& folder);
    void BoxImages_RowExpanded(int row);
    bool BoxImages_DragRow(ravik::DragItem& item, int row);
    std::shared_ptr<ravik::Picture> ImageOpen(QString const& name) const;
    // Writes the picture as PNG under the name unless an item of that name
    // exists; the file appears whole or not at all. IOException when it
    // cannot be written.
    void ImageSave(QString const& name, std::shared_ptr<ravik::Picture> const& picture) const;

    // The cloud library of the designer service: the signed-in account's
    // designs on the cloud page, and their pictures exchanged by name
    // (winDesignerDisplayCloud.cpp). Every request waits for its reply while
    // the window repaints but takes no input; no second one starts meanwhile.
    void BoxDesigns_Show();
    void BoxDesigns_Detail(int row);
    void Cmd_DesignDownload();
    void Cmd_DesignDelete();
    void Cmd_DesignUpload();
    void BtnUpload_Enable();
    bool BoxDesigns_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool BoxDesigns_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    void Cmd_DesignUploadImages(QString const& name, std::shared_ptr<ravik::Picture> const& picture);
    void Cmd_DesignSyncImages();
    std::shared_ptr<ravik::Picture> Cmd_DesignDownloadImage(QString const& name);
    bool CloudBusy() const { return cloudBusy_; }

    // MessageHandler: install and configuration replies come with later
    // work; nothing is sent yet.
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
    InstallSender& dictMessages();
    InstallTarget installTarget() const;
    // The review of a prepared queue: true sends what is left in it. Unset,
    // the user confirms the count.
    static inline std::function<bool(InstallSender& queue)> ReviewInstall;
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

    // The property inspector (winDesignerDisplayInspector.cpp, the choosers
    // in winDesignerDisplayChoosers.cpp): the selected element, or the
    // page when nothing is selected, in sections of name and value rows.
    void Pane_Changed(std::shared_ptr<CPageElement> const& element);
    void BoxInspector_Show();
    void BoxInspector_Action(int row, int column);
    // True when another element of the design than the one inspected is
    // called name (letter case ignored).
    bool BoxInspector_UniqueName(QString const& name) const;
    void colPicker_ColorSelected(ravik::Color colour);
    // The row of the property (its row tag), -1 when none shows.
    int BoxInspector_PropertyRow(QString const& name) const;
    std::shared_ptr<CDictProperty> dictProperty;
    std::shared_ptr<ravik::Dictionary> dictInspect;

protected:
    // One step down and right of the main window, on a screen.
    void PlaceWindow() override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void AddMenuHandlers();
    void AddEditMenuHandlers();
    // Binds the page list's and the canvas's focus and context-menu events
    // and the bar's enabling step.
    void BindEditing();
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

    void Init_Inspector();
    void BoxInspector_RowExpanded(int row);
    bool BoxInspector_PaintCellBackground(ravik::Graphics& g, int row, int column);
    bool BoxInspector_CellKeyDown(int row, int column, QString const& key);
    void BoxInspector_DoublePressed();
    bool BoxInspector_MouseDown(int row, int column);
    void BoxInspector_MouseUp(int row, int column);
    void Pane_UpdateCoordinates(QString const& left, QString const& top, QString const& width, QString const& height);
    // The property a row shows: its name cell, or its tag for a colour row.
    QString inspectorName(int row) const;
    void choosePage(int row, int column);
    void chooseText(int row, int column);
    void chooseFromDevice(int row, int column, QString const& name);
    // The property the open colour panel writes to; set when it opens.
    QString colourProperty_;

    // Set while a cloud command runs.
    bool cloudBusy_ = false;
    // Set while the cloud list is refilled, whose selection opens nothing.
    bool fillingDesigns_ = false;
    // Set while Cmd_DesignOpen runs the Mobile set-up, which then opens no
    // last work file.
    bool opening_ = false;
    std::shared_ptr<InstallSender> dictMessages_;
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
