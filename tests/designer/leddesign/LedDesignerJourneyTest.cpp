// The LED designer as a user meets it: opened from the main window's
// Designer > Pixel, two LEDs painted with clicks on the canvas, a layer
// added, the frame added to the sequencer, and the window closed (also
// under Xvfb).

#include "tests/designer/leddesign/LedDesignerTestSupport.h"

#include "ravik/ui/PagePanel.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

namespace {

using LedDesignerJourneyTest = LedDesignerAppTest;

TEST_F(LedDesignerJourneyTest, DesignerPixelThenPaintTwoLedsThenAddALayerThenAddToSequencerThenClose)
{
    ASSERT_TRUE(started);
    std::shared_ptr<winQVDesigner> const main = mainWindow();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    qvtest::chooseMenuEntry(*main, QStringLiteral("DesignerPixel"));
    qvtest::flushEvents();
    led = openDesigner();
    ASSERT_TRUE(led);
    ASSERT_TRUE(qvtest::activate(led->widget()));
    EXPECT_TRUE(led->widget()->isVisible());
    EXPECT_EQ(led->Width(), 968);
    EXPECT_EQ(led->Height(), 558);
    // Every control lies inside the window at its first size.
    led->ForEachControl([&](ravik::DesktopUIControl& control) {
        if (control.Parent() == led.get() && control.Width() > 0) {
            EXPECT_LE(control.Left() + control.Width(), 968) << control.Name().toStdString();
            EXPECT_LE(control.Top() + control.Height(), 558) << control.Name().toStdString();
        }
    });

    // Two LEDs of the first frame's layer, each painted from the panel.
    selectLayer(QStringLiteral("Frame 0"), 0);
    ravik::Dialogs::QueueColorAnswer(ravik::Color(0xFF0000));
    qvtest::click(pane().widget(), QPoint(20, 20));
    ravik::Dialogs::QueueColorAnswer(ravik::Color(0x0000FF));
    qvtest::click(pane().widget(), QPoint(20 + 22 * 3, 20 + 22 * 2));
    qvtest::flushEvents();
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(cells(*layer(2, 0).gridPixel), (QStringList{"0,0=ff0000", "2,3=ff"}));

    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add Layer")));
    EXPECT_EQ(rows(frames()), (QStringList{"Layout", "Background", "Frame 0", "  Layer 0", "  Layer 1"}));
    qvtest::screenshot(led->widget(), QStringLiteral("led-designer-tree"));

    frame(2).visible = true;
    frames().SelectedRowIndex(rowOf(frames(), QStringLiteral("Frame 0")));
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Add to Sequencer")));
    sequencer().RowExpandedAt(0, true);
    EXPECT_EQ(rows(sequencer()), (QStringList{"untitled", "  Frame 0"}));
    EXPECT_EQ(design().arraySequences[0]->arrayFrames[0]->gridPixel->PixelCount(), 2);
    sequencer().SelectedRowIndex(1);
    qvtest::flushEvents();
    qvtest::screenshot(led->widget(), QStringLiteral("led-designer-sequencer"));

    frames().SelectedRowIndex(0);
    led->PagePanel1()->SelectedPanelIndex(1);
    qvtest::flushEvents();
    qvtest::screenshot(led->widget(), QStringLiteral("led-designer-inspector"));

    led->Close();
    qvtest::flushEvents();
    EXPECT_FALSE(openDesigner());
}

} // namespace
