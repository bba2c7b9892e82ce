/*
 * Connects the toolbar and the menu bar of the designer window to the commands that do the work.
 * The toolbar reports a press or a menu choice by caption, and the handlers compare that caption
 * with the text given when the button was built. Menu bar entries arrive through the names
 * registered in AddMenuHandlers, and most of their handlers pass the call on and return true. The
 * layer commands share one routine that moves the layer and then finds its row again. Zoom changes
 * redraw the pane and rewrite the info label together.
 */
#include "designer/leddesign/winDesignerPixel.h"

#include "designer/core/UIHelpers.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/IconSet.h"
#include "designer/viewers/winPicture.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/PagePanel.h"

using ravik::same;

void winDesignerPixel::Init_Toolbar()
{
    Ctrl_ToolPane& tools = *ctrlToolPane_;
    // Old tools are cleared before new ones are added, and Tools_Show comes last, when the set is
    // complete.
    tools.Tools_Reset();
    tools.Width(Width());
    tools.Visible(true);
    tools.margainLeft = 5;
    tools.margainRight = 5;
    menuMagnify = std::make_shared<ravik::DesktopMenuItem>();
    for (char const* factor : {"0.25", "0.5", "1"})
        menuMagnify->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QLatin1String(factor)));
    // Marks the item added last, which at this point is "1" at index 2. It has to happen before
    // "2" is appended, or the mark would land on that one.
    menuMagnify->MenuAt(menuMagnify->Count() - 1)->HasCheckMark(true);
    menuMagnify->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("2")));
    tools.AddLeftButton(QStringLiteral("Add"), qv_x16(), 1, nullptr);
    tools.AddLeftSeparator();
    tools.AddLeftButton(QStringLiteral("Magnify"), magnify_x16(), 1, menuMagnify);
    tools.AddLeftSeparator();
    tools.AddLeftButton(QStringLiteral("Inspect"), inspect_x16(), 0, nullptr);
    tools.AddCenterSlider(QStringLiteral("Brightness"), 0);
    menuFunction = std::make_shared<ravik::DesktopMenuItem>();
    menuFunction->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Test Frame")));
    menuFunction->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Reset")));
    tools.AddRightSeparator();
    tools.AddRightButton(QStringLiteral("Test"), run_x16(), 1, menuFunction);
    tools.AddRightButton(QStringLiteral("Run"), run_x16(), 0, nullptr);
    tools.Tools_Show();
}

// Handles the buttons built without a menu, and Add. Choices from the Magnify and Test menus come
// in through CtrlToolPane_MenuSelected.
void winDesignerPixel::CtrlToolPane_Pressed(Ctrl_ToolPane&, QString const& caption)
{
    if (same(caption, QStringLiteral("Add"))) {
        Cmd_FrameAdd();
    } else if (same(caption, QStringLiteral("Inspect"))) {
        // The button goes back and forth between the inspector and the
        // frames and sequences page.
        pagePanel1_->SelectedPanelIndex(pagePanel1_->SelectedPanelIndex() == 1 ? 0 : 1);
    } else if (same(caption, QStringLiteral("Run"))) {
        Cmd_TestRun();
    }
}

void winDesignerPixel::CtrlToolPane_MenuSelected(Ctrl_ToolPane&, QString const& caption,
                                                 std::shared_ptr<ravik::DesktopMenuItem> item)
{
    if (!item)
        return;
    if (same(caption, QStringLiteral("Magnify"))) {
        // All marks are cleared first, so that the chosen factor ends up as the only one checked.
        for (int i = 0; i < menuMagnify->Count(); ++i)
            menuMagnify->MenuAt(i)->HasCheckMark(false);
        Set_magnify(item->Text().toDouble());
        item->HasCheckMark(true);
    } else if (same(caption, QStringLiteral("Test"))) {
        if (same(item->Text(), QStringLiteral("Test Frame")))
            Cmd_TestFrame();
        else if (same(item->Text(), QStringLiteral("Reset")))
            Cmd_TestReset();
    }
}

void winDesignerPixel::Set_magnify(double factor)
{
    pane_->magnify = factor;
    pane_->Refresh();
    Set_PageInfo();
}

// Builds a text such as "demo, 16x8, 0.5x" for a 16 by 8 design at half size; without a file it
// starts at the size. The label is shared with the LED count, so each text replaces the other.
void winDesignerPixel::Set_PageInfo()
{
    QString text = pFile ? pFile->Name() + QStringLiteral(", ") : QString();
    CNeoProject const& design = project();
    text += QStringLiteral("%1x%2, %3x").arg(design.width).arg(design.height).arg(pane_->magnify);
    fldInfo_->Text(text);
}

