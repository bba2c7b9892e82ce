/*
 * Runs real programs through Shell and checks what comes back: arguments, output, exit codes,
 * failure texts and the order of events. Most of the work goes through WatchedShell, which starts
 * in asynchronous mode, gathers output from DataAvailable and counts Completed. Those events
 * arrive only while the event loop is served, so a test calls Execute, then waits with a loop that
 * flushes events, and only then looks at the results. The programs used are the usual Unix ones,
 * so the tests need a POSIX system.
 */
#include "ravik/core/Exceptions.h"
#include "ravik/core/Shell.h"

#include "tests/support/Eventually.h"
#include "tests/support/qt/QtTest.h"

#include <csignal>

using ravik::Shell;

namespace {

bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled. A child that
    // has ended but has not been waited for still counts as present, so true also means that it
    // was reaped.
    return ::kill(pid_t(pid), 0) != 0;
}

// An asynchronous shell that records what its events deliver.
struct WatchedShell {
    WatchedShell()
    {
        shell.ExecuteMode(Shell::ExecuteModes::Asynchronous);
        // Takes what has arrived so far and appends it, so output holds the whole text however it
        // was split. The check on completed catches output that is announced after the end.
        shell.DataAvailable.AddHandler([this](Shell& s) {
            EXPECT_FALSE(completed) << "output after the end";
            output += s.ReadAll();
        });
        // Counted, not just flagged, so that a second Completed would show.
        shell.Completed.AddHandler([this](Shell&) { ++completed; });
    }
    bool waitForEnd()
    {
        return qvtest::eventually([this] {
            qvtest::flushEvents();
            return completed > 0;
        });
    }

    Shell shell;
    QString output;
    int completed = 0;
};

} // namespace

class ShellTest : public qvtest::QtTest {};

TEST_F(ShellTest, ArgumentsReachTheProgramWholeAndUnexpanded)
{
    QStringList const arguments = {"a b", "$(touch x)", "; rm -rf /", "'\"", "*", "line\nbreak", ""};
    WatchedShell watched;
    // printf uses its format again for each further argument, so each one is printed in its own
    // brackets. Seven arguments must give seven pairs, the last of them empty; a shell in between
    // would split, expand or drop some.
    watched.shell.Execute("printf", QStringList{"[%s]"} + arguments);
    ASSERT_TRUE(watched.waitForEnd());
    EXPECT_EQ(watched.output, "[a b][$(touch x)][; rm -rf /]['\"][*][line\nbreak][]");
    EXPECT_EQ(watched.shell.ExitCode(), 0);
    EXPECT_EQ(watched.shell.FailureText(), "");
    EXPECT_EQ(watched.shell.Arguments(), QStringList{"[%s]"} + arguments);
    EXPECT_EQ(watched.completed, 1);
}

TEST_F(ShellTest, AnEndReportsItsExitCodeAfterAllOutputAndErrorOutputArrived)
{
    WatchedShell watched;
    // The pause makes "late" arrive apart from the first lines, so an end reported too early would
    // miss it. Error output is expected in the same text as normal output.
    watched.shell.Execute("sh", {"-c", "echo out; echo err >&2; sleep 0.1; echo late; exit 3"});
    ASSERT_TRUE(watched.waitForEnd());
    EXPECT_EQ(watched.output, "out\nerr\nlate\n");
    EXPECT_EQ(watched.shell.ExitCode(), 3);
    EXPECT_FALSE(watched.shell.IsRunning());
}

TEST_F(ShellTest, AProgramThatCannotStartCompletesLaterWithAReason)
{
    WatchedShell watched;
    watched.shell.Execute(home.file("no such program"), {});
    // Checked before any event is served: the failure must not be raised from inside Execute.
    EXPECT_EQ(watched.completed, 0);
    ASSERT_TRUE(watched.waitForEnd());
    EXPECT_EQ(watched.shell.ExitCode(), -1);
    EXPECT_TRUE(watched.shell.FailureText().startsWith("could not be started")) << watched.shell.FailureText().toStdString();
}

TEST_F(ShellTest, ACrashIsNoExitCode)
{
    WatchedShell watched;
    // $$ is the shell's own process id, so sh ends by a signal and has no exit code to report.
    watched.shell.Execute("sh", {"-c", "kill -SEGV $$"});
    ASSERT_TRUE(watched.waitForEnd());
    EXPECT_EQ(watched.shell.ExitCode(), -1);
    EXPECT_EQ(watched.shell.FailureText(), "crashed");
}

TEST_F(ShellTest, CloseEndsTheProgramAlsoWhenItIgnoresTheRequestAndRaisesNothing)
{
    // The first program ends on a plain request, and exec makes sleep take over the process whose
    // id is checked. The second ignores SIGTERM and has to be ended by force.
    for (QString const script : {"echo ready; exec sleep 30", "trap '' TERM; echo ready; while sleep 0.05; do :; done"}) {
        WatchedShell watched;
        watched.shell.Execute("sh", {"-c", script});
        // The trap is set before "ready" is printed, so waiting for that text makes sure the
        // request is really ignored when Close comes.
        ASSERT_TRUE(qvtest::eventually([&] {
            qvtest::flushEvents();
            return watched.output == "ready\n";
        }));
        qint64 const pid = watched.shell.ProcessID();
        watched.shell.Close(300);
        EXPECT_FALSE(watched.shell.IsRunning()) << script.toStdString();
        EXPECT_TRUE(processGone(pid)) << script.toStdString();
        // Gives a Completed that might still be queued the chance to arrive before the count is
        // checked.
        qvtest::flushEvents();
        EXPECT_EQ(watched.completed, 0) << script.toStdString();
    }
}

TEST_F(ShellTest, ASecondStartWhileRunningIsRefused)
{
    WatchedShell watched;
    // Sleeps far longer than the test takes, so the second Execute surely meets a running program.
    watched.shell.Execute("sleep", {"30"});
    EXPECT_THROW(watched.shell.Execute("true", {}), ravik::RuntimeException);
    watched.shell.Close(1000);
}

TEST_F(ShellTest, TheSynchronousModeReturnsAtTheEndWithoutEvents)
{
    WatchedShell watched;
    // Replaces the mode WatchedShell chose. No handler takes the output now, so it is still there
    // for ReadAll.
    watched.shell.ExecuteMode(Shell::ExecuteModes::Synchronous);
    watched.shell.Execute("sh", {"-c", "echo done; exit 4"});
    EXPECT_FALSE(watched.shell.IsRunning());
    EXPECT_EQ(watched.shell.ExitCode(), 4);
    EXPECT_EQ(watched.shell.ReadAll(), "done\n");
    qvtest::flushEvents();
    EXPECT_EQ(watched.completed, 0);
}

TEST_F(ShellTest, EscapedPutsABackslashBeforeEveryCharacterAShellReads)
{
    struct Case {
        char const* text;
        char const* escaped;
    };
    // Paths and the punctuation in the fourth text stay as they are, while a backslash is itself
    // escaped and so doubled.
    for (Case const& c : {Case{"/dev/ttyUSB0", "/dev/ttyUSB0"},
                          Case{"/home/a b/OS", "/home/a\\ b/OS"},
                          Case{"x;$(y)'\"&|<>*?~#!", "x\\;\\$\\(y\\)\\'\\\"\\&\\|\\<\\>\\*\\?\\~\\#\\!"},
                          Case{"a_b.c,d:e+f@g%h=i-j", "a_b.c,d:e+f@g%h=i-j"},
                          Case{"C\\x", "C\\\\x"}})
        EXPECT_EQ(Shell::Escaped(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped)) << c.text;
}
