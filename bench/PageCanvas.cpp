// The page canvas beside plain Qt, offscreen, in one run:
// - an 800 x 480 page of 200 elements (texts, buttons, shapes with and
//   without gradients, lines, and images of a 400 x 400 picture) painted
//   through the canvas at magnify 1 and 2, beside one QPainter drawing the
//   same elements at the same zoom onto a QImage;
// - one element of that page dragged by 100 pointer steps, each painted,
//   beside one plain frame.
// Prints the medians, the ratio and its goal; fails when a frame of the
// canvas comes out empty.

#include "designer/core/FileTypes.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Picture.h"
#include "bench/SideBySide.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times one page painted two ways, by the designer's canvas and by a bare QPainter, and compares
// the medians. A single project built in memory feeds both sides, so they draw the same element
// data and see the same changes to it. One pane is set up once and reused: it is zoomed and
// repainted for two frame comparisons, then driven by synthetic mouse events for the drag. The
// exit code tells only whether the canvas showed its page and the drag moved its element; the
// measured ratio does not enter into it.
constexpr int PageWidth = 800;
constexpr int PageHeight = 480;
// Fills the grid that design() lays out: 20 columns of 40 make the width of 800, and 10 rows of 48
// make the height of 480. compareDrag() picks index 42, so the count has to stay above that.
constexpr int Elements = 200;
// An odd count, so one sample lies exactly in the middle once sorted.
constexpr int Frames = 41;
// Has to stay even: the last move then lies 3 to the right of the press, which is the shift
// compareDrag() checks for.
constexpr int DragSteps = 100;

using qvbench::median;
using qvbench::millis;
using qvbench::report;

QColor qcolor(ravik::Color c)
{
    return c.toQColor();
}

std::shared_ptr<ravik::Picture> picture()
{
    QImage image(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / 400, y * 255 / 400, 128));
    return std::make_shared<ravik::Picture>(image);
}

// Twenty columns of ten rows, eight kinds in turn.
std::shared_ptr<CPageProject> design()
{
    auto project = std::make_shared<CPageProject>();
    project->width = PageWidth;
    project->height = PageHeight;
    project->widthScreen = PageWidth;
    project->heightScreen = PageHeight;
    project->designerType = QStringLiteral("Display");
    auto page = std::make_shared<CPage>();
    page->name = QStringLiteral("Bench");
    std::shared_ptr<ravik::Picture> const shared = picture();
    // The tests on i % 8 below rely on this order: 3 is the second Rectangle, 4 the Oval and 7 the
    // Image. plainFrame() dereferences backImage for each Image, so moving that entry without its
    // test would leave a null pointer there.
    char const* const kinds[] = {"Text", "Button", "Rectangle", "Rectangle", "Oval", "RoundRectangle", "Line", "Image"};
    for (int i = 0; i < Elements; ++i) {
        auto e = std::make_shared<CPageElement>();
        e->type = QString::fromLatin1(kinds[i % 8]);
        // Element 42 falls in column 2, row 2, so its left is 2 * 40 + 2 = 82 and its top 2 * 48 +
        // 2 = 98. At 36 by 42 in a cell of 40 by 48, no element overlaps its neighbours at the
        // start.
        e->left = (i % 20) * 40 + 2;
        e->top = (i / 20) * 48 + 2;
        e->width = 36;
        e->height = 42;
        e->textFont = QStringLiteral("DejaVu Sans");
        e->textValue = QStringLiteral("T%1").arg(i);
        e->backColor = ravik::Color::RGB((i * 37) % 256, (i * 91) % 256, 200);
        if (i % 8 == 3)
            e->gradient = QStringLiteral("Linear");
        if (i % 8 == 4)
            e->gradient = QStringLiteral("Radial C");
        if (i % 8 == 7)
            e->backImage = shared;
        page->arrayElements.push_back(e);
    }
    project->pages.push_back(page);
    return project;
}

