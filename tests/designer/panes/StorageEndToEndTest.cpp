// The storage pane with the device double on loopback, whose real storage
// driver keeps its mount "m" in the double's save folder: transfers compared
// byte for byte with the files on disk, time-outs and faults, file
// operations as the device's driver takes them; and the desktop's own pane
// on a storage driver of the application's engine, its mounts kept across
// a restart. Screenshots go to the build folder.

#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winRecorder.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/Ctrl_Storage.h"
#include "designer/viewers/winPicture.h"
#include "engine/system/Storage.h"
#include "engine/system/System.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

// Byte i is (i * 31 + seed) & 0xFF, so seed 7 gives 7, 38, 69 and so on. As 31 is odd, the bytes
// run through all 256 values before they repeat, and the same size and seed give the same bytes
// again. Tests can therefore call it a second time for the expected content instead of keeping the
// first array.
QByteArray pattern(int size, int seed = 7)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xFF);
    return bytes;
}

// The offsets of the read requests the Command Recorder lists, newest
// first, each read from the message its row keeps.
std::vector<long long> recordedReadOffsets()
{
    std::vector<long long> offsets;
    auto const recorder = ravik::DesktopWindow::Implicit<winRecorder>();
    ravik::DesktopListBox const& rows = *recorder->BoxQVM();
    for (int row = 0; row < rows.RowCount(); ++row) {
        // The expectation on the message doesn't end the function, so the condition below tests
        // the pointer again before it is used.
        std::shared_ptr<RI20::Message> const message = recorder->MessageAt(row);
        EXPECT_TRUE(message) << "row " << row << " keeps no message";
        // Requests and answers both have rows here. A message with a "result" key is taken as an
        // answer and skipped, so each read counts once, by its request.
        if (!message || rows.CellTextAt(row, 1) != QLatin1String("read")
            || Commands::KeysOf(message->value()).contains(QStringLiteral("result")))
            continue;
        offsets.push_back(static_cast<long long>(Commands::EntryAt(message->value(), {"offset"})));
    }
    return offsets;
}

// The texts of the message boxes in the order they were asked for. The list runs over the whole
// log of dialog requests, so a box from an earlier step of the same test is still in it.
QStringList boxes()
{
    QStringList texts;
    for (ravik::DialogRequest const& request : ravik::Dialogs::Requests()) {
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts << request.text;
    }
    return texts;
}

// Counts requests for a save dialog, whether or not a file was written afterwards.
int saveDialogs()
{
    return int(std::count_if(ravik::Dialogs::Requests().begin(), ravik::Dialogs::Requests().end(),
                             [](ravik::DialogRequest const& r) { return r.kind == ravik::DialogRequest::Kind::SaveFile; }));
}

// An RGB565 blob of w x h pixels.
QByteArray pixBlob(int width, int height)
{
    QByteArray blob;
    // Width and height each go in as two bytes, low byte first: 40 x 30 begins 28 00 1E 00.
    blob.append(char(width & 0xFF)).append(char(width >> 8)).append(char(height & 0xFF)).append(char(height >> 8));
    blob.append(char(0));
    // Two bytes per pixel, all of one value. A 40 x 30 picture has 2400 of them after the five
    // bytes above, 2405 in all, which is more than one chunk of 2048.
    blob.append(QByteArray(width * height * 2, '\x3C'));
    return blob;
}

} // namespace

