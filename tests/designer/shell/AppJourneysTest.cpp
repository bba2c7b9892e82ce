// The application as a new user meets it in the first minutes: visible
// windows, the real menus and keys, the event loop running.

#include "designer/cloud/winCloudLogin.h"
#include "designer/composer/winMessenger.h"
#include "designer/dialogs/winClipboard.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/prefswin/winPreferences.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/conBtn.h"
#include "designer/viewers/winHTML.h"
#include "designer/viewers/winPicture.h"
#include "engine/system/System.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/MenuBarView.h"
#include "ravik/ui/PagePanel.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestCA.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QFileOpenEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using ravik::DesktopWindow;

// Fixture for journeys through the started application. The base class supplies `started`, `app`
// and `home`, and each test asserts `started` before it touches a window. The helpers here work on
// the window list the whole process shares, so a test sees the windows the start itself opened as
// well as those it opens.
class AppJourneysTest : public StartedAppTest {
protected:
    // Filters the shared window list by dynamic type and skips windows already closed, so a closed
    // window that a test still holds is not counted. The result is empty when nothing matches;
    // callers that use `.at(0)` then get a std::out_of_range exception, which fails the test
    // instead of reading past the end.
    template <class Window>
    static std::vector<std::shared_ptr<Window>> openWindowsOf()
    {
        std::vector<std::shared_ptr<Window>> found;
        for (auto const& window : DesktopWindow::Windows())
            if (auto typed = std::dynamic_pointer_cast<Window>(window); typed && !typed->IsClosed())
                found.push_back(typed);
        return found;
    }

    static QAction* entry(DesktopWindow& window, QString const& name) { return qvtest::menuEntry(window, name); }
    static void choose(DesktopWindow& window, QString const& name) { qvtest::chooseMenuEntry(window, name); }

    // Runs the event loop as the program does until something ends it; the
    // exit code, or -1 when nothing did within the limit.
    static int runLoop(std::function<void()> const& first)
    {
        // A quit request made before exec() has no effect in Qt, so the steps are queued with a
        // zero delay and run once the loop is spinning.
        QTimer::singleShot(0, qApp, first);
        // Turns a hang into a failure. An ASSERT inside `first` returns from that callback alone,
        // so the loop would go on without an end; after 30 seconds this exit makes runLoop return
        // -1, and the caller's check for code 0 fails.
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(-1); });
        return QCoreApplication::exec();
    }

    QByteArray prefsText() const
    {
        // Reads the file on disk, not the preferences held in memory, so a test that looks here
        // proves that the value was written out.
        return qvtest::readFile(Globals::folderDesigner->Child(QStringLiteral("Quorvel2.prefs"))->NativePath());
    }

    // Held by the fixture for the length of the test, so the object outlives its closing and
    // `IsClosed()` can still be asked afterwards.
    std::shared_ptr<winQVDesigner> main = DesktopWindow::Implicit<winQVDesigner>();
};

