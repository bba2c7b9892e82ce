#include "designer/app/App.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/AppSettings.h"
#include "designer/app/CAccountStore.h"
#include "designer/app/PlaceholderWindow.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMaster.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winError.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "engine/host/pmain.h"
#include "engine/system/System.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QStringList startupMessages()
{
    QStringList texts;
    for (auto const& request : ravik::Dialogs::Requests())
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts.append(request.text);
    return texts;
}

} // namespace

class StartupTest : public qvtest::QtTest {
protected:
    StartupTest()
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
    }
    ~StartupTest() override
    {
        if (Globals::qvSys)
            Globals::qvSys->Stop();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
    }

    QString login() const { return CAccountStore(std::make_shared<ravik::FolderItem>(home.path())).LoginName(); }
    QString dataRoot() const { return home.path() + "/.local/share/Quorvel2"; }
    QString designerFolder(QString const& user) const { return dataRoot() + "/" + user + "_designer"; }
    QString prefsFile(QString const& user) const { return designerFolder(user) + "/Quorvel2.prefs"; }
};

TEST_F(StartupTest, FirstStartSetsUpEverythingAndTheSecondSkipsTheFirstRunSteps)
{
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
        auto code = std::make_shared<RI20::Value>(rvk::Variant(":out = lib.ravik.RavikTest(\"a\",\"b\")"));
        code->Execute(true, {});
        EXPECT_EQ(Globals::qvGlobals->Subscript(rvk::Variant("out"))->toText(), "fertig");
        EXPECT_NE(startupMessages().join('|').indexOf("Hello"), -1);

        Globals::Prefs->SetString("marker", "kept");
        app.Cmd_Close();
        EXPECT_FALSE(Globals::qvSys->Running());
    }
    EXPECT_NE(qvtest::readFile(prefsFile(login())).indexOf("kept"), -1);

    App again;
    ASSERT_TRUE(again.Cmd_Open());
    EXPECT_EQ(Globals::deviceDefault(), login() + "_designer");
    // No second user data call: the engine keeps the password of its first start.
    EXPECT_EQ(ravik::CredentialStore::Read("engine/" + login() + "_designer").value_or(QString()), password);
    EXPECT_EQ(Globals::Prefs->GetString("marker", ""), "kept");
    again.Cmd_Close();
}

namespace {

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
    auto failing = ravik::DesktopWindow::Implicit<WindowFailingToClose>();
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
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
    EXPECT_TRUE(Globals::Prefs->GetBoolean(QStringLiteral("winLog_autoOpen"), false)); // defaults
    EXPECT_TRUE(ravik::DesktopWindow::Implicit<winQVDesigner>()->Visible());
    app.Cmd_Close();
    EXPECT_NE(qvtest::readFile(prefsFile(login())).indexOf("\"PrefsFileVersion\""), -1);

    // A second damaged file never replaces the first one set aside.
    qvtest::writeFile(prefsFile(login()), "[]");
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
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home.file(QStringLiteral("no-bus"))));
    App app;
    ASSERT_TRUE(app.Cmd_Open()) << startupMessages().join('|').toStdString();
    auto const notices = [] {
        QStringList found;
        QString const text = ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text();
        for (QString const& entry : text.split(QLatin1Char('\n')))
            if (entry.contains(QStringLiteral("credential store cannot be used")))
                found << entry;
        return found;
    };
    EXPECT_EQ(notices().size(), 1) << ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().toStdString();
    ravik::CredentialStore::Write(QStringLiteral("another"), QStringLiteral("secret"));
    EXPECT_EQ(notices().size(), 1);
    EXPECT_TRUE(startupMessages().isEmpty());
    app.Cmd_Close();
    ravik::CredentialStore::UseMemoryStore();
}

TEST_F(StartupTest, ADocumentGivenBeforeTheStartOpensOnceTheMainWindowIsUp)
{
    qvtest::writeFile(home.file(QStringLiteral("panel.disp")), "{}");
    App app;
    app.DocumentOpened(std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("panel.disp"))));
    EXPECT_TRUE(ravik::DesktopWindow::Windows().empty());
    ASSERT_TRUE(app.Cmd_Open());
    std::shared_ptr<PlaceholderWindow> designer;
    for (auto const& window : ravik::DesktopWindow::Windows())
        if (auto placeholder = std::dynamic_pointer_cast<PlaceholderWindow>(window))
            designer = placeholder;
    ASSERT_TRUE(designer);
    EXPECT_EQ(designer->Detail(),
              QStringLiteral("Mode: Display\nThe page designer will open ") + home.file(QStringLiteral("panel.disp")));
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
    EXPECT_EQ(messages.back(), "Quorvel2 failed to initialize");
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_FALSE(QFileInfo(prefsFile(login())).exists());
}

TEST_F(StartupTest, AnExceptionDuringStartUpEndsTheRunInsteadOfLingering)
{
    qvtest::writeFile(dataRoot(), "no folder here");
    App app;
    EXPECT_FALSE(app.Cmd_Open());
    QStringList const messages = startupMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Quorvel2 failed to initialize: Cannot create the folder"));
    EXPECT_EQ(app.ExitCode(), 1);
}

TEST_F(StartupTest, AnExceptionNoHandlerCaughtOpensTheCrashReportAndTheProgramGoesOn)
{
    App app;
    EXPECT_FALSE(ravik::Guard([] { throw ravik::NilObjectException("gone"); }));
    auto report = ravik::DesktopWindow::Implicit<winError>();
    EXPECT_TRUE(report->Visible());
    EXPECT_EQ(report->lblErrorName()->Text(), "ravik::NilObjectException");
    EXPECT_FALSE(report->fldErrorStack()->Text().isEmpty());
}
