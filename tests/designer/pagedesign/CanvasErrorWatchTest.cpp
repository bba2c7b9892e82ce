// The error watch of a running live text: new values keep it in its colour,
// a value that stops turns it to its error colour one watch period later,
// with a repaint of its own, and the next new value turns it back. Edit
// mode and texts without a binding or a time-out arm nothing.
#include "tests/designer/pagedesign/LiveCanvasFixture.h"

#include "designer/pagedesign/model/CTimer.h"

#include <QElapsedTimer>

namespace {

constexpr int WatchMs = 300;

} // namespace

class CanvasErrorWatchTest : public LiveCanvasTest {
protected:
    CanvasErrorWatchTest()
    {
        CPane::ErrorTimeoutMs = WatchMs;
        project = design({"Live"});
        text = bound(*project->pages[0], QStringLiteral("temp"));
        text->height = 40;
        text->errorTimeout = 1;
        text->textValue = QStringLiteral("\u2588\u2588\u2588\u2588");
        text->foreColor = ravik::Color::RGB(0, 0, 255);
        text->colorError = ravik::Color::RGB(255, 0, 0);
        text->borderWidth = 0;
        text->textSize = 18;
    }
    ~CanvasErrorWatchTest() override { CPane::ErrorTimeoutMs = 5000; }

    // The colour inside the text's first glyph, a full block.
    QColor textColour() const { return pixel(20, 30); }
    bool showsColour(QColor const& colour) const { return shows(20, 30, colour, 40); }

    // Sets a new value and repaints, as the runner does when a message comes.
    void newValue(int n)
    {
        variables()["temp"] = std::string("\u2588\u2588\u2588") + char('0' + n % 10);
        canvas->Refresh();
        qvtest::flushEvents();
    }

    std::shared_ptr<CPageProject> project;
    std::shared_ptr<CPageElement> text;
};

TEST_F(CanvasErrorWatchTest, NewValuesKeepTheColourAStopTurnsItAndTheNextValueTurnsItBack)
{
    dashboard(project);
    newValue(0);
    paint();
    ASSERT_TRUE(showsColour(QColor(0, 0, 255))) << textColour().name().toStdString();

    // Values every third of the watch period, for three periods.
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; clock.elapsed() < 3 * WatchMs; ++n) {
        newValue(n);
        QTest::qWait(WatchMs / 3);
        ASSERT_FALSE(text->isError) << clock.elapsed() << " ms";
    }
    paint();
    EXPECT_TRUE(showsColour(QColor(0, 0, 255)));

    // No value comes: the expiry paints the error colour by itself.
    std::shared_ptr<ravik::Picture> const before = canvas->pagePicture;
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->pagePicture != before && text->isError; }, 4 * WatchMs));
    EXPECT_TRUE(showsColour(QColor(255, 0, 0))) << textColour().name().toStdString();

    newValue(7);
    EXPECT_FALSE(text->isError);
    EXPECT_TRUE(showsColour(QColor(0, 0, 255)));
}

TEST_F(CanvasErrorWatchTest, OneWatchPerElementAndNoneInEditModeOrWithoutABindingOrATimeOut)
{
    // The same value painted again does not start the watch anew; a new
    // one puts a new watch in place of the old.
    variables()["temp"] = 21.5;
    dashboard(project);
    paint();
    std::weak_ptr<CTimer> const first = text->errorTimeoutTimer;
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->Period(), WatchMs);
    EXPECT_EQ(first.lock()->element(), text);
    paint();
    EXPECT_EQ(text->errorTimeoutTimer, first.lock());
    variables()["temp"] = 22.5;
    paint();
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(text->errorTimeoutTimer);

    // A time-out of 60 waits as long as one of 1.
    text->errorTimeout = 60;
    variables()["temp"] = 23.5;
    paint();
    EXPECT_EQ(text->errorTimeoutTimer->Period(), WatchMs);

    auto unbound = add(*project->pages[0], QStringLiteral("Text"), 10, 40, 100, 20);
    unbound->errorTimeout = 1;
    auto noTimeOut = bound(*project->pages[0], QStringLiteral("temp"));
    noTimeOut->isError = true;
    paint();
    EXPECT_FALSE(unbound->errorTimeoutTimer);
    EXPECT_FALSE(noTimeOut->errorTimeoutTimer);
    EXPECT_TRUE(noTimeOut->isError) << "a stored mark stays";

    auto edited = design({"Edited"});
    auto watched = bound(*edited->pages[0], QStringLiteral("temp"));
    watched->errorTimeout = 1;
    watched->isError = true;
    designer(QStringLiteral("Dashboard"), 320, 240);
    canvas->pageProject = edited;
    show(edited->pages[0], 0);
    paint();
    EXPECT_FALSE(watched->errorTimeoutTimer);
    EXPECT_TRUE(watched->isError);
}
