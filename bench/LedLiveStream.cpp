// The LED designer's "SetLeds" messages to the device double's LED strip
// over loopback, without the live run's pace, beside messages of the same
// size with a trivial script over the same link, in one run. Each frame
// lights all 1,024 LEDs of a 32 × 32 design, every LED in a colour of its
// own; each message is sent once the answer to the one before has come, as
// the live run sends them. The application is started offline in a
// temporary home. Prints frames per second of both, the ratio and its
// goal; fails when the double does not answer or its strip does not hold
// the last frame.

#include "bench/OffscreenAppBench.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/MessageHandler.h"
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/LedScripts.h"
#include "designer/shell/App.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/support/DeviceDouble.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Side = 32;
constexpr int Frames = 60;
constexpr int Rounds = 5;
constexpr double Goal = 0.5;

using qvbench::waitUntil;

struct Answers : MessageHandler {
    int count = 0;
    int errors = 0;
    bool MessageError(std::shared_ptr<RI20::Message>) override
    {
        ++count;
        ++errors;
        return true;
    }
    void MessageReceived(std::shared_ptr<RI20::Message>) override { ++count; }
};

// A frame lighting every LED of the layout, LED n in colour (n + 1 + shift)
// × 16381 (all 1,024 colours differ and none is 0).
std::shared_ptr<CGrid> frameOf(CGrid const& layout, int shift)
{
    auto grid = std::make_shared<CGrid>();
    layout.ForEachCell([&](CCell const& cell) {
        auto lit = cell.Clone();
        lit->ledColor = ravik::Color(std::uint32_t((cell.ledID + 1 + shift) % (Side * Side) + 1) * 16381u);
        grid->Cell(lit);
    });
    return grid;
}

std::shared_ptr<RI20::Message> trivialOfSize(QString const& device, std::size_t scriptBytes)
{
    std::string script = ":{me.result = \"\";}";
    script.insert(script.size() - 3, std::string(scriptBytes > script.size() ? scriptBytes - script.size() : 0, 'x'));
    std::shared_ptr<RI20::Message> msg = Commands::GetQVM(device, QString());
    msg->Subscript(rvk::Variant("onReceive"), std::make_shared<RI20::Value>(rvk::Variant(script)));
    auto cmd = std::make_shared<RI20::Value>();
    cmd->setText("Trivial");
    msg->Subscript(rvk::Variant("cmd"), cmd);
    return msg;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using qvbench::rowOf;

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
    qvtest::DoubleOptions options;
    options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
    options.drivers = {{"strip", 8199}};
    qvtest::DeviceDouble device(options);
    if (!device.start() || !device.run("{drv.strip.resize(1024);}")) {
        std::printf("the device double did not start\n");
        return 1;
    }
    device.node().command("quiet on");
    auto const link = qvbench::linkToDouble(device.port());
    QString const key = QString::fromStdString(device.deviceKey());
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    std::shared_ptr<ravik::DesktopListBox> devices;
    main->ForEachControl([&](ravik::DesktopUIControl& each) {
        if (!devices && each.Name() == QLatin1String("BoxDevices"))
            devices = std::dynamic_pointer_cast<ravik::DesktopListBox>(each.shared_from_this());
    });
    if (!devices || !qvbench::scanUntil(*main, [&] { return rowOf(*devices, key) >= 0; })) {
        std::printf("the main window does not list the double\n");
        return 1;
    }
    std::shared_ptr<winDesignerPixel> const led = qvbench::openLedDesigner();
    if (!led) {
        std::printf("the LED designer did not open\n");
        return 1;
    }
    led->Init(Side, Side, nullptr);
    CGrid const& layout = *led->Pane()->gridView;

    // The change maps are made beforehand; each message is built as it is
    // sent, as the live run builds it.
    std::vector<std::shared_ptr<ravik::Dictionary>> changes;
    std::vector<std::size_t> sizes;
    for (int n = 0; n < Frames; ++n) {
        changes.push_back(LedScripts::FramesMerge(frameOf(layout, n), nullptr));
        sizes.push_back(std::size_t(LedScripts::SetLedsScript(QStringLiteral("strip"), *changes.back()).toUtf8().size()));
    }
    std::shared_ptr<ravik::Dictionary> const& last = changes.back();
    auto const setLeds = [&](int n) { return led->QVM_SetLeds(key, QStringLiteral("strip"), *changes[std::size_t(n)]); };
    auto const sameSize = [&](int n) { return trivialOfSize(key, sizes[std::size_t(n)]); };

    auto answers = std::make_shared<Answers>();
    // Wakes waitUntil's loop; one timer for both sides, so that no message
    // pays for starting one.
    QTimer tick;
    tick.start(5);
    // Sends each message once the one before is answered, waiting for the
    // answer asleep in the event loop as the application does; messages per
    // second, or 0 when an answer did not come.
    auto stream = [&](std::function<std::shared_ptr<RI20::Message>(int)> const& message) {
        answers->count = 0;
        QElapsedTimer timer;
        timer.start();
        for (int n = 0; n < Frames; ++n) {
            Globals::qvSys->SendMessage(message(n), answers);
            if (!waitUntil([&] { return answers->count > n; }))
                return 0.0;
        }
        return double(Frames) * 1e9 / double(timer.nsecsElapsed());
    };
    std::vector<double> ours;
    std::vector<double> plain;
    bool answered = true;
    for (int round = 0; round < Rounds && answered; ++round) {
        ours.push_back(stream(setLeds));
        plain.push_back(stream(sameSize));
        answered = ours.back() > 0 && plain.back() > 0 && answers->errors == 0;
    }
    if (!answered) {
        std::printf("the double did not answer every message\n");
        return 1;
    }
    double const ratio = median(ours) / median(plain);
    std::printf("%-34s %12s %12s %7s\n", "SetLeds (1,024 LEDs, own colours)", "frames/s", "trivial/s", "ratio");
    std::printf("%-34s %12.1f %12.1f %7.2f  (goal >= %.1f%s)\n", "over loopback, one at a time", median(ours),
                median(plain), ratio, Goal, ratio >= Goal ? "" : ", UNDER");
    std::printf("script per message: %lld bytes\n",
                static_cast<long long>(LedScripts::SetLedsScript(QStringLiteral("strip"), *last).toUtf8().size()));
    // The strip holds the last frame: LED 0's red as the frame gives it.
    std::uint32_t const first = std::uint32_t((0 + 1 + Frames - 1) % (Side * Side) + 1) * 16381u;
    std::string const red = device.get("drv.strip.var.red").value_or("?");
    std::string const want = "vector(" + std::to_string((first >> 16) & 0xFF) + ",";
    led->Close();
    if (red.rfind(want, 0) != 0) {
        std::printf("the strip does not hold the last frame: %.60s\n", red.c_str());
        return 1;
    }
    return 0;
}
