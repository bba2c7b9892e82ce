// The Control page: the layout of its panes at the main window's size and
// others (rows, wrapping, scrolling, the wheel, resizing, the logo), the
// panes Init makes from a device's drivers, and the routing of fresh values
// to them.

#include "designer/panes/Ctrl_Controls.h"

#include "designer/core/Globals_lib.h"
#include "designer/panes/CtrlControl.h"
#include "designer/panes/Ctrl_Master.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/panes/PaneSideFixture.h"

#include <QImage>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A pane of a given width and the standard height.
class SizedPane : public CtrlControl {
public:
    explicit SizedPane(int width) : CtrlControl(width, 150) {}
};

} // namespace

class ControlsLayoutTest : public qvtest::QtTest {
protected:
    ControlsLayoutTest()
    {
        // The main window's place for the page: a frame of 673 x 690.
        page->EmbedWithin(*window, 340, 57, 684, 690);
        savedLogo = Globals_lib::progIcon;
        QImage logo(101, 50, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        Globals_lib::progIcon = std::make_shared<ravik::Picture>(logo);
    }
    ~ControlsLayoutTest() override { Globals_lib::progIcon = savedLogo; }

    void addPanes(std::vector<int> const& widths)
    {
        for (int width : widths) {
            auto pane = std::make_shared<SizedPane>(width);
            page->GroupBox1()->AddControl(pane);
            page->arrayCtrl.push_back(pane);
        }
        page->Cmd_ControlsShow();
    }
    std::vector<QPoint> places() const
    {
        std::vector<QPoint> at;
        for (auto const& pane : page->arrayCtrl)
            at.emplace_back(pane->Left(), pane->Top());
        return at;
    }
    ravik::DesktopScrollbar& bar() const { return *page->ScrollBar1(); }
    bool logoShown() const { return !page->GroupBox1()->Visible(); }

    std::shared_ptr<ravik::DesktopWindow> window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
    std::shared_ptr<Ctrl_Controls> page = std::make_shared<Ctrl_Controls>();
    std::shared_ptr<ravik::Picture> savedLogo;
};

TEST_F(ControlsLayoutTest, PanesFillRowsThatWrapAtTheFramesWidth)
{
    ASSERT_EQ(QSize(page->GroupBox1()->Width(), page->GroupBox1()->Height()), QSize(673, 690));
    EXPECT_EQ(QRect(bar().Left(), bar().Top(), bar().Width(), bar().Height()), QRect(669, 0, 15, 690));
    struct Case {
        char const* name;
        std::vector<int> widths;
        std::vector<QPoint> places;
    };
    Case const cases[] = {
        {"two panes of 250 a row", {250, 250, 250}, {{5, 5}, {260, 5}, {5, 160}}},
        {"a 400-pixel pane shares the row", {250, 400, 250}, {{5, 5}, {260, 5}, {5, 160}}},
        {"a pane ending on the frame's edge fits", {250, 413, 250}, {{5, 5}, {260, 5}, {5, 160}}},
        {"one pixel more does not", {250, 414}, {{5, 5}, {5, 160}}},
        {"a pane wider than the frame sits alone", {250, 700, 250}, {{5, 5}, {5, 160}, {5, 315}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        page->Reset();
        addPanes(c.widths);
        EXPECT_EQ(places(), c.places);
        EXPECT_FALSE(bar().Enabled());
        EXPECT_FALSE(logoShown());
        for (auto const& pane : page->arrayCtrl)
            EXPECT_TRUE(pane->Visible());
    }
}

TEST_F(ControlsLayoutTest, RowsBeyondTheFourVisibleScrollByPaneHeightsAndTheWheelMovesOneRow)
{
    addPanes(std::vector<int>(9, 250));
    EXPECT_TRUE(bar().Enabled());
    EXPECT_EQ(bar().MaximumValue(), 1);
    EXPECT_EQ(places().back(), QPoint(5, 625));

    // One step moves every pane up by 150 pixels, not by a row's 155.
    EXPECT_TRUE(page->Event_MouseWheel(0, 0, 0, 3));
    EXPECT_EQ(bar().Value(), 1);
    EXPECT_EQ(places()[0], QPoint(5, -145));
    EXPECT_EQ(places()[2], QPoint(5, 10));
    EXPECT_TRUE(page->Event_MouseWheel(0, 0, 0, 120));
    EXPECT_EQ(bar().Value(), 1);
    // A sideways turn is taken and changes nothing.
    EXPECT_TRUE(page->Event_MouseWheel(0, 0, 5, 0));
    EXPECT_EQ(bar().Value(), 1);

    // Grown until every row fits, the page keeps the bar's value: the panes
    // stay shifted until the wheel brings them back.
    page->Height(1000);
    EXPECT_FALSE(bar().Enabled());
    EXPECT_EQ(bar().Value(), 1);
    EXPECT_EQ(places()[0], QPoint(5, -145));
    EXPECT_TRUE(page->Event_MouseWheel(0, 0, 0, -1));
    EXPECT_EQ(bar().Value(), 0);
    EXPECT_EQ(places()[0], QPoint(5, 5));

    // Narrowed, the rows wrap again.
    page->Width(400);
    EXPECT_EQ(places()[1], QPoint(5, 160));
}

TEST_F(ControlsLayoutTest, ResetLeavesTheScrollBarDisabledAtZeroNoPanesAndTheLogo)
{
    addPanes(std::vector<int>(9, 250));
    bar().Value(1);
    auto const first = page->arrayCtrl.front();
    page->Reset();
    EXPECT_TRUE(page->arrayCtrl.empty());
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_FALSE(bar().Enabled());
    EXPECT_EQ(bar().Value(), 0);
    EXPECT_EQ(bar().MaximumValue(), 0);
    EXPECT_EQ(bar().MinimumValue(), 0);
    EXPECT_TRUE(logoShown());
    // The logo, centred: 342 - 50.5 is drawn from x 291.
    QImage const backdrop = page->Backdrop()->image();
    ASSERT_EQ(backdrop.size(), QSize(684, 690));
    EXPECT_EQ(backdrop.pixelColor(291, 320), QColor(Qt::red));
    EXPECT_EQ(backdrop.pixelColor(290, 320).alpha(), 0);
    EXPECT_EQ(backdrop.pixelColor(391, 369), QColor(Qt::red));
    EXPECT_EQ(backdrop.pixelColor(392, 369).alpha(), 0);
}

// The page keeps the pictures it shows; each change of the page's size, of
// the logo or of the choice still shows what a new picture would.
TEST_F(ControlsLayoutTest, TheBackdropShowsTheLogoAtThePagesSizeAfterEveryChange)
{
    QImage blueLogo(20, 10, QImage::Format_ARGB32);
    blueLogo.fill(Qt::blue);
    auto const blue = std::make_shared<ravik::Picture>(blueLogo);
    struct Step {
        char const* name;
        std::function<void()> change;
        QSize size;
        // The logo's first and last pixel, or none.
        std::optional<std::pair<QPoint, QPoint>> logo;
        QColor colour;
    };
    auto const panesAdded = [this] { addPanes({250, 250}); };
    auto const reset = [this] { page->Reset(); };
    std::pair<QPoint, QPoint> const redAt{{291, 320}, {391, 369}};
    Step const steps[] = {
        {"the frame shown", panesAdded, {684, 690}, std::nullopt, {}},
        {"the logo after a reset", reset, {684, 690}, redAt, Qt::red},
        {"the frame again", panesAdded, {684, 690}, std::nullopt, {}},
        {"the logo again", reset, {684, 690}, redAt, Qt::red},
        {"the page made smaller", [this] { page->Width(400); page->Height(300); }, {400, 300},
         std::pair<QPoint, QPoint>{{149, 125}, {249, 174}}, Qt::red},
        {"another logo", [&] { Globals_lib::progIcon = blue; page->Reset(); }, {400, 300},
         std::pair<QPoint, QPoint>{{190, 145}, {209, 154}}, Qt::blue},
        {"the frame at the smaller size", panesAdded, {400, 300}, std::nullopt, {}},
        {"no logo", [this] { Globals_lib::progIcon = nullptr; page->Reset(); }, {400, 300}, std::nullopt, {}},
    };
    std::vector<std::shared_ptr<ravik::Picture>> shown;
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        shown.push_back(page->Backdrop());
        EXPECT_EQ(logoShown(), page->arrayCtrl.empty());
        QImage const backdrop = page->Backdrop()->image();
        ASSERT_EQ(backdrop.size(), step.size);
        int drawn = 0;
        for (int y = 0; y < backdrop.height(); ++y) {
            for (int x = 0; x < backdrop.width(); ++x)
                drawn += backdrop.pixelColor(x, y).alpha() != 0;
        }
        if (!step.logo) {
            EXPECT_EQ(drawn, 0);
            continue;
        }
        auto const [first, last] = *step.logo;
        EXPECT_EQ(drawn, (last.x() - first.x() + 1) * (last.y() - first.y() + 1));
        EXPECT_EQ(backdrop.pixelColor(first), step.colour);
        EXPECT_EQ(backdrop.pixelColor(last), step.colour);
        EXPECT_EQ(backdrop.pixelColor(first - QPoint(1, 1)).alpha(), 0);
        EXPECT_EQ(backdrop.pixelColor(last + QPoint(1, 1)).alpha(), 0);
    }
    // Shown again at the same size, the frame and the logo took no new
    // picture of the page's size.
    EXPECT_EQ(shown[2].get(), shown[0].get());
    EXPECT_EQ(shown[3].get(), shown[1].get());
}

TEST_F(ControlsLayoutTest, AnEmptyPageLowerThanOneRowStillCountsOneRow)
{
    page->Height(150);
    page->Cmd_ControlsShow();
    EXPECT_TRUE(logoShown());
    EXPECT_TRUE(bar().Enabled());
    EXPECT_EQ(bar().MaximumValue(), 1);
}

class ControlsPageTest : public PaneSideTest {
protected:
    ControlsPageTest()
    {
        mirroredDriver("lab_esp", "sys", 8192, true, true);
        types->Value(ravik::Variant("dio"), ravik::Variant(std::int64_t(8194)));
        page->EmbedWithin(*window, 0, 0, 684, 690);
    }
    // The panes as "<device> <driver> <type>", "*" after the marked one.
    QStringList panes() const
    {
        QStringList shown;
        for (auto const& pane : page->arrayCtrl)
            shown << pane->deviceName + ' ' + pane->driverName + ' ' + pane->driverType + (pane->hasFocus ? "*" : "");
        return shown;
    }
    Ctrl_Master& pane(int index) const { return dynamic_cast<Ctrl_Master&>(*page->arrayCtrl.at(index)); }
    static std::shared_ptr<ravik::Dictionary> dict(std::initializer_list<std::pair<char const*, ravik::Variant>> entries)
    {
        auto d = std::make_shared<ravik::Dictionary>();
        for (auto const& [key, v] : entries)
            d->Value(ravik::Variant(key), v);
        return d;
    }

    std::shared_ptr<ravik::Dictionary> types = std::make_shared<ravik::Dictionary>();
    std::shared_ptr<Ctrl_Controls> page = std::make_shared<Ctrl_Controls>();
};

TEST_F(ControlsPageTest, InitMakesATitledPanePerDriverAndMarksTheOpenedOne)
{
    page->Init("lab_esp", types, "LED");
    EXPECT_EQ(panes(), (QStringList{"lab_esp led dio*", "lab_esp sys "}));
    EXPECT_EQ(pane(0).fldName()->Text(), QStringLiteral("led"));
    EXPECT_EQ(rows(*pane(0).BoxData()), (QStringList{"enabled=[x]", "level=3"}));
    EXPECT_TRUE(page->GroupBox1()->Visible());

    // The local device is its own engine's drivers, never a mirror entry.
    mirroredDriver("home_desktop", "ghost", 8194, true, true);
    engine.addDriver("lamp");
    page->Init("Home_Desktop", types, "lamp");
    EXPECT_EQ(panes(), (QStringList{"Home_Desktop lamp *", "Home_Desktop sys "}));

    // A device the tree does not know, and a key that would read another
    // device's entry as a path, give no panes and add nothing to the tree.
    mirror("lab", {"x", "drv", "evil", "driverID"}, 8194LL);
    mirror("lab", {"x", "drv", "evil", "var", "on"}, true);
    for (char const* key : {"lab_gone", "lab.x"}) {
        SCOPED_TRACE(key);
        page->Init(key, types, "sys");
        EXPECT_TRUE(page->arrayCtrl.empty());
        EXPECT_FALSE(page->GroupBox1()->Visible());
        EXPECT_FALSE(page->ScrollBar1()->Enabled());
        EXPECT_EQ(page->ScrollBar1()->MaximumValue(), 0);
        EXPECT_FALSE(qv2core::System::globalVals["dev"].contains(std::string(key)));
    }

    // An entry without variables gets no pane; the entries after it do.
    mirror("lab_esp", {"drv", "bare", "driverID"}, 8194LL);
    page->Init("lab_esp", nullptr, "sys");
    EXPECT_EQ(panes(), (QStringList{"lab_esp led ", "lab_esp sys *"}));
}

TEST_F(ControlsPageTest, TheFocusRouteMarksTheOpenedDriverAndHandsItItsValues)
{
    page->Init("lab_esp", types, "sys");
    mirror("lab_esp", {"drv", "led", "var", "level"}, 9LL);

    page->Update("lab_esp", "led", nullptr);
    EXPECT_EQ(panes(), (QStringList{"lab_esp led dio*", "lab_esp sys "}));
    EXPECT_EQ(rows(*pane(0).BoxData()), (QStringList{"enabled=[x]", "level=9"}));
    EXPECT_EQ(pane(0).fldName()->TextColor(), ravik::Color::RGB(255, 0, 0));
    EXPECT_EQ(pane(1).fldName()->TextColor(), ravik::Color::RGB(0, 0, 0));
    // The values given beside a driver name are not looked at.
    page->Update("lab_esp", "led", dict({{"level", 1}}));
    EXPECT_EQ(rows(*pane(0).BoxData()), (QStringList{"enabled=[x]", "level=9"}));

    // A driver without a map leaves the marks; one without a pane takes them all.
    page->Update("lab_esp", "ghost", nullptr);
    EXPECT_EQ(panes(), (QStringList{"lab_esp led dio*", "lab_esp sys "}));
    EXPECT_FALSE(qv2core::System::globalVals["dev"]["lab_esp"]["drv"].contains(std::string("ghost")));
    mirroredDriver("lab_esp", "later", 8194, true, true);
    page->Update("lab_esp", "later", nullptr);
    EXPECT_EQ(panes(), (QStringList{"lab_esp led dio", "lab_esp sys "}));
    EXPECT_EQ(rows(*pane(0).BoxData()), (QStringList{"enabled=[x]", "level=9"}));
}

TEST_F(ControlsPageTest, ReportsReachTheMatchingPanesOnlyInEitherShape)
{
    page->Init("lab_esp", types, "led");
    page->Update("lab_esp", "led", nullptr);
    struct Case {
        char const* name;
        char const* device;
        std::shared_ptr<ravik::Dictionary> values;
        QStringList led;
        QStringList sys;
    };
    Case const cases[] = {
        {"one driver", "LAB_esp", dict({{"driver", "LED"}, {"var", dict({{"level", 7}})}}), {"level=7"}, {"enabled=[x]"}},
        {"another device's driver", "lab_two", dict({{"driver", "led"}, {"var", dict({{"level", 1}})}}), {"level=7"},
         {"enabled=[x]"}},
        {"a driver without a pane", "lab_esp", dict({{"driver", "ghost"}}), {"level=7"}, {"enabled=[x]"}},
        {"several drivers", "lab_esp", dict({{"ghost", dict({{"x", 1}})}, {"sys", dict({{"up", true}})}, {"Led", dict({{"level", 8}})}}),
         {"level=8"}, {"up=[x]"}},
        {"an entry of nothing", "lab_esp", dict({{"led", ravik::Variant()}}), {"level=8"}, {"up=[x]"}},
        {"nothing at all", "lab_esp", dict({}), {"level=8"}, {"up=[x]"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        page->Update(c.device, QString(), c.values);
        EXPECT_EQ(rows(*pane(0).BoxData()), c.led);
        EXPECT_EQ(rows(*pane(1).BoxData()), c.sys);
        // Reports leave the marks alone.
        EXPECT_EQ(panes(), (QStringList{"lab_esp led dio*", "lab_esp sys "}));
    }

    EXPECT_THROW(page->Update("lab_esp", QString(), nullptr), ravik::NilObjectException);
    // An entry named "driver" makes the one-driver shape, which needs "var".
    EXPECT_THROW(page->Update("lab_esp", QString(), dict({{"driver", "led"}, {"sys", dict({})}})),
                 ravik::KeyNotFoundException);
    EXPECT_THROW(page->Update("lab_esp", QString(), dict({{"led", 5}})), ravik::IllegalCastException);
}
