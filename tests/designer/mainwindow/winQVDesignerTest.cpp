#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/core/Globals.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/prefswin/winPreferences.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/WindowPlacement.h"
#include "designer/ui/conBtn.h"
#include "designer/viewers/winHTML.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/MenuBarView.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <tuple>

using ravik::DesktopWindow;

namespace {

std::shared_ptr<winQVDesigner> mainWindowNow()
{
    return DesktopWindow::Implicit<winQVDesigner>();
}

// Any control of the main window by name, pages included.
std::shared_ptr<ravik::DesktopUIControl> mainControl(winQVDesigner const& window, QString const& name)
{
    std::shared_ptr<ravik::DesktopUIControl> found;
    window.ForEachControl([&](ravik::DesktopUIControl& each) {
        if (!found && each.Name() == name)
            found = each.shared_from_this();
    });
    return found;
}

// The control's bounds in the window's content coordinates.
QRect mainBounds(winQVDesigner const& window, QString const& name)
{
    auto control = mainControl(window, name);
    if (!control)
        return {};
    QPoint const at = control->widget()->mapTo(window.widget(), QPoint(0, 0)) - window.surfaceOrigin();
    return {at, QSize(control->Width(), control->Height())};
}

std::shared_ptr<conBtn> mainToolButton(winQVDesigner const& window, QString const& caption)
{
    auto pane = window.Control<Ctrl_ToolPane>("CtrlToolPane");
    for (auto const& item : pane->Controls()) {
        auto button = std::dynamic_pointer_cast<conBtn>(item);
        if (button && button->BtnTool()->Caption() == caption)
            return button;
    }
    return nullptr;
}

// The centre captions that are blue, and those whose button is selected.
QStringList markedCaptions(winQVDesigner const& window)
{
    QStringList marked;
    for (char const* caption : {"Library", "Control", "Event", "Message", "Macro", "Script", "Config", "Scan", "Log",
                                "Info", "Help", "Prefs"}) {
        auto button = mainToolButton(window, caption);
        if (button->BtnText()->TextColor() == ravik::Color::RGB(0, 0, 255))
            marked << QStringLiteral("blue %1").arg(caption);
        if (button->BtnTool()->Value())
            marked << QStringLiteral("selected %1").arg(caption);
    }
    return marked;
}

bool chooseMainItem(winQVDesigner& window, QString const& name)
{
    std::shared_ptr<ravik::DesktopMenuItem> const item = MBDesigner::Instance()->FindItem(name);
    if (!item)
        throw std::runtime_error("the designer bar has no item " + name.toStdString());
    return ravik::DesktopMenuBar::Choose(*item, &window);
}

// The name of the page shown: a placeholder's own, or the page of the pane
// shown.
QString mainPageName(winQVDesigner& window)
{
    auto panel = window.PagePanel1();
    QString shown;
    for (auto const& control : panel->Panel(panel->SelectedPanelIndex()).Controls()) {
        if (auto page = std::dynamic_pointer_cast<PagePlaceholder>(control))
            shown = page->PageName();
        else if (std::dynamic_pointer_cast<Ctrl_Plugins>(control))
            shown = QStringLiteral("Library");
        else if (std::dynamic_pointer_cast<Ctrl_Controls>(control))
            shown = QStringLiteral("Control");
        else if (std::dynamic_pointer_cast<Ctrl_Config>(control))
            shown = QStringLiteral("Config");
        else if (std::dynamic_pointer_cast<Ctrl_Events>(control))
            shown = QStringLiteral("Event");
        else if (std::dynamic_pointer_cast<Ctrl_Messages>(control))
            shown = QStringLiteral("Message");
        else if (std::dynamic_pointer_cast<Ctrl_Macros>(control))
            shown = QStringLiteral("Macro");
        else if (std::dynamic_pointer_cast<RI20ValueEdit>(control))
            shown = QStringLiteral("Script"); // the value tree editor
    }
    return shown;
}

// Name, caption and shortcut of each item of the menu and of its submenus,
// depth first.
QStringList pageMenuRows(ravik::DesktopMenuItem const& menu)
{
    QStringList rows;
    for (int i = 0; i < menu.Count(); ++i) {
        auto item = menu.MenuAt(i);
        rows << item->Name() + "|" + item->Text() + "|" + item->Shortcut();
        rows << pageMenuRows(*item);
    }
    return rows;
}

// A toolbar caption or menu item name and the page it shows.
struct NamedPage {
    char const* name;
    int page;
};

} // namespace

