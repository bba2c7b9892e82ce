// Transfers of the storage pane with the device double over loopback, beside
// a plain loopback socket copy of the same bytes in 2048-byte blocks, each
// answered before the next (the stop-and-wait of the pane's chunks), with a
// bulk copy printed for scale. The application is started offline in a
// temporary home; the double's storage driver keeps its mount in its save
// folder. Prints MB/s and the time per chunk of each side, and the ratio to
// the goal (the pane at least half the stop-and-wait copy); fails when
// a transferred file differs from its source.
//
// Arguments (both optional): the file's size in KiB (4096), and "down" or
// "up" to run one direction only; instruction counts per chunk are the
// difference of two runs of different sizes under callgrind.

#include "bench/AcknowledgedCopy.h"
#include "bench/OffscreenAppBench.h"
#include "designer/app/AppSettings.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/panes/Ctrl_Storage.h"
#include "designer/shell/App.h"
#include "engine/host/pmain.h"
#include "engine/io/TCPClient.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/FolderItem.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"
#include "tests/support/DeviceDouble.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>

namespace {

int FileBytes = 4 << 20;
constexpr int Block = Ctrl_Storage::ChunkSize;

using qvbench::pumpUntil;

QByteArray pattern()
{
    QByteArray bytes(FileBytes, '\0');
    for (int i = 0; i < FileBytes; ++i)
        bytes[i] = char((i * 131 + 17) & 0xFF);
    return bytes;
}

void report(char const* what, double seconds, int chunks)
{
    std::printf("%-36s %9.2f MB/s %9.1f us per chunk\n", what, FileBytes / seconds / 1e6, seconds * 1e6 / chunks);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        FileBytes = std::max(1, std::atoi(argv[1])) << 10;
    std::string const only = argc > 2 ? argv[2] : "";
    bool const runDown = only != "up";
    bool const runUp = only != "down";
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
        options.storage = "fs";
        qvtest::DeviceDouble device(options);
        if (!device.start()) {
            std::printf("the device double did not start\n");
            return 1;
        }
        // The double's node writes no line per message it takes: printing
        // each chunk into the bench's pipe is not the transfer's work.
        device.node().command("quiet on");
        // Nor does it record the requests: the bench reads no record.
        device.journalTaking(false);
        auto const link = qvbench::linkToDouble(device.port());
        QString const key = QString::fromStdString(device.deviceKey());
        auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
        bool const found = qvbench::scanUntil(*main, [&] {
            return Commands::MirrorValue(key, {"drv", "sys", "cfg", "device"}).Type() != qv2core::V_NONE;
        });
        auto window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
        auto pane = std::make_shared<Ctrl_Storage>();
        pane->deviceName = key;
        pane->driverName = QStringLiteral("fs");
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        if (!found || !pumpUntil([&] { return pane->BoxData()->RowCount() > 0; })) {
            std::printf("the pane did not list the double's storage\n");
            return 1;
        }

        QByteArray const bytes = pattern();
        QString const source = QString::fromStdString(device.storageFolder()) + QStringLiteral("/source.bin");
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        int const chunks = FileBytes / Block + 1;

        QString const target = home.filePath(QStringLiteral("downloaded.bin"));
        ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(target));
        QElapsedTimer timer;
        double download = 0;
        bool downloaded = true;
        if (runDown) {
            timer.start();
            pane->Cmd_Download(QStringLiteral("/m/source.bin"), Block);
            downloaded = pumpUntil([&] { return !pane->Downloading(key); }, 600);
            download = double(timer.nsecsElapsed()) / 1e9;
        }

        double upload = 0;
        bool uploaded = true;
        if (runUp) {
            timer.start();
            pane->Cmd_Upload(QStringLiteral("/m"), QStringLiteral("uploaded.bin"), bytes);
            uploaded = pumpUntil([&] { return !pane->Uploading(); }, 600);
            upload = double(timer.nsecsElapsed()) / 1e9;
        }

        QFile got(target);
        got.open(QIODevice::ReadOnly);
        QFile put(QString::fromStdString(device.storageFolder()) + QStringLiteral("/uploaded.bin"));
        put.open(QIODevice::ReadOnly);
        if (runDown && (!downloaded || got.readAll() != bytes)) {
            std::printf("the download differs from its source\n");
            ++failures;
        }
        if (runUp && (!uploaded || put.readAll() != bytes)) {
            std::printf("the upload differs from its source\n");
            ++failures;
        }

        double const stopAndWait = qvbench::socketCopy(bytes.constData(), std::size_t(bytes.size()), std::size_t(Block), true);
        double const bulk = qvbench::socketCopy(bytes.constData(), std::size_t(bytes.size()), std::size_t(Block), false);
        if (stopAndWait < 0 || bulk < 0) {
            std::printf("a socket copy differs from its source\n");
            ++failures;
        }
        if (runDown)
            report("download through the pane", download, chunks);
        if (runUp)
            report("upload through the pane", upload, FileBytes / Block);
        report("socket copy, 2048-byte stop-and-wait", stopAndWait, FileBytes / Block);
        report("socket copy, bulk (for scale)", bulk, FileBytes / Block);
        double const downRatio = runDown ? stopAndWait / download : 1;
        double const upRatio = runUp ? stopAndWait / upload : 1;
        if (runDown)
            std::printf("download / stop-and-wait copy: %.3f\n", downRatio);
        if (runUp)
            std::printf("upload / stop-and-wait copy: %.3f\n", upRatio);
        constexpr double Goal = 0.5;
        std::printf("goal >= %.3f%s\n", Goal, downRatio >= Goal && upRatio >= Goal ? "" : ", UNDER");
        link->disable();
        app.Cmd_Close();
    }
    return failures == 0 ? 0 : 1;
}
