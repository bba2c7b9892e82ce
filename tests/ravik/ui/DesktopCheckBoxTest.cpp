#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

#include <QProgressBar>

using namespace ravik;

class CheckBoxTest : public qvtest::QtTest {};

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