// The names must equal those of the menu items. The lambdas hold a bare this, so the handlers may
// not be called once the window is gone.
void winDesignerPixel::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
    AddMenuHandler(QStringLiteral("FileSave"), [this] { return _FileSave_Action(); });
    AddMenuHandler(QStringLiteral("FileSaveAs"), [this] { return _FileSaveAs_Action(); });
    AddMenuHandler(QStringLiteral("LayerBack"), [this] { return _LayerBack_Action(); });
    AddMenuHandler(QStringLiteral("LayerBehind"), [this] { return _LayerBehind_Action(); });
    AddMenuHandler(QStringLiteral("LayerForward"), [this] { return _LayerForward_Action(); });
    AddMenuHandler(QStringLiteral("LayerFront"), [this] { return _LayerFront_Action(); });
    AddMenuHandler(QStringLiteral("FileNew"), [this] { return _FileNew_Action(); });
    AddMenuHandler(QStringLiteral("EditSelectAll"), [this](int index) { return _EditSelectAll_Action(index); });
    AddMenuHandler(QStringLiteral("ToolsPictureViewer"),
                   [this](int index) { return _ToolsPictureViewer_Action(index); });
    AddMenuHandler(QStringLiteral("FileInstallDesign"), [this] { return _FileInstallDesign_Action(); });
    AddMenuHandler(QStringLiteral("FileInstallFrame"), [this](int index) { return _FileInstallFrame_Action(index); });
}

bool winDesignerPixel::_FileNew_Action()
{
    Cmd_DesignNew();
    return true;
}

bool winDesignerPixel::_FileOpen_Action()
{
    Cmd_DesignOpen(nullptr);
    return true;
}

bool winDesignerPixel::_FileSave_Action()
{
    Cmd_DesignSave();
    return true;
}

bool winDesignerPixel::_FileSaveAs_Action()
{
    Cmd_DesignSaveAs();
    return true;
}

bool winDesignerPixel::_FileClose_Action()
{
    Close();
    return true;
}

bool winDesignerPixel::_FileInstallDesign_Action()
{
    Cmd_InstallDesign(true);
    return true;
}

bool winDesignerPixel::_FileInstallFrame_Action(int)
{
    Cmd_InstallOneFrame(true);
    return true;
}

bool winDesignerPixel::_EditSelectAll_Action(int)
{
    // The flag is set before the redraw, so that the redraw already finds it.
    pane_->isSelectAll = true;
    pane_->Refresh();
    return true;
}

// The item's check mark is the only state of this switch. A set mark is just cleared, with no call
// to the viewer; an unset one is set and the viewer is prepared and shown.
bool winDesignerPixel::_ToolsPictureViewer_Action(int)
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    std::shared_ptr<ravik::DesktopMenuItem> const item = bar ? bar->FindItem(QStringLiteral("ToolsPictureViewer")) : nullptr;
    if (!item)
        return true;
    if (item->HasCheckMark()) {
        item->HasCheckMark(false);
        return true;
    }
    item->HasCheckMark(true);
    auto const viewer = ravik::DesktopWindow::Implicit<winPicture>();
    viewer->Init();
    viewer->Show();
    return true;
}

// Runs one of the pane's move methods on the selected layer and keeps the list and the selection
// in step with the new order. The four layer commands differ only in the method pointer they pass.
bool winDesignerPixel::moveSelectedLayer(void (CPaneNeo::*move)(std::int64_t))
{
    int const row = boxFrames_->SelectedRowIndex();
    // Without a selection the parent is taken as -1 and no lookup is made. A row without a parent
    // is a frame, not a layer, and also ends here.
    int const parent = row < 0 ? -1 : ListBox_ParentRow(*boxFrames_, row);
    if (parent == -1)
        return true;
    CFrame const& frame = frameOfTag(parent);
    layerSelectingFrame(row, parent);
    // Held as a pointer because the move changes the layer's index; the loop below recognises the
    // layer by identity.
    std::shared_ptr<CLayer> const moved = frame.Layer_Get(tagOf(*boxFrames_, row));
    (pane_.get()->*move)(tagOf(*boxFrames_, row));
    // The frame's rows are built anew in the new order, with the moved
    // layer still selected.
    reExpand(*boxFrames_, parent);
    for (std::size_t at = 0; at < frame.arrayLayers.size(); ++at) {
        if (frame.arrayLayers[at] == moved) {
            pane_->selectedLayerIndex = std::int64_t(at);
            // The layers stand directly below their frame in array order. With the frame in row 2,
            // a layer now at index 1 is selected in row 2 + 1 + 1 = 4.
            boxFrames_->SelectedRowIndex(parent + 1 + int(at));
            break;
        }
    }
    return true;
}

bool winDesignerPixel::_LayerBack_Action()
{
    return moveSelectedLayer(&CPaneNeo::Layer_Back);
}

bool winDesignerPixel::_LayerBehind_Action()
{
    return moveSelectedLayer(&CPaneNeo::Layer_Behind);
}

bool winDesignerPixel::_LayerForward_Action()
{
    return moveSelectedLayer(&CPaneNeo::Layer_Forward);
}

bool winDesignerPixel::_LayerFront_Action()
{
    return moveSelectedLayer(&CPaneNeo::Layer_Front);
}
