/*
 * Drives the application's start and close as a whole, mostly through Cmd_Open and Cmd_Close, and
 * judges them by what they leave behind: the running engine, the open windows, the recorded
 * message dialogs, the stored password and the files in a temporary home. The path helpers work
 * out where those files belong, so a test can plant an obstacle there before the start or read the
 * result after the close. Globals::qvSys and Globals::Prefs outlive an App object, which is why
 * several tests reset them between two starts in the same home. Start failures are checked through
 * the return value, the exit code and the messages.
 */
#include "designer/shell/App.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/AppSettings.h"
#include "designer/app/CAccountStore.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMaster.h"
#include "designer/ui/SecondaryWindow.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winError.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "engine/host/pmain.h"
#include "engine/system/System.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {

// Keeps just the requests of kind Message, in their recorded order, so other dialogs don't disturb
// the counts. Many assertions print the joined texts, which tells why a start failed.
QStringList startupMessages()
{
    QStringList texts;
    for (auto const& request : ravik::Dialogs::Requests())
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts.append(request.text);
    return texts;
}

} // namespace

// Shared set-up and clean-up for tests that start the application, with path helpers based on the
// test's home.
class StartupTest : public qvtest::QtTest {
protected:
    StartupTest()
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
    }
    ~StartupTest() override
    {
        // The screen override captures a local case by reference, so it must not outlive the test
        // that set it.
        SecondaryWindow::ScreenArea = nullptr;
        // The pointer can be null here, since some tests reset it themselves. An engine left over
        // from a failed ASSERT is stopped before it is released.
        if (Globals::qvSys)
            Globals::qvSys->Stop();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
    }

    // Reads the name through its own account store on the home folder, so it needs no running App.
    // Tests rely on this to place files before the first start.
    QString login() const { return CAccountStore(std::make_shared<ravik::FolderItem>(home.path())).LoginName(); }
    QString dataRoot() const { return home.path() + "/.local/share/Quorvel2"; }
    QString designerFolder(QString const& user) const { return dataRoot() + "/" + user + "_designer"; }
    // For a login "u" this gives .local/share/Quorvel2/u_designer/Quorvel2.prefs below the home.
    QString prefsFile(QString const& user) const { return designerFolder(user) + "/Quorvel2.prefs"; }
};

TEST_F(StartupTest, FirstStartSetsUpEverythingAndTheSecondSkipsTheFirstRunSteps)
{
    // Declared outside the block because it must survive the first App for comparison with the
    // second start's password.
    QString password;
    {
        App app;
        ASSERT_TRUE(app.Cmd_Open()) << startupMessages().join('|').toStdString();
        EXPECT_TRUE(Globals::qvSys->Running());
        EXPECT_TRUE(QFileInfo(dataRoot() + "/OS/Devices/raspberry").isDir());
        EXPECT_TRUE(QFileInfo(home.path() + "/Documents/Quorvel2/Logs/Serial").isDir());
        EXPECT_TRUE(QFileInfo(designerFolder(login())).isDir());
        // The engine took the account as its user, the login as its project.
        EXPECT_EQ(Globals::deviceDefault(), login() + "_designer");
        // A missing entry becomes an empty string, so the length check below fails instead of
        // reading an absent value.
        password = ravik::CredentialStore::Read("engine/" + login() + "_designer").value_or(QString());
        EXPECT_EQ(password.size(), 48);

        auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
        EXPECT_TRUE(main->Visible());
        EXPECT_EQ(main->Left(), 20);
        EXPECT_EQ(main->Title(), "Quorvel Designer");
        EXPECT_EQ(main->lblInfo()->Text(), "Present user is " + Globals::accountStore->CurrentUser());
        EXPECT_TRUE(ravik::DesktopWindow::Implicit<winLog>()->Visible());
        EXPECT_TRUE(ravik::DesktopWindow::Implicit<winRecorder>()->Visible());
        qvtest::screenshot(main->widget(), "startup-main-window");

        // The engine answers scripts: the host test function is published.
        Globals::qvGlobals->Subscript(rvk::Variant("out"), std::make_shared<RI20::Value>());
        // The script assigns to the global "out", which was published just before; the result is
        // then read back from there, not from the return value of Execute.
        auto code = std::make_shared<RI20::Value>(rvk::Variant(":out = lib.ravik.RavikTest(\"a\",\"b\")"));
        code->Execute(true, {});
        EXPECT_EQ(Globals::qvGlobals->Subscript(rvk::Variant("out"))->toText(), "fertig");
        EXPECT_NE(startupMessages().join('|').indexOf("Hello"), -1);

        Globals::Prefs->SetString("marker", "kept");
        app.Cmd_Close();
        EXPECT_FALSE(Globals::qvSys->Running());
    }
    // The marker is looked for in the file after the close and later through the second start's
    // Prefs, so both saving and loading are covered.
    EXPECT_NE(qvtest::readFile(prefsFile(login())).indexOf("kept"), -1);

    App again;
    ASSERT_TRUE(again.Cmd_Open());
    EXPECT_EQ(Globals::deviceDefault(), login() + "_designer");
    // No second user data call: the engine keeps the password of its first start.
    EXPECT_EQ(ravik::CredentialStore::Read("engine/" + login() + "_designer").value_or(QString()), password);
    EXPECT_EQ(Globals::Prefs->GetString("marker", ""), "kept");
    again.Cmd_Close();
}