// Fixture for the pane that talks to the double. A test first calls loadDouble(), since pane() has
// nothing to find before the driver's control exists. It then starts a command on the pane, waits
// with uploaded() or downloaded(), and compares the requests the double recorded with the files in
// its save folder.
class StorageEndToEndTest : public AppWithDeviceDouble {
protected:
    // Starts the double with its storage driver "fs", selects it and waits
    // until the Control page's storage pane has listed the root.
    bool loadDouble()
    {
        qvtest::DoubleOptions options;
        options.storage = "fs";
        if (!startDouble(options))
            return false;
        // Selecting the device's row is what sets off the loading of its drivers. The wait below
        // depends on it.
        devices().SelectedRowIndex(deviceRow());
        // The driver loading that the selection starts ends by showing the
        // present user; the tests read the status line after it is done.
        return endToEndUntil([&] {
            // pane() is tested first because it gives nullptr until the control has been made.
            // Rows alone are not enough: the driver timer must be off and the user text shown, or
            // that text could still replace a status line a test is about to read.
            return pane() && pane()->BoxData()->RowCount() > 0
                   && main->timerUpdateDriver()->RunMode() == ravik::Timer::RunModes::Off
                   && status().startsWith(QStringLiteral("Present user is"));
        });
    }
    // Looks the control up afresh on each call, by driver name. The result is nullptr when no
    // control has the name "fs", and also when the one that has it is not a Ctrl_Storage.
    std::shared_ptr<Ctrl_Storage> pane()
    {
        for (auto const& each : control<Ctrl_Controls>("CtrlControls").arrayCtrl) {
            if (each->driverName == QLatin1String("fs"))
                return std::dynamic_pointer_cast<Ctrl_Storage>(each);
        }
        return nullptr;
    }
    // The path on disk of a name in the mount: what the pane calls /m/up/a.bin is
    // onDevice("up/a.bin"). Tests use it to put files in place and read them back without going
    // through the pane.
    QString onDevice(QString const& name) const
    {
        return QString::fromStdString(device->storageFolder()) + QLatin1Char('/') + name;
    }
    // Copies the matching requests in the order the double recorded them. Tests that check exact
    // lists or counts call device->forget() first, so that the listing made by loadDouble() and
    // earlier cases are not included.
    std::vector<qvtest::RecordedRequest> requestsOf(std::string const& cmd)
    {
        std::vector<qvtest::RecordedRequest> found;
        for (auto const& request : device->requests()) {
            if (request.cmd == cmd)
                found.push_back(request);
        }
        return found;
    }
    QStringList offsetsOf(std::string const& cmd)
    {
        QStringList offsets;
        // A request without an offset shows as "?", so it fails the comparison with a readable
        // list instead of throwing from at().
        for (auto const& request : requestsOf(cmd))
            offsets << QString::fromStdString(request.fields.count("offset") ? request.fields.at("offset") : "?");
        return offsets;
    }
    QString status() { return main->lblInfo()->Text(); }
    // Downloads the file of the device's mount into the home folder.
    QByteArray download(QString const& name)
    {
        QString const target = home.file(QStringLiteral("got-") + name);
        // A copy left by an earlier download of the same name would let a failed one pass, so it
        // goes first.
        QFile::remove(target);
        // The answer has to be queued before the command runs, because the save dialog takes it
        // from the queue.
        ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(target));
        pane()->Cmd_Download(QStringLiteral("/m/") + name, Ctrl_Storage::ChunkSize);
        // The window is kept here so that its bars and texts can still be read once the transfer
        // is over.
        progress = winTransfer::Instance();
        if (!downloaded())
            return "<still running>";
        return qvtest::readFile(target);
    }
    // The progress window of the last download.
    std::shared_ptr<winTransfer> progress;

    // True as soon as no upload is running, which is also the case after a failure or a cancel.
    // Callers check the status line or the bytes to tell how it ended.
    bool uploaded()
    {
        return endToEndUntil([&] { return !pane()->Uploading(); });
    }
    // Downloads are tracked by device key, so this asks about the double alone.
    bool downloaded()
    {
        return endToEndUntil(
            [&] { return !pane()->Downloading(QString::fromStdString(device->deviceKey())); });
    }
    // What the pane last put on the status line, which the window's other
    // texts may have replaced since.
    QString paneStatus() { return Ctrl_Storage::LastStatus(); }
};

