/*
 * Tests the desktop menu bar from its item tree up to the Qt actions that draw it. Most cases
 * build the same sample tree, put handlers on a window or on the application under an item's name,
 * and then choose, update or trigger an item. The first cases need no window and check shortcut
 * parsing, tree edits and change notices. The later ones set the bar on a window and read the
 * result from its view, flushing events first where the view may catch up in the event loop. The
 * application object is shared state, so the fixture takes its menu bar away after a test.
 */
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/MenuBarView.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace ravik;

namespace {

// The name is the key for FindItem and for handlers, while the text is what gets drawn. Leaving
// out the shortcut passes an empty string, which KeysOf turns into an empty key sequence.
std::shared_ptr<DesktopMenuItem> menuEntry(QString const& name, QString const& text, QString const& shortcut = {})
{
    auto made = std::make_shared<DesktopMenuItem>(text);
    made->Name(name);
    made->Shortcut(shortcut);
    return made;
}

// File: Open (Cmd+O), -, Hidden (hidden), Manual (not auto-enabled), Export > Image, Quit (quit item)
// Tools: Log
std::shared_ptr<DesktopMenuBar> sampleMenuBarTree()
{
    // Tests rely on the order built here: in the File menu Open is at 0, the separator at 1,
    // Hidden at 2, Manual at 3, Export at 4 and Quit at 5.
    auto bar = std::make_shared<DesktopMenuBar>();
    auto file = menuEntry("FileMenu", "&File");
    bar->AddMenu(file);
    file->AddMenu(menuEntry("FileOpen", "Open...", "Cmd+O"));
    file->AddMenu(menuEntry("FileSep", "-"));
    auto hidden = menuEntry("FileHidden", "Hidden");
    hidden->Visible(false);
    file->AddMenu(hidden);
    auto manual = menuEntry("FileManual", "Manual", "Cmd+K");
    // With automatic enabling off, an update disables this item and leaves it to a MenuBarSelected
    // step to enable it again.
    manual->AutoEnabled(false);
    file->AddMenu(manual);
    auto exporting = menuEntry("FileExport", "Export");
    file->AddMenu(exporting);
    exporting->AddMenu(menuEntry("ExportImage", "Image"));
    // Made directly and not through menuEntry, because its type is what lets it quit without a
    // handler.
    auto quit = std::make_shared<DesktopQuitMenuItem>("&Quit");
    quit->Name("FileQuit");
    file->AddMenu(quit);
    auto tools = menuEntry("ToolsMenu", "Tools");
    bar->AddMenu(tools);
    tools->AddMenu(menuEntry("ToolsLog", "Log"));
    return bar;
}

class MenuBarWindow : public DesktopWindow {};

// Counts the requests to quit that reach the application.
class QuitCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter installed on the application object sees events for other objects too, so the
        // receiver is compared as well as the event type.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            ++count;
        // Returning false lets the event go on to the application; swallowing it here would keep
        // the quit from ending the loop.
        return false;
    }
};
// A second window type, so that the shared bar test can hold two windows of different classes at
// once.
class OtherMenuWindow : public DesktopWindow {};

class DesktopMenuBarTest : public qvtest::QtTest {
protected:
    // The application outlives a single test, so a bar left on it would show up in windows of
    // later tests that have no bar of their own.
    ~DesktopMenuBarTest() override
    {
        if (DesktopApplication* app = DesktopApplication::Current())
            app->MenuBar(nullptr);
    }

    // Dereferences without a check, so a test may call it only while an application is current.
    static DesktopApplication& app() { return *DesktopApplication::Current(); }
};

