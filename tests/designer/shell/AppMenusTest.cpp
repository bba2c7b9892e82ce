/*
 * Drives the application's menu bar against a fully started application and checks what its items
 * do to windows, check marks and requests. The tests find items by name on the shared designer bar
 * and choose them on behalf of the main window, so the path runs from item to handler to window.
 * Dialogs are answered from a queue that has to be filled before the item is chosen. The bar, the
 * preferences and the developer flag are shared by the whole process, which is why a test that
 * changes the bar or the flag puts it back.
 */
#include "designer/app/AppGlobals.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/catalogue/GlobalPickers.h"
#include "designer/cloud/winUpgrade.h"
#include "designer/core/Globals_lib.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/menus/AppMenuHandlers.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/prefswin/winPreferences.h"
#include "designer/shell/AppWindows.h"
#include "designer/shell/Startup.h"
#include "designer/viewers/winHTML.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/cloud/CloudTestSupport.h"
#include "tests/designer/pagedesign/PageDesigns.h"
#include "tests/support/qt/Screenshot.h"

#include <QFileInfo>

using ravik::DesktopWindow;

namespace {

// The top menus by item name; a menu without a name by its caption.
QStringList topMenuNames(ravik::DesktopMenuBar const& bar)
{
    QStringList names;
    for (int i = 0; i < bar.Count(); ++i) {
        std::shared_ptr<ravik::DesktopMenuItem> const menu = bar.MenuAt(i);
        names.append(menu->Name().isEmpty() ? menu->Text() : menu->Name());
    }
    return names;
}

// Chooses the application bar's item of that name as the user does in the
// main window.
bool chooseInMainWindow(QString const& name)
{
    // A misspelt or missing item throws, while an item that was found gives back whatever Choose
    // returns. The caller can thus tell "no such item" from a choice that returned false.
    std::shared_ptr<ravik::DesktopMenuItem> const item = MBDesigner::Instance()->FindItem(name);
    if (!item)
        throw std::runtime_error("the designer bar has no item " + name.toStdString());
    return ravik::DesktopMenuBar::Choose(*item, DesktopWindow::Implicit<winQVDesigner>().get());
}

template <class Window>
std::vector<std::shared_ptr<Window>> openWindowsOf()
{
    // Closed windows are left out even if something still holds them, so the sizes compared in the
    // tests count the windows a user could still use.
    std::vector<std::shared_ptr<Window>> found;
    for (auto const& window : DesktopWindow::Windows())
        if (auto typed = std::dynamic_pointer_cast<Window>(window); typed && !typed->IsClosed())
            found.push_back(typed);
    return found;
}

} // namespace

using AppMenusTest = StartedAppTest;

// Toggles the log window twice through its menu item and checks that the check mark and the
// visibility change together while the window itself stays the same.
TEST_F(AppMenusTest, MainWindowShowsTheDesignerBarAndToolsLogShowsAndHidesTheLog)
{
    ASSERT_TRUE(started);
    ASSERT_EQ(ravik::DesktopApplication::Current()->MenuBar(), MBDesigner::Instance());
    auto main = DesktopWindow::Implicit<winQVDesigner>();
    EXPECT_EQ(main->MenuBar(), MBDesigner::Instance());
    ASSERT_NE(main->menuBarView(), nullptr);
    EXPECT_EQ(topMenuNames(*MBDesigner::Instance()),
              QStringList({"FileMenu", "EditMenu", "ViewMenu", "DesignerMenu", "ToolsMenu", "HelpMenu"}));
    QString const shot = qvtest::screenshot(main->widget(), QStringLiteral("app_main_window_with_bar"));
    EXPECT_TRUE(QFileInfo(shot).isFile());

    // The start opened the log window and checked its item.
    auto log = DesktopWindow::Implicit<winLog>();
    ASSERT_TRUE(ToolsLog()->HasCheckMark());
    ASSERT_TRUE(log->Visible());
    // A marker written before the window is hidden. Finding it after the window is shown again
    // proves that hiding kept the contents.
    log->Add_AppLog(QStringLiteral("kept across hiding"));

    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("ToolsLog")));
    EXPECT_FALSE(ToolsLog()->HasCheckMark());
    EXPECT_FALSE(log->Visible());
    EXPECT_FALSE(log->IsClosed());

    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("ToolsLog")));
    EXPECT_TRUE(ToolsLog()->HasCheckMark());
    EXPECT_TRUE(log->Visible());
    EXPECT_EQ(DesktopWindow::Implicit<winLog>(), log);
    EXPECT_TRUE(log->fldAppLog()->Text().contains("kept across hiding"));
}