TEST_F(StorageEndToEndTest, DownloadsTakeOneRoundTripPerChunkAndOneMoreAtAWholeChunkAndSaveTheBytes)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    struct Case {
        int size;
        QStringList offsets;
    };
    // A chunk shorter than 2048 bytes ends the transfer. The empty file needs one read, and 5000
    // bytes come as 2048, 2048 and 904. With exactly 2048 bytes the first chunk is full and can't
    // show the end, so a second read at 2048 follows.
    Case const cases[] = {{0, {"0"}}, {2048, {"0", "2048"}}, {5000, {"0", "2048", "4096"}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.size);
        QString const name = QStringLiteral("d%1.bin").arg(c.size);
        qvtest::writeFile(onDevice(name), pattern(c.size));
        device->forget();
        EXPECT_EQ(download(name), pattern(c.size));
        EXPECT_EQ(offsetsOf("read"), c.offsets);
        EXPECT_EQ(paneStatus(), QStringLiteral("Download file complete"));
    }
    // The second bar showed the bytes received against the size.
    EXPECT_EQ(progress->ProgressBar2()->MaximumValue(), 5000);
    // The display stands at the offset of the last request, not at the full size. 4096 of 5000 is
    // 81.92 %, shown without its fraction.
    EXPECT_EQ(progress->ProgressBar2()->Value(), 4096);
    EXPECT_EQ(progress->fldCount()->Text(), QStringLiteral("4096 of 5000 bytes (81 %)"));
    EXPECT_EQ(saveDialogs(), 3);
    EXPECT_EQ(ravik::Dialogs::Requests().back().suggestedName, QStringLiteral("d5000.bin"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    // Each row of the Command Recorder keeps the request as it was sent,
    // though a transfer writes its next chunk into the request it keeps.
    EXPECT_EQ(recordedReadOffsets(), (std::vector<long long>{4096, 2048, 0, 2048, 0, 0}));
}

// Calls Cmd_Download directly, since the helper download() would queue an answer for a save dialog
// that must not appear here. The viewer gets the path split into its name and its folder.
TEST_F(StorageEndToEndTest, APixPictureOpensInTheViewerWithoutASaveDialog)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    QDir().mkpath(onDevice(QStringLiteral("pictures")));
    qvtest::writeFile(onDevice(QStringLiteral("pictures/logo.pix")), pixBlob(40, 30));
    pane()->Cmd_Download(QStringLiteral("/m/pictures/logo.pix"), Ctrl_Storage::ChunkSize);
    ASSERT_TRUE(downloaded());
    EXPECT_EQ(paneStatus(), QStringLiteral("Download file complete"));
    auto viewer = ravik::DesktopWindow::Implicit<winPicture>();
    EXPECT_EQ(viewer->fldName()->Text(), QStringLiteral("logo.pix"));
    EXPECT_EQ(viewer->fldPath()->Text(), QStringLiteral("/m/pictures"));
    EXPECT_EQ(viewer->fldWidth()->Text(), QStringLiteral("40"));
    EXPECT_EQ(viewer->fldHeight()->Text(), QStringLiteral("30"));
    EXPECT_EQ(saveDialogs(), 0);
}

TEST_F(StorageEndToEndTest, UploadsWriteChunksTheFirstReplacingTheFileAndListTheFolderAgain)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    QDir().mkpath(onDevice(QStringLiteral("up")));
    struct Case {
        int size;
        QStringList offsets;
        double bar;
    };
    // The bar ends at the offset of the last chunk written, not at the size: 0 for 1000 bytes,
    // 4096 for 5000. An empty file still takes one write at offset 0, without which the older file
    // would keep its content.
    Case const cases[] = {{0, {"0"}, 0}, {1000, {"0"}, 0}, {5000, {"0", "2048", "4096"}, 4096}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.size);
        QString const name = QStringLiteral("u%1.bin").arg(c.size);
        // An older, longer file of that name is replaced, not appended to.
        qvtest::writeFile(onDevice(QStringLiteral("up/") + name), QByteArray(9000, 'o'));
        // Cleared for each case, so that the write offsets and the single readDir below belong to
        // this upload only.
        device->forget();
        pane()->Cmd_Upload(QStringLiteral("/m/up"), name, pattern(c.size, 3));
        EXPECT_EQ(paneStatus(), QStringLiteral("Uploading file, please wait...."));
        ASSERT_TRUE(uploaded());
        EXPECT_EQ(qvtest::readFile(onDevice(QStringLiteral("up/") + name)), pattern(c.size, 3));
        EXPECT_EQ(offsetsOf("write"), c.offsets);
        EXPECT_EQ(paneStatus(), QStringLiteral("Upload file complete"));
        EXPECT_EQ(main->ProgressBar1()->MaximumValue(), c.size);
        EXPECT_EQ(main->ProgressBar1()->Value(), c.bar);
        // The listing is a request of its own that follows the upload, so it may not have arrived
        // when uploaded() returns.
        ASSERT_TRUE(endToEndUntil([&] { return requestsOf("readDir").size() == 1; }));
        EXPECT_EQ(requestsOf("readDir")[0].fields["path"], "/m/up");
    }
    // Chunks that begin with ":" travel as bytes, never as script.
    QByteArray const colons(2100, ':');
    pane()->Cmd_Upload(QStringLiteral("/m/up"), QStringLiteral("colons.txt"), colons);
    ASSERT_TRUE(uploaded());
    EXPECT_EQ(qvtest::readFile(onDevice(QStringLiteral("up/colons.txt"))), colons);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

