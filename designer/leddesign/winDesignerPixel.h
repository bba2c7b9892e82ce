#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/core/Color.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CCell;
class CDictProperty;
class CFrame;
class CLayer;
class CNeoProject;
class CPaneNeo;
class CSequence;
class CSequenceFrame;
class Ctrl_ToolPane;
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

    // Replies to the configuration requests of the inspector's device and
    // driver menus change nothing; an error is left to the engine bridge's
    // message box.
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

protected:
    QPoint DefaultPlace() const override;
    // At the kept place, else centred on the main screen, and at the kept
    // size.
    void PlaceWindow() override;
    void Event_Closing() override;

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
};