using MainWindowTest = StartedAppTest;

TEST_F(MainWindowTest, ControlsFollowTheirAnchorsAtTwoWindowSizes)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    ASSERT_EQ(QSize(window->Width(), window->Height()), QSize(1024, 768));
    struct Row {
        char const* name;
        QRect initial;
        QRect grown; // at 1400 x 900
    };
    Row const rows[] = {
        {"CtrlToolPane", {0, 0, 1024, 46}, {0, 0, 1400, 46}},
        {"BoxDevices", {0, 57, 170, 691}, {0, 57, 170, 823}},
        {"BoxDriver", {170, 57, 170, 691}, {170, 57, 170, 823}},
        {"PagePanel1", {340, 57, 684, 691}, {340, 57, 1060, 823}},
        {"CtrlPlugins", {340, 57, 684, 691}, {340, 57, 1060, 823}},
        {"CtrlControls", {340, 57, 684, 690}, {340, 57, 1060, 822}},
        {"CtrlConfig", {340, 57, 684, 691}, {340, 57, 1060, 823}},
        {"CtrlEvents", {340, 57, 684, 691}, {340, 57, 1060, 823}},
        {"CtrlMacros", {340, 57, 684, 691}, {340, 57, 1060, 823}},
        {"CtrlMessages", {340, 57, 684, 691}, {340, 57, 1060, 823}},
        {"CtrlScript", {347, 65, 667, 675}, {347, 65, 1043, 807}},
        {"lblInfo", {20, 748, 906, 20}, {20, 880, 906, 20}},
        {"Button1", {-128, 227, 80, 20}, {-128, 227, 80, 20}},
        {"ProgressBar1", {170, 748, 170, 20}, {170, 880, 170, 20}},
    };
    for (Row const& row : rows)
        EXPECT_EQ(mainBounds(*window, row.name), row.initial) << row.name;

    window->Width(1400);
    window->Height(900);
    for (Row const& row : rows)
        EXPECT_EQ(mainBounds(*window, row.name), row.grown) << row.name;

    // Never smaller than the laid-out size.
    window->Width(900);
    window->Height(500);
    EXPECT_EQ(QSize(window->Width(), window->Height()), QSize(1024, 768));

    EXPECT_TRUE(window->Button1()->Default());
    EXPECT_EQ(window->Button1()->Caption(), "RAVIKTest");
    auto testValueType = [] {
        auto held = qv2core::RI20::Value::globalView()->Subscript(rvk::Variant(":var.test"));
        return held ? held->Type() : qv2core::V_NONE;
    };
    ASSERT_EQ(testValueType(), qv2core::V_NONE);
    window->Button1()->Press();
    EXPECT_NE(testValueType(), qv2core::V_NONE) << "the button is handed to scripts";
    EXPECT_FALSE(window->ProgressBar1()->Visible());
    EXPECT_EQ(window->MenuBar(), MBDesigner::Instance());
    EXPECT_EQ(window->Title(), "Quorvel Designer");
}

TEST_F(MainWindowTest, AfterStartUpTheLibraryPageIsMarkedAndTheLocalDeviceListed)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    EXPECT_EQ(mainPageName(*window), "Library");
    EXPECT_EQ(markedCaptions(*window), (QStringList{"blue Library", "selected Library"}));
    auto devices = window->Control<ravik::DesktopListBox>("BoxDevices");
    ASSERT_EQ(devices->RowCount(), 1);
    EXPECT_EQ(devices->CellTextAt(0, 0), Globals::deviceDefault());
    EXPECT_EQ(devices->HeaderAt(0), "Devices");
    auto drivers = window->Control<ravik::DesktopListBox>("BoxDriver");
    EXPECT_EQ(drivers->RowCount(), 0);
    EXPECT_EQ(QStringList({drivers->HeaderAt(0), drivers->HeaderAt(1)}), QStringList({"Driver installed", "En"}));
    EXPECT_TRUE(window->Control<Ctrl_ToolPane>("CtrlToolPane")->Visible());
    // The first opening stored the defaults; the start-up's left edge is
    // stored only when the window closes.
    EXPECT_EQ(window->Left(), 20);
    QList<std::int64_t> stored;
    for (char const* suffix : {"_Left", "_Top", "_Width", "_Height"})
        stored << Globals::Prefs->GetInteger(QStringLiteral("Quorvel Designer") + suffix, -1);
    EXPECT_EQ(stored, (QList<std::int64_t>{0, 55, 1024, 768}));
    for (auto const& list : {devices, drivers})
        EXPECT_FALSE(qobject_cast<QTreeView*>(list->widget())->header()->isHidden());
    window->Show();
    qvtest::screenshot(window->widget(), "main-window");
}

