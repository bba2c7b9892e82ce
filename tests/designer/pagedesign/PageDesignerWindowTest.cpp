// The page designer's modes, toolbar, page list, screen size, zoom, layout
// and menus, through the window's commands and controls.

#include "tests/designer/pagedesign/PageDesignerFixture.h"

#include "designer/ui/IconSet.h"
#include "designer/ui/conBtn.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopMenuBar.h"

#include "tests/support/qt/Screenshot.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace {

// What one mode must leave behind after its set-up: title, element kinds, page size, zoom and
// status line. The last field tells whether the Run button is enabled.
struct ModeCase {
    char const* mode;
    char const* title;
    QStringList palette;
    std::int64_t width;
    std::int64_t height;
    double magnify;
    char const* status;
    bool runs;
};

} // namespace

TEST_F(PageDesignerTest, EachModeSetsUpItsTitlePaletteSizeZoomAndOneSelectedPage)
{
    // The kinds in the order of the palette's rows. Mobile has the seven of Display and Slider;
    // Dashboard adds Log and Video to those.
    QStringList const display = {"Button", "Image", "Line", "Oval", "Rectangle", "RoundRectangle", "Text"};
    QStringList const mobile = {"Button", "Image", "Line", "Oval", "Rectangle", "RoundRectangle", "Slider", "Text"};
    QStringList const dashboard = {"Button", "Image",          "Line",   "Log",  "Oval",
                                   "Rectangle", "RoundRectangle", "Slider", "Text", "Video"};
    // The status line is built from the size, the zoom and the page name, so "720x1560, 0.5x,
    // Untitled" repeats the numeric columns of its row.
    ModeCase const cases[] = {
        {"Display", "Display Designer", display, 320, 240, 1.0, "320x240, 1x, Untitled", false},
        {"Mobile", "Mobile Designer", mobile, 720, 1560, 0.5, "720x1560, 0.5x, Untitled", false},
        {"Dashboard", "Dashboard Designer", dashboard, 640, 480, 1.0, "640x480, 1x, Untitled", true},
        // Two set-ups in a row: the second leaves exactly its own palette.
        {"Display", "Display Designer", display, 320, 240, 1.0, "320x240, 1x, Untitled", false},
    };
    for (ModeCase const& c : cases) {
        SCOPED_TRACE(c.mode);
        QString const mode = QLatin1String(c.mode);
        bool const done = mode == "Display"  ? designer->Init_DesignerDisplay(QString(), QString())
                          : mode == "Mobile" ? designer->Init_DesignerMobile()
                                             : designer->Init_DesignerDashboard();
        // The same window runs through all the set-ups, so a failed one would leave the previous
        // mode's values to be checked; the test stops instead.
        ASSERT_TRUE(done);
        EXPECT_EQ(designer->Title(), QLatin1String(c.title));
        EXPECT_EQ(designer->mode(), mode);
        EXPECT_EQ(designer->arrayElementAvailable, c.palette);
        auto const& palette = designer->BoxElements();
        // The loop below indexes the expected palette by row, so the counts must agree before it
        // starts.
        ASSERT_EQ(palette->RowCount(), c.palette.size());
        for (int row = 0; row < palette->RowCount(); ++row) {
            QString const kind = palette->CellTextAt(row, 0);
            EXPECT_EQ(kind, c.palette[row]);
            // Slider and Video show the rectangle's and the oval's icon. For the other kinds
            // expected stays null, and it is merely checked that there is an icon.
            auto const expected = kind == "Slider" ? rectangle_x16() : kind == "Video" ? oval_x16() : nullptr;
            EXPECT_NE(palette->RowImageAt(row), nullptr) << kind.toStdString();
            if (expected) {
                EXPECT_EQ(palette->RowImageAt(row), expected) << kind.toStdString();
            }
        }
        EXPECT_EQ(designer->design()->width, c.width);
        EXPECT_EQ(designer->design()->height, c.height);
        EXPECT_DOUBLE_EQ(designer->Pane()->magnify, c.magnify);
        EXPECT_EQ(designer->fldInfo()->Text(), QLatin1String(c.status));
        ASSERT_EQ(designer->design()->pages.size(), 1u);
        EXPECT_EQ(designer->BoxPages()->RowCount(), 1);
        EXPECT_EQ(designer->BoxPages()->SelectedRowIndex(), 0);
        // The canvas holds the very page object of the design, not a copy, so edits on the canvas
        // are edits of the design.
        EXPECT_EQ(designer->Pane()->presentPage, designer->design()->pages[0]);
        EXPECT_TRUE(designer->PagePanel1()->Enabled());
        EXPECT_TRUE(designer->Pane()->isEdit);
        EXPECT_EQ(designer->Pane()->gridSpacing, 20);
        // Side 2, position 1 is the Run button. With a page shown in all cases, the mode alone
        // decides here whether it is enabled.
        EXPECT_EQ(designer->CtrlToolPane()->ButtonAt(2, 1)->BtnTool()->Enabled(), c.runs);
        EXPECT_EQ(designer->gbMacro()->Visible(), mode == "Display");
        EXPECT_EQ(designer->pFile, nullptr);
        // Setting a mode's size, zoom and first page must not count as a change by the user, or
        // leaving an untouched design would ask about saving.
        EXPECT_FALSE(designer->HasUnsavedChanges());
    }
}

