// The frames and layers tree of the LED designer: its rows, what selecting
// them shows, its context menu by row kind and the frame and layer commands.

#include "tests/designer/leddesign/LedDesignerTestSupport.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"

#include "designer/core/Globals.h"
#include "designer/menus/MenuBars.h"
#include "ravik/ui/Picture.h"
#include "designer/viewers/winPicture.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopLabel.h"

namespace {

using LedDesignerTreeTest = LedDesignerAppTest;

// Rows of a new design stand in the order of the frames, so while nothing is expanded a row's
// index is also its frame's index. Many of the tests below use plain row numbers for that reason.
// The window's size goes to the preferences on closing and is read back on the next opening.
TEST_F(LedDesignerTreeTest, DesignerPixelOpensANewDesignAndClosingKeepsTheBounds)
{
    ASSERT_TRUE(started);
    open();
    EXPECT_EQ(led->Title(), "NeoPixel Designer");
    EXPECT_EQ(led->Width(), 968);
    EXPECT_EQ(led->Height(), 558);
    EXPECT_EQ(rows(frames()), (QStringList{"Layout", "Background", "Frame 0"}));
    // The layout row has no layers to show, so it cannot be expanded, unlike the frame rows.
    EXPECT_FALSE(frames().RowExpandableAt(0));
    EXPECT_TRUE(frames().RowExpandableAt(1));
    EXPECT_FALSE(frames().RowExpandedAt(1));
    // A frame row's tag is the frame's index in the design.
    EXPECT_EQ(frames().RowTagAt(2).Int64Value(), 2);
    EXPECT_EQ(sequencer().RowCount(), 0);
    EXPECT_EQ(frames().HeaderAt(0), "Frames & Layers");
    EXPECT_EQ(sequencer().HeaderAt(0), "Sequencer");
    // No list has taken the focus yet, so the flag is still off.
    EXPECT_FALSE(led->isBoxFrames);

    led->Width(900);
    led->Close();
    // The default of 0 would show up here if closing had stored nothing.
    EXPECT_EQ(Globals::Prefs->GetInteger(QStringLiteral("NeoPixel_Width"), 0), 900);
    EXPECT_EQ(Globals::Prefs->GetInteger(QStringLiteral("NeoPixel_Height"), 0), 558);
    // Opening again puts the new window in led, so the width below is the restored one and not
    // that of the closed window.
    open();
    EXPECT_EQ(led->Width(), 900);
}

TEST_F(LedDesignerTreeTest, DesignerPixelOfTheOtherDesignerBarsReachesTheOneWindowWithANewDesign)
{
    ASSERT_TRUE(started);
    open();
    design().Frame_Add();
    led->Show();
    choose(*mainWindow(), QStringLiteral("DesignerSound"));
    choose(*mainWindow(), QStringLiteral("DesignerDisplay"));
    int fronts = 0;
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        // Closed windows can still be in the list, so they are skipped along with those that have
        // other menu bars.
        if (window->IsClosed()
            || (window->MenuBar() != MBDesignerSound::Instance() && window->MenuBar() != MBDesignerDisplay::Instance()))
            continue;
        SCOPED_TRACE(window->Title().toStdString());
        ++fronts;
        // The round before left a new, unchanged design. Without another added frame no question
        // would come up and the queued "Discard" would be left over.
        design().Frame_Add();
        // The changed design is only replaced once the user lets it go.
        answerMessageBox(QStringLiteral("Discard"));
        EXPECT_TRUE(choose(*window, QStringLiteral("DesignerPixel")));
        EXPECT_TRUE(ravik::Dialogs::AllAnswered());
        // The window object is the same one as before; only its design is new.
        EXPECT_EQ(openDesigner(), led);
        // Layout, Background and Frame 0: the added frames are gone.
        EXPECT_EQ(rows(frames()).size(), 3);
    }
    // Guards against a loop that finds no matching window and so checks nothing.
    EXPECT_EQ(fronts, 2);
}