TEST_F(MainWindowTest, ToolbarButtonsSwitchPagesAndMarkOnlyTheShownPage)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    NamedPage const rows[] = {{"Macro", 4},  {"Control", 1}, {"Event", 2},   {"Message", 3},
                              {"Script", 5}, {"Config", 6},  {"Library", 0}, {"Event", 2}};
    for (NamedPage const& row : rows) {
        mainToolButton(*window, row.name)->BtnTool()->Press();
        EXPECT_EQ(window->PagePanel1()->SelectedPanelIndex(), row.page) << row.name;
        EXPECT_EQ(mainPageName(*window), row.name);
        EXPECT_EQ(markedCaptions(*window),
                  (QStringList{QStringLiteral("blue %1").arg(row.name),
                               QStringLiteral("selected %1").arg(row.name)}));
    }

    // Captions match without letter case; unknown ones change nothing.
    auto pane = window->Control<Ctrl_ToolPane>("CtrlToolPane");
    window->CtrlToolPane_Pressed(*pane, "mACRO");
    EXPECT_EQ(window->PagePanel1()->SelectedPanelIndex(), 4);
    window->CtrlToolPane_Pressed(*pane, "");
    window->CtrlToolPane_Pressed(*pane, "Nothing");
    EXPECT_EQ(window->PagePanel1()->SelectedPanelIndex(), 4);

    // A page without a centre item leaves every centre item unmarked.
    window->PagePanel1()->AddPanel();
    window->PagePanel1()->SelectedPanelIndex(7);
    EXPECT_TRUE(markedCaptions(*window).isEmpty());
}

TEST_F(MainWindowTest, ToolbarCompanionButtonsShowTheirWindowsAndCheckTheToolsItems)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    DesktopWindow::Implicit<winLog>()->Visible(false);
    window->ToolsLog()->HasCheckMark(false);
    DesktopWindow::Implicit<winRecorder>()->Visible(false);
    window->ToolsRecorder()->HasCheckMark(false);

    for (int press = 0; press < 2; ++press) { // a second press keeps them shown
        mainToolButton(*window, "Log")->BtnTool()->Press();
        mainToolButton(*window, "Info")->BtnTool()->Press();
        EXPECT_TRUE(DesktopWindow::Implicit<winLog>()->Visible());
        EXPECT_TRUE(window->ToolsLog()->HasCheckMark());
        EXPECT_TRUE(DesktopWindow::Implicit<winRecorder>()->Visible());
        EXPECT_TRUE(window->ToolsRecorder()->HasCheckMark());
    }

    mainToolButton(*window, "Help")->BtnTool()->Press();
    auto help = DesktopWindow::Implicit<winHTML>();
    EXPECT_TRUE(help->Visible());
    EXPECT_EQ(help->Title(), "Quorvel Help");

    mainToolButton(*window, "Prefs")->BtnTool()->Press();
    EXPECT_TRUE(DesktopWindow::Implicit<winPreferences>()->Visible());
    // None of them switches the page.
    EXPECT_EQ(window->PagePanel1()->SelectedPanelIndex(), 0);
}

TEST_F(MainWindowTest, ScanFromTheToolbarResetsTheListsAndFromTheMenuKeepsThem)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    auto devices = window->Control<ravik::DesktopListBox>("BoxDevices");
    mainToolButton(*window, "Event")->BtnTool()->Press();

    devices->AddRow({"lab_esp1"});
    EXPECT_TRUE(chooseMainItem(*window, "FileScan"));
    EXPECT_EQ(devices->RowCount(), 2);

    mainToolButton(*window, "Scan")->BtnTool()->Press();
    ASSERT_EQ(devices->RowCount(), 1);
    EXPECT_EQ(devices->CellTextAt(0, 0), Globals::deviceDefault());
    // The page and its mark stay.
    EXPECT_EQ(window->PagePanel1()->SelectedPanelIndex(), 2);
    EXPECT_EQ(markedCaptions(*window), (QStringList{"blue Event", "selected Event"}));
}

