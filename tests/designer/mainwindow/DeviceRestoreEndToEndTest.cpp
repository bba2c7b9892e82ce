// Restores of a backup file into the device double on loopback: the
// double's image against the file, the chunks it was told were the last,
// the restart, and the ends on a refusal, on silence and on a second ask.

#include "designer/app/Commands.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/firmware/winUserSwitch.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/Screenshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

std::string bytesDigest(QByteArray const& bytes)
{
    return std::to_string(bytes.size()) + " "
           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Every byte value, in an order that shows where a chunk landed.
QByteArray imageOf(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 256) % 256);
    return bytes;
}

} // namespace

class DeviceRestoreEndToEndTest : public AppWithDeviceDouble {
protected:
    // Chooses "Restore" on the double's row and the file in the open dialog.
    bool restore(QString const& path)
    {
        devices().SelectedRowIndex(deviceRow());
        ravik::Dialogs::QueueChoice(QStringLiteral("Restore"));
        ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
        return devices().ShowContextualMenu(5, 5);
    }
    QString fileOf(QByteArray const& bytes, QString const& name)
    {
        QString const path = folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    QString status() { return control<ravik::DesktopLabel>("lblInfo").Text(); }
    // The "fin" argument of each writeFSImage call the double saw.
    std::vector<std::string> finFlags()
    {
        std::vector<std::string> flags;
        for (auto const& call : device->calls()) {
            if (call.method == "writeFSImage" && call.args.size() == 3)
                flags.push_back(call.args[2]);
        }
        return flags;
    }
    std::size_t callsOf(std::string const& method)
    {
        auto const calls = device->calls();
        return std::size_t(std::count_if(calls.begin(), calls.end(), [&](auto const& c) { return c.method == method; }));
    }
    static std::size_t messageBoxes()
    {
        auto const& requests = ravik::Dialogs::Requests();
        return std::size_t(std::count_if(requests.begin(), requests.end(), [](auto const& r) {
            return r.kind == ravik::DialogRequest::Kind::Message;
        }));
    }

    QTemporaryDir folder;
};

TEST_F(DeviceRestoreEndToEndTest, TheDevicesImageBecomesTheFileAndOnlyTheLastChunkIsMarkedLast)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(folder.isValid());
    for (int const size : {1, 255, 2048, 2049, 4096, 5000}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(device->setImage(0));
        // The restart of the last round forgot the device until a scan.
        ASSERT_TRUE(deviceRow() >= 0 || relist());
        ASSERT_TRUE(device->forget());
        QByteArray const image = imageOf(size);
        ASSERT_TRUE(restore(fileOf(image, QStringLiteral("image%1.img").arg(size))));
        // Later rounds rescan and reload the device, whose texts share the
        // status line: the first round's text is the one watched for.
        if (size == 1) {
            EXPECT_TRUE(endToEndUntil([&] { return status() == QStringLiteral("Restore complete. Restarting chip... "); }))
                << status().toStdString();
        }
        ASSERT_TRUE(endToEndUntil([&] { return callsOf("reset") == 1; })) << status().toStdString();
        EXPECT_EQ(device->imageDigest().value_or("?"), bytesDigest(image));
        std::size_t const chunks = std::size_t((size + 2047) / 2048);
        std::vector<std::string> expected(chunks, "false");
        expected.back() = "true";
        EXPECT_EQ(finFlags(), expected);
    }
}

