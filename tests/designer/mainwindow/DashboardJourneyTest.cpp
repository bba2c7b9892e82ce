// A dashboard design run from File > Open Dashboard with the device double
// linked: the page shows the double's live value as it changes, a bound
// shape stretches with it, a live text whose value never comes turns its
// error colour, and a page button changes page.
#include "designer/app/Commands.h"
#include "designer/monitor/winDashboard.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/pagedesign/PageDesigns.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QElapsedTimer>
#include <QImage>

#include <cstdlib>

class DashboardJourneyTest : public AppWithDeviceDouble {
protected:
    DashboardJourneyTest() { CPane::ErrorTimeoutMs = 600; }
    ~DashboardJourneyTest() override { CPane::ErrorTimeoutMs = 5000; }

    // Sets the double's adc1 variable and fetches the double's values, as
    // the main window's read does; the answer passes the runners.
    bool levelOnDouble(int level)
    {
        std::string const script = "{drv.adc1.var.level = " + std::to_string(level) + "; return(1);}";
        if (!device->run(script))
            return false;
        return roundTrip()
               && Commands::TextOf(Commands::MirrorValue(key(), {"drv", "adc1", "var", "level"}))
                      == QString::number(level);
    }

    QString key() const { return QString::fromStdString(device->deviceKey()); }

    static std::shared_ptr<winDashboard> openRunner()
    {
        for (auto const& window : ravik::DesktopWindow::Windows())
            if (auto runner = std::dynamic_pointer_cast<winDashboard>(window); runner && !runner->IsClosed())
                return runner;
        return nullptr;
    }

    // The design: on "Main" a live text, a stretching rectangle, a moving
    // oval with a gradient, a text whose value never comes, a log, a
    // slider, a video placeholder and a button to "Second".
    std::shared_ptr<CPageProject> design()
    {
        auto project = PageDesigns::design(QStringLiteral("Dashboard"), {"Main", "Second"}, 480, 320);
        CPage& main = *project->pages[0];
        auto bind = [&](CPageElement& element, char const* variable) {
            PageDesigns::bind(element, key(), QStringLiteral("adc1"), QLatin1String(variable));
        };
        liveText = PageDesigns::add(main, QStringLiteral("Text"), 300, 20, 150, 30);
        bind(*liveText, "level");
        liveText->errorTimeout = 1;
        auto stretch = PageDesigns::add(main, QStringLiteral("Rectangle"), 10, 10, 20, 20);
        bind(*stretch, "level");
        stretch->moveDirection = QStringLiteral("Expand C");
        stretch->moveMax = 100;
        stretch->backColor = ravik::Color::RGB(0, 160, 0);
        auto oval = PageDesigns::add(main, QStringLiteral("Oval"), 10, 200, 60, 60);
        bind(*oval, "level");
        oval->moveDirection = QStringLiteral("Move R");
        oval->moveMax = 100;
        oval->gradient = QStringLiteral("Radial C");
        auto silent = PageDesigns::add(main, QStringLiteral("Text"), 300, 60, 150, 30);
        bind(*silent, "never");
        silent->textValue = QStringLiteral("no value");
        silent->errorTimeout = 1;
        auto log = PageDesigns::add(main, QStringLiteral("Log"), 160, 110, 150, 80);
        log->textValue = QStringLiteral("started");
        auto slider = PageDesigns::add(main, QStringLiteral("Slider"), 160, 210, 140, 24);
        slider->value = 30;
        PageDesigns::add(main, QStringLiteral("Video"), 330, 110, 120, 90);
        auto button = PageDesigns::add(main, QStringLiteral("Button"), 330, 240, 120, 40);
        button->textValue = QStringLiteral("Second");
        button->action = QStringLiteral("goToPage");
        button->actionParameters = QStringLiteral("second");
        return project;
    }

    // Whether some pixel of the box shows the colour, up to antialiasing.
    static bool inked(ravik::Picture const& page, QRect const& box, QColor const& colour)
    {
        QImage const image = page.image();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                QColor const c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                    && std::abs(c.blue() - colour.blue()) < 40)
                    return true;
            }
        return false;
    }

    // Opens the design with File > Open Dashboard; the runner's canvas.
    std::shared_ptr<winDashboard> run(std::shared_ptr<CPageProject> const& project)
    {
        auto const file = std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("plant.dash")));
        PageDesigns::writeDesign(file->NativePath(), project);
        ravik::Dialogs::QueueFileAnswer(file);
        qvtest::chooseMenuEntry(*main, QStringLiteral("FileOpenDashboard"));
        if (!endToEndUntil([&] { return openRunner() != nullptr; }))
            return nullptr;
        return openRunner();
    }

    bool linkDouble()
    {
        if (!startDouble())
            return false;
        devices().SelectedRowIndex(deviceRow());
        return chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"});
    }

    std::shared_ptr<CPageElement> liveText;
};

