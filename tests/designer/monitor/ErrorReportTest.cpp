// The error report: how it shows a failure, and every way out of it with
// the application running: each ends the run with exit code 0 after the
// normal closing; a configured report is mailed to the STARTTLS fake first,
// and a failed send is said.

#include "designer/app/AppSettings.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/monitor/winError.h"
#include "designer/shell/App.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/designer/monitor/MonitorFixture.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/qt/Screenshot.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTimer>

#include <functional>

namespace {

// Keeps the order in which the messages were asked and leaves out requests of other kinds. The
// callers cut off the texts of earlier runs with mid(), so a text that comes twice in one run
// stays in the list twice.
QStringList messagesShown()
{
    QStringList texts;
    for (auto const& request : ravik::Dialogs::Requests())
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts.append(request.text);
    return texts;
}

} // namespace

// Adds nothing to the fixture: the window is tested here by itself, while ErrorReportRunTest below
// runs the whole application.
class ErrorReportTest : public MonitorFixture {};

TEST_F(ErrorReportTest, TheReportNamesTheFailureAndTakesItsStackAsOneTextOrOneTextPerFrame)
{
    auto report = ravik::DesktopWindow::Implicit<winError>();
    EXPECT_TRUE(report->Visible());
    EXPECT_EQ(report->Title(), "ErrorReporter");
    EXPECT_EQ(QSize(report->Width(), report->Height()), QSize(550, 504));
    EXPECT_EQ(report->lblErrorName()->Text(), "#ErrorName#");
    EXPECT_EQ(report->btnSend()->Caption(), "Send Error Report");
    EXPECT_TRUE(report->btnSend()->Default());
    EXPECT_EQ(report->btnDontSend()->Caption(), "Don't Send");
    EXPECT_TRUE(report->btnDontSend()->Cancel());
    EXPECT_EQ(report->Label3()->Text(), "Your Additional Informations:");
    EXPECT_TRUE(report->fldErrorStack()->ReadOnly());
    EXPECT_FALSE(report->fldAdditional()->ReadOnly());

    // Each step on the window as the one before left it. The text area
    // shows each carriage return as a line end.
    struct Step {
        // The steps build on one another, so their order matters: "a", "b", "c" leaves "a\nb\n"
        // because the last frame is dropped, one frame or none then adds nothing, and "d", "e",
        // "f" appends "d\ne\n". The text overload starts over and ends its text with a line end of
        // its own.
        char const* name;
        std::function<void(winError&)> init;
        char const* stack;
    };
    Step const steps[] = {
        {"an array of n frames gives n - 1 lines", [](winError& w) { w.Init("first", QStringList{"a", "b", "c"}); },
         "a\nb\n"},
        {"one frame adds nothing", [](winError& w) { w.Init("second", QStringList{"x"}); }, "a\nb\n"},
        {"no frame adds nothing", [](winError& w) { w.Init("third", QStringList{}); }, "a\nb\n"},
        {"a second failure's frames follow the first's", [](winError& w) { w.Init("fourth", QStringList{"d", "e", "f"}); },
         "a\nb\nd\ne\n"},
        {"one text replaces the stack", [](winError& w) { w.Init("fifth", QStringLiteral("whole\nstack")); },
         "whole\nstack\n"},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        // The clock moves on before each Init, so a time left from the step before would fail the
        // check below.
        now = now.addSecs(60);
        step.init(*report);
        EXPECT_EQ(report->fldErrorStack()->Text(), QString::fromUtf8(step.stack));
        // The time is optional and is read through the arrow next, so an empty one has to end the
        // test here.
        ASSERT_TRUE(report->dCur.has_value());
        EXPECT_EQ(report->dCur->toQDateTime(), now);
    }
    // The name is replaced by each Init, unlike the frames, which pile up until a whole text
    // comes.
    EXPECT_EQ(report->lblErrorName()->Text(), "fifth");
    qvtest::flushEvents();
    qvtest::screenshot(report->widget(), QStringLiteral("monitor-error-report"));
}