// Builds the menus a second time with the developer flag set, follows the new item through to a
// request to the service, and takes the menu off again.
TEST_F(AppMenusTest, DeveloperMenuComesBeforeHelpOnlyWithTheDeveloperFlag)
{
    ASSERT_TRUE(started);
    auto bar = MBDesigner::Instance();
    ASSERT_EQ(bar->Count(), 6);
    EXPECT_EQ(bar->FindItem(QStringLiteral("DevNewOS")), nullptr);

    // The flag is static, so it is set just for the rebuild and cleared at once; left on, it would
    // change the menus of later starts in the same process.
    Globals_lib::isDev = true;
    Globals::Init_Menus();
    Globals_lib::isDev = false;
    EXPECT_EQ(topMenuNames(*bar), QStringList({"FileMenu", "EditMenu", "ViewMenu", "DesignerMenu", "ToolsMenu", "Developer", "HelpMenu"}));

    // Its items reach the application's handlers: New OS asks the service
    // and offers what it has in the upgrade window.
    cloudtest::DesignerService service(
        {}, QJsonObject{{"version_number", "9.0.0"},
                        {"files", QJsonArray{cloudtest::fileObject("Kelvra_9.zip", "os/Kelvra_9.zip", "zip")}}});
    service.pointAt(Globals::folderAppFiles->NativePath());
    QString listed;
    // Queued first because choosing the item opens the upgrade window and waits for it. The cast
    // is to a reference, so a different window would throw instead of being read as the wrong
    // type. Cancel ends the dialog after its text has been copied to `listed`.
    ravik::Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        auto& upgrade = dynamic_cast<winUpgrade&>(window);
        listed = upgrade.fldMessage()->Text();
        EXPECT_EQ(upgrade.Title(), "Quorvel Software Upgrade");
        upgrade.btnCancel()->Press();
    });
    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("DevNewOS")));
    EXPECT_TRUE(listed.contains("\"Kelvra_9.zip\" from version  to 9.0.0")) << listed.toStdString();
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(service.paths(), QStringList({"/designer/getlatestosversion.php"}));
    // The bar outlives this test, so the added menu is removed. It stands at index 5, between
    // ToolsMenu at 4 and HelpMenu at 6, which brings the bar back to the six menus asserted at the
    // beginning.
    bar->RemoveMenuAt(5);
}

// Changes the two preferences, ends the first run and starts a second application in the same
// process, which has to respect what the first one saved.
TEST_F(AppMenusTest, StartWithoutAutoOpenLeavesTheToolsItemsUnchecked)
{
    ASSERT_TRUE(started);
    Globals::Prefs->SetBoolean(QStringLiteral("winLog_autoOpen"), false);
    Globals::Prefs->SetBoolean(QStringLiteral("winRecorder_autoOpen"), false);
    app.Cmd_Close();
    qvtest::closeAllWindows();
    // Dropping the engine and the preferences object makes the second start build its own, so the
    // settings have to come from what was saved and not from memory.
    Globals::qvSys.reset();
    Globals::Prefs.reset();

    App second;
    ASSERT_TRUE(second.Cmd_Open());
    EXPECT_FALSE(ToolsLog()->HasCheckMark());
    EXPECT_FALSE(ToolsRecorder()->HasCheckMark());
    second.Cmd_Close();
}

TEST_F(AppMenusTest, StartUpBuildsTheDriverCatalogue)
{
    ASSERT_TRUE(started);
    ASSERT_NE(Globals::dictDriverStruct, nullptr);
    EXPECT_EQ(Globals::dictDriverStruct->size(), 83u);
    // Checks that the key is there before its description is looked up, so a missing driver stops
    // the test here.
    ASSERT_EQ(Globals::dictDriverStruct->count(4097), 1u);
    EXPECT_EQ(Globals::Driver_GetDescription(4097), "Build in multiple serial connector");
    EXPECT_EQ(Globals::Driver_GetGroup(4100), "Network");
}

