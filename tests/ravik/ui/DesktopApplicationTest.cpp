#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"

#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ravik;

// Each test makes and destroys its own application object, so none of them
// uses the shared one of the Qt test fixture.
namespace {

class First : public DesktopWindow {};
class Second : public DesktopWindow {};
class Third : public DesktopWindow {};

struct Arguments {
    Arguments()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int argc = 1;
    char name[7] = "qvtest";
    char* argv[2] = {name, nullptr};
};

} // namespace

TEST(DesktopApplicationTest, WindowsAreReleasedWhenTheApplicationGoesAfterAWindowClosedInTheLastTurn)
{
    std::weak_ptr<DesktopWindow> closed, stillOpen;
    bool closing = false;
    {
        Arguments args;
        DesktopApplication app(args.argc, args.argv);
        auto first = DesktopWindow::Implicit<First>();
        auto second = DesktopWindow::Implicit<Second>();
        second->Closing.AddHandler([&] { closing = true; });
        closed = first;
        stillOpen = second;
        first.reset();
        second.reset();
        // The window closes in the same turn that ends the event loop, so
        // its release is still pending when the application object goes.
        QTimer::singleShot(0, &app, [&app] {
            DesktopWindow::Implicit<First>()->Close();
            app.exit(0);
        });
        EXPECT_EQ(app.exec(), 0);
    }
    EXPECT_TRUE(closed.expired());
    EXPECT_TRUE(stillOpen.expired());
    EXPECT_TRUE(closing);
    EXPECT_TRUE(DesktopWindow::Windows().empty());
}

TEST(DesktopApplicationTest, QuitsWhenItsLastWindowClosesAndNotBefore)
{
    Arguments args;
    DesktopApplication app(args.argc, args.argv);
    auto first = DesktopWindow::Implicit<First>();
    auto second = DesktopWindow::Implicit<Second>();
    first->Visible(false); // a hidden window counts as open
    bool closedBoth = false;
    QTimer::singleShot(0, &app, [&] { second->Close(); });
    // Runs only when closing the second window did not quit.
    QTimer::singleShot(1, &app, [&] {
        first->Close();
        closedBoth = true;
    });
    // Ends a loop that the last window failed to end, with an exit code
    // that tells it apart.
    QTimer::singleShot(30000, &app, [&app] { app.exit(1); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(closedBoth);
}

TEST(DesktopApplicationTest, KeepsRunningWhenAutoQuitIsOff)
{
    Arguments args;
    DesktopApplication app(args.argc, args.argv);
    app.setQuitOnLastWindowClosed(false);
    auto only = DesktopWindow::Implicit<First>();
    QTimer::singleShot(0, &app, [&] { only->Close(); });
    QTimer::singleShot(1, &app, [&app] { app.exit(2); });
    EXPECT_EQ(app.exec(), 2);
}

TEST(DesktopApplicationTest, QuitClosesEveryWindowShownOrHiddenAndEndsTheLoop)
{
    Arguments args;
    DesktopApplication app(args.argc, args.argv);
    auto first = DesktopWindow::Implicit<First>();
    auto second = DesktopWindow::Implicit<Second>();
    auto hidden = DesktopWindow::Implicit<Third>();
    hidden->Visible(false);
    QStringList closings;
    first->Closing.AddHandler([&] { closings << "first"; });
    second->Closing.AddHandler([&] { closings << "second"; });
    hidden->Closing.AddHandler([&] { closings << "hidden"; });
    QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    // Ends a loop that the quit failed to end, with an exit code that tells
    // it apart.
    QTimer::singleShot(30000, &app, [&app] { app.exit(1); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_TRUE(first->IsClosed());
    EXPECT_TRUE(second->IsClosed());
    EXPECT_TRUE(hidden->IsClosed());
    closings.sort();
    EXPECT_EQ(closings, (QStringList{"first", "hidden", "second"}));
}
