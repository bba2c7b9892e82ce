// The dashboard runner as File > Open Dashboard and the page designer reach
// it: a design file's first page at the design's size, files it cannot run
// refused with a message that names them, each runner with its own design,
// log text only into the page shown, and the space bar's full screen.
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winDashboard.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/pagedesign/PageDesigns.h"
#include "tests/support/qt/Screenshot.h"

#include <QFile>
#include <QTest>
#include <QWidget>

using ravik::DesktopWindow;
using ravik::Dialogs;

// Opens runners through the menu item as a user would, with dialog answers queued beforehand, and
// offers helpers that write design files into the test's home and collect the message boxes shown.
class DashboardRunnerTest : public StartedAppTest {
protected:
    // Lists the runners still open, in the order of DesktopWindow::Windows(); the tests take the
    // first as the one opened first and the last as the newest. The returned pointers also keep
    // the windows alive while a test looks at them.
    static std::vector<std::shared_ptr<winDashboard>> runners()
    {
        std::vector<std::shared_ptr<winDashboard>> found;
        for (auto const& window : DesktopWindow::Windows())
            if (auto typed = std::dynamic_pointer_cast<winDashboard>(window); typed && !typed->IsClosed())
                found.push_back(typed);
        return found;
    }

    // File > Open Dashboard with the file chosen in the open dialog
    // (nullptr: cancelled).
    static void openDashboard(std::shared_ptr<ravik::FolderItem> const& chosen)
    {
        // The answer must be waiting before the item is chosen, since the open dialog takes it
        // while the command runs.
        Dialogs::QueueFileAnswer(chosen);
        auto const item = MBDesigner::Instance()->FindItem(QStringLiteral("FileOpenDashboard"));
        // A failed assertion ends only this helper; the calling test goes on.
        ASSERT_TRUE(item);
        ASSERT_TRUE(ravik::DesktopMenuBar::Choose(*item, DesktopWindow::Implicit<winQVDesigner>().get()));
        qvtest::flushEvents();
    }

    // Takes any ravik::Object rather than a design, so that a lone page can be written to a file
    // as well.
    std::shared_ptr<ravik::FolderItem> designFile(QString const& name, std::shared_ptr<ravik::Object> const& design)
    {
        auto file = std::make_shared<ravik::FolderItem>(home.file(name));
        PageDesigns::writeDesign(file->NativePath(), design);
        return file;
    }

    std::shared_ptr<ravik::FolderItem> textFile(QString const& name, QByteArray const& text)
    {
        auto file = std::make_shared<ravik::FolderItem>(home.file(name));
        PageDesigns::writeFile(file->NativePath(), text);
        return file;
    }

    // The texts of the plain message boxes shown since the request count.
    static QStringList messagesSince(size_t from)
    {
        // Callers take the size of Requests() before an action and pass it here, so earlier boxes
        // are not counted; requests of other kinds, such as file dialogs, are left out.
        QStringList texts;
        auto const& requests = Dialogs::Requests();
        for (size_t i = from; i < requests.size(); ++i)
            if (requests[i].kind == ravik::DialogRequest::Kind::Message)
                texts << requests[i].text;
        return texts;
    }
};