QBrush gradientOf(CPageElement const& e, QRectF const& box)
{
    QGradientStops const stops = {{0.0, qcolor(e.colorLow)}, {0.5, qcolor(e.colorMid)}, {1.0, qcolor(e.colorHigh)}};
    if (e.gradient == QLatin1String("Linear")) {
        QLinearGradient linear(box.topLeft(), box.bottomRight());
        linear.setStops(stops);
        return linear;
    }
    // The radius is the whole shorter side, not half of it. For a box of 36 by 42 the left and
    // right edges lie 18 from the centre, at 18 / 36 = 0.5, which is the middle stop.
    QRadialGradient radial(box.center(), std::min(box.width(), box.height()));
    radial.setStops(stops);
    return radial;
}

// The same page with one painter: the zoom as the painter's scale, texts
// clipped to their boxes, pictures scaled by the painter.
QImage plainFrame(CPageProject const& project, double magnify)
{
    QImage image(int(PageWidth * magnify), int(PageHeight * magnify), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(magnify, magnify);
    p.fillRect(QRectF(0, 0, PageWidth, PageHeight), Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    for (auto const& element : project.pages[0]->arrayElements) {
        CPageElement const& e = *element;
        QRectF const box(e.left, e.top, e.width, e.height);
        p.setPen(QPen(qcolor(e.borderColor), 1));
        if (e.type == QLatin1String("Text") || e.type == QLatin1String("Button")) {
            // Saved so that the clip, pen and brush set for this box do not carry over to the next
            // element.
            p.save();
            p.setClipRect(box);
            if (e.type == QLatin1String("Button")) {
                p.setBrush(qcolor(e.backColor));
                p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), e.radius / 2.0, e.radius / 2.0);
            } else {
                p.setBrush(Qt::NoBrush);
                // The inset of half a unit keeps the outline of width 1 inside the box, where the
                // clip does not cut it, and on whole pixels: a left of 2 gives a line from 2 to 3,
                // or from 4 to 6 at magnify 2.
                p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            p.setPen(qcolor(e.foreColor));
            p.drawText(QPointF(box.left() + 6, box.top() + 20), e.textValue);
            p.restore();
        } else if (e.type == QLatin1String("Line")) {
            p.drawLine(box.topLeft(), box.bottomRight());
        } else if (e.type == QLatin1String("Image")) {
            p.drawImage(box, e.backImage->image());
            // The brush of an earlier shape is still set here. Element 7, for one, follows the
            // filled round rectangle 5, and without this its outline would be filled over the
            // picture.
            p.setBrush(Qt::NoBrush);
            p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            p.setBrush(e.gradient.isEmpty() ? QBrush(qcolor(e.backColor)) : gradientOf(e, box));
            if (e.type == QLatin1String("Oval"))
                p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
            else if (e.type == QLatin1String("RoundRectangle"))
                p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), e.radius / 2.0, e.radius / 2.0);
            else
                p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    return image;
}

struct Canvas {
    std::shared_ptr<ravik::DesktopWindow> window;
    std::shared_ptr<CPane> pane;
};

// Set up as the page designer sets up its canvas, the page shown.
Canvas canvasFor(std::shared_ptr<CPageProject> const& project)
{
    Canvas c;
    c.window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
    // Twice the page, so that the pane still fits whole at magnify 2, the largest zoom used.
    c.window->Width(PageWidth * 2);
    c.window->Height(PageHeight * 2);
    c.pane = c.window->NewControl<CPane>(QStringLiteral("Pane"), 0, 0, PageWidth, PageHeight);
    c.pane->Init(QStringLiteral("Display"));
    c.pane->pageProject = project;
    c.pane->isEdit = true;
    c.pane->AcceptTextDrop();
    c.window->Show();
    QCoreApplication::processEvents();
    c.pane->Reset();
    c.pane->selectedPageIndex = 0;
    c.pane->presentPage = project->pages[0];
    return c;
}

// The designer sizes its canvas to the page at the zoom.
void zoom(Canvas& canvas, double magnify)
{
    canvas.pane->magnify = magnify;
    canvas.pane->SetBounds(0, 0, int(PageWidth * magnify), int(PageHeight * magnify));
    // Handles the events of the resize now, so that they do not fall into the first timed frame.
    QCoreApplication::processEvents();
}

bool compareFrames(Canvas& canvas, CPageProject const& project, double magnify)
{
    zoom(canvas, magnify);
    std::vector<double> ours;
    std::vector<double> anchor;
    bool drawn = true;
    for (int frame = 0; frame < Frames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        canvas.pane->Refresh(true);
        ours.push_back(millis(timer));
        // Checked after the time is taken, so the check costs the canvas nothing. At magnify 2 the
        // picture must be 1600 wide; one missing or wrongly sized picture keeps the result false
        // for the rest of the run.
        drawn = drawn && canvas.pane->pagePicture && canvas.pane->pagePicture->Width() == int(PageWidth * magnify);

        // Both sides are timed in turn within each pass, so a slow spell of the machine weighs on
        // both.
        timer.start();
        QImage const plain = plainFrame(project, magnify);
        anchor.push_back(millis(timer));
        drawn = drawn && !plain.isNull();
    }
    char what[64];
    std::snprintf(what, sizeof what, "200 elements painted at magnify %g", magnify);
    report(what, median(ours), median(anchor), 2);
    if (!drawn)
        std::printf("  a frame of the canvas came out without its page\n");
    return drawn;
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    // The second button argument is the state after the event: none held after a release, the left
    // one held otherwise.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent runs the handler before it returns, so its work counts in the caller's timing and
    // the event can live on the stack.
    QApplication::sendEvent(widget, &event);
}

bool compareDrag(Canvas& canvas, CPageProject const& project)
{
    // At magnify 1 widget and page coordinates agree, so the press point can be taken straight
    // from the element.
    zoom(canvas, 1);
    std::vector<double> ours;
    std::vector<double> anchor;
    CPageElement const& dragged = *project.pages[0]->arrayElements[42];
    QWidget* widget = canvas.pane->widget();
    bool moved = true;
    for (int turn = 0; turn < 5; ++turn) {
        // Cleared each turn, so that finding 42 selected afterwards proves this turn's press hit
        // the element.
        canvas.pane->selectedElementIndex = -1;
        // Read anew each turn, as the element stays where the last drag left it: 82, 85, 88, 91,
        // 94. From the third turn it reaches over element 43, which starts at 122, but the press
        // at left + 10 is at most 104 and hits only element 42.
        QPoint const start(int(dragged.left) + 10, int(dragged.top) + 10);
        std::int64_t const left = dragged.left;
        QElapsedTimer timer;
        timer.start();
        mouse(widget, QEvent::MouseButtonPress, start);
        for (int step = 1; step <= DragSteps; ++step) {
            mouse(widget, QEvent::MouseMove, start + QPoint(step % 2 == 0 ? 3 : -3, step % 3));
            // The move asked for a paint; it happens now.
            QCoreApplication::processEvents();
        }
        mouse(widget, QEvent::MouseButtonRelease, start);
        ours.push_back(millis(timer) / DragSteps);
        // Step 100 is even and moves to start + 3, hence the 3. The release is sent at the start
        // point and must not pull the element back.
        moved = moved && dragged.left == left + 3 && canvas.pane->selectedElementIndex == 42;

        timer.start();
        QImage const plain = plainFrame(project, 1);
        anchor.push_back(millis(timer));
    }
    report("one element dragged, per painted step", median(ours), median(anchor), 2);
    if (!moved)
        std::printf("  the drag did not move the element\n");
    return moved;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, since Qt chooses its platform plugin when that is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    qvbench::addDejaVuFonts();
    RegisterPageModel();
    std::shared_ptr<CPageProject> const project = design();
    Canvas canvas = canvasFor(project);
    qvbench::printHead("canvas", "plain Qt");
    bool const one = compareFrames(canvas, *project, 1);
    bool const two = compareFrames(canvas, *project, 2);
    // Runs last because it changes the shared page, shifting element 42 by 15 in all. Each result
    // has its own variable, so a failed comparison does not keep the later ones from running.
    bool const drag = compareDrag(canvas, *project);
    return one && two && drag ? 0 : 1;
}