// The whole application, started anew for each run, and a failure that no
// handler catches.
class ErrorReportRunTest : public qvtest::QtTest {
protected:
    // All of this has to be in place before an App is opened. The clock stands still because the
    // report's time is part of the mail's subject and body, which are compared as text.
    ErrorReportRunTest()
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
        MonitorClock::Set([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)); });
    }
    // Runs after a failed ASSERT as well, so a test that stops half way still leaves neither its
    // clock nor its globals to the next one.
    ~ErrorReportRunTest() override
    {
        MonitorClock::Set(nullptr);
        resetGlobals();
    }
    // May be called at any time and more than once: the loops call it between runs and the
    // destructor calls it again, when the pointers are already null. The engine is stopped while
    // the global still holds it, and the pointers are dropped after that.
    static void resetGlobals()
    {
        if (Globals::qvSys)
            Globals::qvSys->Stop();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        Globals::dictErrorSetting.reset();
    }

    // Starts the application, lets a failure escape, hands the report to
    // `leave` from the event loop and runs the application to its end; the
    // exit code of the run. `configure` runs once the application is up.
    int failAndLeave(std::function<void(winError&)> const& leave, std::function<void()> const& configure = {})
    {
        App app;
        // A start that fails gives -1, which differs both from the 0 of a normal end and from the
        // 99 of a hang.
        if (!app.Cmd_Open())
            return -1;
        // The folder is asked for only after the application has opened. Removing the file here
        // means that whatever a test finds in it later was written by this run.
        prefsFile = Globals::folderDesigner->NativePath() + QStringLiteral("/Quorvel2.prefs");
        QFile::remove(prefsFile);
        // An empty std::function throws when called, and the default argument is one. The settings
        // are made before the failure, so they hold by the time the report is sent.
        if (configure)
            configure();
        // Guard returns although its function throws, so the lines below still run and can prepare
        // the answer to the report.
        ravik::Guard([] { throw ravik::NilObjectException(QStringLiteral("gone")); });
        // A timer of zero fires only once the event loop turns, that is inside Run(). Both
        // captured references stay valid, as Run() returns before this function does.
        QTimer::singleShot(0, [&leave] { leave(*ravik::DesktopWindow::Implicit<winError>()); });
        // Only a guard against a hang: the run ends long before.
        QTimer hung;
        // The timer is local, so it goes with the function and cannot end a later run. Should it
        // fire after its two minutes, the 99 fails the caller's check for 0.
        hung.setSingleShot(true);
        QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        hung.start(120000);
        int const code = app.Run();
        // Read before resetGlobals(), which stops the engine itself and would hide a run that left
        // it going.
        engineStopped = !Globals::qvSys->Running();
        return code;
    }

    // Set by failAndLeave() for the run it starts, so after a loop it names the file of the last
    // run.
    QString prefsFile;
    // Also written anew by each run that opens, after its event loop has ended.
    bool engineStopped = false;
};

TEST_F(ErrorReportRunTest, EveryWayOutEndsTheRunWithExitCodeZeroAfterTheNormalClosing)
{
    // One row is one complete run of the application; the messages have to match in number and
    // order, so an empty list means that nothing was said.
    struct Way {
        char const* name;
        std::function<void(winError&)> leave;
        QStringList messages;
    };
    Way const ways[] = {
        {"Don't Send", [](winError& w) { w.btnDontSend()->Press(); }, {}},
        {"the close button", [](winError& w) { w.Close(); }, {}},
        {"Send without mail settings, twice, then Don't Send",
         [](winError& w) {
             w.btnSend()->Press();
             w.btnSend()->Press();
             // Still open, with the application running.
             QTimer::singleShot(0, [&w] {
                 // Checked in a later event than the two presses, so a closing that they had only
                 // queued would show here. The last press is what ends the run.
                 EXPECT_FALSE(w.IsClosed());
                 w.btnDontSend()->Press();
             });
         },
         {"ErrorReporter not configured - no mail sent!", "ErrorReporter not configured - no mail sent!"}},
    };
    for (Way const& way : ways) {
        SCOPED_TRACE(way.name);
        // Requests of earlier runs stay in the list, so the count before the run is needed to look
        // at the new messages alone.
        std::size_t const asked = ravik::Dialogs::Requests().size();
        EXPECT_EQ(failAndLeave(way.leave), 0);
        EXPECT_TRUE(engineStopped);
        EXPECT_TRUE(fileText(prefsFile).contains(QStringLiteral("\"Quorvel Designer_Left\""))) << prefsFile.toStdString();
        EXPECT_EQ(messagesShown().mid(qsizetype(asked)), way.messages);
        // Has to be checked before resetGlobals(), which clears this pointer in any case.
        EXPECT_EQ(Globals::dictErrorSetting, nullptr);
        // The next row opens another App in the same process. Without these two calls it would
        // meet the globals and windows of this one, and Implicit could hand back an old report.
        resetGlobals();
        qvtest::closeAllWindows();
    }
}