TEST_F(PageDesignerTest, TheToolbarHoldsItsSixteenItemsAfterTwoSetUpsWithOnlyOneChecked)
{
    // Two set-ups in a row: the second must replace the toolbar's items, not add to them. The
    // expected rows hold 4, 4 and 8 items, sixteen in all.
    ASSERT_TRUE(designer->Init_DesignerMobile());
    ASSERT_TRUE(designer->Init_DesignerDashboard());
    Ctrl_ToolPane const& tools = *designer->CtrlToolPane();
    EXPECT_TRUE(tools.Visible());
    EXPECT_EQ(tools.margainLeft, 5);
    EXPECT_EQ(tools.margainRight, 5);
    // One row per side. An empty string marks a position where ButtonAt returns no button; it
    // still counts as an item, which matters for the positions used elsewhere, such as Run at 1
    // and Library at 3.
    QStringList const expected[] = {{"Add", "", "Magnify", ""},
                                    {"Front", "Forward", "Behind", "Back"},
                                    {"", "Run", "", "Library", "Inspect", "Images", "Settings", "Cloud"}};
    for (int side = 0; side < 3; ++side) {
        QStringList seen;
        for (std::int64_t i = 0; i < tools.ItemCount(side); ++i) {
            conBtn const* button = tools.ButtonAt(side, i);
            seen << (button ? button->BtnText()->Text() : QString());
        }
        EXPECT_EQ(seen, expected[side]) << side;
    }
    QStringList checked;
    // The rows are read by fixed index here and below, so the count must hold first.
    ASSERT_EQ(designer->menuMagnify->Count(), 4);
    for (int row = 0; row < 4; ++row)
        if (designer->menuMagnify->MenuAt(row)->HasCheckMark())
            checked << designer->menuMagnify->MenuAt(row)->Text();
    EXPECT_EQ(checked, QStringList{"1"});

    // A factor chosen from the menu moves the check mark and the zoom; a
    // name that is not the menu's, or a press of no button, does nothing.
    designer->CtrlToolPane_MenuSelected(QStringLiteral("Magnify"), designer->menuMagnify->MenuAt(0));
    EXPECT_DOUBLE_EQ(designer->Pane()->magnify, 0.25);
    EXPECT_TRUE(designer->menuMagnify->MenuAt(0)->HasCheckMark());
    EXPECT_FALSE(designer->menuMagnify->MenuAt(2)->HasCheckMark());
    // Row 3 belongs to the zoom menu but arrives under the name "Add". The zoom stays at 0.25 and
    // the page count at 1, so the name and the item have to match.
    designer->CtrlToolPane_MenuSelected(QStringLiteral("Add"), designer->menuMagnify->MenuAt(3));
    designer->CtrlToolPane_Pressed(QStringLiteral("Magnify"));
    EXPECT_DOUBLE_EQ(designer->Pane()->magnify, 0.25);
    EXPECT_EQ(designer->design()->pages.size(), 1u);

    // The panel buttons choose the side panel, also while it is disabled.
    designer->PagePanel1()->Enabled(false);
    // Listed in the order of the panel indexes, so the position in this array is also the expected
    // SelectedPanelIndex.
    char const* const panels[] = {"Library", "Inspect", "Images", "Settings", "Cloud"};
    // Going down from 4 makes the button pressed before the one at panel + 1, and exactly that one
    // is checked to have gone out. At panel 3 it is Cloud at 4; the first round, panel 4, wraps to
    // 0.
    for (int panel = 4; panel >= 0; --panel) {
        designer->CtrlToolPane_Pressed(QLatin1String(panels[panel]));
        EXPECT_EQ(designer->PagePanel1()->SelectedPanelIndex(), panel);
        // The panel buttons start at position 3 of side 2, so panel 0, Library, is button 3 and
        // panel 4, Cloud, is button 7.
        EXPECT_TRUE(tools.ButtonAt(2, 3 + panel)->BtnTool()->Value()) << panels[panel];
        EXPECT_FALSE(tools.ButtonAt(2, 3 + (panel + 1) % 5)->BtnTool()->Value()) << panels[panel];
    }
}