// Follows a quit from the key press to the preferences file: the loop has to end with code 0, the
// windows have to be closed, and the two places the test moved have to be stored while the log
// window's is not.
TEST_F(AppJourneysTest, CtrlQClosesEveryWindowKeepsTheirPlacesAndEndsTheRun)
{
    ASSERT_TRUE(started);
    auto log = DesktopWindow::Implicit<winLog>();
    auto recorder = DesktopWindow::Implicit<winRecorder>();
    ASSERT_TRUE(log->Visible());
    ASSERT_TRUE(recorder->Visible());
    // Gives one coordinate to each of two windows. The numbers come back below as text in the
    // file, 90 under the main window's `_Top` key and 333 under the recorder's `_Left` key, so a
    // mix-up of windows or axes would show.
    main->Top(90);
    recorder->Left(333);

    // The window must be active before the keys are sent, since shortcuts go to the active window.
    // If activation fails, the keys are not pressed and the run ends through the time limit.
    int const code = runLoop([this] {
        ASSERT_TRUE(qvtest::activate(main->widget()));
        qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+Q")));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(main->IsClosed());
    EXPECT_TRUE(log->IsClosed());
    EXPECT_TRUE(recorder->IsClosed());
    EXPECT_TRUE(DesktopWindow::Windows().empty());

    // What the program does once the loop has ended.
    app.Cmd_Close();
    // The engine object still exists after the close and can be asked; what the test expects is
    // that it has stopped running.
    EXPECT_FALSE(Globals::qvSys->Running());
    QByteArray const file = prefsText();
    EXPECT_TRUE(file.contains("\"Quorvel Designer_Top\":\"90\"")) << file.toStdString();
    EXPECT_TRUE(file.contains("\"Command Recorder_Left\":\"333\"")) << file.toStdString();
    // The log window stood where the small screen forced it: that is no
    // place the user chose.
    EXPECT_FALSE(file.contains("\"Log Manager_Left\"")) << file.toStdString();
}

// Closes the main window by key and the log window by menu, which leaves the recorder as the
// window to quit from. The application's menu bar has to work there without the main window it is
// usually seen in.
TEST_F(AppJourneysTest, WithOnlyTheRecorderLeftItsFileQuitEndsTheRun)
{
    ASSERT_TRUE(started);
    auto recorder = DesktopWindow::Implicit<winRecorder>();
    // Capturing by reference is sound here because runLoop returns after the loop has ended, while
    // `recorder` is still in scope.
    int const code = runLoop([&] {
        ASSERT_TRUE(qvtest::activate(main->widget()));
        qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+W")));
        ASSERT_TRUE(main->IsClosed());
        auto log = DesktopWindow::Implicit<winLog>();
        ASSERT_TRUE(qvtest::activate(log->widget()));
        choose(*log, QStringLiteral("FileClose"));
        ASSERT_TRUE(log->IsClosed());
        // The recorder shows the application's bar and quits from it.
        ASSERT_TRUE(qvtest::activate(recorder->widget()));
        ASSERT_NE(recorder->menuBarView(), nullptr);
        // Compares pointers: the recorder has to show the one shared bar object, not a second bar
        // with the same entries.
        EXPECT_EQ(recorder->menuBarView()->bar(), MBDesigner::Instance());
        choose(*recorder, QStringLiteral("FileQuit"));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(recorder->IsClosed());
    EXPECT_TRUE(DesktopWindow::Windows().empty());
}

// These dialogs have no bar to choose from, so the close command is handed to the window directly
// by its item name. The log window at the end is the counterexample that does keep a bar.
TEST_F(AppJourneysTest, SmallDialogsShowNoMenuBarAndStillCloseByTheirMenuItem)
{
    ASSERT_TRUE(started);
    std::vector<std::shared_ptr<DesktopWindow>> const dialogs = {
        DesktopWindow::Implicit<winTransfer>(), DesktopWindow::Implicit<winMessageParams>(),
        DesktopWindow::Implicit<winMessenger>()};
    for (auto const& dialog : dialogs) {
        SCOPED_TRACE(dialog->Title().toStdString());
        dialog->Show();
        qvtest::flushEvents();
        EXPECT_EQ(dialog->menuBarView(), nullptr);
        // A menu bar inside the window would need height of its own. With none, the widget has to
        // be exactly as high as the window says it is.
        EXPECT_EQ(dialog->widget()->height(), dialog->Height());
        dialog->MenuAction(QStringLiteral("FileClose"));
        EXPECT_TRUE(dialog->IsClosed());
    }
    // A window of the application's own keeps the bar.
    EXPECT_NE(DesktopWindow::Implicit<winLog>()->menuBarView(), nullptr);
}

// Opens the secondary windows through the main window's menus, checks the bar and place of each,
// then follows one of them through move, close and reopen.
TEST_F(AppJourneysTest, SecondaryWindowsOpenBesideTheMainWindowWithTheirBarsAndComeBackWhereTheyWereLeft)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(qvtest::activate(main->widget()));
    choose(*main, QStringLiteral("HelpDocumentation"));
    choose(*main, QStringLiteral("DesignerPixel"));
    choose(*main, QStringLiteral("DesignerDisplay"));
    choose(*main, QStringLiteral("ToolsPictureViewer"));
    // The clipboard is filled before its window is opened, so that the window has known content to
    // work with.
    ravik::Clipboard().Text(QStringLiteral("copied"));
    choose(*main, QStringLiteral("EditClipboard"));
    qvtest::flushEvents();

    // Pairs a window with the menu bar object it is expected to show: the designers and the
    // picture viewer have bars of their own, the others share the application's.
    struct Seen {
        std::shared_ptr<DesktopWindow> window;
        std::shared_ptr<ravik::DesktopMenuBar> bar;
    };
    std::vector<Seen> const windows = {
        {DesktopWindow::Implicit<winLog>(), MBDesigner::Instance()},
        {DesktopWindow::Implicit<winRecorder>(), MBDesigner::Instance()},
        {openWindowsOf<winHTML>().at(0), MBDesigner::Instance()},
        {openWindowsOf<winClipboard>().at(0), MBDesigner::Instance()},
        {openWindowsOf<winDesignerPixel>().at(0), MBDesignerPix::Instance()},
        {openWindowsOf<winDesignerDisplay>().at(0), MBDesignerDisplay::Instance()},
        {openWindowsOf<winPicture>().at(0), MBPictures::Instance()},
    };
    for (Seen const& seen : windows) {
        ASSERT_TRUE(seen.window);
        SCOPED_TRACE(seen.window->Title().toStdString());
        EXPECT_TRUE(seen.window->widget()->isVisible());
        ASSERT_NE(seen.window->menuBarView(), nullptr);
        EXPECT_EQ(seen.window->menuBarView()->bar(), seen.bar);
        // Never at the screen's corner over the main window.
        EXPECT_NE(QPoint(seen.window->Left(), seen.window->Top()), QPoint(0, 0));
        // Position is compared as a point, so a window may share its left or its top with the main
        // window, but not both.
        EXPECT_NE(QPoint(seen.window->Left(), seen.window->Top()), QPoint(main->Left(), main->Top()));
    }
    qvtest::screenshot(openWindowsOf<winDesignerPixel>().at(0)->widget(), QStringLiteral("led-designer"));

    // Moved and closed, the LED designer comes back where it was left.
    std::shared_ptr<winDesignerPixel> const led = openWindowsOf<winDesignerPixel>().at(0);
    // The place to be remembered. Closing has to store it, and the window created by the second
    // choice has to read 300, 200 back.
    led->Left(300);
    led->Top(200);
    ASSERT_TRUE(qvtest::activate(led->widget()));
    led->Close();
    EXPECT_TRUE(led->IsClosed());
    qvtest::flushEvents();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    choose(*main, QStringLiteral("DesignerPixel"));
    qvtest::flushEvents();
    auto again = openWindowsOf<winDesignerPixel>().at(0);
    ASSERT_TRUE(again);
    // `led` still holds the closed window, so its address cannot be reused and this comparison
    // really proves a new object. The position checked next must therefore come from stored
    // values, not from a window that was merely hidden.
    EXPECT_NE(again, led);
    EXPECT_EQ(QPoint(again->Left(), again->Top()), QPoint(300, 200));
}

// Checks that the login window blocks the application while it is open, that Escape closes it, and
// that the main window takes shortcuts again afterwards.
TEST_F(AppJourneysTest, CloudLoginIsAModalDialogThatEscapeCloses)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(qvtest::activate(main->widget()));
    bool answered = false;
    // The answer has to be queued before the menu entry is chosen, because choosing it does not
    // return until the modal dialog is done. The callback runs in between, and `answered` records
    // that it did; without that flag, a dialog that did not open would leave the checks inside
    // unrun and unnoticed.
    ravik::Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        answered = true;
        auto* login = dynamic_cast<winCloudLogin*>(&window);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(window.Title(), "Quorvel Cloud Login");
        EXPECT_TRUE(window.widget()->isVisible());
        EXPECT_EQ(window.widget()->windowModality(), Qt::ApplicationModal);
        ASSERT_TRUE(qvtest::activate(window.widget()));
        qvtest::pressKeys(QKeySequence(Qt::Key_Escape)); // Cancel is the cancel button
        EXPECT_TRUE(window.IsClosed());
    });
    choose(*main, QStringLiteral("FileCloudLogin"));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_TRUE(openWindowsOf<winCloudLogin>().empty());

    // The main window answers its keys again.
    ASSERT_TRUE(qvtest::activate(main->widget()));
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+3")));
    EXPECT_EQ(main->PagePanel1()->SelectedPanelIndex(), int(winQVDesigner::PageEvent));
}