TEST_F(StartupTest, TheStartLineAndTheEmptyDeviceListNameTheIdentityInUse)
{
    // The first start gives the fresh engine the desktop's identity; the
    // second finds it kept.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        App app;
        ASSERT_TRUE(app.Cmd_Open()) << startupMessages().join('|').toStdString();
        // The name is asked of the engine itself, not of the account store, so comparing it with
        // login() shows that the identity really arrived there.
        QString const user = QString::fromStdString(
            static_cast<std::string>(Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.cfg.user"))->value()));
        EXPECT_EQ(user, login());
        auto log = ravik::DesktopWindow::Implicit<winLog>();
        // The line may reach the window only after events have run, so each attempt flushes them
        // before looking.
        EXPECT_TRUE(qvtest::eventually([&] {
            qvtest::flushEvents();
            return log->fldAPILog()->Text().contains("System started: ");
        }));
        QString const logged = log->fldAPILog()->Text();
        // Exactly one in both passes: the second start must not show the first one's line or log
        // its own twice.
        EXPECT_EQ(logged.count("System started: "), 1) << logged.toStdString();
        EXPECT_TRUE(logged.contains("user:\"" + user + "\"")) << logged.toStdString();
        EXPECT_FALSE(logged.contains("user:\"default\"")) << logged.toStdString();

        auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
        EXPECT_TRUE(main->lblNoDevices()->Visible());
        EXPECT_EQ(main->lblNoDevices()->Text(),
                  "No other device yet. Devices appear here when they use the same user name as this desktop: \"" + user
                      + "\".");
        if (start == 1)
            qvtest::screenshot(main->widget(), "startup-no-devices-hint");
        app.Cmd_Close();
        // The next pass needs a new engine, while the home stays the same, so that start finds the
        // identity already stored.
        Globals::qvSys.reset();
    }
}

// A fresh home's first start: the main window opens in front, the log
// window and the recorder beside it where the screen has room for them,
// narrowed to the room where it has less, and never over the device list.
// A place the screen forced is not kept, a place the user gives is.
TEST_F(StartupTest, TheFirstStartOpensTheMainWindowInFrontAndItsCompanionsBesideItOrClearOfItsDeviceList)
{
    // One screen size with the places expected on it. The flag kept tells whether the companions'
    // opening places are written to the preferences at close.
    struct Case {
        char const* screen;
        QRect area;
        QRect log;
        QRect recorder;
        bool kept;
    };
    // At full width the log ends at 1054 + 654 = 1708 and the recorder at 1054 + 776 = 1830. Both
    // fit into 2560, but on 1600 each is cut to 1600 - 1054 = 546. The heights are the same in
    // both cases: the log ends at 55 + 343 = 398, above the recorder's top at 438.
    Case const cases[] = {
        {"1600x1000", QRect(0, 0, 1600, 1000), QRect(1054, 55, 546, 343), QRect(1054, 438, 546, 441), false},
        {"2560x1440", QRect(0, 0, 2560, 1440), QRect(1054, 55, 654, 343), QRect(1054, 438, 776, 441), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.screen);
        // Each case needs its own home, or the second one would not be a first start. The
        // fixture's prefsFile() points into the other home, so the path is put together here.
        qvtest::TempHome fresh;
        SecondaryWindow::ScreenArea = [&c] { return c.area; };
        QString const prefs = CAccountStore(std::make_shared<ravik::FolderItem>(fresh.path())).LoginName();
        QString const prefsPath = fresh.path() + "/.local/share/Quorvel2/" + prefs + "_designer/Quorvel2.prefs";
        {
            App app;
            ASSERT_TRUE(app.Cmd_Open()) << startupMessages().join('|').toStdString();
            qvtest::flushEvents();
            auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
            auto log = ravik::DesktopWindow::Implicit<winLog>();
            auto recorder = ravik::DesktopWindow::Implicit<winRecorder>();
            // In front: the window system makes it the active window.
            EXPECT_TRUE(qvtest::eventually([&] {
                qvtest::flushEvents();
                return QApplication::activeWindow() == main->widget();
            }, std::chrono::seconds(5)));
            ASSERT_TRUE(log->Visible() && recorder->Visible());
            EXPECT_EQ(QRect(log->Left(), log->Top(), log->Width(), log->Height()), c.log);
            EXPECT_EQ(QRect(recorder->Left(), recorder->Top(), recorder->Width(), recorder->Height()), c.recorder);
            // The device list is taken as a strip from the main window's left edge over its full
            // height; the companions may cover the rest of the window but not this strip.
            QRect const deviceList(main->Left(), main->Top(), main->DeviceListWidth(), main->Height());
            EXPECT_FALSE(deviceList.intersects(QRect(log->Left(), log->Top(), log->Width(), log->Height())));
            EXPECT_FALSE(deviceList.intersects(QRect(recorder->Left(), recorder->Top(), recorder->Width(), recorder->Height())));
            qvtest::screenshotOfScreen(c.area.size(), {log->widget(), recorder->widget(), main->widget()},
                                       QStringLiteral("first-start-") + QLatin1String(c.screen));
            app.Cmd_Close();
        }
        QByteArray const file = qvtest::readFile(prefsPath);
        // Geometry keys are made of the window's title and the property, as in "Quorvel
        // Designer_Top". The key must be present or absent just as the case says.
        EXPECT_EQ(file.contains("\"Log Manager_Left\""), c.kept) << file.toStdString();
        EXPECT_EQ(file.contains("\"Command Recorder_Left\""), c.kept) << file.toStdString();

        // Moved by the user, the log window comes back there; the recorder,
        // left where it opened, opens where the screen gives room again.
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        {
            App again;
            ASSERT_TRUE(again.Cmd_Open());
            auto log = ravik::DesktopWindow::Implicit<winLog>();
            auto recorder = ravik::DesktopWindow::Implicit<winRecorder>();
            // The expected place is the same for different reasons: on the small screen nothing
            // was stored and it is worked out again, on the large one the stored place is used.
            EXPECT_EQ(QRect(recorder->Left(), recorder->Top(), recorder->Width(), recorder->Height()), c.recorder);
            log->Left(1200);
            log->Top(600);
            again.Cmd_Close();
        }
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        {
            App third;
            ASSERT_TRUE(third.Cmd_Open());
            auto log = ravik::DesktopWindow::Implicit<winLog>();
            // Only the position is compared. On the small screen a log 546 wide would reach 1200 +
            // 546 = 1746, past the edge at 1600, yet the user's place must still come back.
            EXPECT_EQ(QPoint(log->Left(), log->Top()), QPoint(1200, 600));
            third.Cmd_Close();
        }
        Globals::qvSys.reset();
        Globals::Prefs.reset();
    }
}

namespace {

// Stands in for a window whose closing fails: its Closing handler throws, which lets the test
// check that the rest of the shutdown still happens.
class WindowFailingToClose : public ravik::DesktopWindow {
public:
    WindowFailingToClose()
    {
        Closing.AddHandler([] { throw ravik::IOException("cannot save"); });
    }
};

} // namespace

TEST_F(StartupTest, ClosingTheAppStoresTheMainWindowGeometryEvenWhenAWindowFailsToClose)
{
    App app;
    ASSERT_TRUE(app.Cmd_Open());
    // Asking for the implicit instance creates the window, so it is among the open ones when
    // Cmd_Close runs.
    auto failing = ravik::DesktopWindow::Implicit<WindowFailingToClose>();
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    // A changed value proves that the geometry is written at this close; the file holds it as the
    // text "90".
    main->Top(90);
    app.Cmd_Close();
    EXPECT_TRUE(main->IsClosed());
    EXPECT_TRUE(failing->IsClosed());
    EXPECT_FALSE(Globals::qvSys->Running());
    EXPECT_NE(qvtest::readFile(prefsFile(login())).indexOf("\"Quorvel Designer_Top\":\"90\""), -1);
    EXPECT_TRUE(ravik::DesktopWindow::Implicit<winError>()->Visible()); // the failure was reported
}

TEST_F(StartupTest, ADamagedPreferencesFileIsSetAsideWithAMessageAndTheStartGoesOnWithDefaults)
{
    // Must be in place before Cmd_Open, which reads the preferences.
    qvtest::writeFile(prefsFile(login()), "not a preferences file");
    App app;
    ASSERT_TRUE(app.Cmd_Open()) << startupMessages().join('|').toStdString();
    // The file is kept beside itself, and the user is told where.
    QString const aside = prefsFile(login()) + ".corrupt";
    EXPECT_EQ(qvtest::readFile(aside), "not a preferences file");
    QStringList const messages = startupMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(prefsFile(login()))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(aside)) << messages[0].toStdString();
    // The fallback passed here is false, so a true result can only come from the defaults that the
    // start has set.
    EXPECT_TRUE(Globals::Prefs->GetBoolean(QStringLiteral("winLog_autoOpen"), false)); // defaults
    EXPECT_TRUE(ravik::DesktopWindow::Implicit<winQVDesigner>()->Visible());
    app.Cmd_Close();
    // The close writes a proper file under the usual name again, while the damaged one stays set
    // aside.
    EXPECT_NE(qvtest::readFile(prefsFile(login())).indexOf("\"PrefsFileVersion\""), -1);

    // A second damaged file never replaces the first one set aside.
    qvtest::writeFile(prefsFile(login()), "[]");
    // "[]" is well-formed JSON but still counts as damaged. The globals are dropped so that the
    // next start reads the file anew; since ".corrupt" is taken, the copy gets the name
    // ".corrupt1".
    Globals::qvSys.reset();
    Globals::Prefs.reset();
    App again;
    ASSERT_TRUE(again.Cmd_Open());
    EXPECT_EQ(qvtest::readFile(aside), "not a preferences file");
    EXPECT_EQ(qvtest::readFile(aside + "1"), "[]");
    again.Cmd_Close();
}