TEST_F(PageDesignerTest, ThePageListShowsNamesInOrderWithIndexTagsAndItsCommandsAsk)
{
    ASSERT_TRUE(designer->Init_DesignerDashboard());
    auto& pages = designer->design()->pages;
    pages[0]->name = QStringLiteral("Zeta");
    designer->Cmd_PageNew();
    pages[1]->name = QStringLiteral("Alpha");
    designer->BoxPages_Show();
    // Rows are sorted by name, and the number is the page's index in the design. Zeta, the first
    // page, has index 0 but stands in the second row; commands on a row need this index to reach
    // the right page.
    EXPECT_EQ(pageRows(), (QStringList{"Alpha=1", "Zeta=0"}));
    // Refilling the list drops the selection, so a command on a page needs selectPage first.
    EXPECT_EQ(designer->BoxPages()->SelectedRowIndex(), -1);

    // New appends "Untitled" even beside one of that name, and shows it.
    designer->Cmd_PageNew();
    designer->Cmd_PageNew();
    EXPECT_EQ(pageRows(), (QStringList{"Alpha=1", "Untitled=2", "Untitled=3", "Zeta=0"}));
    // Of the two pages named Untitled, row 2 is the one with index 3, added last. Row and page
    // index differ here, so neither can stand in for the other.
    EXPECT_EQ(designer->BoxPages()->SelectedRowIndex(), 2);
    EXPECT_EQ(designer->Pane()->selectedPageIndex, 3);
    EXPECT_TRUE(designer->fldInfo()->Text().endsWith(", Untitled"));

    // Rename: the page's own name in other letters is no clash, another
    // page's is; an empty answer keeps the name.
    selectPage(QStringLiteral("Zeta"));
    // Answers are queued before the command, which takes them while it runs.
    answerAsk(QStringLiteral("ZETA"));
    designer->Cmd_PageRename();
    EXPECT_EQ(pages[0]->name, "ZETA");
    selectPage(QStringLiteral("ZETA"));
    answerAsk(QStringLiteral("alpha"));
    designer->Cmd_PageRename();
    // "alpha" clashes with Alpha because case is ignored, so the name stays and a message is
    // shown.
    EXPECT_EQ(pages[0]->name, "ZETA");
    EXPECT_EQ(lastRequestText(), "Page names must be unique!");
    selectPage(QStringLiteral("ZETA"));
    answerAsk(QString());
    designer->Cmd_PageRename();
    EXPECT_EQ(pages[0]->name, "ZETA");
    EXPECT_EQ(designer->BoxPages()->SelectedRowIndex(), -1);

    // Delete: No keeps the page; OK on a page not shown removes it.
    selectPage(QStringLiteral("Alpha"));
    // Receives the text of the message box when the command asks, so the wording can be checked
    // after the call.
    QString asked;
    answerMessageBox(QStringLiteral("No"), &asked);
    designer->Cmd_PageDelete();
    EXPECT_EQ(asked, "Do you want to delete page Alpha?");
    EXPECT_EQ(pages.size(), 4u);
    selectPage(QStringLiteral("Alpha"));
    answerMessageBox(QStringLiteral("OK"));
    designer->Cmd_PageDelete();
    ASSERT_EQ(pages.size(), 3u);
    // Alpha had index 1. Removing it moves both Untitled pages down from 2 and 3 to 1 and 2, and
    // the rows must carry the new indexes, or later commands would act on a wrong page.
    EXPECT_EQ(pageRows(), (QStringList{"Untitled=1", "Untitled=2", "ZETA=0"}));

    // Deleting the page shown leaves nothing to run, inspect or edit.
    selectPage(QStringLiteral("ZETA"));
    // Run is enabled before the deletion, so finding it disabled afterwards is the work of
    // Cmd_PageDelete.
    EXPECT_TRUE(designer->CtrlToolPane()->ButtonAt(2, 1)->BtnTool()->Enabled());
    answerMessageBox(QStringLiteral("OK"));
    designer->Cmd_PageDelete();
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(designer->Pane()->presentPage, nullptr);
    EXPECT_EQ(designer->Pane()->selectedPageIndex, -1);
    EXPECT_FALSE(designer->PagePanel1()->Enabled());
    EXPECT_FALSE(designer->CtrlToolPane()->ButtonAt(2, 1)->BtnTool()->Enabled());
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(PageDesignerTest, ScrollBarsFollowTheMagnifiedPageInTheCanvas)
{
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    // The expected ranges below are worked out from a canvas of 540 by 494, so the test stops if
    // the window starts at another size.
    ASSERT_EQ(designer->Pane()->Width(), 540);
    ASSERT_EQ(designer->Pane()->Height(), 494);
    // A maximum is compared where its bar is expected to be visible; the 0 of a hidden bar is a
    // filler.
    struct Case {
        std::int64_t width, height;
        double magnify;
        bool horizontal;
        int horizontalMax;
        bool vertical;
        int verticalMax;
    };
    // The range is the magnified page less the canvas. 720 by 1560 at 0.5 is 360 by 780: 360 fits,
    // 780 - 494 leaves 286. 640 by 480 at 2 is 1280 by 960, leaving 740 and 466. A page exactly as
    // large as the canvas shows both bars with a range of 0.
    Case const cases[] = {
        {320, 240, 1, false, 0, false, 0},
        {720, 1560, 0.5, false, 0, true, 286},
        {640, 480, 1, true, 100, false, 0},
        {640, 480, 2, true, 740, true, 466},
        {540, 494, 1, true, 0, true, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.magnify);
        designer->Set_Screen(c.width, c.height, false);
        designer->Set_Magnify(c.magnify);
        EXPECT_EQ(designer->ScrollbarLR()->Visible(), c.horizontal);
        EXPECT_EQ(designer->ScrollbarTB()->Visible(), c.vertical);
        if (c.horizontal) {
            EXPECT_EQ(designer->ScrollbarLR()->MaximumValue(), c.horizontalMax);
        }
        if (c.vertical) {
            EXPECT_EQ(designer->ScrollbarTB()->MaximumValue(), c.verticalMax);
        }
    }
    // The touch panel widens the page where it is larger.
    designer->Set_Screen(320, 240, false);
    designer->Set_Screen(240, 320, true);
    // The page takes the larger of screen and touch panel on each axis: 320 against 240 in width,
    // 240 against 320 in height, so 320 by 320.
    EXPECT_EQ(designer->design()->width, 320);
    EXPECT_EQ(designer->design()->height, 320);

    // A scroll value moves the page; the wheel scrolls by four per line.
    designer->Set_Screen(640, 480, false);
    // At zoom 2 the page exceeds the canvas on both axes, so both bars have room for the values
    // set below.
    designer->Set_Magnify(2);
    designer->ScrollbarLR()->Value(100);
    EXPECT_EQ(designer->Pane()->offsetLeft, -100);
    designer->ScrollbarTB()->Value(5);
    designer->Pane_MouseWheel(0, 3, false);
    // Three lines up are 12, more than the 5 scrolled so far, so the value stops at 0 instead of
    // going to -7.
    EXPECT_EQ(designer->ScrollbarTB()->Value(), 0);
    designer->Pane_MouseWheel(0, -10, false);
    // Ten lines down from 0 give 40, and the page moves up by as much.
    EXPECT_EQ(designer->ScrollbarTB()->Value(), 40);
    EXPECT_EQ(designer->Pane()->offsetTop, -40);
}

TEST_F(PageDesignerTest, TheWheelWithCommandZoomsInTenthsWithinItsLimitsUnderAnyLocale)
{
    // A default QLocale takes the current default locale. It is put back at the end, because the
    // setting holds for the whole process and would reach other tests.
    QLocale const kept;
    // German writes the decimal mark as a comma. The status must still read "1.1x", so this is set
    // before the designer formats its first number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    struct Case {
        double from;
        int delta;
        double to;
        char const* status;
    };
    // A line changes the zoom by 0.1, held between 0.1 and 3: 2.95 would reach 3.05 and stops at
    // 3, 0.15 would reach 0.05 and stops at 0.1. Two lines down from 0.5 give 0.3.
    Case const cases[] = {
        {1, 1, 1.1, "320x240, 1.1x, Untitled"},
        {2.95, 1, 3, "320x240, 3x, Untitled"},
        {3, 1, 3, "320x240, 3x, Untitled"},
        {0.15, -1, 0.1, "320x240, 0.1x, Untitled"},
        {0.5, -2, 0.3, "320x240, 0.3x, Untitled"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.from);
        designer->Set_Magnify(c.from);
        EXPECT_TRUE(designer->Pane_MouseWheel(5, c.delta, true));
        // Tenths have no exact binary form, so the zoom is compared with a tolerance, while the
        // status text must match exactly.
        EXPECT_NEAR(designer->Pane()->magnify, c.to, 1e-9);
        EXPECT_EQ(designer->fldInfo()->Text(), QLatin1String(c.status));
    }
    // Typed numbers read with a point as well.
    designer->fldGridSpacing()->Text(QStringLiteral("10.9"));
    // Setting the text from code does not move the focus, so the event that makes the window read
    // the field is raised by hand. The fraction is dropped, not rounded: 10.9 gives 10.
    designer->fldGridSpacing()->FocusLost.Raise(*designer->fldGridSpacing());
    EXPECT_EQ(designer->Pane()->gridSpacing, 10);
    QLocale::setDefault(kept);
}

