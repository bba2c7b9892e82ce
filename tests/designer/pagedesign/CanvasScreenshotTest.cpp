// Screenshots of the canvas for a reviewer: a display page with each kind
// the canvas draws, a selection and the grid at magnify 1 and 2, and a
// dashboard page running with live values.
#include "tests/designer/pagedesign/PageCanvasFixture.h"

#include "designer/core/Globals.h"
#include "engine/host/pmain.h"
#include "tests/support/TestEngine.h"
#include "tests/support/qt/Screenshot.h"

#include <QFileInfo>

namespace {

// A test picture with ten vertical stripes, each 40 pixels wide. The hue rises by 36 per stripe,
// from 0 at the left to 324 at the right, and brightness falls from 230 in the top row to 131 in
// the bottom one (399 / 4 is 99).
std::shared_ptr<ravik::Picture> stripes()
{
    QImage image(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixelColor(x, y, QColor::fromHsv((x / 40) * 36 % 360, 160, 230 - y / 4));
    return std::make_shared<ravik::Picture>(image);
}

} // namespace

class CanvasScreenshotTest : public PageCanvasTest {
protected:
    // Adds eight elements in a fixed order that the display test relies on for its selection
    // index. They end at y 220 and x 310, so they fit a 320 by 240 page and leave room below on a
    // taller one.
    void fill(CPage& page)
    {
        auto text = add(page, QStringLiteral("Text"), 10, 10, 140, 26);
        text->textValue = QStringLiteral("Temperature");
        text->textSize = 16;
        auto button = add(page, QStringLiteral("Button"), 170, 10, 90, 30);
        button->textValue = QStringLiteral("Start");
        button->backColor = ravik::Color::RGB(200, 230, 255);
        button->radius = 12;
        auto rect = add(page, QStringLiteral("Rectangle"), 10, 60, 80, 60);
        rect->gradient = QStringLiteral("Linear");
        auto round = add(page, QStringLiteral("RoundRectangle"), 100, 60, 80, 60);
        round->backColor = ravik::Color::RGB(255, 220, 150);
        round->radius = 24;
        auto oval = add(page, QStringLiteral("Oval"), 190, 60, 70, 60);
        oval->gradient = QStringLiteral("Radial C");
        auto line = add(page, QStringLiteral("Line"), 10, 140, 120, 40);
        line->borderWidth = 3;
        line->borderColor = ravik::Color::RGB(200, 0, 0);
        auto image = add(page, QStringLiteral("Image"), 150, 140, 80, 80);
        // The 400 by 400 picture goes into an 80 by 80 element, so the canvas has to fit it to a
        // different size.
        image->backImage = stripes();
        auto video = add(page, QStringLiteral("Video"), 240, 140, 70, 50);
        video->backColor = ravik::Color::RGB(230, 230, 230);
    }
};

TEST_F(CanvasScreenshotTest, ADisplayPageWithItsKindsASelectionAndTheGrid)
{
    for (double magnify : {1.0, 2.0}) {
        // Each pass gets a new page, so the elements of the first pass do not pile up under those
        // of the second.
        auto page = designer(QStringLiteral("Display"), 320, 240, magnify, 10);
        fill(*page);
        // Counting from zero in the order fill() adds them, 4 is the oval.
        canvas->selectedElementIndex = 4;
        // Coordinates appear only in the picture at magnify 1, so the two files show the canvas
        // with and without them.
        canvas->showCoordinates = magnify == 1.0;
        QString const path =
            qvtest::screenshot(window->widget(), QStringLiteral("page-canvas-display-magnify-%1").arg(int(magnify)));
        // Only the existence of a non-empty file is checked; how the page looks is left to whoever
        // opens it.
        EXPECT_GT(QFileInfo(path).size(), 0);
        ASSERT_NE(canvas->pagePicture, nullptr);
        // The page picture is made in magnified pixels, so the 320 wide page gives 320 at magnify
        // 1 and 640 at magnify 2.
        EXPECT_EQ(canvas->pagePicture->Width(), int(320 * magnify));
    }
}

TEST_F(CanvasScreenshotTest, ADashboardPageRunningWithLiveValues)
{
    qvtest::TestEngine engine;
    Globals::qvGlobals = RI20::GlobalData();
    // The path has to agree with the device, driver and variable names given to the live text
    // further down, or that text finds no value.
    qv2core::System::globalVals["dev"]["lab_esp"]["drv"]["adc"]["var"]["temp"] = 21.5;
    auto project = std::make_shared<CPageProject>();
    project->width = 640;
    project->height = 480;
    project->designerType = QStringLiteral("Dashboard");
    project->pages.push_back(std::make_shared<CPage>());
    CPage& page = *project->pages[0];
    page.backColor = ravik::Color::RGB(245, 248, 255);
    page.borderWidth = 2;
    fill(page);
    // Starts at y 260, below what fill() draws, so the live value does not overlap it.
    auto live = add(page, QStringLiteral("Text"), 10, 260, 200, 40);
    live->device = QStringLiteral("lab_esp");
    live->driver = QStringLiteral("adc");
    live->variable = QStringLiteral("temp");
    live->textSize = 28;
    live->textAlignment = 2;
    dashboard(project);
    QString const path = qvtest::screenshot(window->widget(), QStringLiteral("page-canvas-dashboard-running"));
    EXPECT_GT(QFileInfo(path).size(), 0);
    // No paint is asked for by name here, so the value reaches the text while the window is shown
    // and captured; 21.5 appears with its two decimals.
    EXPECT_EQ(live->textValue, "21.50");
    // The global would otherwise outlive the local engine and still refer to its tree when a later
    // test runs.
    Globals::qvGlobals.reset();
}
