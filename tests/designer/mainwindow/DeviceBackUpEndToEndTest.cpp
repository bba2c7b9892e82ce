// Backups of a device's file-system image, offscreen against device
// doubles on loopback: the saved file against the double's image, the run
// over every listed device and what it passes over, Cancel, and what a
// stray answer may not change.

#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/monitor/winLog.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class DeviceBackUpEndToEndTest : public AppWithDeviceDouble {
protected:
    bool choose(int row, QString const& caption)
    {
        devices().SelectedRowIndex(row);
        ravik::Dialogs::QueueChoice(caption);
        return devices().ShowContextualMenu(5, 5);
    }
    QString status() { return control<ravik::DesktopLabel>("lblInfo").Text(); }
    static std::vector<ravik::DialogRequest> requestsOf(ravik::DialogRequest::Kind kind)
    {
        std::vector<ravik::DialogRequest> found;
        for (auto const& request : ravik::Dialogs::Requests()) {
            if (request.kind == kind)
                found.push_back(request);
        }
        return found;
    }
    QString key() const { return QString::fromStdString(device->deviceKey()); }

    QTemporaryDir chosen;
};

TEST_F(DeviceBackUpEndToEndTest, ABackUpSavesTheDevicesWholeImageUnderTheProposedName)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(chosen.isValid());
    for (std::size_t const bytes : {std::size_t(2048), std::size_t(5000), std::size_t(1) << 20}) {
        SCOPED_TRACE(bytes);
        ASSERT_TRUE(device->setImage(bytes));
        QString const path = chosen.filePath(QString::number(bytes) + QStringLiteral(".img"));
        std::size_t const saves = requestsOf(ravik::DialogRequest::Kind::SaveFile).size();
        ASSERT_TRUE(choose(deviceRow(), QStringLiteral("BackUp")));
        ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
        ASSERT_TRUE(endToEndUntil([&] { return QFileInfo::exists(path); }, std::chrono::seconds(60)))
            << status().toStdString();
        auto const dialogs = requestsOf(ravik::DialogRequest::Kind::SaveFile);
        ASSERT_EQ(dialogs.size(), saves + 1);
        EXPECT_EQ(dialogs.back().suggestedName, key() + QStringLiteral("_5.img"));
        EXPECT_EQ(dialogs.back().initialFolder, Globals::folderBackUps->NativePath());
        EXPECT_EQ(fileDigest(path), device->imageDigest().value_or("?"));
    }
}

TEST_F(DeviceBackUpEndToEndTest, ACancelledSaveLeavesTheEarlierFileAndASecondTransferIsRefused)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(chosen.isValid());
    QString const path = chosen.filePath(QStringLiteral("kept.img"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    // The answer is held back, so the first backup still runs when the
    // second is asked for.
    ASSERT_TRUE(device->setFault({"slow", "BackUp", 1500, 1, {}}));
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("BackUp")));
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("BackUpAll")));
    ravik::Dialogs::QueueFileAnswer(nullptr);
    auto const boxes = requestsOf(ravik::DialogRequest::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("is running"))) << boxes[0].text.toStdString();
    ASSERT_TRUE(endToEndUntil([&] { return !requestsOf(ravik::DialogRequest::Kind::SaveFile).empty(); }));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
}

TEST_F(DeviceBackUpEndToEndTest, StrayAnswersChangeNothingAndASilentDeviceEndsTheBackUpWithAText)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(chosen.isValid());
    ASSERT_TRUE(device->setImage(5000));
    // Before each true answer, a response under an id nobody asked with.
    ASSERT_TRUE(device->setFault({"unsolicited", "BackUp", 0, 0, {}}));
    QString const path = chosen.filePath(QStringLiteral("stray.img"));
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("BackUp")));
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
    ASSERT_TRUE(endToEndUntil([&] { return QFileInfo::exists(path); })) << status().toStdString();
    EXPECT_EQ(fileDigest(path), device->imageDigest().value_or("?"));
    ASSERT_TRUE(device->clearFaults());

    // A device that stops answering halfway: the backup ends with a text
    // and nothing is saved.
    winQVDesigner::AnswerTimeoutMs = 500;
    ASSERT_TRUE(device->setFault({"silent", "BackUp", 0, 0, {}, 1}));
    std::size_t const saves = requestsOf(ravik::DialogRequest::Kind::SaveFile).size();
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("BackUp")));
    EXPECT_TRUE(endToEndUntil([&] { return status().contains(QStringLiteral("does not answer")); }))
        << status().toStdString();
    EXPECT_EQ(requestsOf(ravik::DialogRequest::Kind::SaveFile).size(), saves);
}

TEST_F(DeviceBackUpEndToEndTest, BackUpAllSavesEachEspDeviceIntoItsFoldersAndSkipsTheOthers)
{
    ASSERT_TRUE(started);
    qvtest::DoubleOptions first;
    first.project = "alpha";
    first.device = "one";
    first.imageBytes = 3000;
    ASSERT_TRUE(startDouble(first));
    LinkedDouble other;
    other.linkName = "tcpLink2";
    qvtest::DoubleOptions second;
    second.project = "beta";
    second.device = "two";
    second.env = "RP2040";
    ASSERT_TRUE(other.start(*main, second));
    ASSERT_TRUE(endToEndUntil([&] { return deviceRow() == 1 && devices().RowCount() == 3; }));

    QDir const backups(Globals::folderBackUps->NativePath());
    ASSERT_TRUE(backups.mkpath(QStringLiteral("alpha/one")));
    QString const saved = backups.filePath(QStringLiteral("alpha/one/alpha_one_5.img"));
    QFile earlier(saved);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier backup");
    earlier.close();

    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("BackUpAll")));
    ASSERT_TRUE(endToEndUntil([&] { return status().startsWith(QStringLiteral("BackUp complete")); })) << status().toStdString();
    EXPECT_EQ(status(), QStringLiteral("BackUp complete. Saved: alpha_one. Not saved: beta_two (no backup on RP2040)"));
    EXPECT_EQ(fileDigest(saved), device->imageDigest().value_or("?"));
    EXPECT_FALSE(QFileInfo::exists(backups.filePath(QStringLiteral("beta"))));
    EXPECT_TRUE(requestsOf(ravik::DialogRequest::Kind::SaveFile).empty());
    auto const asked = other.device->commands();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "BackUp"), 0);
}