TEST_F(PageDesignerTest, ScreenSizesStayWithinOneTo8192FromEverySource)
{
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    struct Typed {
        char const* text;
        std::int64_t width;
        char const* fieldAfter;
    };
    // Typed into the width field with the screen at 320 x 240.
    Typed const typed[] = {
        {"400", 400, "400"}, {"abc", 320, "abc"},   {"0", 320, "0"},      {"", 320, ""},
        {"-5", 320, "320"},  {"9000", 320, "320"}, {"0.5", 320, "0.5"}, {"12.7px", 12, "12.7px"},
        {"8192", 8192, "8192"},
    };
    for (Typed const& t : typed) {
        SCOPED_TRACE(t.text);
        // Puts the screen back to 320 by 240, so a refused entry is seen to keep 320 and not a
        // width left by the case before.
        designer->Set_Screen(320, 240, false);
        designer->fldSizeWidth()->Text(QLatin1String(t.text));
        designer->fldSizeWidth()->FocusLost.Raise(*designer->fldSizeWidth());
        EXPECT_EQ(designer->design()->widthScreen, t.width);
        // The page follows at once.
        EXPECT_EQ(designer->design()->width, t.width);
        EXPECT_EQ(designer->design()->height, 240);
        EXPECT_EQ(designer->fldSizeWidth()->Text(), QLatin1String(t.fieldAfter));
    }
    designer->fldSizeHeight()->Text(QStringLiteral("300"));
    designer->fldSizeHeight()->FocusLost.Raise(*designer->fldSizeHeight());
    EXPECT_EQ(designer->design()->heightScreen, 300);
    EXPECT_EQ(designer->design()->height, 300);
    // The width is still 8192 from the last typed case; changing the height leaves it alone.
    EXPECT_EQ(designer->fldInfo()->Text(), "8192x300, 1x, Untitled");

    // Sizes from code are held in range too; a touch panel may be none.
    designer->Set_Screen(0, 100000, false);
    // Unlike typed numbers, which are refused when out of range, sizes passed to Set_Screen are
    // moved to the nearest limit: 0 becomes 1 and 100000 becomes 8192.
    EXPECT_EQ(designer->design()->widthScreen, 1);
    EXPECT_EQ(designer->design()->heightScreen, 8192);
    designer->Set_Screen(-3, 0, true);
    // The lower limit of a touch panel is 0, not 1, so -3 becomes 0 and a touch size of 0 by 0 is
    // kept.
    EXPECT_EQ(designer->design()->widthTouch, 0);
    EXPECT_EQ(designer->design()->heightTouch, 0);

    // The presets fill the fields; "Custom" changes nothing.
    designer->popSize()->SelectedRowIndex(6);
    EXPECT_EQ(designer->fldSizeWidth()->Text(), "1024");
    EXPECT_EQ(designer->fldSizeHeight()->Text(), "768");
    EXPECT_EQ(designer->design()->width, 1024);
    designer->popSize()->SelectedRowIndex(9);
    EXPECT_EQ(designer->design()->width, 1024);
    EXPECT_EQ(designer->fldSizeWidth()->Text(), "1024");
}

