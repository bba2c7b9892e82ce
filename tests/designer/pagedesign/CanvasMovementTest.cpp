// Live movement: a bound shape moves or stretches by its value in run mode
// only, the ratio of the ranges taken first and the displacement cut toward
// zero; values and ranges that give no finite displacement in range move
// nothing; presses still find the shape at its stored place.
#include "tests/designer/pagedesign/LiveCanvasFixture.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

using Box = std::array<std::int64_t, 4>;

constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

} // namespace

class CanvasMovementTest : public LiveCanvasTest {
protected:
    CanvasMovementTest()
    {
        auto project = design({"Live"});
        shape = bound(*project->pages[0], QStringLiteral("level"), QStringLiteral("Rectangle"));
        dashboard(project);
    }

    Box animated(Box box) const
    {
        canvas->Calculate_Animate(*shape, box[0], box[1], box[2], box[3]);
        return box;
    }

    void ranges(std::int64_t valueMin, std::int64_t valueMax, std::int64_t moveMin, std::int64_t moveMax)
    {
        shape->valueMin = valueMin;
        shape->valueMax = valueMax;
        shape->moveMin = moveMin;
        shape->moveMax = moveMax;
    }

    std::shared_ptr<CPageElement> shape;
};

TEST_F(CanvasMovementTest, TheDisplacementIsTheRatioOfTheRangesTimesTheValueCutTowardZero)
{
    struct Case {
        char const* kind;
        std::int64_t valueMin, valueMax, moveMin, moveMax;
        double value;
        Box box;
        Box moved;
    };
    Case const cases[] = {
        {"Expand C", 0, 100, 0, 100, 50, {10, 10, 20, 20}, {-40, -40, 120, 120}},
        {"expand c", 0, 100, 0, 100, 50, {10, 10, 20, 20}, {-40, -40, 120, 120}},
        {"Move R", 0, 100, 0, 100, 33.7, {0, 0, 10, 10}, {33, 0, 10, 10}},
        {"Move B", 0, 100, 0, 200, -12.9, {0, 0, 10, 10}, {0, -25, 10, 10}},
        // 1/49 first, then times 49, is just below 1.
        {"Move R", 0, 49, 0, 1, 49, {0, 0, 10, 10}, {0, 0, 10, 10}},
        // The value itself counts, not its distance from valueMin.
        {"Move L", 20, 120, 10, 110, 70, {100, 0, 10, 10}, {30, 0, 10, 10}},
        {"Expand R", 0, 100, 0, 100, 250, {0, 0, 10, 10}, {0, 0, 260, 10}},
        {"Expand R", 0, 100, 0, 100, -50, {0, 0, 10, 10}, {0, 0, -40, 10}},
        {"Move R", 0, 100, 0, 0, 50, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"None", 0, 100, 0, 100, 50, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"", 0, 100, 0, 100, 50, {0, 0, 10, 10}, {0, 0, 10, 10}},
        // An empty value range, a range or a displacement beyond 64 bits.
        {"Move R", 50, 50, 0, 100, 50, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"Move R", 0, 100, -1, Max64, 50, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"Move R", 0, 1, 0, Max64, 10, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"Expand C", 0, 1, 0, Max64 / 4, 3, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"Move R", 0, 100, 0, 100, std::numeric_limits<double>::infinity(), {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"Move R", 0, 100, 0, 100, std::nan(""), {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.value));
        shape->moveDirection = QString::fromLatin1(c.kind);
        ranges(c.valueMin, c.valueMax, c.moveMin, c.moveMax);
        variables()["level"] = c.value;
        EXPECT_EQ(animated(c.box), c.moved);
    }
}

TEST_F(CanvasMovementTest, EachKindMovesOrStretchesItsEdges)
{
    struct Case {
        char const* kind;
        Box moved;
    };
    // A displacement of 5 on (100, 100, 20, 20).
    Case const cases[] = {
        {"Expand L", {95, 100, 25, 20}},  {"Expand T", {100, 95, 20, 25}},  {"Expand R", {100, 100, 25, 20}},
        {"Expand B", {100, 100, 20, 25}}, {"Expand LT", {95, 95, 25, 25}},  {"Expand RT", {100, 95, 25, 25}},
        {"Expand RB", {100, 100, 25, 25}}, {"Expand LB", {95, 100, 25, 25}}, {"Expand C", {95, 95, 30, 30}},
        {"Expand LR", {95, 100, 30, 20}}, {"Expand TB", {100, 95, 20, 30}}, {"Move L", {95, 100, 20, 20}},
        {"Move T", {100, 95, 20, 20}},    {"Move R", {105, 100, 20, 20}},   {"Move B", {100, 105, 20, 20}},
        {"Move LT", {95, 95, 20, 20}},    {"Move RT", {105, 95, 20, 20}},   {"Move RB", {105, 105, 20, 20}},
        {"Move LB", {95, 105, 20, 20}},
    };
    ranges(0, 100, 0, 100);
    variables()["level"] = 5LL;
    for (Case const& c : cases) {
        shape->moveDirection = QString::fromLatin1(c.kind);
        EXPECT_EQ(animated({100, 100, 20, 20}), c.moved) << c.kind;
    }
}

TEST_F(CanvasMovementTest, NoBindingNoValueNoNumberAndEditModeMoveNothing)
{
    shape->moveDirection = QStringLiteral("Move R");
    ranges(0, 100, 0, 100);
    variables()["level"] = 50LL;
    Box const still{0, 0, 10, 10};
    ASSERT_EQ(animated(still), (Box{50, 0, 10, 10}));

    variables()["state"] = std::string("42");
    variables()["on"] = true;
    for (char const* variable : {"", "absent", "state", "on"}) {
        shape->variable = QString::fromLatin1(variable);
        EXPECT_EQ(animated(still), still) << variable;
    }
    shape->variable = QStringLiteral("level");
    shape->driver.clear();
    EXPECT_EQ(animated(still), still);
    shape->driver = QStringLiteral("adc");
    canvas->isEdit = true;
    EXPECT_EQ(animated(still), still);
}

TEST_F(CanvasMovementTest, AMovedShapeIsDrawnWhereItsValuePutsItAndPressedWhereItIsStored)
{
    shape->left = 10;
    shape->top = 10;
    shape->width = 20;
    shape->height = 20;
    shape->moveDirection = QStringLiteral("Expand C");
    shape->backColor = ravik::Color::RGB(255, 0, 0);
    shape->borderWidth = 0;
    ranges(0, 100, 0, 100);
    variables()["level"] = 50LL;
    paint();
    // (-40, -40, 120, 120): up to 79 on the page.
    EXPECT_TRUE(shows(0, 0, QColor(255, 0, 0)));
    EXPECT_TRUE(shows(78, 78, QColor(255, 0, 0)));
    EXPECT_TRUE(shows(81, 81, QColor(255, 255, 255)));
    // Its stored geometry is not changed.
    EXPECT_EQ(shape->width, 20);

    shape->action = QStringLiteral("goToPage");
    canvas->pageProject->pages.push_back(std::make_shared<CPage>());
    canvas->pageProject->pages.back()->name = QStringLiteral("Next");
    shape->actionParameters = QStringLiteral("Next");
    click(QPoint(60, 60));
    EXPECT_EQ(canvas->presentPage, canvas->pageProject->pages[0]) << "a press outside the stored box";
    click(QPoint(20, 20));
    EXPECT_EQ(canvas->presentPage, canvas->pageProject->pages[1]);
}