TEST(DesktopMenuItemKeys, ShortcutTextsMapToControlKeys)
{
    // The rows fix these rules: Cmd becomes Qt's control modifier, a bare key such as "1" gets
    // that modifier too, and letter case does not matter. An unknown key or modifier makes the
    // whole sequence empty instead of keeping the part that was understood.
    struct Case {
        char const* text;
        QKeySequence keys;
    };
    Case const cases[] = {
        {"Cmd+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Cmd+BackSpace", QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {"Cmd+Space", QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {"cmd+w", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"1", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"R", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"Shift+Cmd+Z", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"Cmd+F5", QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {"", QKeySequence()},
        {"Cmd+Nonsense", QKeySequence()},
        {"Hyper+O", QKeySequence()},
    };
    // The text is added to the failure message because the loop would otherwise not tell which row
    // failed.
    for (Case const& c : cases)
        EXPECT_EQ(DesktopMenuItem::KeysOf(QString::fromLatin1(c.text)), c.keys) << c.text;
}

TEST(DesktopMenuItemTree, InsertsFindsAndRefusesCycles)
{
    auto bar = sampleMenuBarTree();
    auto dev = menuEntry("", "Developer");
    // Inserting at 1 pushes Tools from 1 to 2, so the bar now holds File, Developer, Tools.
    bar->AddMenuAt(1, dev);
    EXPECT_EQ(bar->MenuAt(1), dev);
    EXPECT_EQ(bar->MenuAt(2)->Name(), "ToolsMenu");
    // With three menus, 3 is still a valid place and means the end; 4 is the first index refused.
    EXPECT_THROW(bar->AddMenuAt(4, menuEntry("X", "X")), OutOfBoundsException);
    // Moving a child to the end of its own menu.
    bar->AddMenuAt(bar->Count(), bar->MenuAt(0));
    // The index passed was 3, counted while File was still at 0. Taking File out first leaves
    // Developer and Tools, so it ends up at 2 and the count stays 3: the item is moved, not
    // duplicated.
    EXPECT_EQ(bar->MenuAt(2)->Name(), "FileMenu");
    EXPECT_EQ(bar->Count(), 3);

    // FindItem ignores case and searches submenus, whereas Child looks at direct children only, so
    // the nested item is null for Child on the bar.
    EXPECT_EQ(bar->FindItem("exportimage")->Text(), "Image");
    EXPECT_EQ(bar->Child("ExportImage"), nullptr);
    EXPECT_EQ(bar->FindItem("NoSuchItem"), nullptr);

    auto file = bar->Child("FileMenu");
    // Export lies below File, so adding File to it would close a loop. The refusal must also leave
    // File where it was, which the parent check afterwards confirms.
    EXPECT_THROW(file->Child("FileExport")->AddMenu(file), RuntimeException);
    EXPECT_THROW(file->AddMenu(file), RuntimeException);
    EXPECT_EQ(file->Parent(), bar);
}

TEST(DesktopMenuItemTree, ChangesReachTheBarAsStructuralOrNot)
{
    // The flag tells a listener whether the shape of the menu changed or just the look of an
    // entry. A new text or a check mark gives false; adding and removing entries give true.
    auto bar = sampleMenuBarTree();
    std::vector<bool> told;
    int const key = bar->Listen([&](bool structural) { told.push_back(structural); });
    auto image = bar->FindItem("ExportImage");
    image->Text("Picture");
    image->HasCheckMark(true);
    // The text "-" turns the entry into a separator, so this text change counts as structural,
    // unlike the one to "Picture".
    image->Text("-");
    image->Parent()->AddMenu(menuEntry("ExportPDF", "PDF"));
    // Index 0 is the image item itself, since the PDF entry was added after it. The shared pointer
    // held here keeps the item usable once it is out of the tree.
    image->Parent()->RemoveMenuAt(0);
    EXPECT_EQ(told, (std::vector<bool>{false, false, true, true, true}));
    // An item no longer in the bar tells it nothing.
    image->Text("gone");
    EXPECT_EQ(told.size(), 5u);
    bar->Unlisten(key);
    bar->FindItem("ToolsLog")->Text("Log!");
    EXPECT_EQ(told.size(), 5u);
}

TEST_F(DesktopMenuBarTest, APopUpOffersOnlyVisibleEntries)
{
    auto menu = std::make_shared<DesktopMenuItem>("Context");
    auto hidden = menuEntry("Hidden", "Hidden");
    hidden->Visible(false);
    menu->AddMenu(hidden);
    menu->AddMenu(menuEntry("Shown", "Shown"));
    // Queues the answer the next pop-up receives. The hidden entry is not among the choices
    // offered, so answering with it throws.
    Dialogs::QueueChoice("Hidden");
    EXPECT_THROW(menu->PopUp(), RuntimeException);
    Dialogs::QueueChoice("Shown");
    EXPECT_EQ(menu->PopUp()->Name(), "Shown");
    EXPECT_EQ(Dialogs::Requests().back().choices, QStringList{"Shown"});
}

TEST_F(DesktopMenuBarTest, ChoosingAsksTheWindowThenTheApplicationByName)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<MenuBarWindow>();
    std::vector<QString> calls;
    // Returning true means the choice was served, so the application's handler of the same name is
    // not asked.
    window->AddMenuHandler("FileOpen", [&] { calls.push_back("window open"); return true; });
    // Returning false passes the choice on, which is why "window log" is followed by "app log" in
    // the expected calls.
    window->AddMenuHandler("ToolsLog", [&] { calls.push_back("window log"); return false; });
    app().AddMenuHandler("FileOpen", [&] { calls.push_back("app open"); return true; });
    app().AddMenuHandler("ToolsLog", [&] { calls.push_back("app log"); return true; });
    // This form of handler receives the item's Index. The index is set to 3 before the choice,
    // which gives "app image 3".
    app().AddMenuHandler("ExportImage", std::function<bool(int)>([&](int index) {
                             calls.push_back(QStringLiteral("app image %1").arg(index));
                             return true;
                         }));

    EXPECT_TRUE(DesktopMenuBar::Choose(*bar->FindItem("FileOpen"), window.get()));
    EXPECT_TRUE(DesktopMenuBar::Choose(*bar->FindItem("ToolsLog"), window.get()));
    // Without a window the search goes straight to the application, giving "app open".
    EXPECT_TRUE(DesktopMenuBar::Choose(*bar->FindItem("FileOpen"), nullptr));
    bar->FindItem("ExportImage")->Index(3);
    EXPECT_TRUE(DesktopMenuBar::Choose(*bar->FindItem("ExportImage"), window.get()));
    // No handler has this name and the item has no action of its own, so Choose reports false.
    EXPECT_FALSE(DesktopMenuBar::Choose(*bar->FindItem("FileManual"), window.get()));
    // A renamed item reaches the handlers of its new name.
    bar->FindItem("FileManual")->Name("FileOpen");
    EXPECT_TRUE(DesktopMenuBar::Choose(*bar->FindItem("FileOpen"), window.get()));
    EXPECT_EQ(calls, (std::vector<QString>{"window open", "window log", "app log", "app open", "app image 3",
                                           "window open"}));
}

TEST_F(DesktopMenuBarTest, TheQuitItemEndsTheEventLoopUnlessAHandlerServesIt)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<MenuBarWindow>();
    auto quit = bar->FindItem("FileQuit");
    bool handledByWindow = false;
    bool handledByKind = false;
    // The choices are made from a timer because quitting needs a running event loop. The captured
    // locals stay valid, as exec() returns before the test ends.
    QTimer::singleShot(0, [&] {
        window->AddMenuHandler("FileQuit", [] { return true; });
        handledByWindow = DesktopMenuBar::Choose(*quit, window.get());
        // The new name has no handler, so the same item now falls back on what its type does and
        // quits.
        quit->Name("FileQuitNow");
        handledByKind = DesktopMenuBar::Choose(*quit, window.get());
    });
    // A watchdog, so that a quit item that does not quit fails the test
    // instead of hanging it.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QuitCounter quits;
    QCoreApplication::instance()->installEventFilter(&quits);
    // The quit item makes the loop return 0, while the watchdog makes it return 1, so the result
    // shows which of them ended it.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    QCoreApplication::instance()->removeEventFilter(&quits);
    EXPECT_TRUE(handledByWindow);
    EXPECT_TRUE(handledByKind);
    // Two choices but one request: the choice served by the window's handler must not have asked
    // to quit.
    EXPECT_EQ(quits.count, 1);
}

TEST_F(DesktopMenuBarTest, UpdateEnablesAutoItemsByTheirHandlersThenRunsTheSelectedSteps)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<MenuBarWindow>();
    window->AddMenuHandler("FileOpen", [] { return true; });
    app().AddMenuHandler("ExportImage", [] { return true; });
    // Enabled beforehand so that the application's step below can see that the update itself
    // switched the item off.
    bar->FindItem("FileManual")->Enabled(true);
    std::vector<QString> steps;
    app().MenuBarSelected.AddHandler([&] {
        steps.push_back("app");
        EXPECT_FALSE(bar->FindItem("FileManual")->Enabled());
    });
    // The window's step runs after the application's, so what it sets is what remains when Update
    // returns.
    window->MenuBarSelected.AddHandler([&] {
        steps.push_back("window");
        bar->FindItem("FileManual")->Enabled(true);
    });

    bar->Update(window.get());

    struct Expect {
        char const* name;
        bool enabled;
    };
    Expect const expected[] = {
        {"FileMenu", true},    // a top menu
        {"FileOpen", true},    // the window's handler
        {"FileHidden", false}, // nobody's
        {"FileManual", true},  // disabled by the update, enabled by the window's step
        {"FileExport", true},  // opens a submenu
        {"ExportImage", true}, // the application's handler
        {"FileQuit", true},    // acts by its kind
        {"ToolsLog", false},
    };
    for (Expect const& e : expected)
        EXPECT_EQ(bar->FindItem(e.name)->Enabled(), e.enabled) << e.name;
    EXPECT_EQ(steps, (std::vector<QString>{"app", "window"}));

    // The handler refers to locals of this test, and the application lives on after they are gone.
    // Removing it also keeps its check out of the second update.
    app().MenuBarSelected.RemoveHandler();
    // Without a window, the window's handler no longer enables Open and its step no longer enables
    // Manual, so both end up disabled.
    bar->Update(nullptr);
    EXPECT_FALSE(bar->FindItem("FileOpen")->Enabled());
    EXPECT_FALSE(bar->FindItem("FileManual")->Enabled());
}