// Reaches the library page by two routes, the shortcut and the menu entry, and starts from the
// control page both times so that the change of page can be seen.
TEST_F(AppJourneysTest, CtrlOneAndGoToLibraryShowTheLibraryPage)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(qvtest::activate(main->widget()));
    qvtest::flushEvents();
    auto panel = main->PagePanel1();

    panel->SelectedPanelIndex(winQVDesigner::PageControl);
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_EQ(panel->SelectedPanelIndex(), int(winQVDesigner::PageLibrary));

    // GoTo > Library: the entry that leads Library's submenu.
    panel->SelectedPanelIndex(winQVDesigner::PageControl);
    QAction* const library = entry(*main, QStringLiteral("ViewLibrary"));
    ASSERT_NE(library, nullptr);
    // In Qt the action that opens a submenu returns that submenu from `menu()`. A null here shows
    // that this is an ordinary entry which can be triggered, and its parent, checked below, is the
    // submenu it sits in.
    EXPECT_EQ(library->menu(), nullptr);
    EXPECT_EQ(library->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    auto* const submenu = qobject_cast<QMenu*>(library->parent());
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), "Library");
    library->trigger();
    EXPECT_EQ(panel->SelectedPanelIndex(), int(winQVDesigner::PageLibrary));
}

// One journey through the preferences window: a bad number is marked and not stored, its
// correction is stored on closing, and the help site entered along the way decides where the help
// window goes next.
TEST_F(AppJourneysTest, APreferenceFieldRefusesBadTextAsItIsTypedAndTheHelpSiteReachesTheHelpPages)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(qvtest::activate(main->widget()));
    // Without a help site the application's own pages show.
    choose(*main, QStringLiteral("HelpDocumentation"));
    auto help = openWindowsOf<winHTML>().at(0);
    // Loading finishes through events, so the wait has to run them between checks; sleeping alone
    // would leave the page loading.
    ASSERT_TRUE(qvtest::eventually([&] {
        qvtest::flushEvents();
        return !help->HTMLViewer1()->IsLoading();
    }));
    EXPECT_TRUE(help->Text().startsWith(QStringLiteral("Quorvel Designer Help"))) << help->Text().toStdString();

    ASSERT_TRUE(qvtest::activate(main->widget()));
    choose(*main, QStringLiteral("EditPreferences"));
    auto prefs = openWindowsOf<winPreferences>().at(0);
    ASSERT_TRUE(qvtest::activate(prefs->widget()));
    auto* modules = static_cast<QTreeView*>(prefs->BoxModules()->widget());
    // Clicks the list's fourth row, index 3, as a user would. The row index is also the panel
    // index, so panel 3 has to be in front before its fields are looked up and typed into.
    qvtest::click(modules->viewport(), modules->visualRect(modules->model()->index(3, 0)).center());
    ASSERT_EQ(prefs->ppModules()->SelectedPanelIndex(), 3);
    auto speed = prefs->ppModules()->Panel(3).Control<ravik::DesktopTextField>("OTASpeed");
    auto site = prefs->ppModules()->Panel(3).Control<ravik::DesktopTextField>("HelpSite");
    ASSERT_TRUE(speed && site);
    // Its default, not an empty text.
    EXPECT_EQ(speed->Text(), "4096");

    // The click gives the field the focus but may put the cursor in the middle of the text. End
    // moves it behind the last character, so typing "x" into "4096" gives "4096x" wherever the
    // click landed.
    auto typeInto = [](ravik::DesktopTextField& field, QString const& text) {
        qvtest::click(field.widget(), QPoint(5, 5));
        QTest::keyClick(field.widget(), Qt::Key_End);
        QTest::keyClicks(field.widget(), text);
    };
    typeInto(*speed, QStringLiteral("x"));
    EXPECT_EQ(speed->Text(), "4096x");
    EXPECT_EQ(speed->TextColor(), ravik::Color::RGB(200, 0, 0));
    EXPECT_TRUE(prefs->lblRefusal()->Text().contains(QStringLiteral("\"4096x\" was not stored")))
        << prefs->lblRefusal()->Text().toStdString();
    EXPECT_EQ(speed->Tooltip(), prefs->lblRefusal()->Text());
    // The stored preference has to keep the last good value while the field on screen shows the
    // refused one.
    EXPECT_EQ(Globals::Prefs->GetString(QStringLiteral("OTASpeed"), QString()), "4096");
    qvtest::screenshot(prefs->widget(), QStringLiteral("preferences-refused-field"));

    // Corrected, the mark goes; the window stores it when it closes.
    QTest::keyClick(speed->widget(), Qt::Key_Backspace);
    // Two backspaces are needed, one for the "x" and one for the "6": "4096x" becomes "4096", then
    // "409", and the "8" makes it "4098". The final value differs from the default, so the check
    // after closing proves that it was stored.
    QTest::keyClick(speed->widget(), Qt::Key_Backspace);
    QTest::keyClicks(speed->widget(), QStringLiteral("8"));
    EXPECT_TRUE(prefs->lblRefusal()->Text().isEmpty());
    EXPECT_EQ(speed->TextColor(), ravik::Color::RGB(0, 0, 0));
    EXPECT_TRUE(speed->Tooltip().isEmpty());

    // A site on loopback where nothing listens: the pages load nowhere else.
    QString const siteAddress = QStringLiteral("https://127.0.0.1:%1/docs/").arg(qvtest::freeLoopbackPort());
    typeInto(*site, siteAddress);
    EXPECT_TRUE(prefs->lblRefusal()->Text().isEmpty());
    ASSERT_TRUE(qvtest::activate(prefs->widget()));
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+W")));
    EXPECT_TRUE(prefs->IsClosed());
    // Read after the window has closed, since that is when the corrected value is expected in the
    // preferences.
    EXPECT_EQ(Globals::Prefs->GetString(QStringLiteral("OTASpeed"), QString()), "4098");
    EXPECT_TRUE(prefsText().contains(siteAddress.toUtf8()));

    ASSERT_TRUE(qvtest::activate(main->widget()));
    choose(*main, QStringLiteral("HelpDocumentation"));
    // `help` is the window opened at the start of the test. Choosing the menu entry again has to
    // send that same window to the new site, with the page query added behind the address as it
    // was typed.
    EXPECT_EQ(help->Address(), siteAddress + QStringLiteral("?page_id=578"));
    // The page viewer loads the address (nothing answers there) and never
    // shows it.
    ASSERT_TRUE(qvtest::eventually([&] {
        qvtest::flushEvents();
        return !help->HTMLViewer1()->IsLoading();
    }));
    EXPECT_TRUE(help->Text().startsWith(QStringLiteral("This page could not be shown"))) << help->Text().toStdString();
    EXPECT_FALSE(help->Text().contains(QStringLiteral("127.0.0.1")));
}

