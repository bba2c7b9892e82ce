// Loading an event into the Event page beside a Clone() of the same tree,
// offscreen, in one run. The global tree holds a device mirror of 20
// devices x 30 drivers x 50 values; the page shows the local device, so a
// load builds its completion dictionary from the whole tree, as it does
// for every home or local event. Prints the median processor time of each
// side, the ratio and its goal; fails when a load did not fill the form.

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/editors/Ctrl_Events.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopTextField.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/support/TestEngine.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int Devices = 20;
constexpr int Drivers = 30;
constexpr int Values = 50;
constexpr int Turns = 31;

// The thread's processor time in milliseconds: on a shared host the wall
// clock counts other processes' turns into both sides unevenly.
double cpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void fillMirror()
{
    qv2core::PNewValue& globals = qv2core::System::globalVals;
    for (int device = 0; device < Devices; ++device) {
        std::string const key = "p" + std::to_string(device) + "_d" + std::to_string(device);
        for (int driver = 0; driver < Drivers; ++driver) {
            std::string const name = "drv" + std::to_string(driver);
            for (int value = 0; value < Values; ++value)
                globals["dev"][key]["drv"][name]["var"]["v" + std::to_string(value)] = static_cast<long long>(value);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    ravik::DesktopApplication application(argc, argv);
    enterEnginePluginOnce();
    qvtest::TestEngine engine;
    qv2core::System::sys->member("cfg")["project"] = std::string("home");
    qv2core::System::sys->member("cfg")["device"] = std::string("desktop");
    Globals::qvGlobals = RI20::GlobalData();
    fillMirror();

    auto event = std::make_shared<RI20::QVEvent>();
    event->Subscript(rvk::Variant("var"), std::make_shared<RI20::Value>(rvk::Variant("v1")));
    event->Subscript(rvk::Variant("type"), std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(10))));
    auto code = std::make_shared<RI20::Value>();
    code->setText("{\n  x = 1;\n}");
    event->Subscript(rvk::Variant("code"), code);
    Globals::qvGlobals->Subscript(rvk::Variant(":home.evt.bench"), event);

    auto pane = std::make_shared<Ctrl_Events>();
    pane->deviceName = QStringLiteral("home_desktop");
    pane->driverName = QStringLiteral("sys");

    int failures = 0;
    std::vector<double> loads;
    std::vector<double> clones;
    for (int turn = 0; turn < Turns; ++turn) {
        pane->fldEventName()->Text(QString());
        double start = cpuMillis();
        pane->Cmd_EventLoad(QStringLiteral(":home.evt.bench"));
        loads.push_back(cpuMillis() - start);
        if (pane->fldEventName()->Text() != QLatin1String("bench")
            || pane->fldCode()->GetCurrentText(QString()) != QLatin1String("{\n  x = 1;\n}"))
            ++failures;

        start = cpuMillis();
        std::shared_ptr<RI20::Value> const copy = Globals::qvGlobals->Clone();
        clones.push_back(cpuMillis() - start);
        if (!copy || copy->Size() != Globals::qvGlobals->Size())
            ++failures;
    }
    double const load = median(loads);
    double const clone = median(clones);
    double const ratio = load / clone;
    std::printf("%-44s %10.3f ms %10.3f ms %6.2f  (goal <= 4.0%s)\n", "loading an event beside Clone() of the tree",
                load, clone, ratio, ratio <= 4.0 ? "" : ", OVER");
    if (failures)
        std::printf("%d loads or clones went wrong\n", failures);
    pane.reset();
    Globals::qvGlobals.reset();
    return failures == 0 ? 0 : 1;
}