TEST_F(LedDesignerTreeTest, WithThePictureViewerCheckedTheTreeShowsWhatItSelects)
{
    ASSERT_TRUE(started);
    open();
    frames().SelectedRowIndex(1);
    // Looks through the windows already open, so the check itself does not ask for a viewer.
    EXPECT_TRUE(ravik::DesktopWindow::Windows().end()
                == std::find_if(ravik::DesktopWindow::Windows().begin(), ravik::DesktopWindow::Windows().end(),
                                [](auto const& window) { return std::dynamic_pointer_cast<winPicture>(window); }));
    led->MenuBar()->FindItem(QStringLiteral("ToolsPictureViewer"))->HasCheckMark(true);
    frame(1).pictureFrame = std::make_shared<ravik::Picture>(40, 20);
    // Row 1 is still selected from above, so another row is chosen first to make its selection a
    // change again.
    frames().SelectedRowIndex(2);
    frames().SelectedRowIndex(1);
    auto const viewer = ravik::DesktopWindow::Implicit<winPicture>();
    EXPECT_EQ(viewer->fldName()->Text(), "Background");
    // Compares pointers: the viewer holds the frame's own picture, not a copy.
    EXPECT_EQ(viewer->pPicture, frame(1).pictureFrame);
    led->MenuBar()->FindItem(QStringLiteral("ToolsPictureViewer"))->HasCheckMark(false);
}

TEST_F(LedDesignerTreeTest, SelectingRowsSetsTheCanvasTheInspectorAndTheInfoLine)
{
    ASSERT_TRUE(started);
    open();
    // Set by hand to a number that no painted cells account for, so the info line must be showing
    // this stored count.
    frame(1).pixelCount = 12;
    frames().SelectedRowIndex(1);
    EXPECT_EQ(pane().designMode, "ViewFrame");
    EXPECT_EQ(pane().selectedFrameIndex, 1);
    EXPECT_EQ(led->fldInfo()->Text(), "Frame Background, LedCount 12");
    EXPECT_EQ(inspector().CellTextAt(0, 0), "ID");
    EXPECT_EQ(inspector().CellTextAt(1, 0), "name");
    EXPECT_EQ(inspector().CellTextAt(1, 1), "Background");

    layer(2, 0).gridPixel->Cell(paintedCell(0, 0, 0xFF0000, 0));
    int const layerRow = selectLayer(QStringLiteral("Frame 0"), 0);
    // A layer row's tag is the layer's index within its frame, so it starts from 0 again under
    // each frame.
    EXPECT_EQ(frames().RowTagAt(layerRow).Int64Value(), 0);
    EXPECT_EQ(pane().selectedFrameIndex, 2);
    EXPECT_EQ(pane().selectedLayerIndex, 0);
    EXPECT_EQ(led->fldInfo()->Text(), "Layer Layer 0, LedCount 1");
    EXPECT_EQ(rows(inspector()).join('|'), "ID|  name|Position|  height|  left|  top|  width|Appearance |Action ");

    // Another frame keeps the layer index; the layout row clears it.
    frames().SelectedRowIndex(rowOf(frames(), QStringLiteral("Background")));
    EXPECT_EQ(pane().selectedLayerIndex, 0);
    frames().SelectedRowIndex(0);
    EXPECT_EQ(pane().designMode, "Layout");
    EXPECT_EQ(pane().selectedFrameIndex, 0);
    EXPECT_EQ(pane().selectedLayerIndex, -1);
    EXPECT_EQ(inspector().CellTextAt(0, 0), "ID");
    EXPECT_EQ(inspector().CellTextAt(4, 0), "Position");
    // The layout row leaves the info line alone, so it still shows the frame selected before.
    EXPECT_EQ(led->fldInfo()->Text(), "Frame Background, LedCount 12");
}