TEST_F(DesktopMenuBarTest, AViewDrawsTheBarAboveTheContentAndChoosesFromItsWindow)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<MenuBarWindow>();
    window->Width(300);
    window->Height(200);
    auto label = window->NewControl<DesktopLabel>("lbl", 10, 20, 100, 20);
    int opened = 0;
    window->AddMenuHandler("FileOpen", [&] { ++opened; return true; });
    EXPECT_EQ(window->menuBarView(), nullptr); // the application has no bar
    window->MenuBar(bar);

    MenuBarView* const view = window->menuBarView();
    ASSERT_NE(view, nullptr);
    // The bar's height is read from the view and not fixed, because it depends on the platform's
    // style and font.
    int const barHeight = view->height();
    ASSERT_GT(barHeight, 0);
    EXPECT_EQ(window->Height(), 200);
    // The bar is added outside the content area. With a bar 25 high, the widget would be 225 high
    // and the label would sit at y 45, while Height and Top still report 200 and 20.
    EXPECT_EQ(window->widget()->height(), 200 + barHeight);
    EXPECT_EQ(label->widget()->geometry(), QRect(10, 20 + barHeight, 100, 20));
    EXPECT_EQ(label->Top(), 20);

    QList<QAction*> const tops = view->actions();
    ASSERT_EQ(tops.size(), 2);
    EXPECT_EQ(tops[0]->text(), "&File");
    QList<QAction*> const file = tops[0]->menu()->actions();
    // The separator and the hidden entry have actions too, so positions in the drawn menu match
    // those in the tree.
    ASSERT_EQ(file.size(), 6);
    EXPECT_EQ(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_TRUE(file[1]->isSeparator());
    EXPECT_FALSE(file[2]->isVisible());
    ASSERT_NE(file[4]->menu(), nullptr);
    EXPECT_EQ(file[4]->menu()->actions().at(0)->text(), "Image");

    // Qt may otherwise move an action into the macOS application menu by guessing from its text.
    // NoRole prevents that, and just the quit item is given the role that moves it.
    EXPECT_EQ(file[0]->menuRole(), QAction::NoRole);
    EXPECT_EQ(file[5]->menuRole(), QAction::QuitRole);

    file[0]->trigger();
    EXPECT_EQ(opened, 1);

    // Opening a menu runs the update and the window's step, and the drawing
    // shows what they set.
    int selected = 0;
    window->MenuBarSelected.AddHandler([&] {
        ++selected;
        bar->FindItem("FileManual")->Enabled(true);
    });
    // Sending the signal by hand runs what opening the menu would run, without showing a pop-up.
    Q_EMIT tops[0]->menu()->aboutToShow();
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(file[3]->isEnabled());
    // Log sits in the other top menu, so opening File refreshes the whole bar and not just the
    // opened menu.
    EXPECT_FALSE(view->actionOf(*bar->FindItem("ToolsLog"))->isEnabled());

    // Taking the bar away gives the content its place back.
    window->MenuBar(nullptr);
    EXPECT_EQ(window->menuBarView(), nullptr);
    EXPECT_EQ(window->widget()->height(), 200);
    EXPECT_EQ(label->widget()->geometry(), QRect(10, 20, 100, 20));
}

