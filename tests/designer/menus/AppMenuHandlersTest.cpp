/*
 * Checks that choosing a menu item by name reaches the right handler and that the handler asks its
 * target for the right thing. The fixture puts the main designer bar and the handlers on the
 * current application, choose() sends an item through DesktopMenuBar::Choose, and the requests
 * that result land as strings in target.calls, which the tests compare in order. The colour picker
 * asks nothing of the target, so its test reads the recorded dialog requests instead. The fixture
 * takes the handler and the bar off the application again when it goes.
 */
#include "designer/menus/AppMenuHandlers.h"
#include "designer/menus/MenuBars.h"
#include "tests/designer/menus/MenuTestSupport.h"

#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

using namespace ravik;

namespace {

class HandlerTestWindow : public DesktopWindow {};

// The App as start-up leaves it: the main designer bar and every handler
// bound, the handlers' requests recorded.
class AppMenuHandlersTest : public qvtest::QtTest {
protected:
    AppMenuHandlersTest()
    {
        app().MenuBar(MBDesigner::Instance());
        handlers._ApplicationAddMenuHandlers(app());
    }
    ~AppMenuHandlersTest() override
    {
        // Members are destroyed after this body, so the application gives up the handler and the
        // bar while handlers and target still exist.
        app().MenuBarSelected.RemoveHandler();
        app().MenuBar(nullptr);
    }

    static DesktopApplication& app() { return *DesktopApplication::Current(); }

    // Chooses an item of that name as the user does from window.
    static bool choose(QString const& name, DesktopWindow* window = nullptr)
    {
        std::shared_ptr<DesktopMenuItem> item = app().MenuBar()->FindItem(name);
        if (!item) {
            // A name that the main bar lacks gets an item made just for this call, so names such
            // as aaaDesignerSound can be sent through the same dispatch. Name is set explicitly
            // because handlers are bound by name.
            item = std::make_shared<DesktopMenuItem>(name);
            item->Name(name);
        }
        // Without a window, the application's handlers are the ones left to answer.
        return DesktopMenuBar::Choose(*item, window);
    }

