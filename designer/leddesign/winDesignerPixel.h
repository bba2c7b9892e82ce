#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/core/Color.h"

#include <QList>
#include <QTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCell;
class CDictProperty;
class CFrame;
class CGrid;
class CLayer;
class CNeoProject;
class CPaneNeo;
class CSequence;
class CSequenceFrame;
class Ctrl_ToolPane;
class QEventLoop;
class QPoint;

namespace ravik {
class DesktopColorPicker;
class DesktopLabel;
class DesktopListBox;
class DesktopMenuItem;
class DesktopScrollbar;
class Dictionary;
class DragItem;
class FolderItem;
class Graphics;
class Object;
class PagePanel;
class Picture;
} // namespace ravik

// The LED designer: one LED-matrix design (the CNeoProject its canvas holds)
// with the frames and layers tree, the sequencer list and the property
// inspector beside the canvas, the brightness slider on the toolbar and the
// colour panel that paints a pressed LED. One window at a time (Implicit);
// it opens at the bounds it had when it last closed, else centred on the
// main screen, and shows the LED designer's bar (MBDesignerPix).
//
// The lists mirror the model through row tags: a frame row's tag is the
// frame's index, a layer row's the layer's index in the frame of its parent
// row; a sequence row's tag is the sequence's index, a sequence-frame row's
// the frame's index in its parent's sequence. Every command that changes
// the model rebuilds the rows it touched, so every tag names what it shows.
class winDesignerPixel : public SecondaryWindow, public MessageHandler {
public:
    winDesignerPixel();
    ~winDesignerPixel() override;

    static inline QString const WindowTitle = QStringLiteral("NeoPixel Designer");
    static inline QString const PrefsKey = QStringLiteral("NeoPixel");
    static inline QString const LastWorkFileKey = QStringLiteral("DesignerPixel_lastWorkFile");
    // The clipboard marker of a copied layer; the copy stays in hObject.
    static inline QString const LayerCopyType = QStringLiteral("LaCo");
    static inline QString const FrameCopyType = QStringLiteral("FrCo");
    // The largest page side the canvas draws, in pixels.
    static constexpr std::int64_t MaxPageSide = 32767;
    // Design files larger than this are refused unread.
    static constexpr std::int64_t MaxDesignBytes = std::int64_t(64) << 20;
    // The wait after each step of a test run, in milliseconds.
    static inline int LivePaceMs = 1000;
    // How long an install waits for the device's reply to a macro, in
    // milliseconds (a preference, 10 s unless set).
    static inline QString const InstallTimeoutKey = QStringLiteral("DesignerPixel_installTimeoutMs");
    static constexpr std::int64_t DefaultInstallTimeoutMs = 10000;
    // The install review: shown with the queue of install messages, it may
    // take messages out of it; true when the user confirmed. Unset, the
    // user confirms the number of macros in a message box.
    static inline std::function<bool(std::vector<std::shared_ptr<RI20::Message>>& queue)> InstallReview;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Opening();