TEST_F(MainWindowTest, PageMenuItemsShowTheirPagesAndActivationRebuildsTheMenuOnce)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    NamedPage const rows[] = {{"ViewControl", 1}, {"ViewEvent", 2},  {"ViewMessage", 3}, {"ViewMacro", 4},
                              {"ViewScript", 5},  {"ViewConfig", 6}, {"ViewLibrary", 0}};
    for (NamedPage const& row : rows) {
        EXPECT_TRUE(chooseMainItem(*window, row.name)) << row.name;
        EXPECT_EQ(window->PagePanel1()->SelectedPanelIndex(), row.page) << row.name;
    }

    QStringList const pageMenu = {"ViewLibrary|Library|1", "|Enviroment|", "|Distance|", "ViewControl|Control|2",
                                  "ViewEvent|Event|3",     "ViewMessage|Message|4", "ViewMacro|Macro|5",
                                  "ViewScript|Script|6",   "ViewConfig|Config|7"};
    window->ViewMenu()->AddMenu(std::make_shared<ravik::DesktopMenuItem>("left by another window"));
    window->Activated.Raise();
    window->Activated.Raise();
    EXPECT_EQ(pageMenuRows(*window->ViewMenu()), pageMenu);

    // The shortcuts of the drawn bar: Ctrl with the digit.
    window->Show();
    ravik::MenuBarView* const view = window->menuBarView();
    ASSERT_NE(view, nullptr);
    for (auto [name, keys, page] : {std::tuple{"ViewEvent", "Ctrl+3", 2}, std::tuple{"ViewConfig", "Ctrl+7", 6}}) {
        // The view rebuilds from the event loop after the menu changed (the
        // window's activation rebuilds the page menu once more).
        QAction* action = nullptr;
        for (int turn = 0; turn < 10 && !action; ++turn) {
            QCoreApplication::processEvents();
            view->opening();
            action = view->actionOf(*window->ViewMenu()->FindItem(name));
        }
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), QKeySequence(keys)) << name;
        EXPECT_TRUE(action->isEnabled()) << name;
        action->trigger();
        EXPECT_EQ(window->PagePanel1()->SelectedPanelIndex(), page) << name;
    }

    // The unnamed entries under Library have no handler.
    auto environment = window->ViewMenu()->MenuAt(0)->MenuAt(0);
    EXPECT_FALSE(ravik::DesktopMenuBar::Choose(*environment, window.get()));
}

TEST_F(MainWindowTest, HelpItemsOpenTheirPagesAndTheItemAccessorsFindTheirItems)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    EXPECT_TRUE(chooseMainItem(*window, "HelpHomepage"));
    EXPECT_EQ(DesktopWindow::Implicit<winHTML>()->Title(), "Quorvel");
    EXPECT_TRUE(chooseMainItem(*window, "HelpDocumentation"));
    EXPECT_EQ(DesktopWindow::Implicit<winHTML>()->Title(), "Quorvel Help");

    EXPECT_EQ(window->HelpDocumentation(1)->Text(), "Documentation");
    EXPECT_EQ(window->HelpDocumentation(0), nullptr);
    EXPECT_EQ(window->EditSelectAll(0)->Text(), "Select &All");
    EXPECT_TRUE(window->DesignerSound()->Visible());
    EXPECT_EQ(window->FileQuit()->Text(), "&Quit");
    EXPECT_EQ(window->AppleAbout()->Text(), "About Quorvel");
    EXPECT_EQ(window->OpenDesignPixel()->Text(), "Pixel");
    EXPECT_TRUE(window->UntitledSeparator3()->IsSeparator());
}