TEST_F(DeviceRestoreEndToEndTest, ARefusedChunkStopsTheRestoreAndASecondRestoreIsRefused)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(folder.isValid());
    QString const path = fileOf(imageOf(5000), QStringLiteral("big.img"));

    // The first answer is late, so the restore still runs at the second ask.
    ASSERT_TRUE(device->setFault({"slow", "Restore", 1500, 1, {}}));
    ASSERT_TRUE(restore(path));
    qvtest::screenshot(winTransfer::Instance()->widget(), QStringLiteral("restore-progress"));
    std::size_t const boxes = messageBoxes();
    devices().SelectedRowIndex(deviceRow());
    ravik::Dialogs::QueueChoice(QStringLiteral("Restore"));
    ASSERT_TRUE(devices().ShowContextualMenu(5, 5));
    EXPECT_EQ(messageBoxes(), boxes + 1);
    ASSERT_TRUE(endToEndUntil([&] { return callsOf("reset") == 1; })) << status().toStdString();
    EXPECT_EQ(callsOf("writeFSImage"), 3u);

    // The device refuses the second chunk: the box, and nothing more sent.
    ASSERT_TRUE(deviceRow() >= 0 || relist());
    ASSERT_TRUE(device->forget());
    ASSERT_TRUE(device->setFault({"error", "Restore", 0, 1, "Flash worn out", 1}));
    std::size_t const before = messageBoxes();
    ASSERT_TRUE(restore(path));
    ASSERT_TRUE(endToEndUntil([&] { return messageBoxes() == before + 1; }));
    // A ReadAll sent now arrives after anything the refusal could have set off.
    Commands::Cmd_ReadAll(QString::fromStdString(device->deviceKey()), main);
    ASSERT_TRUE(endToEndUntil([&] {
        auto const cmds = device->commands();
        return !cmds.empty() && cmds.back() == "ReadAll";
    }));
    auto const cmds = device->commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "Restore"), 2) << ::testing::PrintToString(cmds);
    EXPECT_EQ(callsOf("reset"), 0u);
}

TEST_F(DeviceRestoreEndToEndTest, ASilentDeviceEndsTheRestoreWithAText)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(folder.isValid());
    winQVDesigner::AnswerTimeoutMs = 500;
    ASSERT_TRUE(device->setFault({"silent", "Restore", 0, 0, {}, 1}));
    ASSERT_TRUE(restore(fileOf(imageOf(5000), QStringLiteral("quiet.img"))));
    EXPECT_TRUE(endToEndUntil([&] { return status().contains(QStringLiteral("does not answer")); }))
        << status().toStdString();
    EXPECT_EQ(callsOf("reset"), 0u);
}

TEST_F(DeviceRestoreEndToEndTest, SelectingADefaultUsersDeviceOffersTheRestoreThatEndsTheSameWay)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(folder.isValid());
    QByteArray const image = imageOf(3000);
    QString const path = fileOf(image, QStringLiteral("default.img"));
    qv2core::PNewValue user = Commands::MirrorValue(QString::fromStdString(device->deviceKey()), {"drv", "sys", "cfg"});
    ASSERT_EQ(user.Type(), qv2core::V_MAP);
    std::string const own = static_cast<std::string>(user["user"]);
    user["user"] = std::string("default");
    // The double admits only the application's user, so the mirror shows
    // "default" only until the dialog is up; the requests are addressed
    // from the mirror.
    bool offered = false;
    ravik::Dialogs::QueueWindowAnswer([&](ravik::DesktopWindow& dialog) {
        auto& userSwitch = dynamic_cast<winUserSwitch&>(dialog);
        offered = userSwitch.btnRestore()->Visible();
        user["user"] = own;
        userSwitch.btnRestore()->Press();
    });
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
    devices().SelectedRowIndex(deviceRow());
    EXPECT_TRUE(offered);
    EXPECT_TRUE(endToEndUntil([&] { return status() == QStringLiteral("Restore complete. Restarting chip... "); }))
        << status().toStdString();
    ASSERT_TRUE(endToEndUntil([&] { return callsOf("reset") == 1; })) << status().toStdString();
    EXPECT_EQ(device->imageDigest().value_or("?"), bytesDigest(image));
}