// Writes documents of several kinds and reports them to the application as the desktop would, then
// checks which window each one reaches. The two files sent first must not open the page designer.
TEST_F(AppJourneysTest, DocumentsTheDesktopOpensReachTheWindowsThatWillOpenThem)
{
    ASSERT_TRUE(started);
    for (char const* name : {"lamp.pix", "frame.picx", "notes.json"})
        qvtest::writeFile(home.file(QString::fromLatin1(name)), "{}");
    auto hall = std::make_shared<CPageProject>();
    hall->designerType = QStringLiteral("Dashboard");
    hall->width = hall->widthScreen = 800;
    hall->height = hall->heightScreen = 600;
    hall->pages.push_back(std::make_shared<CPage>());
    hall->pages[0]->name = QStringLiteral("Hall");
    DesignFile::Write(home.file(QStringLiteral("hall.dash")), hall);
    for (char const* name : {"frame.picx", "notes.json"}) {
        QFileOpenEvent open(home.file(QString::fromLatin1(name)));
        // sendEvent calls the handler directly and returns when it is done, so the windows can be
        // checked on the next line without running the event loop.
        QCoreApplication::sendEvent(qApp, &open);
    }
    EXPECT_TRUE(openWindowsOf<winDesignerDisplay>().empty());

    // A dashboard design opens in the page designer, in Dashboard mode.
    QFileOpenEvent design(home.file(QStringLiteral("hall.dash")));
    QCoreApplication::sendEvent(qApp, &design);
    auto designers = openWindowsOf<winDesignerDisplay>();
    ASSERT_EQ(designers.size(), 1u);
    EXPECT_TRUE(designers[0]->Visible());
    EXPECT_EQ(designers[0]->Title(), "hall.dash");
    EXPECT_EQ(designers[0]->mode(), "Dashboard");
    EXPECT_EQ(designers[0]->arrayElementAvailable.size(), 10);
    EXPECT_EQ(designers[0]->Pane()->presentPage->name, "Hall");
    // The info line joins the file name, the 800 by 600 size set on the design above, and the name
    // of its page, so it shows that the file written by DesignFile was read back whole.
    EXPECT_EQ(designers[0]->fldInfo()->Text(), "hall.dash, 800x600, 1x, Hall");

    // An RGB565 picture goes to the picture viewer, which reads it: this
    // one is no picture, which the viewer says, naming it.
    std::size_t const dialogs = ravik::Dialogs::Requests().size();
    QFileOpenEvent picture(home.file(QStringLiteral("lamp.pix")));
    QCoreApplication::sendEvent(qApp, &picture);
    auto viewers = openWindowsOf<winPicture>();
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_TRUE(viewers[0]->Visible());
    EXPECT_EQ(viewers[0]->Title(), "Picture Viewer");
    // Makes sure that a request was added by this event before `back()` is read. Otherwise an
    // older request could be examined, or an empty list read.
    ASSERT_GT(ravik::Dialogs::Requests().size(), dialogs);
    EXPECT_TRUE(ravik::Dialogs::Requests().back().text.contains(QStringLiteral("lamp.pix")));

    // The length is passed explicitly because the data holds zero bytes; without it QByteArray
    // would stop at the first one.
    qvtest::writeFile(home.file(QStringLiteral("lamp.pix")), QByteArray("\x02\x00\x01\x00\x00\xff\xff\x00\x00", 9));
    // The same event is sent again now that the file holds a readable picture. The viewer already
    // open has to take it, so the number of viewers stays at one.
    QCoreApplication::sendEvent(qApp, &picture);
    EXPECT_EQ(viewers[0]->fldName()->Text(), "lamp.pix");
    EXPECT_EQ(viewers[0]->fldWidth()->Text(), "2");
    EXPECT_EQ(openWindowsOf<winPicture>().size(), 1u);
}