TEST_F(StorageEndToEndTest, AFileDroppedOnTheListIsUploadedIntoTheFolderOfTheRow)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    QString const file = home.file(QStringLiteral("dropped.txt"));
    qvtest::writeFile(file, "dropped bytes");
    // The events below hold only a plain pointer to this object, so it must outlive both of them.
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(file)});
    auto* view = qobject_cast<QTreeView*>(pane()->BoxData()->widget());
    ASSERT_TRUE(view);
    // Row 0 is the mount "m", so the file is expected directly in the save folder. The point is in
    // viewport coordinates, which is why both events go to the viewport and not to the view.
    QPoint const at = view->visualRect(view->model()->index(0, 0)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    ASSERT_TRUE(uploaded());
    EXPECT_EQ(qvtest::readFile(onDevice(QStringLiteral("dropped.txt"))), QByteArray("dropped bytes"));
}

TEST_F(StorageEndToEndTest, AnErrorOnTheThirdChunkStopsTheUploadAtThatChunkWithOneMessage)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    qvtest::DoubleFault fault;
    fault.kind = "error";
    fault.cmd = "write";
    // Two writes pass and the third fails, once. 9000 bytes would need five chunks, so a transfer
    // that went on would show offsets 6144 and 8192 in the list below.
    fault.pass = 2;
    fault.times = 1;
    fault.text = "Disk full";
    ASSERT_TRUE(device->setFault(fault));
    device->forget();
    pane()->Cmd_Upload(QStringLiteral("/m"), QStringLiteral("big.bin"), pattern(9000));
    ASSERT_TRUE(uploaded());
    // Nothing follows the failed chunk.
    qvtest::flushEvents();
    EXPECT_EQ(offsetsOf("write"), QStringList({"0", "2048", "4096"}));
    EXPECT_TRUE(requestsOf("readDir").empty());
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Device ") + QString::fromStdString(device->deviceKey()) + QStringLiteral(" answered write with an error:\rDisk full")}));
    EXPECT_FALSE(main->ProgressBar1()->Visible());
    EXPECT_EQ(paneStatus(), QStringLiteral("Upload of /m/big.bin failed: the device refused it"));

    // A second upload while one runs is refused.
    fault = {};
    fault.kind = "slow";
    fault.cmd = "write";
    fault.ms = 1500;
    fault.times = 1;
    ASSERT_TRUE(device->setFault(fault));
    pane()->Cmd_Upload(QStringLiteral("/m"), QStringLiteral("one.bin"), pattern(100));
    pane()->Cmd_Upload(QStringLiteral("/m"), QStringLiteral("two.bin"), pattern(100));
    // The refusal is there as soon as the second call returns, while the first write is held back.
    // The log still has the "Disk full" box, hence last().
    EXPECT_EQ(boxes().last(), QStringLiteral("An upload is still running; two.bin was not uploaded."));
    ASSERT_TRUE(uploaded());
    EXPECT_EQ(qvtest::readFile(onDevice(QStringLiteral("one.bin"))), pattern(100));
    EXPECT_FALSE(QFile::exists(onDevice(QStringLiteral("two.bin"))));
}

