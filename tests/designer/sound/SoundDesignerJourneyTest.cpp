// The sound designer as a user meets it: the real menus, clicks and keys,
// the event loop running (also under Xvfb).

#include "tests/designer/sound/SoundDesignerTestSupport.h"

#include "ravik/ui/MenuBarView.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

using Kind = qvtest::SynthMessage::Kind;

namespace {

using SoundDesignerJourneyTest = SoundDesignerAppTest;

// Opens the bar's menu of that top item with a click on its title and
// clicks the entry of that item in it, as the user does; false when either
// is not drawn.
bool clickMenuEntry(ravik::DesktopWindow& window, QString const& topName, QString const& itemName)
{
    ravik::MenuBarView* const view = window.menuBarView();
    if (!view)
        return false;
    view->sync();
    std::shared_ptr<ravik::DesktopMenuItem> const top = view->bar()->FindItem(topName);
    std::shared_ptr<ravik::DesktopMenuItem> const item = view->bar()->FindItem(itemName);
    QAction* const title = top ? view->actionOf(*top) : nullptr;
    QAction* const entry = item ? view->actionOf(*item) : nullptr;
    if (!title || !title->menu() || !entry)
        return false;
    qvtest::click(view, view->actionGeometry(title).center());
    QMenu* const menu = title->menu();
    if (!QTest::qWaitForWindowExposed(menu, 2000) || !entry->isVisible() || !entry->isEnabled())
        return false;
    qvtest::click(menu, menu->actionGeometry(entry).center());
    return true;
}

// Runs the event loop until the condition holds, for at most ten seconds.
bool waitFor(std::function<bool()> const& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST_F(SoundDesignerJourneyTest, DesignerSoundThenPlayThenStopThenClose)
{
    ASSERT_TRUE(started);
    std::shared_ptr<winQVDesigner> const main = mainWindow();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    ASSERT_TRUE(clickMenuEntry(*main, QStringLiteral("DesignerMenu"), QStringLiteral("DesignerSound")));
    qvtest::flushEvents();

    std::shared_ptr<winDesignerSound> const window = openSoundDesigner();
    ASSERT_TRUE(window);
    ASSERT_TRUE(qvtest::activate(window->widget()));
    EXPECT_TRUE(window->widget()->isVisible());
    qvtest::screenshot(window->widget(), QStringLiteral("sound-designer-journey"));
    window->sldBPM()->Value(480);

    conBtn* const play = toolButton(*window, QStringLiteral("Play"));
    conBtn* const stop = toolButton(*window, QStringLiteral("Stop"));
    ASSERT_TRUE(play && stop);
    EXPECT_FALSE(stop->BtnTool()->Enabled());
    // The user presses Stop while the third note sounds.
    whenNoteStarts(3, [stop] { qvtest::click(stop->BtnTool()->widget(), QPoint(10, 10)); });
    qvtest::click(play->BtnTool()->widget(), QPoint(10, 10));
    ASSERT_TRUE(waitFor([&] { return !recording.messages().empty() && !window->Playing(); }));

    EXPECT_EQ(recording.ofKind(Kind::On).size(), 3u);
    EXPECT_EQ(recording.ofKind(Kind::Off).size(), 3u);
    EXPECT_FALSE(stop->BtnTool()->Enabled());

    // Cmd+W closes it.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+W")));
    ASSERT_TRUE(waitFor([&] { return window->IsClosed(); }));
    EXPECT_EQ(openSoundDesigner(), nullptr);
}

} // namespace
