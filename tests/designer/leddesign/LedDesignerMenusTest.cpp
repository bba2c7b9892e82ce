// The LED designer's bar and toolbar in the running application: which
// items are offered, the Picture Viewer switch, Select All, the layer
// items, Inspect going both ways, magnification and the info label, and a
// toolbar built anew by every Init.

#include "tests/designer/leddesign/LedDesignerTestSupport.h"

#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/viewers/winPicture.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/PagePanel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Toolbar actions are raised as events on the tool pane and not clicked, so these tests cover the
// window's handlers and not the hit testing of the buttons.
class LedDesignerMenusTest : public LedDesignerAppTest {
protected:
    Ctrl_ToolPane& tools() const { return *led->CtrlToolPane(); }
    void press(QString const& caption) { tools().Pressed.Raise(tools(), caption); }
    // The entry is found by its text. A text that isn't in the menu raises nothing, so the mistake
    // shows only in the checks that follow.
    void chooseEntry(QString const& caption, std::shared_ptr<ravik::DesktopMenuItem> const& menu, QString const& entry)
    {
        for (int i = 0; i < menu->Count(); ++i)
            if (menu->MenuAt(i)->Text() == entry)
                tools().MenuSelected.Raise(tools(), caption, menu->MenuAt(i));
    }
    // Collects every marked entry, so a second mark left behind would fail the comparison. The
    // menu is read from the window on each call, because opening a design rebuilds the toolbar.
    QStringList checked() const
    {
        QStringList out;
        for (int i = 0; i < led->menuMagnify->Count(); ++i)
            if (led->menuMagnify->MenuAt(i)->HasCheckMark())
                out << led->menuMagnify->MenuAt(i)->Text();
        return out;
    }
};

TEST_F(LedDesignerMenusTest, TheBarOffersWhatHasAHandler)
{
    ASSERT_TRUE(started);
    open();
    led->Show();
    struct Case {
        char const* item;
        bool offered;
    };
    // The true entries are those with a handler in this window; the false ones are on the bar but
    // must be greyed out.
    Case const cases[] = {
        {"FileNew", true},           {"FileOpen", true},        {"FileSave", true},      {"FileSaveAs", true},
        {"FileInstallDesign", true}, {"FileClose", true},       {"LayerBack", true},     {"LayerBehind", true},
        {"LayerForward", true},      {"LayerFront", true},      {"EditSelectAll", true}, {"ToolsPictureViewer", true},
        {"FileCloudLogin", true},    {"EditPreferences", true}, {"HelpHomepage", true},  {"DesignerDisplay", true},
        {"FileExportMacro", false},  {"EditClearAll", false},   {"EditUndo", false},     {"EditCut", false},
        {"EditCopy", false},         {"EditPaste", false},      {"EditDelete", false},   {"EditDuplicate", false},
    };
    for (Case const& c : cases) {
        QAction* const action = qvtest::menuEntry(*led, QLatin1String(c.item));
        // Stops the test on a missing item, as the next line uses the pointer.
        ASSERT_NE(action, nullptr) << c.item;
        EXPECT_EQ(action->isEnabled(), c.offered) << c.item;
    }
}

TEST_F(LedDesignerMenusTest, InspectGoesToTheInspectorAndBack)
{
    ASSERT_TRUE(started);
    open();
    EXPECT_EQ(led->PagePanel1()->SelectedPanelIndex(), 0);
    press(QStringLiteral("Inspect"));
    EXPECT_EQ(led->PagePanel1()->SelectedPanelIndex(), 1);
    // The second press is in lower case on purpose: the caption is matched without regard to case,
    // and the same button leads back.
    press(QStringLiteral("inspect"));
    EXPECT_EQ(led->PagePanel1()->SelectedPanelIndex(), 0);
}

TEST_F(LedDesignerMenusTest, MagnifyMarksOneEntryAndWritesTheInfoLabel)
{
    ASSERT_TRUE(started);
    open();
    // The label keeps this text until a magnification is chosen; only then does it show the size.
    EXPECT_EQ(led->fldInfo()->Text(), QStringLiteral("Untitled"));
    EXPECT_EQ(checked(), QStringList{QStringLiteral("1")});
    chooseEntry(QStringLiteral("Magnify"), led->menuMagnify, QStringLiteral("2"));
    EXPECT_EQ(pane().magnify, 2.0);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("2")});
    // The size is that of the design at 1x and isn't scaled. No name comes first, because the
    // design has no file yet.
    EXPECT_EQ(led->fldInfo()->Text(), QStringLiteral("724x196, 2x"));

    QTemporaryDir dir;
    auto const file = std::make_shared<ravik::FolderItem>(dir.filePath(QStringLiteral("myDesign.picx")));
    ASSERT_TRUE(led->WriteDesign(file));
    led->Cmd_DesignOpen(file);
    // Opening rebuilds the toolbar at 1 and leaves the label alone.
    EXPECT_EQ(pane().magnify, 1.0);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(led->fldInfo()->Text(), QStringLiteral("724x196, 2x"));
    // Choosing an entry writes the label anew, and this is when the name of the opened file
    // appears in it.
    chooseEntry(QStringLiteral("Magnify"), led->menuMagnify, QStringLiteral("1"));
    EXPECT_EQ(led->fldInfo()->Text(), QStringLiteral("myDesign.picx, 724x196, 1x"));
    chooseEntry(QStringLiteral("Magnify"), led->menuMagnify, QStringLiteral("0.25"));
    EXPECT_EQ(led->fldInfo()->Text(), QStringLiteral("myDesign.picx, 724x196, 0.25x"));
}