TEST_F(PageDesignerTest, TheLayoutFollowsTheWindowSize)
{
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    designer->Show();
    auto bounds = [](ravik::DesktopUIControl const& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); };
    struct Size {
        int width, height;
    };
    // The second size is 100 larger both ways, so a control that stretches or moves with the
    // window can be told from one that stays put.
    for (Size const size : {Size{968, 558}, Size{1068, 658}}) {
        SCOPED_TRACE(size.width);
        designer->Width(size.width);
        designer->Height(size.height);
        qvtest::flushEvents();
        int const w = size.width;
        int const h = size.height;
        // The canvas gets what the others leave: 428 is the page list's 200 and the side panel's
        // 228, and 64 is the 44 above and the 20 of the status line. A window of 968 by 558 gives
        // 540 by 494.
        EXPECT_EQ(bounds(*designer->Pane()), QRect(200, 44, w - 428, h - 64));
        // 243 is the side panel's 228 and the bar's own 15, so the bar covers the canvas's right
        // edge. The horizontal bar likewise sits 15 above the status line, at h - 35.
        EXPECT_EQ(bounds(*designer->ScrollbarTB()), QRect(w - 243, 44, 15, h - 64));
        EXPECT_EQ(bounds(*designer->ScrollbarLR()), QRect(200, h - 35, w - 440, 15));
        EXPECT_EQ(bounds(*designer->fldInfo()), QRect(8, h - 20, w - 236, 20));
        EXPECT_EQ(bounds(*designer->BoxPages()), QRect(0, 44, 200, h - 64));
        EXPECT_EQ(bounds(*designer->PagePanel1()), QRect(w - 228, 44, 228, h - 64));
        EXPECT_EQ(designer->CtrlToolPane()->Width(), w);
        // The same bounds are expected at both sizes: these two controls do not follow the window.
        EXPECT_EQ(bounds(*designer->SliderH()), QRect(752, -106, 200, 23));
        EXPECT_EQ(bounds(*designer->GroupBox1()), QRect(0, 6, 228, 163));
    }
}

