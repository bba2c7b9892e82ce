// Where the log window and the command recorder open when the user kept no
// place for them: beside the main window where the screen has room, else
// where they cover the least of it, never over its device list.

#include "designer/ui/WindowPlacement.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The main window at its first-start place and size, its device list 170
// pixels wide; the log window and the recorder at their design sizes.
QRect const PlacementMain(0, 55, 1024, 768);
constexpr int PlacementDeviceList = 170;
QSize const PlacementLogSize(654, 343);
QSize const PlacementRecorderSize(776, 441);

} // namespace

TEST(WindowPlacementTest, EachScreenGivesThePlaceThatCoversTheLeastOfTheMainWindow)
{
    struct Case {
        char const* screen;
        QRect area;
        QRect main;
        QSize size;
        int below;
        std::vector<QRect> others;
        QRect frame;
        bool beside;
        bool behind;
    };
    Case const cases[] = {
        // Room beside: there, at the window's own size.
        {"2560x1440", QRect(0, 0, 2560, 1440), PlacementMain, PlacementLogSize, 0, {}, QRect(1034, 55, 654, 343), true, false},
        // Room for three fifths of it: beside, narrowed to the room.
        {"1600x1000", QRect(0, 0, 1600, 1000), PlacementMain, PlacementLogSize, 0, {}, QRect(1034, 55, 566, 343), false, false},
        {"1600x1000 recorder", QRect(0, 0, 1600, 1000), PlacementMain, PlacementRecorderSize, 383, {QRect(1034, 55, 566, 343)},
         QRect(1034, 438, 566, 441), false, false},
        // Less room: at the screen's bottom right, over the least of it.
        {"1280x1024", QRect(0, 0, 1280, 1024), PlacementMain, PlacementLogSize, 0, {}, QRect(626, 681, 654, 343), false, false},
        // Room left of a main window placed to the right.
        {"1920x1080 main right", QRect(0, 0, 1920, 1080), QRect(700, 55, 1024, 768), PlacementLogSize, 0, {},
         QRect(36, 55, 654, 343), false, false},
        // Kept on a lower screen as a whole.
        {"1600x800 recorder", QRect(0, 0, 1600, 800), PlacementMain, PlacementRecorderSize, 383, {}, QRect(1034, 359, 566, 441),
         false, false},
        // Nowhere clear of the device list: right of it, behind the main
        // window.
        {"800x600", QRect(0, 0, 800, 600), PlacementMain, PlacementLogSize, 0, {}, QRect(180, 55, 654, 343), false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.screen);
        WindowPlacement::Placed const placed = WindowPlacement::Place(c.area, c.main, PlacementDeviceList, c.size, c.below, c.others);
        EXPECT_EQ(placed.frame, c.frame);
        EXPECT_EQ(placed.beside, c.beside);
        EXPECT_EQ(placed.behindMain, c.behind);
        // Never over the device list.
        EXPECT_FALSE(placed.frame.intersects(QRect(c.main.left(), c.main.top(), PlacementDeviceList, c.main.height())));
    }
}

TEST(WindowPlacementTest, TheRecorderAvoidsTheLogWindowWhereItCoversNoLessOfTheMainWindow)
{
    QRect const area(0, 0, 1280, 1024);
    WindowPlacement::Placed const log = WindowPlacement::Place(area, PlacementMain, PlacementDeviceList, PlacementLogSize, 0);
    WindowPlacement::Placed const recorder =
        WindowPlacement::Place(area, PlacementMain, PlacementDeviceList, PlacementRecorderSize, PlacementLogSize.height() + 40, {log.frame});
    WindowPlacement::Placed const alone =
        WindowPlacement::Place(area, PlacementMain, PlacementDeviceList, PlacementRecorderSize, PlacementLogSize.height() + 40);
    auto covered = [](QRect const& a, QRect const& b) {
        QRect const common = a.intersected(b);
        return common.isEmpty() ? 0 : common.width() * common.height();
    };
    EXPECT_LT(covered(recorder.frame, log.frame), covered(alone.frame, log.frame));
    EXPECT_TRUE(area.contains(recorder.frame));
    EXPECT_FALSE(recorder.frame.intersects(QRect(0, 55, PlacementDeviceList, 768)));
}