TEST_F(AppMenusTest, PickersReadTheApplicationsTreeAndLocalDevice)
{
    ASSERT_TRUE(started);
    // The local device's receiver is the engine's own identity.
    std::shared_ptr<ravik::Dictionary> const receiver = Globals::GetDict_DeviceReceiver(Globals::deviceDefault());
    ASSERT_NE(receiver, nullptr);
    // The default device name is the receiver's project and device joined by an underscore; with
    // the device "designer" it has to end in "_designer".
    EXPECT_EQ(receiver->Value(QStringLiteral("project")).StringValue() + "_"
                  + receiver->Value(QStringLiteral("device")).StringValue(),
              Globals::deviceDefault());
    EXPECT_EQ(receiver->Value(QStringLiteral("device")).StringValue(), "designer");

    // No device has been mirrored yet: only the separator and "Custom".
    std::shared_ptr<ravik::DesktopMenuItem> const devices = Globals::Menu_Devices();
    ASSERT_EQ(devices->Count(), 2);
    EXPECT_EQ(devices->MenuAt(1)->Text(), "Custom");

    auto commands = std::make_shared<ravik::DesktopMenuItem>();
    // The function fills the menu it is given, so an empty item is created first and a count above
    // zero shows that commands were added.
    Globals::Menu_CommandsAvailable(commands, Globals::deviceDefault(), QStringLiteral("sys"));
    EXPECT_GT(commands->Count(), 0);
}

// Goes through the items that open windows and checks how many windows repeated choices leave: one
// for each design opened as a dashboard, but a single LED designer and a single page designer.
TEST_F(AppMenusTest, HandlersOpenTheApplicationsWindows)
{
    ASSERT_TRUE(started);
    EXPECT_FALSE(chooseInMainWindow(QStringLiteral("EditPreferences")));
    auto preferences = winPreferences::Open();
    EXPECT_TRUE(preferences->Visible());
    EXPECT_EQ(preferences->BoxModules()->RowCount(), 4);

    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("HelpDocumentation")));
    ASSERT_EQ(openWindowsOf<winHTML>().size(), 1u);
    EXPECT_EQ(openWindowsOf<winHTML>()[0]->Title(), "Quorvel Help");

    // Each Open Dashboard asks for a design; a cancelled dialog leaves no
    // window behind.
    auto const design = std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("hall.dash")));
    PageDesigns::writeDesign(design->NativePath(), PageDesigns::design(QStringLiteral("Dashboard"), {"Hall"}));
    // Answers are used in the order they were queued: design, cancel, design. Three choices
    // therefore leave two dashboard windows, both on the same file, which also shows that opening
    // a design twice does not reuse the first window.
    ravik::Dialogs::QueueFileAnswer(design);
    ravik::Dialogs::QueueFileAnswer(nullptr);
    ravik::Dialogs::QueueFileAnswer(design);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(chooseInMainWindow(QStringLiteral("FileOpenDashboard")));
    EXPECT_EQ(ravik::Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::OpenFile);
    EXPECT_EQ(ravik::Dialogs::Requests().back().filter, QStringLiteral("binary/dash"));
    auto dashboards = openWindowsOf<winDashboard>();
    ASSERT_EQ(dashboards.size(), 2u);
    EXPECT_TRUE(dashboards[0]->Visible());
    EXPECT_EQ(dashboards[0]->DesignFile()->NativePath(), design->NativePath());
    ASSERT_TRUE(dashboards[0]->Pane()->presentPage);
    EXPECT_EQ(dashboards[0]->Pane()->presentPage->name, "Hall");

    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("DesignerPixel")));
    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("DesignerPixel")));
    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("DesignerDashboard")));
    EXPECT_TRUE(chooseInMainWindow(QStringLiteral("DesignerMobile")));
    // Twice Designer > Pixel: one LED designer with a new 8 x 32 design.
    auto leds = openWindowsOf<winDesignerPixel>();
    ASSERT_EQ(leds.size(), 1u);
    EXPECT_EQ(leds[0]->Title(), "NeoPixel Designer");
    EXPECT_EQ(leds[0]->Pane()->neoProject->rowCount, 8);
    EXPECT_EQ(leds[0]->Pane()->neoProject->columnCount, 32);
    // The page designer is one window, set up for the mode chosen last.
    auto designers = openWindowsOf<winDesignerDisplay>();
    // Dashboard and then Mobile were chosen, so one window has to be left and its title has to
    // follow the second choice.
    ASSERT_EQ(designers.size(), 1u);
    EXPECT_TRUE(designers[0]->Visible());
    EXPECT_EQ(designers[0]->Title(), "Mobile Designer");
}