TEST_F(DeviceRestoreEndToEndTest, AChunkNeitherTakenNorRefusedIsSentAgainAtMostThreeTimes)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(folder.isValid());
    QByteArray const image = imageOf(5000);
    QString const path = fileOf(image, QStringLiteral("busy.img"));
    // writeFSImage answers "busy" for the second chunk (blocks from 8) as
    // often as `busy` says (0: always); the first chunk is taken.
    struct Case {
        unsigned busy;
        bool completes;
    };
    for (Case const c : {Case{3, true}, Case{0, false}}) {
        SCOPED_TRACE(c.busy);
        ASSERT_TRUE(deviceRow() >= 0 || relist());
        ASSERT_TRUE(device->setImage(0));
        ASSERT_TRUE(device->clearFaults());
        ASSERT_TRUE(device->forget());
        ASSERT_TRUE(device->setFault({"result", "writeFSImage", 0, c.busy, "busy", 1}));
        ASSERT_TRUE(restore(path));
        std::vector<std::string> blocks;
        auto written = [&] {
            blocks.clear();
            for (auto const& call : device->calls())
                if (call.method == "writeFSImage" && !call.args.empty())
                    blocks.push_back(call.args[0]);
            return blocks;
        };
        if (c.completes) {
            ASSERT_TRUE(endToEndUntil([&] { return callsOf("reset") == 1; })) << status().toStdString();
            EXPECT_EQ(written(), (std::vector<std::string>{"0", "8", "8", "8", "8", "16"}));
            EXPECT_EQ(device->imageDigest().value_or("?"), bytesDigest(image));
            EXPECT_EQ(finFlags(), (std::vector<std::string>{"false", "false", "false", "false", "false", "true"}));
            continue;
        }
        ASSERT_TRUE(endToEndUntil([&] { return status().contains(QStringLiteral("stopped")); }))
            << status().toStdString();
        EXPECT_EQ(status(), QStringLiteral("Restore of ") + QString::fromStdString(device->deviceKey())
                                + QStringLiteral(" stopped: the device answered busy"));
        // A ReadAll sent now arrives after anything a further resend would.
        Commands::Cmd_ReadAll(QString::fromStdString(device->deviceKey()), main);
        ASSERT_TRUE(endToEndUntil([&] {
            auto const cmds = device->commands();
            return !cmds.empty() && cmds.back() == "ReadAll";
        }));
        EXPECT_EQ(written(), (std::vector<std::string>{"0", "8", "8", "8", "8"}));
        EXPECT_EQ(callsOf("reset"), 0u);
        EXPECT_EQ(device->imageDigest().value_or("?"), bytesDigest(QByteArray()));
    }
}

TEST_F(DeviceRestoreEndToEndTest, CancelMidRestoreSendsNothingMoreAndLeavesTheDeviceUnrestarted)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(folder.isValid());
    QString const key = QString::fromStdString(device->deviceKey());
    // The second chunk's answer is held back, so the restore runs while the
    // window is looked at and cancelled.
    ASSERT_TRUE(device->setFault({"slow", "Restore", 1500, 1, {}, 1}));
    ASSERT_TRUE(restore(fileOf(imageOf(5000), QStringLiteral("halfway.img"))));
    std::shared_ptr<winTransfer> window;
    ASSERT_TRUE(endToEndUntil([&] {
        window = winTransfer::Opened();
        return window && window->fldCount()->Text().startsWith(QStringLiteral("2048 of 5000 bytes"));
    })) << (window ? window->fldCount()->Text().toStdString() : std::string("no window"));
    EXPECT_EQ(window->Title(), QStringLiteral("Restore of ") + key);
    EXPECT_EQ(window->fldMsg()->Text(), QStringLiteral("Restoring ") + key + QStringLiteral(" from halfway.img"));
    EXPECT_EQ(window->fldCount()->Text(), QStringLiteral("2048 of 5000 bytes (40 %)"));
    EXPECT_EQ(window->menuBarView(), nullptr);
    EXPECT_TRUE(window->btnCancel()->Enabled());
    // The bars show their values at most every 50 ms.
    auto const drawn = std::chrono::steady_clock::now() + std::chrono::milliseconds(120);
    endToEndUntil([&] { return std::chrono::steady_clock::now() > drawn; });
    qvtest::screenshot(window->widget(), QStringLiteral("transfer-progress-mid-restore"));

    window->btnCancel()->Press();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(status(), QStringLiteral("Restore of ") + key + QStringLiteral(" cancelled"));
    // The held chunk is taken and answered, to no effect.
    ASSERT_TRUE(endToEndUntil([&] { return callsOf("writeFSImage") == 2; }));
    ASSERT_TRUE(roundTrip());
    ASSERT_TRUE(roundTrip());
    auto const cmds = device->commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "Restore"), 2) << ::testing::PrintToString(cmds);
    EXPECT_EQ(callsOf("reset"), 0u);
    EXPECT_EQ(winTransfer::Opened(), nullptr);

    // The next restore starts afresh.
    ASSERT_TRUE(device->clearFaults());
    ASSERT_TRUE(restore(fileOf(imageOf(3000), QStringLiteral("again.img"))));
    ASSERT_TRUE(endToEndUntil([&] { return callsOf("reset") == 1; })) << status().toStdString();
    EXPECT_EQ(device->imageDigest().value_or("?"), bytesDigest(imageOf(3000)));
}