    // Must stay declared before handlers, which is constructed from it.
    menutest::RecordingTarget target;
    AppMenuHandlers handlers{target};
};

TEST_F(AppMenuHandlersTest, EveryBoundNameReachesItsHandler)
{
    struct Case {
        char const* item;
        QStringList calls;
        // Kept apart from calls because a handler can act and still report the item as unhandled:
        // EditPreferences records its request, yet choose() returns false.
        bool handled;
    };
    std::vector<Case> const cases = {
        {"AppleAbout", {"about"}, true},
        {"EditClipboard", {"clipboard"}, true},
        {"EditPreferences", {"preferences"}, false},
        {"DesignerDashboard", {"page designer dashboard"}, true},
        {"DesignerMobile", {"page designer mobile"}, true},
        {"DesignerDisplay", {"page designer display"}, true},
        {"DesignerPixel", {"led designer 8x32"}, true},
        {"ToolsPictureViewer", {"picture viewer"}, true},
        {"DesignerSound", {"melody designer"}, true},
        {"FileCloudLogin", {"cloud login"}, true},
        {"DevNewOS", {"dev new os"}, true},
        {"DevUpdateDesigner", {"dev update designer"}, true},
        {"HelpDocumentation", {"help documentation \"Quorvel Help\""}, true},
        {"HelpHomepage", {"help homepage \"Quorvel\""}, true},
        {"HelpQuickReference", {"help quick reference \"Quorvel Quick Reference\""}, true},
        // Without a handler of its own name.
        {"aaaDesignerSound", {}, false},
        {"FileScan", {}, false},
    };
    for (Case const& c : cases) {
        target.calls.clear();
        EXPECT_EQ(choose(c.item), c.handled) << c.item;
        EXPECT_EQ(target.calls, c.calls) << c.item;
    }
    std::vector<QString> const bound = AppMenuHandlers::BoundNames();
    // The table above holds 15 bound names; FileOpenDashboard, ToolsLog, ToolsRecorder and
    // ToolsColorPicker, which have tests of their own, make 19.
    EXPECT_EQ(bound.size(), 19u);
    for (QString const& name : bound)
        EXPECT_TRUE(app().ServesMenuItem(name)) << name.toStdString();
}

TEST_F(AppMenuHandlersTest, DispatchGoesToTheWindowFirstThenTheApplicationAndReportsUnhandledItems)
{
    auto window = DesktopWindow::Implicit<HandlerTestWindow>();
    window->MenuBar(MBDesignerPix::Instance());
    int opened = 0;
    window->AddMenuHandler("FileNew", [&] { ++opened; return true; });
    auto bar = MBDesignerPix::Instance();
    EXPECT_TRUE(DesktopMenuBar::Choose(*bar->FindItem("FileNew"), window.get()));
    EXPECT_EQ(opened, 1);
    // The window binds nothing under this name, so dispatch falls through to the application's
    // handler.
    EXPECT_TRUE(DesktopMenuBar::Choose(*bar->FindItem("DesignerDashboard"), window.get()));
    EXPECT_EQ(target.calls, QStringList{"page designer dashboard"});
    // Neither the window nor the application binds this name, so the choice is reported as
    // unhandled and the recorded calls stay at one.
    EXPECT_FALSE(DesktopMenuBar::Choose(*bar->FindItem("FileExportMacro"), window.get()));
    EXPECT_EQ(target.calls.size(), 1);

    // Auto-enabled items follow their handlers.
    bar->Update(window.get());
    EXPECT_TRUE(bar->FindItem("FileNew")->Enabled());
    EXPECT_TRUE(bar->FindItem("DesignerDashboard")->Enabled());
    EXPECT_FALSE(bar->FindItem("FileExportMacro")->Enabled());
    EXPECT_FALSE(bar->FindItem("FileSave")->Enabled());
    window->AddMenuHandler("FileSave", [] { return true; });
    // The item was disabled by the previous update, so the bar is updated again before the new
    // handler is expected to show.
    bar->Update(window.get());
    EXPECT_TRUE(bar->FindItem("FileSave")->Enabled());
}

TEST_F(AppMenuHandlersTest, LogAndRecorderToggleTheirCheckMarkAndWindow)
{
    EXPECT_TRUE(choose("ToolsLog"));
    EXPECT_TRUE(ToolsLog()->HasCheckMark());
    EXPECT_TRUE(choose("ToolsLog"));
    EXPECT_FALSE(ToolsLog()->HasCheckMark());
    // Setting the mark by hand makes the first choice the one that hides the recorder; the log
    // test above starts from an unchecked item instead.
    ToolsRecorder()->HasCheckMark(true);
    EXPECT_TRUE(choose("ToolsRecorder"));
    EXPECT_FALSE(ToolsRecorder()->HasCheckMark());
    EXPECT_EQ(target.calls, (QStringList{"log shown", "log hidden", "recorder hidden"}));
}

TEST_F(AppMenuHandlersTest, OpenDashboardShowsTheWindowOnlyWhenADashboardOpened)
{
    EXPECT_TRUE(choose("FileOpenDashboard"));
    EXPECT_EQ(target.calls, (QStringList{"new dashboard", "dashboard open", "dashboard show"}));
    target.calls.clear();
    // newDashboard() hands this flag to the dashboard it creates, so it must change before the
    // next choice. The item counts as handled either way; what differs is Show or Close as the
    // last call.
    target.dashboardOpens = false;
    EXPECT_TRUE(choose("FileOpenDashboard"));
    EXPECT_EQ(target.calls, (QStringList{"new dashboard", "dashboard open", "dashboard close"}));
}

TEST_F(AppMenuHandlersTest, ColorPickerStartsBlackUnderItsTitleAndKeepsNoColour)
{
    // Two rounds are needed to see that the first answer, 10, 20, 30, does not become the starting
    // colour of the second request.
    for (int round = 0; round < 2; ++round) {
        Dialogs::QueueColorAnswer(Color::RGB(10, 20, 30));
        EXPECT_TRUE(choose("ToolsColorPicker"));
    }
    std::vector<DialogRequest> const& requests = Dialogs::Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (DialogRequest const& request : requests) {
        EXPECT_EQ(request.kind, DialogRequest::Kind::Color);
        EXPECT_EQ(request.text, "Select a color");
        EXPECT_EQ(request.color, Color::RGB(0, 0, 0, 0));
    }
    EXPECT_TRUE(target.calls.isEmpty());
}

TEST_F(AppMenuHandlersTest, ClipboardItemIsEnabledByWhatTheClipboardHolds)
{
    auto clipboardItem = MBDesigner::Instance()->FindItem("EditClipboard");
    struct Case {
        char const* holds;
        std::function<void(Clipboard&)> fill;
        bool enabled;
    };
    std::vector<Case> const cases = {
        {"nothing", [](Clipboard&) {}, false},
        {"text", [](Clipboard& c) { c.Text("hello"); }, true},
        {"QVM raw data", [](Clipboard& c) { c.AddRawData("\x01\x02", "QVM"); }, true},
        {"other raw data", [](Clipboard& c) { c.AddRawData("\x01\x02", "OTHER"); }, false},
    };
    for (Case const& c : cases) {
        Clipboard clipboard;
        // Removes what the previous case left, so that each case is judged by its own content.
        clipboard.Clear();
        c.fill(clipboard);
        MBDesigner::Instance()->Update(nullptr);
        // EditClipboard has its application handler bound throughout, so a disabled result comes
        // from the clipboard's content. The same two bytes enable the item under the format QVM
        // and not under OTHER.
        EXPECT_EQ(clipboardItem->Enabled(), c.enabled) << c.holds;
    }
}

} // namespace