// Follows the Run button from the page designer to the dashboard window and checks that the
// selected page is shown, not simply the first.
TEST_F(AppJourneysTest, TheDashboardDesignersRunButtonShowsTheSelectedPageInTheSharedRunner)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(qvtest::activate(main->widget()));
    choose(*main, QStringLiteral("DesignerDashboard"));
    auto const designers = openWindowsOf<winDesignerDisplay>();
    ASSERT_EQ(designers.size(), 1u);
    std::shared_ptr<winDesignerDisplay> const designer = designers[0];
    designer->Cmd_PageNew();
    // The new design starts with a page at index 0, so the added one is selected at index 1. That
    // makes it possible to tell the selected page from the first one below.
    ASSERT_EQ(designer->Pane()->selectedPageIndex, 1);
    EXPECT_TRUE(openWindowsOf<winDashboard>().empty());

    std::shared_ptr<conBtn> run;
    // The button is found by its caption among the tool pane's controls, since other buttons there
    // may have the same type. The click then goes to the inner widget that shows the button's
    // face.
    for (auto const& control : designer->CtrlToolPane()->Controls())
        if (auto button = std::dynamic_pointer_cast<conBtn>(control); button && button->BtnText()->Text() == "Run")
            run = button;
    ASSERT_TRUE(run);
    ASSERT_TRUE(qvtest::activate(designer->widget()));
    QWidget* const face = run->BtnTool()->widget();
    qvtest::click(face, face->rect().center());
    qvtest::flushEvents();

    auto const runners = openWindowsOf<winDashboard>();
    ASSERT_EQ(runners.size(), 1u);
    EXPECT_EQ(runners[0], winDashboard::Shared());
    EXPECT_TRUE(runners[0]->widget()->isVisible());
    // Pointer comparisons: the runner shows the designer's own design object and the page within
    // it, not copies read from a file.
    EXPECT_EQ(runners[0]->Pane()->pageProject, designer->design());
    EXPECT_EQ(runners[0]->Pane()->presentPage, designer->design()->pages.at(1));
}
