// Selecting, moving and resizing elements with real pointer events, in
// edit mode and in run mode, and the events the window hears of them.
#include "tests/designer/pagedesign/PageCanvasFixture.h"

namespace {

struct Geometry {
    std::int64_t left, top, width, height;
    friend bool operator==(Geometry const&, Geometry const&) = default;
};

Geometry geometry(CPageElement const& e)
{
    return {e.left, e.top, e.width, e.height};
}

} // namespace

class CanvasPointerTest : public PageCanvasTest {};

TEST_F(CanvasPointerTest, APressSelectsTheFrontMostElementAndTheNextPressOnlyClears)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    auto back = add(*page, QStringLiteral("Rectangle"), 10, 10, 100, 100);
    auto front = add(*page, QStringLiteral("Oval"), 50, 50, 100, 100);
    auto thin = add(*page, QStringLiteral("Line"), 200, 50, 0, 40);

    click(QPoint(60, 60));
    EXPECT_EQ(canvas->selectedElementIndex, 1);
    // On the selected element's body, on another element: cleared, nothing
    // selected until the next press.
    click(QPoint(60, 60));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    click(QPoint(20, 20));
    EXPECT_EQ(canvas->selectedElementIndex, 0);
    click(QPoint(140, 140));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    // Edges count as inside; an element without width only on its line.
    click(QPoint(110, 110));
    EXPECT_EQ(canvas->selectedElementIndex, 1);
    click(QPoint(300, 200));
    click(QPoint(201, 60));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    click(QPoint(200, 60));
    EXPECT_EQ(canvas->selectedElementIndex, 2);
    EXPECT_EQ(selections, (std::vector<std::shared_ptr<CPageElement>>{front, nullptr, back, nullptr, front, nullptr,
                                                                        nullptr, thin}));
}

TEST_F(CanvasPointerTest, ADragMovesTheElementByThePointerAtTheZoomFromWhereThePressFoundIt)
{
    struct Case {
        double magnify;
        QPoint by;
        std::int64_t left, top;
    };
    for (Case const c : {Case{2, {1, 1}, 40, 40}, Case{2, {2, -3}, 41, 39}, Case{0.5, {1, 1}, 42, 42},
                         Case{1, {13, -7}, 53, 33}, Case{1, {-60, 0}, -20, 40}}) {
        auto page = designer(QStringLiteral("Display"), 320, 240, c.magnify);
        auto element = add(*page, QStringLiteral("Rectangle"), 40, 40, 40, 20);
        QPoint const at(int(60 * c.magnify), int(50 * c.magnify));
        press(at);
        moveTo(at + QPoint(c.by.x() * 3, c.by.y() * 3));
        moveTo(at + c.by);
        release(at + c.by);
        EXPECT_EQ(geometry(*element), (Geometry{c.left, c.top, 40, 20})) << c.magnify << " by " << c.by.x();
    }

    // A scrolled page: the offsets come off the pointer first.
    auto page = designer(QStringLiteral("Display"), 800, 240);
    auto far = add(*page, QStringLiteral("Rectangle"), 250, 10, 50, 50);
    canvas->offsetLeft = -100;
    drag(QPoint(160, 20), QPoint(170, 30));
    EXPECT_EQ(geometry(*far), (Geometry{260, 20, 50, 50}));
}