TEST_F(DesktopMenuBarTest, AWindowWithoutAVisibleBarDrawsNoneAndStillServesItsItems)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<MenuBarWindow>();
    window->Height(90);
    window->MenuBar(bar);
    ASSERT_NE(window->menuBarView(), nullptr);
    window->MenuBarVisible(false);
    int closed = 0;
    window->AddMenuHandler("FileOpen", [&] { ++closed; return true; });
    EXPECT_EQ(window->menuBarView(), nullptr);
    EXPECT_EQ(window->widget()->height(), 90);
    // The choice by name goes through the bar and not through its view, so it works while nothing
    // is drawn.
    EXPECT_TRUE(window->MenuAction("FileOpen"));
    EXPECT_EQ(closed, 1);
    window->MenuBarVisible(true);
    EXPECT_NE(window->menuBarView(), nullptr);
}

TEST_F(DesktopMenuBarTest, EveryWindowShowingASharedBarSeesItsChanges)
{
    auto bar = sampleMenuBarTree();
    // Set before the second window is made, since that window has to find this bar on the
    // application.
    app().MenuBar(bar);
    auto own = DesktopWindow::Implicit<MenuBarWindow>();
    own->MenuBar(bar);
    // A window with handlers and no bar of its own shows the application's.
    auto other = DesktopWindow::Implicit<OtherMenuWindow>();
    other->AddMenuHandler("ToolsLog", [] { return true; });
    ASSERT_NE(other->menuBarView(), nullptr);
    EXPECT_EQ(other->MenuBar(), bar);

    bar->FindItem("ToolsLog")->HasCheckMark(true);
    // Adding an entry is a structural change, unlike the check mark before it, so both kinds have
    // to reach both views.
    bar->Child("ToolsMenu")->AddMenu(menuEntry("ToolsRecorder", "Recorder"));
    qvtest::flushEvents();
    for (DesktopWindow* window : std::initializer_list<DesktopWindow*>{own.get(), other.get()}) {
        MenuBarView* const view = window->menuBarView();
        // The action is looked up after the flush, because a structural change may replace the
        // actions a view held before.
        QAction* const log = view->actionOf(*bar->FindItem("ToolsLog"));
        ASSERT_NE(log, nullptr);
        EXPECT_TRUE(log->isChecked());
        EXPECT_NE(view->actionOf(*bar->FindItem("ToolsRecorder")), nullptr);
    }
}

