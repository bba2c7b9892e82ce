// The main window's backup and restore of a device's file-system image
// against the device double over loopback, at 256 KiB and 4 MiB, each
// beside a loopback TCP copy of the same bytes in 2048-byte blocks, each
// acknowledged before the next (the shape of both transfers), in the same
// run; then the firmware upload over the network of images of the same
// sizes in pieces of 4096 and 16384 bytes, beside the acknowledged copy in
// blocks of the same size. The application is started offline in a
// temporary home. Prints MB/s of each side and the ratios to the goals
// (each transfer at least half the acknowledged copy; 4 MiB at least 0.8
// of the MB/s of 256 KiB); fails when a transfer does not end or its bytes
// differ from the source.
//
//   bench_DeviceTransfer [KiB] [backup|restore|upload] [piece bytes]
//
// runs one size, one kind of transfer or one piece size only.

#include "bench/AcknowledgedCopy.h"
#include "bench/OffscreenAppBench.h"
#include "designer/app/AppSettings.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/shell/App.h"
#include "engine/host/pmain.h"
#include "engine/io/TCPClient.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/FolderItem.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"
#include "tests/support/DeviceDouble.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace {

constexpr std::size_t Block = 2048;
// Each transfer against the acknowledged copy of the same pieces.
constexpr double Goal = 0.5;

using qvbench::pumpUntil;

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 17) & 0xFF);
    return bytes;
}