TEST_F(CanvasPointerTest, EachHandleResizesFromItsSideDownToItsSmallestSize)
{
    struct Case {
        char const* handle;
        QPoint at;
        QPoint smallest; // the move that reaches the smallest size
        Geometry result;
    };
    // The element (100, 100, 40, 40); handles 8 pixels beside its edges.
    std::vector<Case> const cases = {
        {"left-top", {96, 96}, {39, 39}, {139, 139, 1, 1}},
        {"left-centre", {96, 120}, {39, 0}, {139, 100, 1, 40}},
        {"left-bottom", {96, 144}, {38, -38}, {138, 100, 2, 2}},
        {"top-centre", {120, 96}, {0, 39}, {100, 139, 40, 1}},
        {"bottom-centre", {120, 144}, {0, -39}, {100, 100, 40, 1}},
        {"right-top", {144, 96}, {-39, 39}, {100, 139, 1, 1}},
        {"right-centre", {144, 120}, {-39, 0}, {100, 100, 1, 40}},
        {"right-bottom", {144, 144}, {-39, -39}, {100, 100, 1, 1}},
    };
    for (Case const& c : cases) {
        auto page = designer(QStringLiteral("Display"), 320, 240);
        auto element = add(*page, QStringLiteral("Rectangle"), 100, 100, 40, 40);
        click(QPoint(120, 120));
        ASSERT_EQ(canvas->selectedElementIndex, 0);
        selections.clear();
        press(c.at);
        // The press on a handle keeps the selection and tells it again.
        EXPECT_EQ(selections, std::vector<std::shared_ptr<CPageElement>>{element}) << c.handle;
        moveTo(c.at + c.smallest);
        EXPECT_EQ(geometry(*element), c.result) << c.handle;
        // One pixel further is refused: the size stays at its smallest.
        QPoint const step(c.smallest.x() > 0 ? 1 : c.smallest.x() < 0 ? -1 : 0,
                          c.smallest.y() > 0 ? 1 : c.smallest.y() < 0 ? -1 : 0);
        moveTo(c.at + c.smallest + step * 30);
        release(c.at + c.smallest + step * 30);
        EXPECT_EQ(geometry(*element), c.result) << c.handle;
        EXPECT_EQ(canvas->selectedElementIndex, 0) << c.handle;
    }
}

TEST_F(CanvasPointerTest, DragsChangeNothingAfterAPressThatClearedAndNothingInRunMode)
{
    auto page = designer(QStringLiteral("Display"), 320, 240);
    auto element = add(*page, QStringLiteral("Rectangle"), 100, 100, 40, 40);
    click(QPoint(120, 120));
    drag(QPoint(120, 120), QPoint(180, 180));
    EXPECT_EQ(canvas->selectedElementIndex, -1);
    EXPECT_EQ(geometry(*element), (Geometry{100, 100, 40, 40}));

    auto project = std::make_shared<CPageProject>();
    project->width = 320;
    project->height = 240;
    project->pages.push_back(std::make_shared<CPage>());
    auto running = add(*project->pages[0], QStringLiteral("Rectangle"), 100, 100, 40, 40);
    dashboard(project);
    selections.clear();
    drag(QPoint(120, 120), QPoint(180, 180));
    EXPECT_EQ(selections, std::vector<std::shared_ptr<CPageElement>>{running});
    EXPECT_EQ(geometry(*running), (Geometry{100, 100, 40, 40}));
}

TEST_F(CanvasPointerTest, TheWindowHearsOfTheSelectionAtThePressAndOfTheGeometryAtEachPaint)
{
    std::vector<QStringList> told;
    canvas->UpdateCoordinates.AddHandler([&](CPane&, QString const& l, QString const& t, QString const& w,
                                             QString const& h) { told.push_back({l, t, w, h}); });
    auto page = designer(QStringLiteral("Display"), 320, 240);
    auto element = add(*page, QStringLiteral("Rectangle"), 100, 100, 40, 40);
    press(QPoint(120, 120));
    EXPECT_EQ(selections, std::vector<std::shared_ptr<CPageElement>>{element});
    moveTo(QPoint(130, 125));
    // The move repaints, and the paint tells where the element is now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.empty() && told.back() == QStringList({"110", "105", "40", "40"}); },
                                2000));
    moveTo(QPoint(140, 140));
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.back() == QStringList({"120", "120", "40", "40"}); }, 2000));
    release(QPoint(140, 140));
    EXPECT_EQ(told.back(), QStringList({"120", "120", "40", "40"}));
}