TEST_F(LedDesignerMenusTest, EveryInitBuildsTheSameNineItems)
{
    ASSERT_TRUE(started);
    open();
    // Repeated calls would add up if Init appended to the old toolbar: the counts below must stay
    // at 5 + 1 + 3 = 9, and the entries of both menus at 2 and 4.
    for (int round = 0; round < 3; ++round)
        led->Init(8, 32, nullptr);
    EXPECT_EQ(tools().ItemCount(0), 5);
    EXPECT_EQ(tools().ItemCount(1), 1);
    EXPECT_EQ(tools().ItemCount(2), 3);
    EXPECT_EQ(led->menuFunction->Count(), 2);
    EXPECT_EQ(led->menuMagnify->Count(), 4);
}

TEST_F(LedDesignerMenusTest, PictureViewerSwitchesAndSelectAllMarks)
{
    ASSERT_TRUE(started);
    open();
    led->Show();
    auto const item = led->MenuBar()->FindItem(QStringLiteral("ToolsPictureViewer"));
    // Cleared first, so that the first choice switches the mark on whatever state the item started
    // in.
    item->HasCheckMark(false);
    EXPECT_TRUE(choose(*led, QStringLiteral("ToolsPictureViewer")));
    EXPECT_TRUE(item->HasCheckMark());
    auto const viewer = qvtest::openWindowOf<winPicture>();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->Title(), QStringLiteral("Picture Viewer"));
    EXPECT_TRUE(choose(*led, QStringLiteral("ToolsPictureViewer")));
    EXPECT_FALSE(item->HasCheckMark());
    // Switching off clears the mark, but the viewer window isn't closed by it.
    EXPECT_FALSE(viewer->IsClosed());

    selectLayer(QStringLiteral("Background"), 0);
    // Reset by hand, so that the true below can come only from the menu item.
    pane().isSelectAll = false;
    EXPECT_TRUE(choose(*led, QStringLiteral("EditSelectAll")));
    EXPECT_TRUE(pane().isSelectAll);
}

TEST_F(LedDesignerMenusTest, LayerItemsMoveTheSelectedLayerAndKeepItSelected)
{
    ASSERT_TRUE(started);
    open();
    CFrame& background = frame(1);
    background.Layer_Add();
    background.Layer_Add();
    // The frame is folded up after the layers were added, so that its rows are made again when it
    // is next unfolded. The ASSERT below confirms that the selected row is the new layer.
    frames().RowExpandedAt(rowOf(frames(), background.name), false);
    // Holding the layer itself lets the test follow it through the moves, while its index changes.
    std::shared_ptr<CLayer> const top = background.arrayLayers.back();
    int const row = selectLayer(background.name, int(background.arrayLayers.size()) - 1);
    ASSERT_EQ(frames().CellTextAt(row, 0), top->name);

    EXPECT_TRUE(choose(*led, QStringLiteral("LayerBack")));
    // The array runs from the back layer to the front one, so Back puts the layer first, and its
    // row comes directly under the frame's.
    EXPECT_EQ(background.arrayLayers.front(), top);
    int const selected = frames().SelectedRowIndex();
    EXPECT_EQ(frames().CellTextAt(selected, 0), top->name);
    EXPECT_EQ(selected, rowOf(frames(), background.name) + 1);

    // Behind on the back layer changes nothing.
    auto const order = background.arrayLayers;
    EXPECT_TRUE(choose(*led, QStringLiteral("LayerBehind")));
    EXPECT_EQ(background.arrayLayers, order);
    EXPECT_TRUE(choose(*led, QStringLiteral("LayerForward")));
    // One step forward from the back is index 1, and Front then takes the layer to the end of the
    // array. After each move the selection must have followed it.
    EXPECT_EQ(background.arrayLayers.at(1), top);
    EXPECT_EQ(frames().CellTextAt(frames().SelectedRowIndex(), 0), top->name);
    EXPECT_TRUE(choose(*led, QStringLiteral("LayerFront")));
    EXPECT_EQ(background.arrayLayers.back(), top);
    EXPECT_EQ(frames().CellTextAt(frames().SelectedRowIndex(), 0), top->name);
}
