// The Message page showing a stored message beside a Clone() of the same
// value tree, offscreen, in one run: the global tree holds a device mirror
// of 20 devices x 30 drivers x 50 values; showing the message opens its
// three script documents, each with a completion dictionary of the whole
// tree. Prints the median of each side over several runs, the ratio and
// its goal (at most 6x); fails when the goal is missed or a document is
// not shown.

#include "designer/core/Globals.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/messagepage/Ctrl_Messages.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "engine/system/System.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopApplication.h"
#include "tests/support/TestEngine.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Devices = 20;
constexpr int Drivers = 30;
constexpr int Values = 50;
constexpr int Runs = 7;
constexpr double Goal = 6.0;

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void fillMirror()
{
    for (int d = 0; d < Devices; ++d) {
        qv2core::PNewValue device = qv2core::System::globalVals["dev"]["lab_dev" + std::to_string(d)];
        for (int r = 0; r < Drivers; ++r) {
            qv2core::PNewValue values = device["drv"]["drv" + std::to_string(r)]["var"];
            for (int v = 0; v < Values; ++v)
                values["value" + std::to_string(v)] = static_cast<long long>(v);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    static ravik::QtHost host;
    RVKPluginMain(&host);
    qvtest::TestEngine engine;
    Globals::qvGlobals = RI20::GlobalData();
    fillMirror();

    auto message = std::make_shared<RI20::Message>();
    for (char const* key : {"onSend", "onReceive", "onResponse"}) {
        auto script = std::make_shared<RI20::Value>();
        script->setText("{\n\tx = 1;\n}");
        message->Subscript(rvk::Variant(key), script);
    }
    auto pane = std::make_shared<Ctrl_Messages>();
    std::vector<double> shows;
    std::vector<double> clones;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        timer.start();
        std::shared_ptr<RI20::Value> const copy = Globals::qvGlobals->Clone();
        clones.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!copy)
            return 1;
        timer.start();
        pane->Cmd_MessageShow(message);
        shows.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    int failures = 0;
    for (char const* key : {"onSend", "onReceive", "onResponse"}) {
        Ctrl_CodeFinal& code = *pane->fldCode();
        if (code.GetCurrentText(QString::fromLatin1(key)) != QStringLiteral("{\n\tx = 1;\n}")) {
            std::printf("the document %s does not show the message\n", key);
            ++failures;
        }
    }
    double const ratio = median(shows) / median(clones);
    std::printf("%-52s %10s %10s %6s %6s\n", "", "show", "Clone()", "ratio", "goal");
    std::printf("%-52s %8.2fms %8.2fms %5.2fx %5.1fx\n", "stored message, mirror of 20 x 30 x 50 values", median(shows),
                median(clones), ratio, Goal);
    if (ratio > Goal) {
        std::printf("the show takes more than %.1f times the clone\n", Goal);
        ++failures;
    }
    Globals::qvGlobals.reset();
    return failures == 0 ? 0 : 1;
}
