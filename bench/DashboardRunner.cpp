// Two dashboard runners take a stream of engine messages, offscreen, beside
// plain widgets in the same run. Each runner shows an 800 x 480 page of 200
// elements, 50 of them texts bound to live values. 10,000 messages come in
// 100 turns of the event loop, 100 messages a turn, the live values
// changing with each turn; every message goes to both runners as the engine
// bridge hands it on. Beside them, two plain QWidgets of the page's size get
// one update() each per message. Prints the time per message of both sides
// (the calls only; each turn's paint is timed apart) and their ratio; fails
// when a runner paints other than once in a turn.

#include "designer/core/Globals.h"
#include "designer/monitor/winDashboard.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageModel.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopApplication.h"
#include "tests/support/TestEngine.h"
#include "bench/SideBySide.h"

#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace {

constexpr int PageWidth = 800;
constexpr int PageHeight = 480;
constexpr int Elements = 200;
constexpr int Turns = 100;
constexpr int MessagesPerTurn = 100;

using qvbench::median;
using qvbench::millis;

// Counts the paints its widget gets.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

qv2core::PNewValue variables()
{
    return qv2core::System::globalVals["dev"]["bench"]["drv"]["adc"]["var"];
}

// Ten rows of twenty; every fourth element a text bound to "v<n>".
std::shared_ptr<CPageProject> design()
{
    auto project = std::make_shared<CPageProject>();
    project->width = PageWidth;
    project->height = PageHeight;
    project->designerType = QStringLiteral("Dashboard");
    auto page = std::make_shared<CPage>();
    page->name = QStringLiteral("Bench");
    char const* const kinds[] = {"Text", "Rectangle", "Oval", "Button"};
    for (int i = 0; i < Elements; ++i) {
        auto e = std::make_shared<CPageElement>();
        e->type = QString::fromLatin1(kinds[i % 4]);
        e->left = (i % 20) * 40 + 2;
        e->top = (i / 20) * 48 + 2;
        e->width = 36;
        e->height = 42;
        e->textFont = QStringLiteral("DejaVu Sans");
        e->textValue = QStringLiteral("T%1").arg(i);
        if (i % 4 == 0) {
            e->device = QStringLiteral("bench");
            e->driver = QStringLiteral("adc");
            e->variable = QStringLiteral("v%1").arg(i / 4);
            e->errorTimeout = 1;
        }
        page->arrayElements.push_back(e);
    }
    project->pages.push_back(page);
    return project;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    qvbench::addDejaVuFonts();
    RegisterPageModel();
    qvtest::TestEngine engine;
    Globals::qvGlobals = RI20::GlobalData();
    for (int n = 0; n < Elements / 4; ++n)
        variables()["v" + std::to_string(n)] = 0LL;

    std::vector<std::shared_ptr<winDashboard>> runners;
    std::vector<std::unique_ptr<PaintCounter>> runnerPaints;
    for (int i = 0; i < 2; ++i) {
        auto runner = std::make_shared<winDashboard>();
        runner->Run(design(), 0);
        runner->Show();
        runnerPaints.push_back(std::make_unique<PaintCounter>());
        runner->Pane()->widget()->installEventFilter(runnerPaints.back().get());
        runners.push_back(runner);
    }
    std::vector<std::unique_ptr<QWidget>> plain;
    for (int i = 0; i < 2; ++i) {
        plain.push_back(std::make_unique<QWidget>());
        plain.back()->resize(PageWidth, PageHeight);
        plain.back()->show();
    }
    QCoreApplication::processEvents();

    auto const message = std::make_shared<RI20::Message>();
    std::vector<double> ours;
    std::vector<double> anchor;
    std::vector<double> paints;
    bool coalesced = true;
    long long value = 0;
    for (int turn = 0; turn < Turns; ++turn) {
        std::vector<int> before;
        for (auto const& counter : runnerPaints)
            before.push_back(counter->paints);
        // The values the turn's messages brought.
        for (int n = 0; n < Elements / 4; ++n)
            variables()["v" + std::to_string(n)] = ++value;
        QElapsedTimer timer;
        timer.start();
        for (int m = 0; m < MessagesPerTurn; ++m) {
            for (auto const& runner : runners)
                runner->Update(message);
        }
        ours.push_back(millis(timer) / MessagesPerTurn);
        timer.start();
        QCoreApplication::processEvents();
        paints.push_back(millis(timer));
        for (size_t i = 0; i < runnerPaints.size(); ++i) {
            int const painted = runnerPaints[i]->paints - before[i];
            coalesced = coalesced && painted == 1;
        }

        timer.start();
        for (int m = 0; m < MessagesPerTurn; ++m) {
            for (auto const& widget : plain)
                widget->update();
        }
        anchor.push_back(millis(timer) / MessagesPerTurn);
        QCoreApplication::processEvents();
    }

    qvbench::printHead("runners", "QWidget");
    qvbench::report("a message to two runners of 200 elements", median(ours), median(anchor), 1.5);
    std::printf("  per message: %.2f us to the runners, %.2f us to the widgets\n", median(ours) * 1000,
                median(anchor) * 1000);
    std::printf("  one paint of both runners per turn: %.3f ms (median of %d turns)\n", median(paints), Turns);
    if (!coalesced)
        std::printf("  a runner painted other than once in a turn\n");
    runners.clear();
    Globals::qvGlobals.reset();
    return coalesced ? 0 : 1;
}