// Counts the changes of actions a menu is told of.
class ActionChanges : public QObject {
public:
    // Qt sends ActionChanged to the widgets an action belongs to, so a filter on the menu sees
    // what the menu is told.
    explicit ActionChanges(QObject* menu) { menu->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ActionChanged)
            ++count;
        return false;
    }
};

// Every window activation brings the bars up to date: entries that did not
// change must not make the menus lay out and draw themselves anew.
TEST_F(DesktopMenuBarTest, AnUpdateTellsTheMenusOnlyOfChangedEntriesAndIconsFollowTheirPictures)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<MenuBarWindow>();
    window->MenuBar(bar);
    // One flat colour fills the image, so the pixel at its centre, (8, 8), is enough to recognise
    // the picture.
    auto const picture = [](QRgb colour) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        return std::make_shared<Picture>(image);
    };
    std::shared_ptr<DesktopMenuItem> const log = bar->FindItem("ToolsLog");
    log->Icon(picture(qRgb(255, 0, 0)));
    qvtest::flushEvents();
    MenuBarView* const view = window->menuBarView();
    QAction* const action = view->actionOf(*log);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->icon().pixmap(16).toImage().pixel(8, 8), qRgb(255, 0, 0));

    // value(0) yields null for an empty list instead of failing, which leaves the check on the
    // next line to report it.
    QObject* const menu = action->associatedObjects().value(0);
    ASSERT_NE(menu, nullptr);
    // Counting starts once the first icon has been drawn, so the events of that setup are not
    // included.
    ActionChanges const tools(menu);
    view->opening();
    EXPECT_EQ(tools.count, 0);

    // The new icon is read through the action fetched earlier, so a change of picture has to
    // update that action in place and not replace it.
    log->Icon(picture(qRgb(0, 0, 255)));
    qvtest::flushEvents();
    EXPECT_EQ(action->icon().pixmap(16).toImage().pixel(8, 8), qRgb(0, 0, 255));
    EXPECT_GT(tools.count, 0);
    log->Icon(nullptr);
    qvtest::flushEvents();
    EXPECT_TRUE(action->icon().isNull());
}

