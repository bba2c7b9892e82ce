// A sequence played in the LED designer as its live run plays it, without
// the device and the pace, beside plain Qt, offscreen, in one run: a 32 × 32
// design (1,024 LEDs) with a sequence of 20 steps, every LED of every step
// lit in a colour of its own. Each step is merged against the one before,
// its preview drawn on the canvas's page and its setLeds text built; the
// plain loop makes a page of the same size and fills the same 1,024
// squares. Prints steps per second of both, the ratio and its goal; fails
// when a step's change map does not hold every LED or the window does not
// open.

#include "bench/OffscreenAppBench.h"
#include "designer/core/ColorHSB.h"
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/shell/App.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Picture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Side = 32;
constexpr int Steps = 20;
constexpr int Plays = 10;
constexpr int Rounds = 5;
constexpr double Goal = 1.0 / 3.0;

// A sequence of `Steps` frames, each lighting every LED of the layout in a
// colour that changes from step to step.
std::shared_ptr<CSequence> sequenceOf(CGrid const& layout)
{
    auto sequence = std::make_shared<CSequence>();
    sequence->name = QStringLiteral("show");
    for (int step = 0; step < Steps; ++step) {
        auto frame = std::make_shared<CSequenceFrame>();
        frame->name = QStringLiteral("frame%1").arg(step);
        frame->gridPixel = std::make_shared<CGrid>();
        layout.ForEachCell([&](CCell const& cell) {
            auto lit = cell.Clone();
            double const hue = double((cell.ledID * 7 + step * 37) % 360);
            lit->ledColor = Globals::Color_FromHSB(hue, 0.9, 0.5 + 0.02 * step);
            frame->gridPixel->Cell(lit);
        });
        sequence->arrayFrames.push_back(frame);
    }
    return sequence;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How many LED numbers the change map names.
int ledsIn(ravik::Dictionary const& changes)
{
    int count = 0;
    for (ravik::Variant const& key : changes.Keys())
        count += int(changes.Value(key).StringValue().count(QLatin1Char(','))) + 1;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qvbench::useOffscreenHome(home);
    ravik::DesktopApplication application(argc, argv);
    qvbench::startBenchHost();

    App app;
    if (!app.Cmd_Open()) {
        std::printf("the application did not start\n");
        return 1;
    }
    std::shared_ptr<winDesignerPixel> const led = qvbench::openLedDesigner();
    if (!led) {
        std::printf("the LED designer did not open\n");
        return 1;
    }
    led->Init(Side, Side, nullptr);
    CPaneNeo& pane = *led->Pane();
    std::shared_ptr<CSequence> const sequence = sequenceOf(*pane.gridView);
    pane.neoProject->arraySequences = {sequence};

    int const size = int(pane.neoProject->pixSize);
    std::vector<QRect> squares;
    std::vector<std::vector<QColor>> colours(Steps);
    pane.gridView->ForEachCell([&](CCell const& cell) {
        squares.push_back(QRect(int(cell.left), int(cell.top), size, size));
    });
    for (int step = 0; step < Steps; ++step) {
        CGrid const& grid = *sequence->arrayFrames[std::size_t(step)]->gridPixel;
        pane.gridView->ForEachCell([&](CCell const& cell) {
            colours[std::size_t(step)].push_back(grid.Cell(cell.row, cell.column)->ledColor.toQColor());
        });
    }
    QSize const page = led->Sequence_FramesView(ravik::Dictionary(), nullptr)->image().size();

    bool whole = true;
    std::size_t textBytes = 0;
    std::vector<double> ours;
    std::vector<double> plain;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int play = 0; play < Plays; ++play) {
            std::shared_ptr<CGrid> previous;
            for (auto const& frame : sequence->arrayFrames) {
                std::shared_ptr<ravik::Dictionary> const changes = led->Sequence_FramesMerge(frame->gridPixel, previous);
                std::shared_ptr<ravik::Picture> const preview = led->Sequence_FramesView(*changes, frame->gridPixel);
                textBytes += std::size_t(led->Leds_ToString(QStringLiteral("strip"), *changes).size());
                if (round == 0 && play == 0 && ledsIn(*changes) != Side * Side)
                    whole = false;
                previous = frame->gridPixel;
            }
        }
        ours.push_back(Plays * Steps * 1e9 / double(timer.nsecsElapsed()));

        timer.start();
        for (int play = 0; play < Plays; ++play) {
            for (int step = 0; step < Steps; ++step) {
                QImage image(page, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                std::vector<QColor> const& shown = colours[std::size_t(step)];
                for (std::size_t n = 0; n < squares.size(); ++n)
                    painter.fillRect(squares[n], shown[n]);
            }
        }
        plain.push_back(Plays * Steps * 1e9 / double(timer.nsecsElapsed()));
    }
    double const ratio = median(ours) / median(plain);
    std::printf("%-30s %12s %12s %7s\n", "play (32 x 32, 20 steps)", "steps/s", "plain/s", "ratio");
    std::printf("%-30s %12.0f %12.0f %7.2f  (goal >= %.2f%s)\n", "merge, preview, setLeds text", median(ours),
                median(plain), ratio, Goal, ratio >= Goal ? "" : ", UNDER");
    std::printf("setLeds text per step: %zu bytes\n", textBytes / std::size_t(Rounds * Plays * Steps));
    if (!whole)
        std::printf("  a step's change map does not hold every LED\n");
    led->Close();
    return whole ? 0 : 1;
}