TEST_F(LedDesignerTreeTest, ContextMenusFollowTheSelectedRowAndTheClipboard)
{
    ASSERT_TRUE(started);
    open();
    // Replaces whatever the clipboard held with foreign text, so that no paste entry for a frame
    // or layer appears.
    ravik::Clipboard().Text(QStringLiteral("nothing of ours"));
    frames().SelectedRowIndex(-1);
    EXPECT_EQ(menuOf(frames()), "Add Frame");
    frames().SelectedRowIndex(0);
    EXPECT_EQ(menuOf(frames()), "View LedIDs");
    frames().SelectedRowIndex(1);
    EXPECT_EQ(menuOf(frames()), "Add Frame|Add Layer|-|Copy Frame|-|Clear Frame|Delete Frame|Rename Frame|-|"
                                "Add to Sequencer");
    selectLayer(QStringLiteral("Background"), 0);
    // The placeholder stands where "Paste Layer" comes in, so one text serves for both states of
    // the clipboard.
    QString const layerMenu = "Add Layer|-|Copy Layer|%1Paste LedIDs|-|Clear Layer|Delete Layer|Rename Layer|-|"
                              "Save Layer|Reset Layer";
    EXPECT_EQ(menuOf(frames()), layerMenu.arg(""));

    ravik::Clipboard().AddRawData("x", QStringLiteral("LaCo"));
    EXPECT_EQ(menuOf(frames()), layerMenu.arg("Paste Layer|"));
    // With a frame on the clipboard, the paste entry comes right after "Copy Frame", as the fifth
    // part of the menu.
    ravik::Clipboard().AddRawData("x", QStringLiteral("FrCo"));
    frames().SelectedRowIndex(1);
    EXPECT_EQ(menuOf(frames()).section('|', 3, 4), "Copy Frame|Paste Frame");

    // Named sequences make a submenu; their frame rows add nothing.
    design().Sequence_AddFrame(QStringLiteral("intro"), QStringLiteral("a"));
    design().Sequence_AddFrame(QStringLiteral("outro"), QStringLiteral("b"));
    led->BoxSequencer_Show(-1);
    // Puts the frame row "a" into the list, so the menu is built while a row that is no sequence
    // is there to be passed over.
    sequencer().RowExpandedAt(0, true);
    // The helper joins a submenu's entries with commas, so the last part holds the whole submenu.
    EXPECT_EQ(menuOf(frames()).section('|', -1), "Add to Sequencer[intro,outro]");

    frames().SelectedRowIndex(0);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("View LedIDs")));
    EXPECT_EQ(pane().designMode, "LayoutIDs");
}

TEST_F(LedDesignerTreeTest, FramesAndLayersAreNamedByTheirIndex)
{
    ASSERT_TRUE(started);
    open();
    frames().SelectedRowIndex(2);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Frame")));
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Frame")));
    // A new frame's number is its index less two: index 3 gives "Frame 1" and index 4 gives "Frame
    // 2".
    EXPECT_EQ(rows(frames()), (QStringList{"Layout", "Background", "Frame 0", "Frame 1", "Frame 2"}));
    EXPECT_EQ(frames().SelectedRowIndex(), -1);
    frames().SelectedRowIndex(3);
    // Removes "Frame 1", which moves "Frame 2" down to index 3. The next frame gets index 4 and so
    // the name "Frame 2" a second time. Names are therefore not unique, and rowOf would find the
    // first of the two.
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Delete Frame")));
    frames().SelectedRowIndex(3);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Frame")));
    EXPECT_EQ(rows(frames()), (QStringList{"Layout", "Background", "Frame 0", "Frame 2", "Frame 2"}));

    selectLayer(QStringLiteral("Frame 0"), 0);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Layer")));
    frames().SelectedRowIndex(2);
    // The lower-case caption still finds the entry, as the queued choice is matched without regard
    // to case.
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("add layer")));
    EXPECT_EQ(rows(frames()).mid(2, 4), (QStringList{"Frame 0", "  Layer 0", "  Layer 1", "  Layer 2"}));
    // Row 3 is "Layer 0". Once it is gone two layers remain, so the next one gets index 2 and
    // repeats the name "Layer 2".
    frames().SelectedRowIndex(3);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Delete Layer")));
    frames().SelectedRowIndex(2);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Layer")));
    EXPECT_EQ(rows(frames()).mid(2, 4), (QStringList{"Frame 0", "  Layer 1", "  Layer 2", "  Layer 2"}));
    // The tag tells the two equal names apart: row 5 is the third layer, with index 2.
    EXPECT_EQ(frames().RowTagAt(5).Int64Value(), 2);
}

TEST_F(LedDesignerTreeTest, RenamingAndTheCheckBoxReachTheModel)
{
    ASSERT_TRUE(started);
    open();
    frames().SelectedRowIndex(1);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Rename Frame")));
    // The menu entry opens the name cell for editing; the model keeps the old name until the edit
    // is committed.
    ASSERT_EQ(frames().EditedRow(), 1);
    frames().ActiveTextControl()->Text(QStringLiteral("Sky"));
    // Opening another cell closes the edited one, which commits it.
    frames().EditCellAt(2, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame(1).name, "Sky");

    int const layerRow = selectLayer(QStringLiteral("Frame 0"), 0);
    frames().CellCheckBoxValueAt(layerRow, 1, false);
    // The action is raised by hand with the row and column of the check box, and its handler
    // carries the new value to the layer.
    frames().CellAction.Raise(frames(), layerRow, 1);
    EXPECT_FALSE(layer(2, 0).visible);
    EXPECT_EQ(led->fldInfo()->Text(), "Layer Layer 0, LedCount 0");
}