TEST_F(ErrorReportRunTest, AConfiguredReportIsMailedOverVerifiedStartTlsAndItsPasswordIsInNoFile)
{
    qvtest::TrustedTestCA trust;
    // The server exists before the run because its port goes into the settings. It expects the
    // same password that is stored below, so the login succeeds.
    qvtest::ServiceFake server(trust.ca, "smtp", true, {"--password", "s3cret-pass"});
    ASSERT_TRUE(server.listening);
    auto configure = [&server] {
        // Globals::Prefs can be dereferenced here because failAndLeave() calls this only after the
        // application has opened.
        PrefsStore& prefs = *Globals::Prefs;
        // The text begins with a space; the subject expected below has exactly one space between
        // the time and this text.
        prefs.SetString(QStringLiteral("ErrorReporter_Subject"), QStringLiteral(" Quorvel crash"));
        prefs.SetString(QStringLiteral("ErrorReporter_Sender"), QStringLiteral("Tester"));
        prefs.SetString(QStringLiteral("ErrorReporter_FromMail"), QStringLiteral("crash@example.test"));
        prefs.SetString(QStringLiteral("ErrorReporter_ToMail"), QStringLiteral("dev@example.test"));
        prefs.SetString(QStringLiteral("ErrorReporter_Server"), QStringLiteral("localhost"));
        prefs.SetInteger(QStringLiteral("ErrorReporter_Port"), server.port);
        prefs.SetString(QStringLiteral("ErrorReporter_Pass"), QStringLiteral("s3cret-pass"));
        // Log files are switched on so that the search for the password has something to search;
        // without them it would pass on files that were never written.
        for (char const* kind : {"fldLogsApp", "fldLogsSerial", "fldLogsAPI"})
            prefs.SetBoolean(QLatin1String(kind), true);
        // The engine tells its log about the delivery too.
        std::make_shared<RI20::Value>(rvk::Variant(std::string(":drv.sys.setDebugLog(true)")))->Execute(true, {});
    };
    std::size_t const asked = ravik::Dialogs::Requests().size();
    QString stack;
    // The frames depend on the build and the machine, so the test takes them from the window and
    // expects the same ones in the mail. They are read before Send is pressed, because that press
    // ends the run.
    int const code = failAndLeave(
        [&stack](winError& w) {
            w.fldAdditional()->Text(QStringLiteral("clicked Scan\nthen it broke"));
            stack = w.fldErrorStack()->Text();
            w.btnSend()->Press();
        },
        configure);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(messagesShown().mid(qsizetype(asked)), QStringList{"Thanks for the report - Quiting now!"});

    std::vector<std::string> const mails = server.entries();
    // An empty list would make the access to the first mail invalid, and a second mail would mean
    // the report was sent twice.
    ASSERT_EQ(mails.size(), 1u);
    std::string const& mail = mails[0];
    // No user name is configured: the login goes by the sender's address.
    EXPECT_EQ(qvtest::ServiceFake::field(mail, "user"), "crash@example.test");
    // SMTP forgets the first greeting once TLS is up, so the client has to send EHLO again on the
    // encrypted connection.
    EXPECT_EQ(qvtest::ServiceFake::field(mail, "ehloAfterTls"), "true");
    EXPECT_EQ(qvtest::ServiceFake::field(mail, "rcpt"), "RCPT TO:<dev@example.test>");
    QString const data = QString::fromStdString(qvtest::ServiceFake::field(mail, "data"));
    // The first empty line ends the headers. The body has empty lines of its own, so it is taken
    // as everything from the first separator on, not as the second section alone.
    QString const head = data.section(QStringLiteral("\r\n\r\n"), 0, 0);
    // The fake keeps the lines as they came: one beginning with a dot
    // carries one more on the wire (a stack frame may begin "./").
    QStringList bodyLines = data.section(QStringLiteral("\r\n\r\n"), 1).split(QStringLiteral("\r\n"));
    // Undoes the SMTP dot rule in place: a frame "./app" arrives as "../app" and becomes "./app"
    // again.
    for (QString& line : bodyLines)
        if (line.startsWith(QLatin1Char('.')))
            line.remove(0, 1);
    QString const body = bodyLines.join(QStringLiteral("\r\n"));
    // The head was cut before its last line end, so with the "\r\n" in the text this also needs
    // another header after the subject.
    EXPECT_TRUE(head.contains(QStringLiteral("Subject: 2024-05-01 10:20:30 Quorvel crash\r\n"))) << head.toStdString();
    // Every carriage return of the report is a line of its own.
    QStringList expected = {"Tester reportet a Crash", "", "Exeption: ravik::NilObjectException", "",
                            "Happend: 2024-05-01 10:20:30", "", "Additional Informations:", "clicked Scan",
                            "then it broke", "", "Crash Report:"};
    // The stack text ends with a line end, so splitting "a\nb\n" gives "a", "b" and an empty part.
    // That part is removed, or the expected body would have one line too many.
    QStringList frames = stack.split(QLatin1Char('\n'));
    ASSERT_TRUE(frames.last().isEmpty());
    frames.removeLast();
    // An empty stack would let the comparison pass without a single frame in the mail.
    ASSERT_FALSE(frames.isEmpty());
    expected += frames;
    EXPECT_EQ(body, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) << body.toStdString();

    // The password reached the server only.
    EXPECT_FALSE(fileText(prefsFile).contains(QStringLiteral("s3cret"))) << prefsFile.toStdString();
    // Walks the whole home folder, so a file added to the application later is searched too.
    QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
    QString logged;
    while (files.hasNext()) {
        QString const path = files.next();
        EXPECT_FALSE(fileText(path).contains(QStringLiteral("s3cret"))) << path.toStdString();
        if (path.contains(QStringLiteral("/Logs/")))
            logged += fileText(path);
    }
    // Shows that the delivery really was logged; otherwise the missing password would prove
    // nothing about the logs.
    EXPECT_TRUE(logged.contains(QStringLiteral("Connecting to localhost"))) << logged.toStdString();
}