TEST_F(DashboardRunnerTest, OpenDashboardShowsTheFirstPageAtTheDesignsSizeAndEachRunnerKeepsItsDesign)
{
    ASSERT_TRUE(started);
    // The two kinds differ in letter case, and both must be accepted as dashboards.
    auto hall = PageDesigns::design(QStringLiteral("Dashboard"), {"Hall", "Cellar"}, 500, 300);
    auto lab = PageDesigns::design(QStringLiteral("dashboard"), {"Lab"}, 400, 200);
    openDashboard(designFile(QStringLiteral("hall.dash"), hall));
    openDashboard(designFile(QStringLiteral("lab.dash"), lab));

    auto open = runners();
    ASSERT_EQ(open.size(), 2u);
    for (auto const& [runner, page, width, height] :
         {std::tuple{open[0], "Hall", 500, 300}, std::tuple{open[1], "Lab", 400, 200}}) {
        EXPECT_TRUE(runner->Visible());
        EXPECT_EQ(runner->Title(), "Dashboard");
        // The page is asserted before it is read through, as a runner can stand open without one.
        ASSERT_TRUE(runner->Pane()->presentPage);
        EXPECT_EQ(runner->Pane()->presentPage->name, page);
        EXPECT_EQ(runner->Pane()->selectedPageIndex, 0);
        EXPECT_FALSE(runner->Pane()->isEdit);
        EXPECT_EQ(runner->Width(), width);
        EXPECT_EQ(runner->Height(), height);
    }

    // Cancelled: no window.
    openDashboard(nullptr);
    EXPECT_EQ(runners().size(), 2u);

    // From a runner's own File menu: a runner more, the first keeps its page.
    Dialogs::QueueFileAnswer(designFile(QStringLiteral("lab2.dash"), lab));
    auto const item = MBDesigner::Instance()->FindItem(QStringLiteral("FileOpenDashboard"));
    // The same item is chosen with the first runner as its window instead of the main window.
    ASSERT_TRUE(ravik::DesktopMenuBar::Choose(*item, open[0].get()));
    qvtest::flushEvents();
    EXPECT_EQ(runners().size(), 3u);
    EXPECT_EQ(open[0]->Pane()->presentPage->name, "Hall");
    EXPECT_EQ(runners().back()->Pane()->presentPage->name, "Lab");
}

TEST_F(DashboardRunnerTest, FilesItCannotRunAreRefusedNamingTheFileAndADisplayDesignLeavesAnEmptyRunner)
{
    ASSERT_TRUE(started);
    auto noPages = PageDesigns::design(QStringLiteral("Dashboard"), {});
    // The design made here is a temporary; the page outlives it through its own shared pointer.
    auto page = PageDesigns::design(QStringLiteral("Dashboard"), {"Only"})->pages[0];
    QByteArray const unlisted = R"({"type":"CSequenceOfNothing","value":{}})";
    struct Case {
        char const* what;
        std::shared_ptr<ravik::FolderItem> file;
    };
    // The cases fail for different reasons: text that does not parse, a type that names no design
    // class, a design object of the wrong class, a design with nothing to show, and no file at
    // all.
    std::vector<Case> cases = {
        {"not JSON", textFile(QStringLiteral("broken.dash"), "{\"type\": \"CPageProject\", ")},
        {"no design class", textFile(QStringLiteral("unlisted.dash"), unlisted)},
        {"a page, not a design", designFile(QStringLiteral("page.dash"), page)},
        {"no pages", designFile(QStringLiteral("empty.dash"), noPages)},
        {"missing", std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("gone.dash")))},
    };
    // Larger than a design document may be; the reader never reads it.
    QString const huge = home.file(QStringLiteral("huge.dash"));
    {
        // The block ends the QFile, and so closes it, before the runner is asked to open the path.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(DesignFile::MaxBytes + 1)); // sparse: no disk is filled
    }
    cases.push_back({"too large", std::make_shared<ravik::FolderItem>(huge)});

    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        size_t const before = Dialogs::Requests().size();
        openDashboard(c.file);
        QStringList const messages = messagesSince(before);
        // Exactly one box is required before messages[0] is read.
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].contains(c.file->NativePath())) << messages[0].toStdString();
        EXPECT_TRUE(runners().empty());
    }

    // A Display design is readable but of the wrong kind: one message is shown and the window
    // stays open with no page, at 642 by 441 rather than at a size from the design.
    size_t const before = Dialogs::Requests().size();
    openDashboard(designFile(QStringLiteral("panel.dash"), PageDesigns::design(QStringLiteral("Display"), {"Main"})));
    EXPECT_EQ(messagesSince(before), QStringList{"You can open only Dashboard files"});
    auto const open = runners();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0]->Visible());
    EXPECT_FALSE(open[0]->Pane()->presentPage);
    EXPECT_EQ(open[0]->Width(), 642);
    EXPECT_EQ(open[0]->Height(), 441);
}