TEST_F(DeviceBackUpEndToEndTest, BackUpAllPassesOverADeviceThatIsSilentOrRefusesAndNamesWhatWasSaved)
{
    ASSERT_TRUE(started);
    // Three devices in a row; the middle one fails.
    std::vector<std::unique_ptr<LinkedDouble>> doubles;
    for (char const* name : {"a0", "a1", "a2"}) {
        qvtest::DoubleOptions options;
        options.device = name;
        options.imageBytes = 3000;
        auto& linkedHere = *doubles.emplace_back(std::make_unique<LinkedDouble>());
        linkedHere.linkName = std::string("link_") + name;
        ASSERT_TRUE(linkedHere.start(*main, options));
    }
    ASSERT_TRUE(endToEndUntil([&] { return devices().RowCount() == 4; }));
    ASSERT_EQ(devices().CellTextAt(2, 0), QStringLiteral("test_a1"));
    winQVDesigner::AnswerTimeoutMs = 500;
    QDir backups(Globals::folderBackUps->NativePath());
    struct Case {
        qvtest::DoubleFault fault;
        char const* reason;
    };
    for (Case const& c : {Case{{"silent", "BackUp", 0, 0, {}, 1}, "does not answer"},
                          Case{{"error", "BackUp", 0, 0, "Flash busy"}, "refused: Flash busy"}}) {
        SCOPED_TRACE(c.reason);
        ASSERT_TRUE(backups.removeRecursively() && backups.mkpath(QStringLiteral(".")));
        for (auto const& each : doubles)
            ASSERT_TRUE(each->device->forget());
        ASSERT_TRUE(doubles[1]->device->setFault(c.fault));
        std::size_t const boxes = messageBoxTexts().size();
        control<ravik::DesktopLabel>("lblInfo").Text(QString());
        ASSERT_TRUE(choose(1, QStringLiteral("BackUpAll")));
        ASSERT_TRUE(endToEndUntil([&] { return status().startsWith(QStringLiteral("BackUp complete")); }))
            << status().toStdString();
        QString const shown = status();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("BackUp complete. Saved: test_a0, test_a2. Not saved: test_a1 (")
                                     + QLatin1String(c.reason)))
            << shown.toStdString();
        EXPECT_EQ(messageBoxTexts().size(), boxes);
        for (int i : {0, 2}) {
            QString const file = QStringLiteral("test/a%1/test_a%1_5.img").arg(i);
            EXPECT_EQ(fileDigest(backups.filePath(file)), doubles[std::size_t(i)]->device->imageDigest().value_or("?"))
                << file.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(backups.filePath(QStringLiteral("test/a1"))));
        EXPECT_TRUE(ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().contains(shown));
        EXPECT_EQ(winTransfer::Opened(), nullptr);
        ASSERT_TRUE(doubles[1]->device->clearFaults());
    }
    device = nullptr;
}

TEST_F(DeviceBackUpEndToEndTest, CancelMidBackUpAsksForNothingMoreAndSavesNothing)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    ASSERT_TRUE(device->setImage(20000));
    // The second chunk's answer is held back while the window is cancelled.
    ASSERT_TRUE(device->setFault({"slow", "BackUp", 1500, 1, {}, 1}));
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("BackUp")));
    std::shared_ptr<winTransfer> window;
    ASSERT_TRUE(endToEndUntil([&] {
        window = winTransfer::Opened();
        return window && window->fldCount()->Text().startsWith(QStringLiteral("2048 of 20224 bytes"));
    })) << (window ? window->fldCount()->Text().toStdString() : std::string("no window")) << status().toStdString();
    EXPECT_EQ(window->fldMsg()->Text(), QStringLiteral("Backing up ") + key() + QStringLiteral(" into ") + key()
                                            + QStringLiteral("_5.img"));
    EXPECT_EQ(window->menuBarView(), nullptr);
    // The user closing the window cancels as its Cancel does.
    EXPECT_FALSE(window->_FileClose_Action());
    EXPECT_EQ(status(), QStringLiteral("BackUp of ") + key() + QStringLiteral(" cancelled"));

    auto getFSImageCalls = [&] {
        auto const calls = device->calls();
        return std::count_if(calls.begin(), calls.end(), [](auto const& each) { return each.method == "getFSImage"; });
    };
    ASSERT_TRUE(endToEndUntil([&] { return getFSImageCalls() == 2; }));
    ASSERT_TRUE(roundTrip());
    ASSERT_TRUE(roundTrip());
    auto const cmds = device->commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "BackUp"), 2) << ::testing::PrintToString(cmds);
    EXPECT_TRUE(requestsOf(ravik::DialogRequest::Kind::SaveFile).empty());
}
