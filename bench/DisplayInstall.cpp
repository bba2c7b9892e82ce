// A display design installed by the page designer on the device double over
// loopback: four pages with full-screen 320 x 240 backgrounds (76 pieces
// each), one page of 50 elements and two fonts; beside plain engine round
// trips to the double (ReadAll, one after the other) in the same run. The
// application is started offline in a temporary home. Prints the install's
// time, its messages, one round trip and the ratio of the install to
// messages x one round trip (goal: at most 1.5), and how much of the
// install preparing the messages took; fails when the install does not end
// or a picture on the double differs from its blob.
//
// The double keeps its save folder (where every installed macro is stored
// with synced writes) on the memory file system /dev/shm when there is one,
// so that the figure is the install's and not the shared disk's; the
// double syncs as it always does. QV_BENCH_DOUBLE_ON_DISK=1 keeps the folder
// in the usual temporary folder instead.

#include "bench/OffscreenAppBench.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/core/PictureBlob.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/pagedesign/install/InstallSender.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/shell/App.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Picture.h"
#include "tests/support/DeviceDouble.h"
#include "tests/support/DisplayStubs.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

using qvbench::waitUntil;

namespace {

std::shared_ptr<ravik::Picture> background(int seed)
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            image.setPixel(x, y, qRgb((x * seed) & 255, (y * 3 + seed) & 255, (x + y) & 255));
    return std::make_shared<ravik::Picture>(image);
}