TEST_F(StorageEndToEndTest, ADownloadThatGetsNoAnswerEndsAtItsTimeOut)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    Globals::Prefs->SetInteger(Ctrl_Storage::TimeoutPref, 1);
    qvtest::writeFile(onDevice(QStringLiteral("quiet.bin")), pattern(5000));
    qvtest::DoubleFault fault;
    fault.kind = "silent";
    fault.cmd = "read";
    // The first read is answered and the second is not, so the transfer is cut off with part of
    // the file already received.
    fault.pass = 1;
    fault.times = 1;
    ASSERT_TRUE(device->setFault(fault));
    pane()->Cmd_Download(QStringLiteral("/m/quiet.bin"), Ctrl_Storage::ChunkSize);
    std::shared_ptr<winTransfer> const progress = winTransfer::Instance();
    qvtest::screenshot(progress->widget(), QStringLiteral("storage-download-progress"));
    ASSERT_TRUE(downloaded());
    EXPECT_EQ(paneStatus(), QStringLiteral("Download of /m/quiet.bin failed: the device did not answer"));
    EXPECT_TRUE(progress->IsClosed());
    EXPECT_EQ(saveDialogs(), 0);

    // The next download from the device starts afresh.
    EXPECT_EQ(download(QStringLiteral("quiet.bin")), pattern(5000));
}

TEST_F(StorageEndToEndTest, CancelStopsADownloadOrAnUploadWithNothingFurtherSentOrSaved)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    QString const key = QString::fromStdString(device->deviceKey());
    qvtest::writeFile(onDevice(QStringLiteral("long.bin")), pattern(9000));
    struct Case {
        std::string cmd;
        QString title;
        QString line;
        QString count;
        QString status;
    };
    // Both directions are stopped at the same point: one chunk done, the second on its way. 2048
    // of 9000 is 22.75 %, shown as 22 %.
    for (Case const& c : {Case{"read", QStringLiteral("Downloading file from ") + key,
                               QStringLiteral("Downloading /m/long.bin from ") + key, QStringLiteral("2048 of 9000 bytes (22 %)"),
                               QStringLiteral("Download of /m/long.bin cancelled")},
                          Case{"write", QStringLiteral("Uploading file to ") + key,
                               QStringLiteral("Uploading sent.bin to /m on ") + key, QStringLiteral("2048 of 9000 bytes (22 %)"),
                               QStringLiteral("Upload of /m/sent.bin cancelled")}}) {
        SCOPED_TRACE(c.cmd);
        ASSERT_TRUE(device->clearFaults());
        device->forget();
        // The second chunk's answer is held back while the window is
        // cancelled.
        ASSERT_TRUE(device->setFault({"slow", c.cmd, 1500, 1, {}, 1}));
        if (c.cmd == "read")
            pane()->Cmd_Download(QStringLiteral("/m/long.bin"), Ctrl_Storage::ChunkSize);
        else
            pane()->Cmd_Upload(QStringLiteral("/m"), QStringLiteral("sent.bin"), pattern(9000, 5));
        std::shared_ptr<winTransfer> window;
        // The window is assigned inside the condition so that the failure message can print the
        // count it had reached.
        ASSERT_TRUE(endToEndUntil([&] {
            window = winTransfer::Opened();
            return window && window->fldCount()->Text() == c.count;
        })) << (window ? window->fldCount()->Text().toStdString() : std::string("no window"));
        EXPECT_EQ(window->Title(), c.title);
        EXPECT_EQ(window->fldMsg()->Text(), c.line);
        window->btnCancel()->Press();
        // Checked with no wait in between: pressing the button ends the transfer at once, without
        // the device's answer.
        EXPECT_EQ(paneStatus(), c.status);
        EXPECT_FALSE(pane()->Downloading(key));
        EXPECT_FALSE(pane()->Uploading());
        // The held chunk is answered once its hold is over, to no effect.
        ASSERT_TRUE(endToEndUntil([&] { return requestsOf(c.cmd).size() == 2; }));
        // 1600 ms outlasts the hold of 1500 ms. The condition only lets time pass, so its result
        // is not used. The two round trips after it give a wrongly sent third chunk time to reach
        // the double.
        auto const held = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
        endToEndUntil([&] { return std::chrono::steady_clock::now() > held; });
        ASSERT_TRUE(roundTrip());
        ASSERT_TRUE(roundTrip());
        EXPECT_EQ(requestsOf(c.cmd).size(), 2u);
        EXPECT_EQ(winTransfer::Opened(), nullptr);
    }
    EXPECT_EQ(saveDialogs(), 0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

TEST_F(StorageEndToEndTest, ADownloadPastItsCapStopsWithAMessageAndSavesNothing)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    // The first chunk brings 2048 bytes, within the cap of 3000. The second brings the total to
    // 4096, so the read at offset 4096 is never sent.
    Globals::Prefs->SetInteger(Ctrl_Storage::DownloadCapPref, 3000);
    qvtest::writeFile(onDevice(QStringLiteral("large.bin")), pattern(5000));
    device->forget();
    pane()->Cmd_Download(QStringLiteral("/m/large.bin"), Ctrl_Storage::ChunkSize);
    std::shared_ptr<winTransfer> const progress = winTransfer::Instance();
    ASSERT_TRUE(endToEndUntil([&] { return !pane()->Downloading(QString::fromStdString(device->deviceKey())); }));
    qvtest::flushEvents();
    EXPECT_EQ(boxes(), QStringList({"The download of /m/large.bin was stopped: it is larger than 3000 bytes"}));
    EXPECT_EQ(offsetsOf("read"), QStringList({"0", "2048"}));
    EXPECT_TRUE(progress->IsClosed());
    EXPECT_EQ(saveDialogs(), 0);
}

