/*
 * Checks that a DesktopScrollbar holds its value within its range, reports real changes through
 * ValueChanged and takes its orientation from its bounds.
 */
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

#include <QScrollBar>

using namespace ravik;

class ScrollbarTest : public qvtest::QtTest {};

TEST_F(ScrollbarTest, ValueChangedFiresForEveryChangeOfTheValueAlsoByCode)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto bar = window->NewControl<DesktopScrollbar>("Bar", 0, 0, 15, 200);
    std::vector<int> seen;
    bar->ValueChanged.AddHandler([&](DesktopScrollbar& b) { seen.push_back(b.Value()); });
    EXPECT_EQ(bar->MaximumValue(), 0);
    bar->Value(5);
    EXPECT_EQ(bar->Value(), 0);
    bar->MaximumValue(10);
    bar->Value(7);
    bar->Value(7);
    bar->Value(12);
    // A smaller range pulls the value in.
    bar->MaximumValue(4);
    // Value(5) is held at 0 while the maximum is 0, and the second Value(7) changes nothing, so
    // neither is reported; 12 arrives as 10, which the new maximum cuts to 4.
    EXPECT_EQ(seen, (std::vector<int>{7, 10, 4}));
    // Taller than wide: vertical; it turns with its shape.
    auto* widget = static_cast<QScrollBar*>(bar->widget());
    EXPECT_EQ(widget->orientation(), Qt::Vertical);
    bar->SetBounds(0, 0, 200, 15);
    EXPECT_EQ(widget->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->LineStep(), 1);
    EXPECT_EQ(bar->PageStep(), 20);
    EXPECT_TRUE(bar->AllowLiveScrolling());
}