TEST_F(DashboardRunnerTest, RunShowsTheVeryProjectAndLogTextGoesOnlyIntoTheShownPagesLogs)
{
    ASSERT_TRUE(started);
    // Run shows a Mobile project, although opening a file of another kind than Dashboard is
    // refused.
    auto project = PageDesigns::design(QStringLiteral("Mobile"), {"A", "B"}, 360, 280);
    auto logA = PageDesigns::add(*project->pages[0], QStringLiteral("Log"), 10, 10, 200, 100);
    // Named in lower case, this one must receive the text together with logA.
    auto lowerA = PageDesigns::add(*project->pages[0], QStringLiteral("log"), 10, 120, 200, 100);
    auto logB = PageDesigns::add(*project->pages[1], QStringLiteral("Log"), 10, 10, 200, 100);
    // Emptied first, because the checks below compare the whole text.
    for (auto const& log : {logA, lowerA, logB})
        log->textValue.clear();

    auto const shared = winDashboard::Shared();
    EXPECT_EQ(winDashboard::Shared(), shared);
    shared->Run(project, 1);
    shared->Show();
    // Pointer equality shows that the runner works on the project itself and not on a copy, which
    // is why the logs made above can be read for the result.
    EXPECT_EQ(shared->Pane()->pageProject, project);
    EXPECT_EQ(shared->Pane()->presentPage, project->pages[1]);
    EXPECT_EQ(shared->Width(), 360);

    Globals::qvSys->Event_PluginLog("engine ");
    Globals::qvSys->Event_USBLog("ttyUSB0", "serial");
    // Texts are appended in the order they arrive: "engine " and then "serial". The port name is
    // not part of what is shown.
    EXPECT_EQ(logB->textValue, "engine serial");
    EXPECT_EQ(logA->textValue, "");

    shared->Run(project, 0);
    Globals::qvSys->Event_PluginLog("more");
    // Only text that arrives while page A is shown gets there; what was logged during page B is
    // not replayed.
    EXPECT_EQ(logA->textValue, "more");
    EXPECT_EQ(lowerA->textValue, "more");
    EXPECT_EQ(logB->textValue, "engine serial");

    // A page without a log: the text goes nowhere and asks for no paint.
    auto plain = PageDesigns::design(QStringLiteral("Dashboard"), {"Plain"});
    shared->Run(plain, 0);
    qvtest::flushEvents();
    // The events were flushed first, so this is the picture of the finished page. If it is still
    // the same object after the log event, nothing was painted anew.
    std::shared_ptr<ravik::Picture> const shown = shared->Pane()->pagePicture;
    ASSERT_TRUE(shown);
    Globals::qvSys->Event_PluginLog("lost");
    qvtest::flushEvents();
    EXPECT_EQ(shared->Pane()->pagePicture, shown);

    // Closed, the next use makes a new shared runner.
    shared->Close();
    qvtest::flushEvents();
    // shared still holds the closed runner, so its address cannot be reused and a different
    // pointer does mean a new window.
    EXPECT_NE(winDashboard::Shared(), shared);
}

TEST_F(DashboardRunnerTest, TheSpaceBarSwitchesFullScreenAndOtherKeysAreLeft)
{
    ASSERT_TRUE(started);
    // A runner made directly, so the full screen state here does not touch the shared one.
    auto const runner = std::make_shared<winDashboard>();
    runner->Run(PageDesigns::design(QStringLiteral("Dashboard"), {"Main"}), 0);
    runner->Show();
    qvtest::flushEvents();
    QTest::keyClick(runner->widget(), Qt::Key_Space);
    EXPECT_TRUE(runner->FullScreen());
    // The same key leads back, so the state is checked after each press.
    QTest::keyClick(runner->widget(), Qt::Key_Space);
    EXPECT_FALSE(runner->FullScreen());
    // Called directly to see the result: false means that the key was not taken and is left to
    // others.
    EXPECT_FALSE(runner->Event_KeyDown(QStringLiteral("x")));
    EXPECT_FALSE(runner->FullScreen());
}