TEST_F(StorageEndToEndTest, FileOperationsReachTheDevicesDriverAndItsRefusalsAreShown)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    QDir().mkpath(onDevice(QStringLiteral("full/inner")));
    qvtest::writeFile(onDevice(QStringLiteral("full/inner/x.txt")), "x");
    pane()->Cmd_DirList(QStringLiteral("/m"), QStringLiteral("true"));
    ASSERT_TRUE(endToEndUntil([&] { return pane()->Dictionary_FromPath(QStringLiteral("/m")).find("full"); }));

    // A folder that holds entries is not removed, and nothing is listed.
    device->forget();
    // Queued before the removal, as the command opens a winMsg that waits for its button.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& box) { dynamic_cast<winMsg&>(box).btnOk()->Press(); });
    pane()->Cmd_Remove(QStringLiteral("/m/full"));
    ASSERT_TRUE(endToEndUntil([&] { return !boxes().isEmpty(); }));
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Device ") + QString::fromStdString(device->deviceKey()) + QStringLiteral(" answered remove with an error:\rError removing directory")}));
    qvtest::flushEvents();
    EXPECT_TRUE(requestsOf("readDir").empty());
    EXPECT_TRUE(QFile::exists(onDevice(QStringLiteral("full/inner/x.txt"))));

    // A name with a double quote and a backslash reaches the driver as typed.
    QString const odd = QStringLiteral("say \"hi\\\" now");
    ravik::Dialogs::QueueWindowAnswer([odd](ravik::DesktopWindow& dialog) {
        auto& ask = dynamic_cast<winAsk&>(dialog);
        ask.fldAnswer()->Text(odd);
        ask.btnOK()->Press();
    });
    pane()->Cmd_DirCreate(QStringLiteral("/m/full"));
    // Waits for the name in the pane's own dictionary, so it must also come back from the device
    // unchanged. The check on disk then covers the way there.
    ASSERT_TRUE(endToEndUntil([&] { return pane()->Dictionary_FromPath(QStringLiteral("/m/full")).find(odd); }));
    EXPECT_TRUE(QDir(onDevice(QStringLiteral("full/") + odd)).exists());

    // The tree as the list shows it, expanded.
    int const mountRow = 0;
    pane()->BoxData()->RowExpandedAt(mountRow, true);
    // The row count is read again on each pass, so rows that an expansion adds are visited too.
    for (int row = 0; row < pane()->BoxData()->RowCount(); ++row) {
        if (pane()->BoxData()->RowTagAt(row).StringValue() == QLatin1String("/m/full"))
            pane()->BoxData()->RowExpandedAt(row, true);
    }
    main->_ViewControl_Action();
    qvtest::screenshot(main->widget(), QStringLiteral("storage-pane-expanded"));
}