TEST_F(DashboardJourneyTest, ARunningDashboardFollowsTheDoubleAndItsButtonChangesPage)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(linkDouble());
    ASSERT_TRUE(levelOnDouble(50));

    auto const runner = run(design());
    ASSERT_TRUE(runner);
    ASSERT_TRUE(runner->Visible());
    ASSERT_TRUE(qvtest::activate(runner->widget()));
    CPane& canvas = *runner->Pane();
    ASSERT_TRUE(canvas.presentPage);
    EXPECT_EQ(canvas.presentPage->name, "Main");
    // The runner has its own copy of the design, read from the file.
    std::shared_ptr<CPageElement> const shownText = canvas.presentPage->arrayElements[0];

    ASSERT_TRUE(endToEndUntil([&] { return shownText->textValue == "50"; }));
    // The rectangle at (10, 10, 20, 20) stretched by 50 on each side.
    ASSERT_TRUE(endToEndUntil([&] {
        return canvas.pagePicture && canvas.pagePicture->image().pixelColor(75, 75) == QColor(0, 160, 0);
    }));

    ASSERT_TRUE(levelOnDouble(20));
    EXPECT_TRUE(endToEndUntil([&] { return shownText->textValue == "20"; }));
    EXPECT_TRUE(endToEndUntil([&] {
        QImage const page = canvas.pagePicture->image();
        return page.pixelColor(45, 45) == QColor(0, 160, 0) && page.pixelColor(75, 75) != QColor(0, 160, 0);
    }));

    // The text whose value never comes turns its error colour by itself.
    std::shared_ptr<CPageElement> const silent = canvas.presentPage->arrayElements[3];
    EXPECT_TRUE(endToEndUntil([&] { return silent->isError; }));
    qvtest::screenshot(runner->widget(), QStringLiteral("dashboard-runner-page"));

    qvtest::click(canvas.widget(), QPoint(390, 260));
    EXPECT_TRUE(endToEndUntil([&] { return canvas.presentPage == canvas.pageProject->pages[1]; }));
    EXPECT_EQ(canvas.presentPage->name, "Second");
}

TEST_F(DashboardJourneyTest, ALiveTextTurnsItsErrorColourWhenTheDoublesValuesStopAndBackWhenTheyResume)
{
    CPane::ErrorTimeoutMs = 5000;
    ASSERT_TRUE(started);
    ASSERT_TRUE(linkDouble());
    int level = 1;
    ASSERT_TRUE(levelOnDouble(level));
    auto project = design();
    liveText->foreColor = ravik::Color::RGB(0, 0, 255);
    liveText->colorError = ravik::Color::RGB(255, 0, 0);
    liveText->textSize = 20;
    auto const runner = run(project);
    ASSERT_TRUE(runner);
    CPane& canvas = *runner->Pane();
    std::shared_ptr<CPageElement> const shown = canvas.presentPage->arrayElements[0];
    QRect const textBox(302, 22, 146, 26);
    auto shows = [&](QColor const& colour) { return canvas.pagePicture && inked(*canvas.pagePicture, textBox, colour); };

    // A new value every second for 8 seconds keeps the text's own colour.
    QElapsedTimer clock;
    QElapsedTimer sinceValue;
    clock.start();
    while (clock.elapsed() < 8000) {
        ASSERT_TRUE(levelOnDouble(++level));
        sinceValue.start();
        ASSERT_TRUE(endToEndUntil([&] { return shown->textValue == QString::number(level); }));
        EXPECT_FALSE(shown->isError) << clock.elapsed() << " ms";
        EXPECT_TRUE(shows(QColor(0, 0, 255)));
        EXPECT_FALSE(shows(QColor(255, 0, 0)));
        endToEndUntil([] { return false; }, std::chrono::milliseconds(1000));
    }

    // The values stop: within 6 seconds the text shows its error colour.
    ASSERT_TRUE(endToEndUntil([&] { return shows(QColor(255, 0, 0)); }, std::chrono::milliseconds(6000)));
    EXPECT_GE(sinceValue.elapsed(), 4500) << "not before the watch's 5 seconds";
    EXPECT_TRUE(shown->isError);

    // They come again: its own colour is back.
    ASSERT_TRUE(levelOnDouble(++level));
    EXPECT_TRUE(endToEndUntil([&] { return shows(QColor(0, 0, 255)) && !shows(QColor(255, 0, 0)); }));
    EXPECT_FALSE(shown->isError);
}