TEST_F(MainWindowTest, CloseStoresTheGeometryAndTheNextAccessMakesAFreshWindow)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    window->Left(120);
    window->Top(80);
    window->Width(1200);
    window->Height(800);
    EXPECT_TRUE(chooseMainItem(*window, "FileClose"));
    EXPECT_TRUE(window->IsClosed());
    struct Key {
        char const* suffix;
        int value;
    };
    for (Key const key : {Key{"_Left", 120}, Key{"_Top", 80}, Key{"_Width", 1200}, Key{"_Height", 800}})
        EXPECT_EQ(Globals::Prefs->GetInteger(QStringLiteral("Quorvel Designer") + key.suffix, -1), key.value)
            << key.suffix;

    auto fresh = mainWindowNow();
    EXPECT_NE(fresh, window);
    EXPECT_EQ(QRect(fresh->Left(), fresh->Top(), fresh->Width(), fresh->Height()), QRect(120, 80, 1200, 800));
    // Its set-up has not run.
    EXPECT_FALSE(fresh->Control<Ctrl_ToolPane>("CtrlToolPane")->Visible());
    EXPECT_EQ(fresh->lblInfo()->Text(), "Info");
}

TEST_F(MainWindowTest, StoredGeometryOffEveryScreenComesBackOntoTheMainScreen)
{
    ASSERT_TRUE(started);
    mainWindowNow()->Close();
    QRect const screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Row {
        QRect stored;
        QRect opened;
    };
    Row const rows[] = {
        {{300, 100, 1100, 800}, {300, 100, 1100, 800}},
        {{5000, 100, 1024, 768}, {screen.left(), screen.top() + 55, 1024, 768}},
        {{-4000, -4000, 1024, 768}, {screen.left(), screen.top() + 55, 1024, 768}},
        {{0, 3000, 1300, 900}, {screen.left(), screen.top() + 55, 1300, 900}},
        // Too small: the minimum size holds.
        {{10, 60, 500, 300}, {10, 60, 1024, 768}},
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        Row const& row = rows[i];
        Globals::Prefs->SetInteger("Quorvel Designer_Left", row.stored.left());
        Globals::Prefs->SetInteger("Quorvel Designer_Top", row.stored.top());
        Globals::Prefs->SetInteger("Quorvel Designer_Width", row.stored.width());
        Globals::Prefs->SetInteger("Quorvel Designer_Height", row.stored.height());
        auto window = mainWindowNow();
        EXPECT_EQ(QRect(window->Left(), window->Top(), window->Width(), window->Height()), row.opened) << "row " << i;
        window->Close();
    }
}

TEST_F(MainWindowTest, GeometryOutlivesARestartFromTheQuitPath)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    window->Top(5000); // off every screen
    window->Width(1100);
    window->Height(790);
    app.Cmd_Close(); // what the end of the run does after Quit

    App again;
    ASSERT_TRUE(again.Cmd_Open());
    auto reopened = mainWindowNow();
    EXPECT_NE(reopened, window);
    EXPECT_EQ(reopened->Left(), 20); // the start-up places it
    EXPECT_EQ(QSize(reopened->Width(), reopened->Height()), QSize(1100, 790));
    QRect const screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(reopened->Top(), screen.top() + 55);
    again.Cmd_Close();
}

TEST_F(MainWindowTest, ResizingMakesTheLogAndRecorderWindowsWhenTheyAreGone)
{
    ASSERT_TRUE(started);
    auto window = mainWindowNow();
    auto log = DesktopWindow::Implicit<winLog>();
    auto recorder = DesktopWindow::Implicit<winRecorder>();
    log->Close();
    recorder->Close();
    window->Resized.Raise();
    int madeAgain = 0;
    for (auto const& open : DesktopWindow::Windows()) {
        if (open->IsClosed())
            continue;
        if (std::dynamic_pointer_cast<winLog>(open) && open != log)
            ++madeAgain;
        if (std::dynamic_pointer_cast<winRecorder>(open) && open != recorder)
            ++madeAgain;
    }
    EXPECT_EQ(madeAgain, 2);
}

TEST(MainWindowDocking, LogAndRecorderFollowTheRightEdgeWhenTheyFit)
{
    struct Row {
        int available, mainLeft, mainWidth, followerLeft, followerWidth, expected;
    };
    Row const rows[] = {
        {1920, 20, 1024, 400, 866, 1054},  // fits exactly
        {1920, 20, 1024, 400, 900, 400},   // too wide: stays
        {1920, 20, 1024, 400, 867, 400},   // one pixel too wide
        {3000, 300, 1400, -50, 600, 1710}, // moves right from anywhere
    };
    for (Row const& row : rows)
        EXPECT_EQ(WindowPlacement::DockedLeft(row.available, row.mainLeft, row.mainWidth, row.followerLeft,
                                              row.followerWidth),
                  row.expected)
            << row.followerWidth;
}