// Fixture without a device: the driver runs in the application's own engine. Commands on the pane
// finish before they return, so these tests read rows and files straight after a call.
// loadStorage() must come before openLocal(), which expects the driver to be there.
class LocalStorageTest : public StartedAppTest {
protected:
    // The application's engine gets the storage driver "fs", started with
    // it, its mount "qv" being the engine's own folder.
    void loadStorage()
    {
        qv2core::StrMap& drivers = qv2core::System::globalVals["drv"].SMap();
        auto [entry, added] = drivers.try_emplace("fs");
        // try_emplace leaves an existing entry alone, so this stops the helper if the engine
        // already has a driver "fs".
        ASSERT_TRUE(added);
        auto storage = std::make_shared<qv2core::Storage>();
        qv2core::PNewValue(&entry->second) = storage;
        storage->setName(&entry->first);
        storage->init(nullptr);
        // Set before the driver is written to fs.drv below, so that the saved driver starts again
        // with the next engine.
        storage->member("cfg")["startEnabled"] = true;
        storage->enable();
        ASSERT_TRUE(storage->toFile("fs.drv"));
    }
    std::shared_ptr<Ctrl_Storage> openLocal()
    {
        auto pane = std::make_shared<Ctrl_Storage>();
        pane->driverID = 61458;
        // The device, driver and ID are set before the pane is embedded, so it knows whose folders
        // to list when it opens.
        pane->deviceName = Globals::deviceDefault();
        pane->driverName = QStringLiteral("fs");
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    static QStringList topRows(Ctrl_Storage& pane)
    {
        QStringList rows;
        for (int row = 0; row < pane.BoxData()->RowCount(); ++row)
            rows << pane.BoxData()->CellTextAt(row, 0);
        return rows;
    }

    std::shared_ptr<ravik::DesktopWindow> window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
};

TEST_F(LocalStorageTest, ALocalDownloadLargerThanOneEngineReadIsSavedWhole)
{
    ASSERT_TRUE(started);
    loadStorage();
    // 20 << 20 is 20,971,520 bytes, or 10,240 chunks of 2048.
    QByteArray const big = pattern(20 << 20);
    qvtest::writeFile(Globals::folderDesigner->NativePath() + QStringLiteral("/files/big.bin"), big);
    auto pane = openLocal();
    QString const target = home.file(QStringLiteral("big-copy.bin"));
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(target));
    pane->Cmd_Download(QStringLiteral("/qv/files/big.bin"), Ctrl_Storage::ChunkSize);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print both 20 MiB arrays.
    EXPECT_TRUE(qvtest::readFile(target) == big);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

TEST_F(LocalStorageTest, AMountCreatedOnTheDesktopShowsAtOnceAndIsThereAfterARestart)
{
    ASSERT_TRUE(started);
    loadStorage();
    // Declared outside the block below because the folder behind the mount has to exist until
    // after the restart.
    QTemporaryDir picked;
    qvtest::writeFile(picked.filePath(QStringLiteral("inside.txt")), "x");
    {
        auto pane = openLocal();
        EXPECT_EQ(topRows(*pane), QStringList({"qv"}));
        // Creating a mount asks two things, the folder and then the name, so two answers are
        // queued. The name is typed with a slash, and the row shows it without.
        ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(picked.path()));
        ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& dialog) {
            auto& ask = dynamic_cast<winAsk&>(dialog);
            ask.fldAnswer()->Text(QStringLiteral("/kept"));
            ask.btnOK()->Press();
        });
        pane->Cmd_MountCreate();
        EXPECT_EQ(topRows(*pane), QStringList({"kept", "qv"}));
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    }
    // The restart happens within one process, so what the first run holds in globals has to go
    // before the second App opens. Were the mount roots left in place, "kept" could be found
    // without having been read from disk.
    app.Cmd_Close();
    Globals::qvSys.reset();
    Globals::Prefs.reset();
    qvtest::flushEvents();
    qv2core::Storage::clearMountRoots();

    App again;
    ASSERT_TRUE(again.Cmd_Open());
    // The drivers load after Cmd_Open has returned, so the mounts are read only once "fs" is in
    // the tree.
    ASSERT_TRUE(endToEndUntil([] { return Commands::KeysOf(Commands::TreeValue({"drv"})).contains("fs"); }));
    // Asks the engine before any pane is opened, which separates a mount that was not saved from
    // one that is not shown.
    EXPECT_EQ(Commands::KeysOf(Commands::TreeValue({"drv", "fs", "var", "mounts"})), QStringList({"kept", "qv"}));
    // The new pane gets a new host window, replacing the one the first run used.
    window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
    auto pane = openLocal();
    EXPECT_EQ(topRows(*pane), QStringList({"kept", "qv"}));
    again.Cmd_Close();
}