    // The controls.
    std::shared_ptr<CPaneNeo> const& Pane() const { return pane_; }
    std::shared_ptr<ravik::DesktopScrollbar> const& ScrollbarTB() const { return scrollbarTB_; }
    std::shared_ptr<ravik::DesktopScrollbar> const& ScrollbarLR() const { return scrollbarLR_; }
    std::shared_ptr<ravik::PagePanel> const& PagePanel1() const { return pagePanel1_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxInspector() const { return boxInspector_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxFrames() const { return boxFrames_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxSequencer() const { return boxSequencer_; }
    std::shared_ptr<Ctrl_ToolPane> const& CtrlToolPane() const { return ctrlToolPane_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldInfo() const { return fldInfo_; }
    std::shared_ptr<ravik::DesktopColorPicker> const& colPicker() const { return colPicker_; }

    // Puts the window in order around a design: a new one of rows × columns
    // without a project, else the project with its own sizes.
    void Init(std::int64_t rows, std::int64_t columns, std::shared_ptr<CNeoProject> const& project);
    void Init_Toolbar();
    void Cmd_LayoutIDView();

    // The toolbar: its buttons and the entries of its two menus.
    void CtrlToolPane_Pressed(Ctrl_ToolPane& pane, QString const& caption);
    void CtrlToolPane_MenuSelected(Ctrl_ToolPane& pane, QString const& caption,
                                   std::shared_ptr<ravik::DesktopMenuItem> item);
    void Set_magnify(double factor);
    // "<file name>, " when there is a file, then "<width>x<height>, <magnify>x".
    void Set_PageInfo();

    // The bar's items the window handles.
    void AddMenuHandlers();
    bool _FileNew_Action();
    bool _FileOpen_Action();
    bool _FileSave_Action();
    bool _FileSaveAs_Action();
    bool _FileClose_Action();
    bool _FileInstallDesign_Action();
    bool _FileInstallFrame_Action(int index);
    bool _LayerBack_Action();
    bool _LayerBehind_Action();
    bool _LayerForward_Action();
    bool _LayerFront_Action();
    bool _EditSelectAll_Action(int index);
    bool _ToolsPictureViewer_Action(int index);

    // Design files. Open reads and checks the file before anything of the
    // window changes; a refused file is reported and changes nothing. New,
    // Open and closing ask first when the design has unsaved changes.
    void Cmd_DesignOpen(std::shared_ptr<ravik::FolderItem> file);
    bool Cmd_DesignSave();
    bool Cmd_DesignSaveAs();
    void Cmd_DesignNew();
    bool HasUnsavedChanges() const;
    // True when the design may be replaced: nothing unsaved, or the user
    // chose Discard, or chose Save and it was saved.
    bool MaySetDesignAside();
    // The design in the file, or nullptr after telling the user why not.
    static std::shared_ptr<CNeoProject> ReadDesign(ravik::FolderItem const& file);
    // Writes the design to the file whole (the old file stays until the new
    // one is complete); false after telling the user.
    bool WriteDesign(std::shared_ptr<ravik::FolderItem> const& file);

    // A sequence step's change map and its preview on the canvas's page.
    std::shared_ptr<ravik::Dictionary> Sequence_FramesMerge(std::shared_ptr<CGrid> const& grid,
                                                            std::shared_ptr<CGrid> const& previous) const;
    std::shared_ptr<ravik::Picture> Sequence_FramesView(ravik::Dictionary const& changes,
                                                        std::shared_ptr<CGrid> const& grid);
    // The device scripts and the messages that carry them.
    QString Leds_ToString(QString const& driver, ravik::Dictionary const& changes) const;
    std::shared_ptr<RI20::Message> QVM_SetLeds(QString const& device, QString const& driver,
                                               ravik::Dictionary const& changes) const;
    std::shared_ptr<RI20::Message> QVM_Clear(QString const& device, QString const& driver) const;
    // Whether the engine's device mirror holds the device.
    static bool DeviceOnline(QString const& device);

    // The live test on the sequencer's selected row.
    void Cmd_TestFrame();
    void Cmd_TestRun();
    void Cmd_TestReset();
    bool TestRunning() const { return running_; }

    // The install: one macro per frame, sent one at a time.
    void Cmd_InstallDesign(bool ask);
    void Cmd_InstallOneFrame(bool ask);
    std::shared_ptr<RI20::Message> Cmd_PrepFrame(CSequenceFrame const& frame, CSequenceFrame const* previous) const;
    // Checks the names and fills dictMessages with one message per frame
    // (each against the frame before when fromStart, else the full frame);
    // the refusal worded for the user, or empty when queued.
    QString PrepInstall(std::vector<std::shared_ptr<CSequenceFrame>> const& frames, bool fromStart);
    void Cmd_InstallStart();
    void Cmd_InstallNextMessage();
    bool Installing() const { return !installing_.isEmpty(); }

    // Canvas, scroll bars, toolbar and colour picker.
    void Pane_SelectionChanged(CPaneNeo& pane, std::shared_ptr<CCell> const& cell);
    void ScrollbarTB_ValueChanged(ravik::DesktopScrollbar&) {}
    void ScrollbarLR_ValueChanged(ravik::DesktopScrollbar&) {}
    void CtrlToolPane_SliderChanged(Ctrl_ToolPane& pane, QString const& name, std::int64_t value);
    void colPicker_ColorSelected(ravik::DesktopColorPicker& picker, ravik::Color colour);

    // The frames and layers tree.
    void BoxFrames_Init();
    void BoxFrames_Show(std::int64_t frameIndex);
    void BoxFrames_Change();
    void BoxFrames_Action(int row, int column);
    void BoxFrames_SelectionChanged(ravik::DesktopListBox& list);
    void BoxFrames_CellAction(ravik::DesktopListBox& list, int row, int column);
    void BoxFrames_RowExpanded(ravik::DesktopListBox& list, int row);
    bool BoxFrames_KeyDown(ravik::DesktopListBox& list, QString const& key);
    bool BoxFrames_DragReorderRows(ravik::DesktopListBox& list, int newPosition, int parentRow);
    void BoxFrames_FocusReceived(ravik::DesktopListBox& list);
    bool BoxFrames_DragRow(ravik::DesktopListBox& list, ravik::DragItem& item, int row);
    bool BoxFrames_ConstructContextualMenu(ravik::DesktopListBox& list, ravik::DesktopMenuItem& base, int x, int y);
    bool BoxFrames_ContextualMenuItemSelected(ravik::DesktopListBox& list, ravik::DesktopMenuItem& item);

    // Frame and layer commands on the tree's selected row.
    void Cmd_FrameAdd();
    void Cmd_FrameClear() {}
    void Cmd_FrameDelete();
    void Cmd_FrameRename();
    void Cmd_FrameCopy() {}
    void Cmd_FramePaste() {}
    void Cmd_LayerAdd();
    void Cmd_LayerClear();
    void Cmd_LayerDelete();
    void Cmd_LayerRename();
    void Cmd_LayerSave();
    void Cmd_LayerReset();
    void Cmd_LayerMove(QString const& key);
    void Cmd_LayerCopy();
    void Cmd_LayerPaste();
    void Cmd_PasteLedIDs();
    void LedIDsToGrid(QString const& text);

    // The sequencer list.
    void BoxSequencer_Init();
    void BoxSequencer_Show(std::int64_t sequenceIndex);
    void BoxSequencer_Change();
    void BoxSequencer_Action(int row, int column);
    void BoxSequencer_SelectionChanged(ravik::DesktopListBox& list);
    void BoxSequencer_RowExpanded(ravik::DesktopListBox& list, int row);
    void BoxSequencer_CellAction(ravik::DesktopListBox& list, int row, int column);
    bool BoxSequencer_ConstructContextualMenu(ravik::DesktopListBox& list, ravik::DesktopMenuItem& base, int x, int y);
    bool BoxSequencer_ContextualMenuItemSelected(ravik::DesktopListBox& list, ravik::DesktopMenuItem& item);
    bool BoxSequencer_DragReorderRows(ravik::DesktopListBox& list, int newPosition, int parentRow);
    void BoxSequencer_FocusReceived(ravik::DesktopListBox& list);

    // Sequence commands.
    void Cmd_SequenceFrameAdd(QString const& sequenceName);
    void Cmd_SequenceAdd();
    void Cmd_SequenceDelete();
    void Cmd_SequenceRename();
    void Cmd_SequenceDeleteFrame();
    void Cmd_SequenceFrameRename();
    void Cmd_SequenceFramesRename();

    // The property inspector.
    void BoxInspector_Init();
    void BoxInspector_Change(QString const& kind);
    void BoxInspector_Show();
    void BoxInspector_Action(int row, int column);
    void BoxInspector_RowExpanded(ravik::DesktopListBox& list, int row);
    void BoxInspector_CellAction(ravik::DesktopListBox& list, int row, int column);
    bool BoxInspector_CellKeyDown(ravik::DesktopListBox& list, int row, int column, QString const& key);
    bool BoxInspector_MouseDown(int row, int column);
    void BoxInspector_MouseUp(int row, int column, QPoint const& at);
    bool BoxInspector_PaintCellBackground(ravik::DesktopListBox& list, ravik::Graphics& g, int row, int column);
    void BoxInspector_DoublePressed(ravik::DesktopListBox& list);
    void Inspect_Project();
    void Inspect_Frame();
    void Inspect_Layer();

    // Replies: an install's go on to its next message or stop it; the
    // configuration requests of the inspector's menus change nothing; an
    // error's text is left to the engine bridge's message box.
    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    // Which list last took the keyboard focus: the slider acts on its row.
    bool isBoxFrames = false;
    // The canvas cell last pressed; the colour panel's choice paints it.
    std::shared_ptr<CCell> pCell;
    // The layer the layer clipboard holds.
    std::shared_ptr<CLayer> hObject;
    std::shared_ptr<ravik::Dictionary> dictInspect;
    std::shared_ptr<CDictProperty> dictProperty;
    // The design file the window holds; nullptr for a design without one.
    std::shared_ptr<ravik::FolderItem> pFile;
    // The toolbar's drop-down menus, made anew by every toolbar build.
    std::shared_ptr<ravik::DesktopMenuItem> menuMagnify;
    std::shared_ptr<ravik::DesktopMenuItem> menuFunction;
    // The install messages not sent yet, in frame order.
    std::vector<std::shared_ptr<RI20::Message>> dictMessages;

protected:
    QPoint DefaultPlace() const override;
    // At the kept place, else centred on the main screen, and at the kept
    // size.
    void PlaceWindow() override;
    void Event_Closing() override;
    bool Event_CancelClosing();

private:
    CNeoProject& project() const;
    // The tag of a row as an index.
    static std::int64_t tagOf(ravik::DesktopListBox const& list, int row);
    // The frame a row's tag names; NilObjectException when none.
    CFrame& frameOfTag(int row) const;
    // The layer of a layer row (its frame from the parent row's tag).
    CLayer& layerOfRow(int row, int parent) const;
    // The same, once the parent row's frame is the canvas's selected frame.
    CLayer& layerSelectingFrame(int row, int parent);
    CSequence& sequenceAt(std::int64_t index) const;
    // The sequence frame of a sequencer row (its sequence from the parent
    // row's tag); NilObjectException when none.
    CSequenceFrame& sequenceFrameOf(int row, int parent) const;
    // Collapses and expands the row again, which rebuilds its children.
    static void reExpand(ravik::DesktopListBox& list, int row);
    bool pictureViewerChecked() const;
    void showPicture(QString const& name, std::shared_ptr<ravik::Picture> const& picture) const;
    void selectLayoutRow();
    // What every selected or changed tree row starts with: nothing for no
    // row, the layout row's own steps, else the frame view; true when a
    // frame or layer row goes on.
    bool frameOrLayerRow(int row);
    // Redraws the frame and shows it in the picture viewer and the info line.
    void showFrame(CFrame const& frame);
    // Makes a canvas selection index that names no frame or layer -1.
    void dropStaleSelection();
    // The inspector row's name: its label, or its tag for a colour row.
    QString inspectorName(int row) const;
    // A value the design could not be drawn or held with: the user is told
    // and false returned.
    bool acceptsInspectorValue(QString const& name, QString const& text);
    // The project page's rebuild after a commit, once the list's event has
    // returned; an editor moved on meanwhile is opened again.
    void rebuildAfterCommit(bool newDesign);
    // Points the property record at the object and files its properties
    // into the sections, each section taking the names listed for it.
    void fillInspector(std::shared_ptr<ravik::Object> const& object, QStringList const& sections,
                       QList<QStringList> const& names);

    QString documentText() const;
    void markClean();
    void reopenLastWorkFile();
    bool moveSelectedLayer(void (CPaneNeo::*move)(std::int64_t));
    // The project's device and driver, or false after telling the user
    // (`missing` when either is empty).
    bool liveTarget(QString& device, QString& driver, QString const& missing);
    // Sends with the window as reply handler when the device is known;
    // false after telling the user it is not.
    bool sendOnline(std::shared_ptr<RI20::Message> const& msg, QString const& device);
    // The sequence of the sequencer's selected row and the frame index the
    // row names (0 for a sequence row); nullptr for none.
    std::shared_ptr<CSequence> selectedTestSequence(std::int64_t& frameIndex) const;
    // The shared first steps of Test Frame and Run: a selected row, a usable
    // target, then the row's sequence; nullptr when one fails.
    std::shared_ptr<CSequence> testSequence(QString& device, QString& driver, std::int64_t& frameIndex);
    void waitLive(int milliseconds);
    void endLiveRun();
    bool reviewInstall();
    void runInstall(std::vector<std::shared_ptr<CSequenceFrame>> const& frames, bool fromStart);
    std::shared_ptr<RI20::Message> takeQueued();
    void sendInstallMessage(std::shared_ptr<RI20::Message> const& msg);
    void installReplied(std::shared_ptr<RI20::Message> const& reply, bool failed);
    void stopInstall(QString const& message);

    std::shared_ptr<CPaneNeo> pane_;
    std::shared_ptr<ravik::DesktopScrollbar> scrollbarTB_;
    std::shared_ptr<ravik::DesktopScrollbar> scrollbarLR_;
    std::shared_ptr<ravik::PagePanel> pagePanel1_;
    std::shared_ptr<ravik::DesktopListBox> boxInspector_;
    std::shared_ptr<ravik::DesktopListBox> boxFrames_;
    std::shared_ptr<ravik::DesktopListBox> boxSequencer_;
    std::shared_ptr<Ctrl_ToolPane> ctrlToolPane_;
    std::shared_ptr<ravik::DesktopLabel> fldInfo_;
    std::shared_ptr<ravik::DesktopColorPicker> colPicker_;
    // Set while the window is put in order after a commit: the editor the
    // rebuild closes commits nothing.
    bool rebuilding_ = false;
    // The document text last opened, saved or started with.
    QString cleanText_;
    bool initialised_ = false;
    bool running_ = false;
    bool runStopped_ = false;
    std::vector<QEventLoop*> liveWaits_;
    // The frame whose macro is on its way; empty while no install runs.
    QString installing_;
    std::uint32_t installId_ = 0;
    std::int64_t installTotal_ = 0;
    std::int64_t installSent_ = 0;
    std::unique_ptr<QTimer> installTimer_;
};