TEST_F(StartupTest, AStoreWithoutAKeyringIsToldOnceInTheApplicationLog)
{
    // No session bus, so no keyring: secrets go to the user's own file.
    ravik::CredentialStore::UseSystemStore();
    // Nothing creates a socket at this path, so a connection to the bus fails. It is set before
    // the start so that the first use of the store already meets it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home.file(QStringLiteral("no-bus"))));
    App app;
    ASSERT_TRUE(app.Cmd_Open()) << startupMessages().join('|').toStdString();
    // Counts whole log lines holding the phrase, reading the window's text afresh on each call.
    auto const notices = [] {
        QStringList found;
        QString const text = ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text();
        for (QString const& entry : text.split(QLatin1Char('\n')))
            if (entry.contains(QStringLiteral("credential store cannot be used")))
                found << entry;
        return found;
    };
    EXPECT_EQ(notices().size(), 1) << ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().toStdString();
    // Using the store again must not add a second notice, so the count stays at one.
    ravik::CredentialStore::Write(QStringLiteral("another"), QStringLiteral("secret"));
    EXPECT_EQ(notices().size(), 1);
    // The fallback is told in the log alone; no dialog may interrupt the start.
    EXPECT_TRUE(startupMessages().isEmpty());
    app.Cmd_Close();
    ravik::CredentialStore::UseMemoryStore();
}