// While it lives, temporary folders made by the engine's side (the
// double's save folder among them) go to /dev/shm, unless there is none or
// QV_BENCH_DOUBLE_ON_DISK is set; the temporary folder is the usual one
// again afterwards.
class TemporaryFolderInMemory {
public:
    TemporaryFolderInMemory()
    {
        std::error_code error;
        bool const onDisk = !qEnvironmentVariableIsEmpty("QV_BENCH_DOUBLE_ON_DISK");
        if (onDisk || !std::filesystem::is_directory("/dev/shm", error))
            return;
        if (char const* before = std::getenv("TMPDIR"))
            before_ = before;
        hadBefore_ = std::getenv("TMPDIR") != nullptr;
        ::setenv("TMPDIR", "/dev/shm", 1);
        active_ = true;
    }
    ~TemporaryFolderInMemory()
    {
        if (!active_)
            return;
        if (hadBefore_)
            ::setenv("TMPDIR", before_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderInMemory(TemporaryFolderInMemory const&) = delete;
    TemporaryFolderInMemory& operator=(TemporaryFolderInMemory const&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool hadBefore_ = false;
    std::string before_;
};

struct Probe : MessageHandler {
    bool answered = false;
    bool MessageError(std::shared_ptr<RI20::Message>) override { return answered = true; }
    void MessageReceived(std::shared_ptr<RI20::Message>) override { answered = true; }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qvbench::useOffscreenHome(home);
    ravik::DesktopApplication application(argc, argv);
    qvbench::startBenchHost();

    int failures = 0;
    {
        App app;
        if (!app.Cmd_Open()) {
            std::printf("the application did not start\n");
            return 1;
        }
        qvtest::DoubleOptions options;
        options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
        options.offered = {{"tft", 8221}};
        options.drivers = {{"disp", 8221}};
        // The double's save folder is made with the double and taken by
        // its process when it starts.
        auto inMemory = std::make_unique<TemporaryFolderInMemory>();
        bool const folderInMemory = inMemory->active();
        qvtest::DeviceDouble device(options);
        if (!device.start()) {
            std::printf("the device double did not start\n");
            return 1;
        }
        inMemory.reset();
        auto const link = qvbench::linkToDouble(device.port());
        QString const key = QString::fromStdString(device.deviceKey());
        device.node().command("quiet on");
        auto const known = [&] {
            return Globals::qvGlobals->Contains(rvk::Variant(":dev." + key.toStdString() + ".drv.sys.cfg.device"));
        };
        auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
        if (!qvbench::scanUntil(*main, known)) {
            std::printf("the double was not found by the scans\n");
            return 1;
        }

        auto designer = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
        designer->Init_DesignerDisplay(key, QStringLiteral("disp"));
        std::shared_ptr<CPageProject> const design = designer->design();
        design->pages.clear();
        std::vector<std::shared_ptr<ravik::Picture>> pictures;
        for (int n = 0; n < 4; ++n) {
            auto page = std::make_shared<CPage>();
            page->name = QStringLiteral("Screen%1").arg(n);
            page->backImageName = QStringLiteral("back%1.png").arg(n);
            page->backImage = background(3 + n);
            pictures.push_back(page->backImage);
            design->pages.push_back(page);
        }
        auto busy = std::make_shared<CPage>();
        busy->name = QStringLiteral("Busy");
        static char const* const kinds[] = {"Rectangle", "Oval", "Line", "RoundRectangle", "Text"};
        for (int n = 0; n < 50; ++n) {
            auto element = std::make_shared<CPageElement>();
            element->type = QString::fromLatin1(kinds[n % 5]);
            element->left = (n * 13) % 300;
            element->top = (n * 7) % 220;
            element->width = 20;
            element->height = 15;
            element->backColor = ravik::Color::RGB(n * 5, 255 - n * 5, 100);
            element->textFont = n % 2 ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Serif");
            element->textSize = 12;
            busy->arrayElements.push_back(element);
        }
        design->pages.push_back(busy);
        winDesignerDisplay::ReviewInstall = [](InstallSender&) { return true; };

        // The designer window was just made: its first drawing (canvas,
        // panes, buttons) is done before the timed install, not inside it.
        QElapsedTimer settle;
        settle.start();
        qvbench::pumpUntil([&] { return settle.elapsed() > 300; });
        device.forget();
        // Wakes waitUntil's loop; one timer for the install and the anchor,
        // so that no round trip pays for starting one.
        QTimer tick;
        tick.start(5);
        QElapsedTimer timer;
        timer.start();
        designer->Cmd_InstallDesign(false);
        double const prepared = double(timer.nsecsElapsed()) / 1e9;
        bool const ended = waitUntil([&] { return designer->dictMessages().Completed(); });
        double const install = double(timer.nsecsElapsed()) / 1e9;
        std::size_t const messages = device.commands().size();
        if (!ended) {
            std::printf("the install did not end\n");
            ++failures;
        }
        for (int n = 0; n < 4; ++n) {
            QByteArray const blob = Globals::Image_ToRGB565(pictures[std::size_t(n)], 320, 240, false);
            std::string const expected = std::to_string(blob.size()) + ":" + qvtest::blobHash(blob.toStdString());
            if (device.run("{return(drv.disp.blobInfo(\"back" + std::to_string(n) + "\"));}").value_or("") != expected) {
                std::printf("the background back%d on the double differs from its blob\n", n);
                ++failures;
            }
        }

        // The anchor: as many plain round trips, one after the other, waited
        // for the same way as the install.
        int const trips = int(std::max<std::size_t>(messages, 1));
        timer.start();
        for (int n = 0; n < trips; ++n) {
            auto probe = std::make_shared<Probe>();
            Commands::Cmd_ReadAll(key, probe);
            if (!waitUntil([&] { return probe->answered; }, 10)) {
                std::printf("a round trip got no answer\n");
                ++failures;
                break;
            }
        }
        double const oneTrip = double(timer.nsecsElapsed()) / 1e9 / trips;
        double const ratio = install / (double(messages) * oneTrip);
        std::printf("%-44s %9.3f s (%zu messages)\n", "install of the design", install, messages);
        std::printf("%-44s %9.3f s\n", "of which preparing the messages", prepared);
        std::printf("%-44s %9.3f ms\n", "one plain round trip", oneTrip * 1000);
        std::printf("%-44s %9.2f (goal <= 1.5)\n", "install / (messages x round trip)", ratio);
        std::printf("%-44s %s\n", "the double's save folder", folderInMemory ? "/dev/shm" : "on disk");
        winDesignerDisplay::ReviewInstall = nullptr;
        link->disable();
    }
    return failures == 0 ? 0 : 1;
}
