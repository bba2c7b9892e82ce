// The container's input: dropped text, the wheel in lines, and which of its
// declared events its user handles; and the rectangle that holds controls.
#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

using namespace ravik;

class EventPane : public DesktopContainer {
public:
    EventPane() : DesktopContainer(300, 200) { declareEvent(QStringLiteral("Chosen"), Chosen); }
    Event<bool(int)> Chosen;
};

class ContainerTest : public qvtest::QtTest {
protected:
    ContainerTest()
    {
        window = DesktopWindow::Implicit<DesktopWindow>();
        pane = std::make_shared<EventPane>();
        pane->EmbedWithin(*window, 10, 10, 300, 200);
    }

    // Drags the data over the pane and drops it; whether it was taken.
    bool drop(QMimeData const& data)
    {
        QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->widget(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(30, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->widget(), &event);
        return event.isAccepted();
    }

    // Turns the wheel by that many units (120 a notch); whether the pane
    // used it.
    bool wheel(int units)
    {
        QWheelEvent event(QPointF(20, 25), pane->widget()->mapToGlobal(QPointF(20, 25)), QPoint(), QPoint(0, units),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane->widget(), &event);
        return event.isAccepted();
    }

    std::shared_ptr<DesktopWindow> window;
    std::shared_ptr<EventPane> pane;
};

TEST_F(ContainerTest, TakesDroppedTextOnlyOnceRegisteredAndNoFiles)
{
    QStringList dropped;
    pane->DropObject.AddHandler([&](DragItem& item, DragItem::Types action, int x, int y) {
        dropped << QStringLiteral("%1 %2 %3,%4").arg(item.Text()).arg(int(action)).arg(x).arg(y);
    });
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(drop(text));
    pane->AcceptTextDrop();
    EXPECT_TRUE(drop(text));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/f.txt"))});
    file.setText(QStringLiteral("/tmp/f.txt"));
    EXPECT_FALSE(drop(file));
    QMimeData raw;
    raw.setData(QStringLiteral("application/octet-stream"), "abc");
    EXPECT_FALSE(drop(raw));
    EXPECT_EQ(dropped, QStringList({"hello 1 30,40"}));
}

TEST_F(ContainerTest, TheWheelCountsLinesAndGoesOnWhenUnused)
{
    std::vector<int> lines;
    bool use = true;
    pane->MouseWheel.AddHandler([&](int x, int y, int dx, int dy) {
        EXPECT_EQ(x, 20);
        EXPECT_EQ(y, 25);
        EXPECT_EQ(dx, 0);
        lines.push_back(dy);
        return use;
    });
    int const perNotch = QApplication::wheelScrollLines();
    EXPECT_TRUE(wheel(-120));
    EXPECT_TRUE(wheel(120));
    // A fine wheel adds up its small steps to whole lines.
    int const step = 120 / perNotch;
    EXPECT_TRUE(wheel(-step / 2));
    EXPECT_TRUE(wheel(-step / 2));
    EXPECT_EQ(lines, (std::vector<int>{perNotch, -perNotch, 1}));
    use = false;
    EXPECT_FALSE(wheel(-120));
}

TEST_F(ContainerTest, IsEventImplementedAnswersForDeclaredEventsOnly)
{
    EXPECT_FALSE(pane->IsEventImplemented("Chosen"));
    pane->Chosen.AddHandler([](int) { return true; });
    EXPECT_TRUE(pane->IsEventImplemented("chosen"));
    EXPECT_FALSE(pane->IsEventImplemented("Resizing"));
}

TEST_F(ContainerTest, ARectangleHoldsControlsThatFollowItsEdges)
{
    auto shape = std::make_shared<DesktopRectangle>();
    shape->SetBounds(20, 20, 100, 60);
    shape->CornerSize(20);
    shape->FillColor(Color(0x606060));
    shape->BorderColor(Color(0xFF000000));
    pane->AddControl(shape);
    auto inner = std::make_shared<DesktopContainer>(80, 40);
    inner->LockLeft(true);
    inner->LockTop(true);
    inner->LockRight(true);
    inner->SetBounds(10, 10, 80, 40);
    shape->AddControl(inner);
    EXPECT_EQ(inner->Window(), window.get());
    shape->Width(150);
    EXPECT_EQ(inner->Width(), 130);
    EXPECT_EQ(inner->Left(), 10);

    QImage const image = shape->widget()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(75, 5)), QColor(0x60, 0x60, 0x60));
    // The rounded corner shows what lies behind, not the fill.
    EXPECT_NE(QColor(image.pixel(0, 0)), QColor(0x60, 0x60, 0x60));
}