TEST_F(StartupTest, ADocumentGivenBeforeTheStartOpensOnceTheMainWindowIsUp)
{
    qvtest::writeFile(home.file(QStringLiteral("panel.disp")),
                      R"({"type":"CPageProject","value":{"designerType":"Display","width":320,"height":240,)"
                      R"("widthScreen":320,"heightScreen":240,"pages":[]}})");
    App app;
    app.DocumentOpened(std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("panel.disp"))));
    // The document is held back until the start: no window may exist yet, not even the designer
    // for it.
    EXPECT_TRUE(ravik::DesktopWindow::Windows().empty());
    ASSERT_TRUE(app.Cmd_Open());
    // The open windows are searched because asking for an implicit instance would create a
    // designer and hide a missing one. The count also catches a document opened twice.
    std::vector<std::shared_ptr<winDesignerDisplay>> designers;
    for (auto const& window : ravik::DesktopWindow::Windows())
        if (auto designer = std::dynamic_pointer_cast<winDesignerDisplay>(window))
            designers.push_back(designer);
    ASSERT_EQ(designers.size(), 1u);
    EXPECT_EQ(designers[0]->Title(), "panel.disp");
    // The mode comes from designerType in the document written above.
    EXPECT_EQ(designers[0]->mode(), "Display");
    app.Cmd_Close();
}