TEST_F(PageDesignerTest, PopupMenusFollowTheModeAndTheViewMenuIsRebuiltNotDoubled)
{
    struct Case {
        char const* mode;
        QStringList actions;
    };
    // The texts of the action popup in order. Dashboard has none, so its menu must end up empty
    // even if an earlier mode had filled it.
    Case const cases[] = {
        {"Display", {"goToPage", "macro"}},
        {"Mobile", {"goToPage", "sensor", "button", "camera", "qrScanner", "barcodeScanner", "browser", "location", "code"}},
        {"Dashboard", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mode);
        QString const mode = QLatin1String(c.mode);
        if (mode == "Display")
            designer->Init_DesignerDisplay(QString(), QString());
        else if (mode == "Mobile")
            designer->Init_DesignerMobile();
        else
            designer->Init_DesignerDashboard();
        designer->Init_Menus(mode);
        // The second call is deliberate: the counts and rows below would double if Init_Menus
        // added to the menus instead of rebuilding them.
        designer->Init_Menus(mode);
        QStringList actions;
        for (int i = 0; i < designer->menuAction->Count(); ++i)
            actions << designer->menuAction->MenuAt(i)->Text();
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(designer->menuDirection->Count(), 19);
        EXPECT_EQ(designer->menuGradient->Count(), 7);
        EXPECT_EQ(designer->menuPages->Count(), 1);
        QStringList fonts;
        // The font's name is read from the item's Tag, not from its caption.
        for (int i = 0; i < designer->menuFont->Count(); ++i)
            fonts << designer->menuFont->MenuAt(i)->Tag().StringValue();
        if (mode == "Mobile") {
            // The shipped faces, sorted, each once per file.
            EXPECT_EQ(fonts, (QStringList{"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono", "DejaVuSerif",
                                          "DejaVuSerif-Bold"}));
        } else {
            // Outside Mobile the fonts depend on the machine, so the test demands no names, just
            // that the menu is empty exactly when the system reports no families.
            EXPECT_EQ(fonts.isEmpty(), QFontDatabase::families().isEmpty());
        }
        auto const view = designer->MenuBar()->FindItem(QStringLiteral("ViewMenu"));
        ASSERT_NE(view, nullptr);
        QStringList rows;
        for (int i = 0; i < view->Count(); ++i)
            rows << view->MenuAt(i)->Text();
        EXPECT_EQ(rows, (QStringList{"Library", "Inspect", "Images", "Settings", "Cloud", "-", "Layer", "-", "Run", "-"}));
        auto const run = view->FindItem(QStringLiteral("ViewRun"));
        ASSERT_NE(run, nullptr);
        // With automatic enabling off, the item keeps the state the window gives it; the next
        // check relies on that, since Run is on for Dashboard alone.
        EXPECT_FALSE(run->AutoEnabled());
        EXPECT_EQ(run->Enabled(), mode == "Dashboard");
        EXPECT_EQ(view->FindItem(QStringLiteral("ViewRun"))->Shortcut(), "R");
    }
}