// "<length> <SHA-256 hex>", as the double gives it for its image.
std::string digestOf(QByteArray const& bytes)
{
    return std::to_string(bytes.size()) + " "
           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

template <class T>
std::shared_ptr<T> control(winQVDesigner& main, char const* name)
{
    std::shared_ptr<T> found;
    main.ForEachControl([&](ravik::DesktopUIControl& each) {
        if (!found && each.Name() == QLatin1String(name))
            found = std::dynamic_pointer_cast<T>(each.shared_from_this());
    });
    return found;
}

using qvbench::rowOf;

void report(char const* what, std::size_t bytes, double seconds)
{
    std::printf("%-44s %9.2f MB/s %9.3f s\n", what, double(bytes) / seconds / 1e6, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {256 << 10, 4 << 20};
    if (argc > 1)
        sizes = {std::max(1, std::atoi(argv[1])) << 10};
    std::string const only = argc > 2 ? argv[2] : "";
    std::vector<int> pieces = {4096, 16384};
    if (argc > 3)
        pieces = {std::max(1, std::atoi(argv[3]))};
    auto const wanted = [&only](char const* kind) { return only.empty() || only == kind; };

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
        qvtest::DeviceDouble device(options);
        if (!device.start()) {
            std::printf("the device double did not start\n");
            return 1;
        }
        auto const link = qvbench::linkToDouble(device.port());
        QString const key = QString::fromStdString(device.deviceKey());
        auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
        auto devices = control<ravik::DesktopListBox>(*main, "BoxDevices");
        auto status = control<ravik::DesktopLabel>(*main, "lblInfo");
        if (!devices || !status) {
            std::printf("the main window has no device list or status line\n");
            return 1;
        }
        // Scans until the main window lists the double (again after a
        // restore's restart made it forget the device).
        auto listed = [&] {
            // The double's node writes no line per message it takes (it
            // starts writing them again after each restart): printing each
            // chunk into the test's pipe is not the transfer's work.
            device.node().command("quiet on");
            // Nor does it record the requests: the bench reads no record.
            device.journalTaking(false);
            return qvbench::scanUntil(*main, [&] { return rowOf(*devices, key) >= 0; });
        };
        // The double's row selected: the main window reads the device's
        // lists (events, messages, macros, libraries), which is not part of
        // a transfer, so the clock starts once they have come.
        auto select = [&] {
            devices->SelectedRowIndex(rowOf(*devices, key));
            QElapsedTimer settle;
            settle.start();
            pumpUntil([&] { return settle.elapsed() >= 300; });
        };
        // The menu's item on the selected row, then the file dialog's answer.
        auto choose = [&](QString const& caption, QString const& path) {
            ravik::Dialogs::QueueChoice(caption);
            ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
            return devices->ShowContextualMenu(5, 5);
        };

        struct Figures {
            double backUp = 0, restore = 0, copy = 0;
        };
        std::vector<std::pair<int, Figures>> runs;
        if (wanted("backup") || wanted("restore")) {
            for (int const size : sizes)
                runs.push_back({size, {}});
        }
        for (auto& [size, figures] : runs) {
            QByteArray const bytes = pattern(size);

            // Backup: the double's image saved to the chosen file.
            if (!listed() || !device.setImage(std::size_t(size)) || !device.forget()) {
                std::printf("the double is not listed or did not take its image\n");
                return 1;
            }
            std::string const image = device.imageDigest().value_or("?");
            QString const saved = home.filePath(QStringLiteral("backup%1.img").arg(size));
            QElapsedTimer timer;
            if (wanted("backup")) {
                select();
                timer.start();
                bool const backedUp = choose(QStringLiteral("BackUp"), saved) && pumpUntil([&] {
                    return !main->isBackingUp(key) && QFileInfo(saved).size() == size;
                });
                figures.backUp = double(timer.nsecsElapsed()) / 1e9;
                QFile file(saved);
                if (!backedUp || !file.open(QIODevice::ReadOnly) || digestOf(file.readAll()) != image) {
                    std::printf("the %d-byte backup differs from the double's image: %s\n", size,
                                status->Text().toUtf8().constData());
                    ++failures;
                }
            }

            figures.copy = qvbench::socketCopy(bytes.constData(), std::size_t(size), Block, true);
            if (figures.copy < 0) {
                std::printf("the acknowledged copy differs from its source\n");
                ++failures;
            }

            // Restore: the file written into the double's image.
            if (!wanted("restore"))
                continue;
            QString const source = home.filePath(QStringLiteral("restore%1.img").arg(size));
            QFile out(source);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.close();
            device.setImage(0);
            device.forget();
            status->Text(QString());
            std::optional<std::string> const starts = device.get(":drv.sys.var.starts");
            select();
            timer.start();
            bool const restored = choose(QStringLiteral("Restore"), source) && pumpUntil([&] {
                return status->Text().startsWith(QStringLiteral("Restore"));
            });
            figures.restore = double(timer.nsecsElapsed()) / 1e9;
            if (!restored || status->Text() != QStringLiteral("Restore complete. Restarting chip... ")
                || device.imageDigest().value_or("?") != digestOf(bytes)) {
                std::printf("the %d-byte restore did not end with the file in the double: %s\n", size,
                            status->Text().toUtf8().constData());
                ++failures;
            }
            // The restart of the double (one start more) ends before the
            // next round starts.
            pumpUntil([&] { return device.get(":drv.sys.var.starts") != starts; }, 20);
        }

        // Firmware uploads: the image the double reports for its
        // environment, in the OS folder of the application's home.
        struct UploadFigures {
            int size = 0;
            int piece = 0;
            double upload = 0, copy = 0;
        };
        std::vector<UploadFigures> uploads;
        for (int const size : wanted("upload") ? sizes : std::vector<int>{}) {
            for (int const piece : pieces)
                uploads.push_back({size, piece, 0, 0});
        }
        QString const image = Globals::folderOS->Child(QStringLiteral("Devices"))
                                  ->Child(QStringLiteral("std"))
                                  ->Child(QStringLiteral("firmware.bin"))
                                  ->NativePath();
        for (UploadFigures& figures : uploads) {
            QByteArray bytes = pattern(figures.size);
            bytes.replace(32, 15, QByteArrayLiteral("Xy*_&;2.0.9\0\0\0\0"));
            QFile out(image);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.close();
            Globals::Prefs->SetString(QStringLiteral("OTASpeed"), QString::number(figures.piece));
            if (!listed() || !device.forget()) {
                std::printf("the double is not listed\n");
                return 1;
            }
            select();
            qv2core::PNewValue sys = qv2core::System::globalVals["dev"][device.deviceKey()]["drv"]["sys"];
            sys["ota"] = true;
            sys["env"] = "ESP32";
            status->Text(QString());
            ravik::Dialogs::QueueChoice(QStringLiteral("OTA Upload"));
            QElapsedTimer timer;
            timer.start();
            bool const uploaded = devices->ShowContextualMenu(5, 5) && pumpUntil([&] {
                return status->Text().contains(QStringLiteral("successful"))
                       || status->Text().contains(QStringLiteral("problem"));
            });
            figures.upload = double(timer.nsecsElapsed()) / 1e9;
            if (!uploaded || status->Text() != key + QStringLiteral(" OTA upload successful")
                || device.firmwareDigest().value_or("?") != digestOf(bytes)) {
                std::printf("the %d-byte upload in %d-byte pieces did not end with the image in the double: %s\n",
                            figures.size, figures.piece, status->Text().toUtf8().constData());
                ++failures;
            }
            figures.copy = qvbench::socketCopy(bytes.constData(), std::size_t(figures.size), std::size_t(figures.piece), true);
            if (figures.copy < 0) {
                std::printf("the acknowledged copy differs from its source\n");
                ++failures;
            }
        }

        bool underGoal = false;
        for (auto const& [size, figures] : runs) {
            char line[64];
            std::snprintf(line, sizeof line, "%d KiB socket copy, 2048-byte acknowledged", size >> 10);
            report(line, std::size_t(size), figures.copy);
            for (auto const& [kind, seconds] : {std::pair{"backup", figures.backUp}, {"restore", figures.restore}}) {
                if (seconds <= 0)
                    continue;
                std::snprintf(line, sizeof line, "%d KiB %s", size >> 10, kind);
                report(line, std::size_t(size), seconds);
                double const ratio = figures.copy / seconds;
                underGoal = underGoal || ratio < Goal;
                std::printf("%d KiB %s / acknowledged copy: %.3f (goal >= %.3f)\n", size >> 10, kind, ratio, Goal);
            }
        }
        // MB/s of 4 MiB against 256 KiB: the same bytes per second means a
        // ratio of 1; a per-transfer cost that grows with the image lowers it.
        if (runs.size() == 2) {
            Figures const& small = runs[0].second;
            Figures const& large = runs[1].second;
            for (auto const& [kind, smallSeconds, largeSeconds] :
                 {std::tuple{"backup", small.backUp, large.backUp}, {"restore", small.restore, large.restore}}) {
                if (smallSeconds <= 0)
                    continue;
                double const scale = (double(runs[1].first) / largeSeconds) / (double(runs[0].first) / smallSeconds);
                underGoal = underGoal || scale < 0.8;
                std::printf("4 MiB / 256 KiB MB/s: %s %.3f (goal >= 0.800)\n", kind, scale);
            }
        }
        for (UploadFigures const& figures : uploads) {
            char line[64];
            std::snprintf(line, sizeof line, "%d KiB OTA upload, %d-byte pieces", figures.size >> 10, figures.piece);
            report(line, std::size_t(figures.size), figures.upload);
            std::snprintf(line, sizeof line, "%d KiB socket copy, %d-byte acknowledged", figures.size >> 10,
                          figures.piece);
            report(line, std::size_t(figures.size), figures.copy);
            double const ratio = figures.copy / figures.upload;
            underGoal = underGoal || ratio < Goal;
            std::printf("%d KiB OTA upload / acknowledged copy, %d-byte pieces: %.3f (goal >= %.3f)\n",
                        figures.size >> 10, figures.piece, ratio, Goal);
        }
        for (int const piece : pieces) {
            auto const of = [&](int size) {
                return std::find_if(uploads.begin(), uploads.end(), [&](UploadFigures const& figures) {
                    return figures.size == size && figures.piece == piece;
                });
            };
            auto const small = of(256 << 10);
            auto const large = of(4 << 20);
            if (small == uploads.end() || large == uploads.end())
                continue;
            double const scale = (double(large->size) / large->upload) / (double(small->size) / small->upload);
            underGoal = underGoal || scale < 0.8;
            std::printf("4 MiB / 256 KiB MB/s: OTA upload in %d-byte pieces %.3f (goal >= 0.800)\n", piece, scale);
        }
        std::printf("%s\n", underGoal ? "UNDER a goal" : "all goals met");
        link->disable();
        app.Cmd_Close();
    }
    return failures == 0 ? 0 : 1;
}