TEST_F(StartupTest, AnEngineThatCannotStartEndsTheStartWithAMessage)
{
    // A file where the engine's save folder belongs.
    qvtest::writeFile(designerFolder(login()), "in the way");
    App app;
    EXPECT_FALSE(app.Cmd_Open());
    QStringList const messages = startupMessages();
    ASSERT_FALSE(messages.isEmpty());
    // Only the last message is fixed, as others may come before it.
    EXPECT_EQ(messages.back(), "Quorvel2 failed to initialize");
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_FALSE(QFileInfo(prefsFile(login())).exists());
}

TEST_F(StartupTest, AnExceptionDuringStartUpEndsTheRunInsteadOfLingering)
{
    // Here the data root itself is a file, one level above the obstacle of the previous test, so
    // creating the folder throws during the start.
    qvtest::writeFile(dataRoot(), "no folder here");
    App app;
    EXPECT_FALSE(app.Cmd_Open());
    QStringList const messages = startupMessages();
    // Exactly one message: the exception's text is joined to the general failure text, not shown
    // in a second dialog.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Quorvel2 failed to initialize: Cannot create the folder"));
    EXPECT_EQ(app.ExitCode(), 1);
}

TEST_F(StartupTest, AnExceptionNoHandlerCaughtOpensTheCrashReportAndTheProgramGoesOn)
{
    // The App is constructed but not opened, so the crash report has to work without a completed
    // start.
    App app;
    // Guard returns false when the callable throws, and the exception doesn't leave it, so the
    // test goes on to look at the report.
    EXPECT_FALSE(ravik::Guard([] { throw ravik::NilObjectException("gone"); }));
    auto report = ravik::DesktopWindow::Implicit<winError>();
    EXPECT_TRUE(report->Visible());
    EXPECT_EQ(report->lblErrorName()->Text(), "ravik::NilObjectException");
    EXPECT_FALSE(report->fldErrorStack()->Text().isEmpty());
}
