// Drags started from a control: what a scripted start records, what the
// item carries to a drop target, and the mouse button state a handler reads
// while a press is delivered.
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Drags.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"

#include <QMimeData>
#include <QTest>

using namespace ravik;

class DragsTest : public qvtest::QtTest {
protected:
    DragsTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        canvas = window->NewControl<DesktopCanvas>("Canvas", 10, 10, 64, 64);
    }

    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<DesktopCanvas> canvas;
};

TEST_F(DragsTest, AScriptedDragIsRecordedWithItsSourceRectanglePicturesAndData)
{
    auto picture = std::make_shared<Picture>(64, 64);
    {
        // The item lives only in this block, so what is checked below is the record that Drag
        // left, not the item itself.
        DragItem item(*canvas, -22, 18, 64, 64);
        item.Picture(picture);
        item.DragPicture(picture);
        // Empty data on purpose: a type that is present without bytes must stay different from a
        // type that is absent.
        item.RawData(QStringLiteral("CAPS"), QByteArray());
        item.Drag();
    }
    ASSERT_EQ(Drags::Started().size(), 1u);
    DragItem const& started = Drags::Started()[0];
    EXPECT_EQ(started.Source(), canvas);
    EXPECT_EQ(started.DragRect(), QRect(-22, 18, 64, 64));
    EXPECT_EQ(started.Picture(), picture);
    EXPECT_EQ(started.DragPicture(), picture);
    // Stored as CAPS and asked for as caps: the type name is matched without regard to case.
    EXPECT_TRUE(started.RawDataAvailable(QStringLiteral("caps")));

    // The drop target sees the data, empty raw data included, and the picture.
    DragItem const dropped = DragItem::fromMimeData(*started.toMimeData());
    EXPECT_TRUE(dropped.RawDataAvailable(QStringLiteral("CAPS")));
    EXPECT_EQ(dropped.RawData(QStringLiteral("CAPS")), QByteArray());
    EXPECT_TRUE(dropped.PictureAvailable());
    // The source control does not travel with the mime data, so an item rebuilt from it has none.
    EXPECT_EQ(dropped.Source(), nullptr);

    // Ending the script also empties the record. It is begun again so that the test leaves
    // scripting switched on, as it was when the drag above was recorded.
    Drags::EndScript();
    EXPECT_FALSE(Drags::Scripted());
    EXPECT_TRUE(Drags::Started().empty());
    Drags::BeginScript();
}

TEST_F(DragsTest, ACanvasPressReportsWhereAndTheButtonIsDownWhileItIsDelivered)
{
    std::vector<QString> presses;
    canvas->MouseDown.AddHandler([&](DesktopCanvas& pressed, int x, int y) {
        // The button state is read inside the handler, while the press is being delivered, and
        // shows as 1 in the text when it is down.
        presses.push_back(QStringLiteral("%1 %2,%3 %4").arg(pressed.Name()).arg(x).arg(y).arg(IsMouseButtonDown()));
        return false;
    });
    QTest::mousePress(canvas->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 50));
    QTest::mouseRelease(canvas->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 50));
    // Comparing the whole vector also checks that the press arrived once. The canvas sits at 10,10
    // in its window, yet the handler gets 10,50, the point within the canvas.
    EXPECT_EQ(presses, std::vector<QString>{QStringLiteral("Canvas 10,50 1")});
    EXPECT_FALSE(IsMouseButtonDown());
}
