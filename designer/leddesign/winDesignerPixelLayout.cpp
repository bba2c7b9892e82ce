#include "designer/leddesign/winDesignerPixel.h"

#include "designer/leddesign/CPaneNeo.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "ravik/core/Color.h"
#include "ravik/ui/DesktopColorPicker.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/PagePanel.h"

using ravik::Color;
using ravik::DesktopListBox;

namespace {

void lock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

void scrollbarSettings(ravik::DesktopScrollbar& bar)
{
    bar.MinimumValue(0);
    bar.MaximumValue(0);
    bar.Value(0);
    bar.LineStep(1);
    bar.PageStep(20);
    bar.AllowLiveScrolling(true);
}

// The two side lists: one column, no header, rows reordered by dragging but
// never dragged out.
void sideListSettings(DesktopListBox& list)
{
    list.ColumnCount(1);
    list.HasHeader(false);
    list.HasBorder(true);
    list.SelectionType(DesktopListBox::SelectionTypes::Single);
    list.AllowRowReordering(true);
    list.AllowRowDragging(false);
}

} // namespace

void winDesignerPixel::_CreateControls0()
{
    pane_ = NewControl<CPaneNeo>(QStringLiteral("Pane"), 228, 44, 725, 479);
    lock(*pane_, true, true, true, true);
    pane_->Enabled(false);
    pane_->magnify = 1.0;
    pane_->selectedColor = Color::RGB(0, 0, 0);
    pane_->selectedFrameIndex = 0;
    pane_->selectedLayerIndex = 0;
    pane_->SelectionChanged.AddHandler(
        [this](CPaneNeo& pane, std::shared_ptr<CCell> const& cell) { Pane_SelectionChanged(pane, cell); });

    scrollbarTB_ = NewControl<ravik::DesktopScrollbar>(QStringLiteral("ScrollbarTB"), 953, 44, 15, 398);
    lock(*scrollbarTB_, false, true, true, true);
    scrollbarSettings(*scrollbarTB_);
    scrollbarTB_->ValueChanged.AddHandler([this](ravik::DesktopScrollbar& bar) { ScrollbarTB_ValueChanged(bar); });

    scrollbarLR_ = NewControl<ravik::DesktopScrollbar>(QStringLiteral("ScrollbarLR"), 228, 523, 725, 15);
    lock(*scrollbarLR_, true, false, true, true);
    scrollbarSettings(*scrollbarLR_);
    scrollbarLR_->ValueChanged.AddHandler([this](ravik::DesktopScrollbar& bar) { ScrollbarLR_ValueChanged(bar); });

    // The panel's pages hold their lists relative to the panel.
    pagePanel1_ = NewControl<ravik::PagePanel>(QStringLiteral("PagePanel1"), 0, 44, 228, 494);
    lock(*pagePanel1_, true, true, false, true);
    pagePanel1_->AddPanel();
    pagePanel1_->AddPanel();
    pagePanel1_->SelectedPanelIndex(0);
    pagePanel1_->Enabled(false);

    boxInspector_ = pagePanel1_->Panel(1).NewControl<DesktopListBox>(QStringLiteral("BoxInspector"), 0, 0, 228, 494);
    lock(*boxInspector_, true, true, false, true);
    boxInspector_->ColumnCount(1);
    boxInspector_->HasHeader(false);
    boxInspector_->HasBorder(false);
    boxInspector_->AllowFocusRing(false);
    boxInspector_->FontName(QStringLiteral("System"));
    boxInspector_->FontSize(10);
    boxInspector_->RowExpanded.AddHandler([this](DesktopListBox& list, int row) { BoxInspector_RowExpanded(list, row); });
    // An in-place edit is committed when its cell closes.
    boxInspector_->CellFocusLost.AddHandler(
        [this](DesktopListBox& list, int row, int column) { BoxInspector_CellAction(list, row, column); });
    boxInspector_->CellKeyDown.AddHandler([this](DesktopListBox& list, int row, int column, QString key) {
        return BoxInspector_CellKeyDown(list, row, column, key);
    });
    boxInspector_->CellPressed.AddHandler([this](DesktopListBox& list, int row, int column, int x, int y) {
        if (!BoxInspector_MouseDown(row, column))
            return false;
        // The list reports no release of a press it did not take itself:
        // a taken press is released where it was made.
        BoxInspector_MouseUp(row, column, list.widget()->mapToGlobal(QPoint(x, y)));
        return true;
    });
    boxInspector_->PaintCellBackground.AddHandler([this](DesktopListBox& list, ravik::Graphics& g, int row, int column) {
        return BoxInspector_PaintCellBackground(list, g, row, column);
    });
    boxInspector_->DoublePressed.AddHandler([this](DesktopListBox& list, int) { BoxInspector_DoublePressed(list); });

    boxFrames_ = pagePanel1_->Panel(0).NewControl<DesktopListBox>(QStringLiteral("BoxFrames"), 0, 0, 228, 265);
    lock(*boxFrames_, true, true, false, false);
    sideListSettings(*boxFrames_);
    boxFrames_->FontName(QStringLiteral("System"));
    boxFrames_->SelectionChanged.AddHandler([this](DesktopListBox& list) { BoxFrames_SelectionChanged(list); });
    boxFrames_->CellAction.AddHandler(
        [this](DesktopListBox& list, int row, int column) { BoxFrames_CellAction(list, row, column); });
    boxFrames_->CellFocusLost.AddHandler(
        [this](DesktopListBox& list, int row, int column) { BoxFrames_CellAction(list, row, column); });
    boxFrames_->RowExpanded.AddHandler([this](DesktopListBox& list, int row) { BoxFrames_RowExpanded(list, row); });
    boxFrames_->KeyDown.AddHandler([this](DesktopListBox& list, QString key) { return BoxFrames_KeyDown(list, key); });
    boxFrames_->DragReorderRows.AddHandler([this](DesktopListBox& list, int newPosition, int parentRow) {
        return BoxFrames_DragReorderRows(list, newPosition, parentRow);
    });
    boxFrames_->FocusReceived.AddHandler([this](DesktopListBox& list) { BoxFrames_FocusReceived(list); });
    boxFrames_->DragRow.AddHandler(
        [this](DesktopListBox& list, ravik::DragItem& item, int row) { return BoxFrames_DragRow(list, item, row); });
    boxFrames_->ConstructContextualMenu.AddHandler([this](DesktopListBox& list, ravik::DesktopMenuItem& base, int x, int y) {
        return BoxFrames_ConstructContextualMenu(list, base, x, y);
    });
    boxFrames_->ContextualMenuItemSelected.AddHandler([this](DesktopListBox& list, ravik::DesktopMenuItem& item) {
        return BoxFrames_ContextualMenuItemSelected(list, item);
    });

    boxSequencer_ = pagePanel1_->Panel(0).NewControl<DesktopListBox>(QStringLiteral("BoxSequencer"), 0, 267, 228, 227);
    lock(*boxSequencer_, true, true, false, true);
    sideListSettings(*boxSequencer_);
    boxSequencer_->FontName(QStringLiteral("System"));
    boxSequencer_->SelectionChanged.AddHandler([this](DesktopListBox& list) { BoxSequencer_SelectionChanged(list); });
    boxSequencer_->RowExpanded.AddHandler([this](DesktopListBox& list, int row) { BoxSequencer_RowExpanded(list, row); });
    boxSequencer_->ConstructContextualMenu.AddHandler(
        [this](DesktopListBox& list, ravik::DesktopMenuItem& base, int x, int y) {
            return BoxSequencer_ConstructContextualMenu(list, base, x, y);
        });
    boxSequencer_->ContextualMenuItemSelected.AddHandler([this](DesktopListBox& list, ravik::DesktopMenuItem& item) {
        return BoxSequencer_ContextualMenuItemSelected(list, item);
    });
    boxSequencer_->CellAction.AddHandler(
        [this](DesktopListBox& list, int row, int column) { BoxSequencer_CellAction(list, row, column); });
    boxSequencer_->CellFocusLost.AddHandler(
        [this](DesktopListBox& list, int row, int column) { BoxSequencer_CellAction(list, row, column); });
    boxSequencer_->DragReorderRows.AddHandler([this](DesktopListBox& list, int newPosition, int parentRow) {
        return BoxSequencer_DragReorderRows(list, newPosition, parentRow);
    });
    boxSequencer_->FocusReceived.AddHandler([this](DesktopListBox& list) { BoxSequencer_FocusReceived(list); });

    ctrlToolPane_ = NewControl<Ctrl_ToolPane>(QStringLiteral("CtrlToolPane"), 0, 0, 968, 45);
    lock(*ctrlToolPane_, true, true, true, false);
    ctrlToolPane_->Visible(false);
    ctrlToolPane_->margainLeft = 0;
    ctrlToolPane_->margainRight = 0;
    ctrlToolPane_->Pressed.AddHandler(
        [this](Ctrl_ToolPane& pane, QString const& caption) { CtrlToolPane_Pressed(pane, caption); });
    ctrlToolPane_->MenuSelected.AddHandler(
        [this](Ctrl_ToolPane& pane, QString const& caption, std::shared_ptr<ravik::DesktopMenuItem> item) {
            CtrlToolPane_MenuSelected(pane, caption, std::move(item));
        });
    ctrlToolPane_->SliderChanged.AddHandler([this](Ctrl_ToolPane& pane, QString const& name, std::int64_t value) {
        CtrlToolPane_SliderChanged(pane, name, value);
    });

    fldInfo_ = NewControl<ravik::DesktopLabel>(QStringLiteral("fldInfo"), 12, 538, 216, 20);
    lock(*fldInfo_, false, false, true, true);
    fldInfo_->Text(QStringLiteral("Untitled"));
    fldInfo_->TextColor(Color::RGB(0, 0, 0));
    fldInfo_->FontName(QStringLiteral("System"));
    fldInfo_->FontSize(10);
    fldInfo_->Selectable(false);

    colPicker_ = NewControl<ravik::DesktopColorPicker>(QStringLiteral("colPicker"), 0, 0, 0, 0);
    colPicker_->ColorSelected.AddHandler(
        [this](ravik::DesktopColorPicker& picker, Color colour) { colPicker_ColorSelected(picker, colour); });
}