TEST_F(ErrorReportRunTest, AFailedSendIsSaidInsteadOfTheThanksAndTheRunStillEnds)
{
    qvtest::TrustedTestCA trust;
    qvtest::ServiceFake server(trust.ca, "smtp", true, {"--password", "right"});
    ASSERT_TRUE(server.listening);
    // Each row fails at a later stage than the one before: connecting, the TLS handshake, then the
    // login, where 535 is the server's reply to wrong credentials.
    struct Failure {
        char const* name;
        unsigned port;
        char const* password;
        bool trusted;
        char const* reason;
    };
    Failure const failures[] = {
        {"no server listens", qvtest::freeLoopbackPort(), "right", true, "Could not connect to localhost"},
        {"a certificate of another authority", server.port, "right", false, "TLS handshake failed"},
        {"a refused login", server.port, "wrong", true, "COULDNT AUTHENTICATE USER: 535"},
    };
    for (Failure const& failure : failures) {
        SCOPED_TRACE(failure.name);
        // The trust file is a static setting, so each row sets it, the trusting ones too: the
        // third row has to undo what the second chose.
        qv2core::IOSocket::setTrustFile(failure.trusted ? trust.ca.caFile() : trust.ca.otherCaFile());
        std::size_t const asked = ravik::Dialogs::Requests().size();
        int const code = failAndLeave([](winError& w) { w.btnSend()->Press(); },
                                      [&failure] {
                                          PrefsStore& prefs = *Globals::Prefs;
                                          prefs.SetString(QStringLiteral("ErrorReporter_FromMail"), QStringLiteral("crash@example.test"));
                                          prefs.SetString(QStringLiteral("ErrorReporter_ToMail"), QStringLiteral("dev@example.test"));
                                          prefs.SetString(QStringLiteral("ErrorReporter_Server"), QStringLiteral("localhost"));
                                          prefs.SetInteger(QStringLiteral("ErrorReporter_Port"), failure.port);
                                          prefs.SetString(QStringLiteral("ErrorReporter_Pass"), QLatin1String(failure.password));
                                      });
        EXPECT_EQ(code, 0);
        QStringList const shown = messagesShown().mid(qsizetype(asked));
        // Exactly one message: the thanks must not follow the failure, and shown[0] needs an entry
        // to read.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], QStringLiteral("The error report could not be sent (%1) - Quiting now!").arg(QLatin1String(failure.reason)));
        EXPECT_TRUE(engineStopped);
        resetGlobals();
        qvtest::closeAllWindows();
    }
    // The second and third row do reach the server, so this shows that neither left a mail there.
    EXPECT_TRUE(server.entries().empty());
}