TEST_F(DesktopMenuBarTest, AHandlerThatChangesTheBarWhileItRunsLeavesTheViewWhole)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<MenuBarWindow>();
    window->MenuBar(bar);
    // The handler removes the very item whose action is being triggered and adds another of the
    // same name. The view must not destroy what is still in use further up the call.
    window->AddMenuHandler("ToolsLog", [&] {
        auto tools = bar->Child("ToolsMenu");
        while (tools->Count() > 0)
            tools->RemoveMenuAt(0);
        tools->AddMenu(menuEntry("ToolsLog", "Log again"));
        return true;
    });
    window->menuBarView()->actionOf(*bar->FindItem("ToolsLog"))->trigger();
    qvtest::flushEvents();
    // Asked for again and not kept from before the trigger, because the old action belonged to an
    // item that is no longer in the tree.
    QAction* const again = window->menuBarView()->actionOf(*bar->FindItem("ToolsLog"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), "Log again");
}

class ShortcutWindow : public DesktopWindow {};

TEST_F(DesktopMenuBarTest, AShortcutActsOnTheEnablingTheWindowGivesItAtThatMoment)
{
    auto bar = sampleMenuBarTree();
    auto window = DesktopWindow::Implicit<ShortcutWindow>();
    window->MenuBar(bar);
    int chosen = 0;
    window->AddMenuHandler("FileManual", [&] {
        ++chosen;
        return true;
    });
    // The manual item is enabled only while the window's step says so; the
    // step has never run when the first key comes.
    bool offered = true;
    int selected = 0;
    window->MenuBarSelected.AddHandler([&] {
        ++selected;
        bar->FindItem("FileManual")->Enabled(offered);
    });
    // Key presses go to the active window, so the shortcut would not arrive without this.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    window->widget()->setFocus();
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+K")));
    // A lower bound, because the number of updates does not matter here as long as one ran before
    // the key was looked up.
    EXPECT_GE(selected, 1);
    EXPECT_EQ(chosen, 1);

    // The step captured this variable by reference, so the next update disables the item. Without
    // an update on the key press, the enabled state of the first press would still hold and the
    // handler would run again.
    offered = false;
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(chosen, 1) << "the step disabled the item before the shortcut was looked up";

    // A key that is no entry's shortcut runs no update.
    int const before = selected;
    // The sample tree uses O and K with the control key, so J matches no entry.
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+J")));
    EXPECT_EQ(selected, before);
}


TEST_F(DesktopMenuBarTest, OpeningAMenuLeavesTheFocusedListAndCanvasWithTheirFocus)
{
    auto window = DesktopWindow::Implicit<ShortcutWindow>();
    window->MenuBar(sampleMenuBarTree());
    auto list = window->NewControl<DesktopListBox>("list", 10, 10, 100, 80);
    auto canvas = window->NewControl<DesktopCanvas>("canvas", 120, 10, 100, 80);
    // The canvas has to accept focus for SetFocus to work on it in the loop.
    canvas->AllowFocus(true);
    QStringList events;
    list->FocusReceived.AddHandler([&](DesktopListBox&) { events << "list in"; });
    list->FocusLost.AddHandler([&](DesktopListBox&) { events << "list out"; });
    canvas->FocusReceived.AddHandler([&](DesktopCanvas&) { events << "canvas in"; });
    canvas->FocusLost.AddHandler([&](DesktopCanvas&) { events << "canvas out"; });
    ASSERT_TRUE(qvtest::activate(window->widget()));
    MenuBarView* const view = window->menuBarView();
    for (auto const& control : std::initializer_list<DesktopUIControl*>{list.get(), canvas.get()}) {
        control->SetFocus();
        qvtest::flushEvents();
        QAction* const file = view->actions().at(0);
        qvtest::click(view, view->actionGeometry(file).center());
        // Waits up to two seconds until the menu is really on screen; closing it earlier could
        // miss a focus change caused by its opening.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(file->menu(), 2000));
        file->menu()->close();
        qvtest::flushEvents();
        EXPECT_TRUE(control->HasFocus());
    }
    // These three come from SetFocus alone: the list gains focus, then loses it to the canvas. A
    // menu that took focus would add further "out" and "in" entries.
    EXPECT_EQ(events, (QStringList{"list in", "list out", "canvas in"}));
    // The event list is declared after the window and is therefore destroyed first. A control
    // losing focus while the window is torn down would otherwise write to a list that is gone.
    list->FocusLost.RemoveHandler();
    canvas->FocusLost.RemoveHandler();
}

} // namespace