TEST_F(PageDesignerTest, RunHandsTheRunnerTheVeryDesignAndTheShownPage)
{
    ASSERT_TRUE(designer->Init_DesignerDashboard());
    designer->Cmd_PageNew();
    designer->Cmd_PageNew();
    std::shared_ptr<CPageProject> ran;
    // A value that is neither a page index nor the -1 for no page, so a handler that never ran
    // cannot pass unnoticed.
    std::int64_t ranPage = -7;
    designer->RunDashboard.AddHandler([&](std::shared_ptr<CPageProject> const& design, std::int64_t page) {
        ran = design;
        ranPage = page;
    });
    designer->CtrlToolPane_Pressed(QStringLiteral("Run"));
    // The pointers are compared: the runner gets the design being edited itself, not a copy.
    EXPECT_EQ(ran, designer->design());
    // The first page and two new ones have indexes 0 to 2, and Cmd_PageNew shows the page it adds,
    // so the shown page is 2.
    EXPECT_EQ(ranPage, 2);

    // Reset first, so that a null afterwards proves that pressing Run without a shown page raised
    // no event.
    ran = nullptr;
    designer->BoxPages_Detail(-1);
    designer->CtrlToolPane_Pressed(QStringLiteral("Run"));
    EXPECT_EQ(ran, nullptr);
}