TEST_F(LedDesignerTreeTest, DeletingTheSelectedFrameOrLayerLeavesNoStaleCanvasSelection)
{
    ASSERT_TRUE(started);
    open();
    selectLayer(QStringLiteral("Frame 0"), 0);
    // Gives the layer something to draw, so a selection left behind would point at real content.
    layer(2, 0).gridPixel->Cell(paintedCell(1, 1, 0x00FF00, 33));
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Delete Layer")));
    // Deleting a layer clears the layer index but keeps its frame selected.
    EXPECT_EQ(pane().selectedFrameIndex, 2);
    EXPECT_EQ(pane().selectedLayerIndex, -1);

    frames().SelectedRowIndex(rowOf(frames(), QStringLiteral("Frame 0")));
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Delete Frame")));
    EXPECT_EQ(rows(frames()), (QStringList{"Layout", "Background"}));
    // Deleting the frame clears both indexes. Index 2 would now lie past the end, as two frames
    // are left.
    EXPECT_EQ(pane().selectedFrameIndex, -1);
    EXPECT_EQ(pane().selectedLayerIndex, -1);
    // The repaint that follows finds nothing to draw and fails nothing.
    pane().Refresh(true);
    frames().SelectedRowIndex(1);
    EXPECT_EQ(pane().selectedFrameIndex, 1);
}

TEST_F(LedDesignerTreeTest, ADraggedLayerMovesOnlyAmongTheRowsOfItsFrame)
{
    ASSERT_TRUE(started);
    open();
    frames().SelectedRowIndex(2);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Layer")));
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Layer")));
    // Shows one layer row above "Frame 0", so row numbers and frame indexes no longer agree and a
    // mix-up of the two would be noticed.
    frames().RowExpandedAt(1, true);
    // Layout, Background, its Layer 0, Frame 0 at row 3 and its three layers.
    ASSERT_EQ(rows(frames()).at(3), "Frame 0");
    // One drop on the list: the row dragged, the row it is dropped at, the row of its new parent
    // (-1 for the top level), the handler's answer and the layer order expected afterwards.
    struct Drop {
        int dragged;
        int position;
        int parent;
        bool refused;
        QStringList layers;
    };
    QStringList const unchanged = {"Layer 0", "Layer 1", "Layer 2"};
    // The target index is position - parent - 1. In the first case 6 - 3 - 1 = 2, so "Layer 0"
    // ends up last; position 3 gives -1 and moves nothing. The answer is true even for the drop
    // that works: the handler reorders the layers itself and the list must not move the row as
    // well.
    Drop const drops[] = {
        {4, 6, 3, true, {"Layer 1", "Layer 2", "Layer 0"}},
        {4, 2, 3, true, unchanged},  // above the frame's own row
        {4, 3, 3, true, unchanged},  // to index -1: nothing moves
        {4, 2, 1, true, unchanged},  // under another frame
        {4, 1, -1, true, unchanged}, // at the top level
        {3, 5, 3, true, unchanged},  // a frame row
    };
    for (Drop const& drop : drops) {
        // Packs the case into one number for failure messages, such as 463 for the first.
        SCOPED_TRACE(drop.dragged * 100 + drop.position * 10 + drop.parent);
        // The first case changes the order, so every round starts again from three layers with
        // known names.
        frame(2).arrayLayers.clear();
        for (QString const& name : unchanged) {
            frame(2).Layer_Add();
            frame(2).arrayLayers.back()->name = name;
        }
        // The layers were replaced behind the list's back. Closing and opening the row makes its
        // child rows anew from the model.
        frames().RowExpandedAt(3, false);
        frames().RowExpandedAt(3, true);
        // The handler is given just the position and the parent, so it takes the dragged row from
        // the selection.
        frames().SelectedRowIndex(drop.dragged);
        pane().selectedFrameIndex = 2;
        EXPECT_EQ(led->BoxFrames_DragReorderRows(frames(), drop.position, drop.parent), drop.refused);
        QStringList names;
        for (auto const& each : frame(2).arrayLayers)
            names << each->name;
        EXPECT_EQ(names, drop.layers);
        // A drop under "Background" must not add a layer there.
        EXPECT_EQ(frame(1).arrayLayers.size(), 1u);
        // Rows 4 to 6 have to show the model's order, whether or not the drop moved something.
        EXPECT_EQ(rows(frames()).mid(4, 3), (QStringList{"  " + names[0], "  " + names[1], "  " + names[2]}));
    }
}

} // namespace
