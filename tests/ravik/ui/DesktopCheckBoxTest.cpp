#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/DesktopRadioButton.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/PaintCounter.h"
#include "tests/support/qt/QtTest.h"

#include <QProgressBar>
#include <QTest>

#include <vector>

using namespace ravik;

class CheckBoxTest : public qvtest::QtTest {};

namespace {

// The value a bar's widget held at each of its paints.
class DrawnValues : public QObject {
public:
    explicit DrawnValues(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    std::vector<int> values;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            values.push_back(bar_->value());
        return false;
    }

private:
    QProgressBar* bar_;
};

} // namespace

TEST_F(CheckBoxTest, ValueChangedFiresForEveryChangeAlsoByCode)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto box = window->NewControl<DesktopCheckBox>("Box", 0, 0, 100, 20);
    std::vector<bool> seen;
    box->ValueChanged.AddHandler([&](DesktopCheckBox& b) { seen.push_back(b.Value()); });
    box->Value(true);
    box->Value(true); // no change, no event
    box->VisualState(DesktopCheckBox::VisualStates::Indeterminate);
    EXPECT_FALSE(box->Value());
    box->Value(false);
    EXPECT_EQ(seen, std::vector<bool>({true, false, false}));
    EXPECT_EQ(box->VisualState(), DesktopCheckBox::VisualStates::Unchecked);
}

TEST_F(CheckBoxTest, ProgressBarKeepsValuesAsGivenAndDrawsThemWithinItsRange)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto bar = window->NewControl<DesktopProgressBar>("Bar", 0, 0, 100, 20);
    auto* drawn = static_cast<QProgressBar*>(bar->widget());
    struct Case {
        double value;
        std::int64_t maximum;
        int drawnValue;
    } const cases[] = {{0, 0, 0}, {5, 20, 250}, {30, 20, 1000}, {-3, 20, 0}, {4e9, 8000000000LL, 500}};
    for (Case const& c : cases) {
        bar->MaximumValue(c.maximum);
        bar->Value(c.value);
        EXPECT_EQ(bar->Value(), c.value);
        EXPECT_EQ(bar->MaximumValue(), c.maximum);
        EXPECT_EQ(drawn->value(), c.drawnValue) << c.value << "/" << c.maximum;
    }
}

TEST_F(CheckBoxTest, APacedProgressBarReadsBackAtOnceAndDrawsItsLastValueAfterTheInterval)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto bar = window->NewControl<DesktopProgressBar>("Bar", 0, 0, 100, 20);
    auto* drawn = static_cast<QProgressBar*>(bar->widget());
    bar->UpdateInterval(200);
    bar->MaximumValue(20); // drawn at once: the first change after a quiet while
    for (int value = 1; value <= 10; ++value)
        bar->Value(value);
    EXPECT_EQ(bar->Value(), 10);
    EXPECT_EQ(bar->MaximumValue(), 20);
    EXPECT_LT(drawn->value(), 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn->value() == 500; }, 5000));
}

TEST_F(CheckBoxTest, APacedProgressBarIsDrawnWithItsWindowsNextPaintAndAnUnpacedOneAtOnce)
{
    // A paced bar moves once per chunk of a transfer: its drawing joins the
    // window's next paint with what changed beside it. A bar without a pace
    // is drawn within the call, as Qt's bar is.
    for (int const interval : {200, 0}) {
        auto window = DesktopWindow::Implicit<DesktopWindow>();
        auto bar = window->NewControl<DesktopProgressBar>("Bar", 0, 0, 100, 20);
        auto* drawn = static_cast<QProgressBar*>(bar->widget());
        bar->UpdateInterval(interval);
        bar->MaximumValue(20);
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drawn->window()));
        // Past the pace's interval: the next value is drawn without waiting.
        QTest::qWait(interval + 50);
        qvtest::flushEvents();
        qvtest::PaintCounter counter(drawn);
        bar->Value(10);
        EXPECT_EQ(drawn->value(), 500) << interval;
        EXPECT_EQ(counter.paints, interval > 0 ? 0 : 1) << interval;
        qvtest::flushEvents();
        EXPECT_EQ(counter.paints, 1) << interval;
        window->Close();
        qvtest::flushEvents();
    }
}

TEST_F(CheckBoxTest, APacedProgressBarComingIntoViewIsDrawnWithItsLatestValueAndNotAgainAtTheInterval)
{
    // What the pace holds when the bar comes into view, with its window or
    // made visible in a window on screen, is in its first drawing; the end
    // of the interval has nothing left to draw.
    for (bool const withItsWindow : {true, false}) {
        auto window = DesktopWindow::Implicit<DesktopWindow>();
        auto bar = window->NewControl<DesktopProgressBar>("Bar", 0, 0, 100, 20);
        auto* drawn = static_cast<QProgressBar*>(bar->widget());
        bar->UpdateInterval(300);
        if (!withItsWindow) {
            bar->Visible(false);
            window->Show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(drawn->window()));
            qvtest::flushEvents();
        }
        DrawnValues const drawings(drawn);
        bar->MaximumValue(20); // drawn at once: the first change after a quiet while
        bar->Value(5);
        bar->Value(10);
        if (withItsWindow)
            window->Show();
        else
            bar->Visible(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawings.values.empty(); }, 5000)) << withItsWindow;
        qvtest::flushEvents();
        std::size_t const paints = drawings.values.size();
        QTest::qWait(400);
        qvtest::flushEvents();
        EXPECT_EQ(drawings.values.size(), paints) << withItsWindow;
        EXPECT_EQ(drawings.values, std::vector<int>(drawings.values.size(), 500)) << withItsWindow;
        window->Close();
        qvtest::flushEvents();
    }
}

TEST_F(CheckBoxTest, RadioButtonsOfOneParentExcludeEachOtherAndTabsSwitch)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto first = window->NewControl<DesktopRadioButton>("First", 0, 0, 100, 20);
    auto second = window->NewControl<DesktopRadioButton>("Second", 0, 20, 100, 20);
    int changes = 0;
    first->ValueChanged.AddHandler([&](DesktopRadioButton&) { ++changes; });
    first->Value(true);
    second->Value(true);
    EXPECT_FALSE(first->Value());
    EXPECT_TRUE(second->Value());
    EXPECT_EQ(changes, 2);

    auto tabs = window->NewControl<DesktopTabPanel>("Tabs", 0, 40, 200, 50);
    tabs->AddTab("One");
    tabs->AddTab("Two");
    std::vector<int> chosen;
    tabs->PanelChanged.AddHandler([&](DesktopTabPanel& t) { chosen.push_back(t.SelectedPanelIndex()); });
    tabs->SelectedPanelIndex(1);
    tabs->SelectedPanelIndex(5); // no such tab: nothing changes
    EXPECT_EQ(tabs->Caption(1), "Two");
    EXPECT_EQ(chosen, std::vector<int>({1}));
}