TEST_F(PageDesignerTest, EachModeWithAFewElementsIsPhotographedForReview)
{
    struct Shot {
        char const* mode;
        QStringList kinds;
    };
    Shot const shots[] = {
        {"Display", {"Rectangle", "Oval", "Text"}},
        {"Mobile", {"Button", "Slider", "RoundRectangle"}},
        {"Dashboard", {"Log", "Line", "Video"}},
    };
    // The window is shown before the drags and the screenshots, which work on the real widget.
    designer->Show();
    for (Shot const& shot : shots) {
        SCOPED_TRACE(shot.mode);
        QString const mode = QLatin1String(shot.mode);
        // The elements dragged in for the previous mode leave unsaved changes, so the next set-up
        // asks about them. The answer is queued just in that case, as one left over would fail the
        // AllAnswered check at the end.
        if (designer->HasUnsavedChanges())
            answerMessageBox(QStringLiteral("Discard"));
        if (mode == "Display")
            designer->Init_DesignerDisplay(QString(), QString());
        else if (mode == "Mobile")
            designer->Init_DesignerMobile();
        else
            designer->Init_DesignerDashboard();
        int step = 0;
        for (QString const& kind : shot.kinds) {
            // Each element lands 110 to the right of and 40 below the one before, at (40, 60),
            // (150, 100) and (260, 140), so the drops start at different points of the page.
            EXPECT_TRUE(dragKind(kind, QPoint(40 + 110 * step, 60 + 40 * step))) << kind.toStdString();
            ++step;
        }
        EXPECT_EQ(designer->Pane()->presentPage->arrayElements.size(), size_t(shot.kinds.size()));
        qvtest::flushEvents();
        EXPECT_FALSE(qvtest::screenshot(designer->widget(), QStringLiteral("page-designer-") + mode.toLower()).isEmpty());
    }
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(PageDesignerTest, BoundsKeptOffEveryScreenComeBackOntoTheMainScreen)
{
    // The keys begin with the mode's name, and the values must be stored before
    // Init_DesignerDisplay, which applies them.
    prefs->SetInteger(QStringLiteral("Display_Left"), -40000);
    prefs->SetInteger(QStringLiteral("Display_Top"), 30000);
    prefs->SetInteger(QStringLiteral("Display_Width"), 700);
    prefs->SetInteger(QStringLiteral("Display_Height"), 500);
    ASSERT_TRUE(designer->Init_DesignerDisplay(QString(), QString()));
    // The stored size is usable and must survive; it is the position alone that gets corrected.
    EXPECT_EQ(designer->Width(), 700);
    EXPECT_EQ(designer->Height(), 500);
    QRect const screen = QGuiApplication::primaryScreen()->availableGeometry();
    // What is checked is the window's upper left corner: it must lie in the part of the main
    // screen that the desktop leaves free.
    EXPECT_TRUE(screen.contains(QPoint(designer->Left(), designer->Top())))
        << designer->Left() << "," << designer->Top();
}
