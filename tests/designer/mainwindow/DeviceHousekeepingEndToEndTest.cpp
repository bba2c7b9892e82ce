// The device list's information and housekeeping entries, offscreen
// against the device double on loopback.

#include "designer/app/Commands.h"
#include "designer/dialogs/winMsg.h"
#include "designer/viewers/winAboutDevice.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <optional>

// Drives the contextual menu of the device list and checks what an entry does on screen, on disk
// and in the double's journal. Answers to the menu and to a confirmation box are queued before the
// menu opens, because the menu and its boxes take them from the queue. Row 0 is the desktop itself
// and deviceRow() is the double's row, or -1 once it is no longer listed. Tests that count
// requests or calls empty the journal with forget() first, so that the traffic of the start is not
// counted.
class DeviceHousekeepingEndToEndTest : public AppWithDeviceDouble {
protected:
    // Chooses the row's menu entry; a confirmation box that follows is
    // answered OK or Cancel.
    bool choose(int row, QString const& caption, std::optional<bool> confirm = std::nullopt)
    {
        // The menu is opened at the same point for any row, so the selection is what tells the
        // entry which device it is for.
        devices().SelectedRowIndex(row);
        ravik::Dialogs::QueueChoice(caption);
        // An unset confirm queues no answer at all, while false queues a press of Cancel; leave it
        // unset for entries that ask nothing, or the answer stays in the queue.
        if (confirm) {
            ravik::Dialogs::QueueWindowAnswer([ok = *confirm](ravik::DesktopWindow& dialog) {
                // The cast to a reference throws if a window of another kind takes the answer, so
                // a wrong dialog cannot pass as the confirmation box.
                auto& box = dynamic_cast<winMsg&>(dialog);
                (ok ? box.btnOk() : box.btnCancel())->Press();
            });
        }
        return devices().ShowContextualMenu(5, 5);
    }
    // The information windows open now, by title.
    static QStringList aboutWindows()
    {
        QStringList titles;
        for (auto const& window : ravik::DesktopWindow::Windows()) {
            if (auto about = std::dynamic_pointer_cast<winAboutDevice>(window))
                titles << about->Title();
        }
        return titles;
    }
    std::size_t requestsOf(std::string const& cmd)
    {
        // Held in a local so that begin and end belong to one list; two calls of commands() could
        // give iterators of two different ones.
        auto const cmds = device->commands();
        return std::size_t(std::count(cmds.begin(), cmds.end(), cmd));
    }
};

TEST_F(DeviceHousekeepingEndToEndTest, AboutOpensTheDesktopsWindowAtOnceAndOneWindowPerDeviceAnswer)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    QString const key = QString::fromStdString(device->deviceKey());
    ASSERT_TRUE(device->forget());

    ASSERT_TRUE(choose(0, QStringLiteral("About")));
    QString const local = devices().CellTextAt(0, 0);
    // Compared without waiting: the desktop's window has to exist as soon as the menu returns.
    EXPECT_EQ(aboutWindows(), QStringList{QStringLiteral("About ") + local});

    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("About")));
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("About")));
    // Both requests went out before either answer was awaited, and both windows carry the same
    // title, so a count of 2 shows that the second answer did not reuse the first window.
    EXPECT_TRUE(endToEndUntil([&] { return aboutWindows().count(QStringLiteral("About ") + key) == 2; }))
        << aboutWindows().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(requestsOf("DeviceInfo"), 2u);
    // The local entry sent nothing of its own.
    EXPECT_EQ(aboutWindows().count(QStringLiteral("About ") + local), 1);
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        if (auto about = std::dynamic_pointer_cast<winAboutDevice>(window))
            about->Close();
    }
}

TEST_F(DeviceHousekeepingEndToEndTest, ResetRestartCountZeroesTheDoublesStarts)
{
    ASSERT_TRUE(started);
    qvtest::DoubleOptions options;
    // Any start value but 0 would do: it makes the 0 awaited below a change that the reset brought
    // about.
    options.starts = 7;
    ASSERT_TRUE(startDouble(options));
    ASSERT_EQ(device->get("drv.sys.var.starts"), "7");
    ASSERT_TRUE(device->forget());

    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("Reset Restart Count")));
    // get() gives an optional, so a moment without a value compares unequal to "0" and the wait
    // goes on.
    EXPECT_TRUE(endToEndUntil([&] { return device->get("drv.sys.var.starts") == std::optional<std::string>("0"); }));
    auto const calls = device->callTexts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sys.resetRestartCount()"), 1) << ::testing::PrintToString(calls);
    EXPECT_EQ(requestsOf("Reset"), 1u);
}

TEST_F(DeviceHousekeepingEndToEndTest, FactoryResetOfTheDesktopRemovesItsDataAndDriverFoldersNotWhatALinkReaches)
{
    ASSERT_TRUE(started);
    QDir const home(Globals::folderDesigner->NativePath());
    // Writes the desktop's own data first; without data.dat on disk its absence after the reset
    // would prove nothing.
    ASSERT_EQ(Commands::RunAt(":drv.sys.saveHome", {})->Type(), qv2core::V_OK);
    ASSERT_TRUE(QFileInfo::exists(home.filePath("data.dat")));
    // Stands for a driver's folder with a file in it. An empty file is enough, since the checks
    // below ask just whether it exists.
    ASSERT_TRUE(home.mkpath("lamp"));
    QFile driverFile(home.filePath("lamp/cfg.dat"));
    ASSERT_TRUE(driverFile.open(QIODevice::WriteOnly));
    driverFile.close();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile kept(outside.filePath("kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    // The link lies inside a folder that the reset removes and points to one it must keep. A
    // removal that followed links would delete kept.txt as well.
    std::filesystem::create_directory_symlink(outside.path().toStdString(),
                                              home.filePath("lamp/elsewhere").toStdString());

    // Cancel leaves everything.
    ASSERT_TRUE(choose(0, QStringLiteral("Factory Reset"), false));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("data.dat")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("lamp/cfg.dat")));

    ASSERT_TRUE(choose(0, QStringLiteral("Factory Reset"), true));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data.dat")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("lamp")));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("kept.txt")));
    // The reset clears the desktop's data but must not leave the list without rows.
    EXPECT_GE(devices().RowCount(), 1);
}

TEST_F(DeviceHousekeepingEndToEndTest, FactoryResetOfADeviceForgetsItBeforeTheAnswerAndResetsItWithItsData)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    QString const key = QString::fromStdString(device->deviceKey());
    ASSERT_TRUE(device->forget());

    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("Factory Reset"), false));
    // The row has to be there still, because the confirmed reset further down is chosen on it.
    ASSERT_GE(deviceRow(), 0);
    EXPECT_NE(Commands::MirrorValue(key, {}).Type(), qv2core::V_NONE);

    // The answer comes late, so what the window shows before it is seen.
    ASSERT_TRUE(device->setFault({"slow", "factoryReset", 2000, 1, {}}));
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("Factory Reset"), true));
    // This and the next two checks run without a wait, within the 2000 ms by which the answer is
    // held back, so the row, the mirrored values and the driver rows must go on confirmation and
    // not on the answer.
    EXPECT_EQ(deviceRow(), -1);
    EXPECT_EQ(Commands::MirrorValue(key, {}).Type(), qv2core::V_NONE);
    EXPECT_EQ(drivers().RowCount(), 0);
    // Waiting for the restart call lets the count below run without a wait of its own: by then the
    // factory reset has to be in the journal.
    EXPECT_TRUE(endToEndUntil([&] {
        auto const calls = device->callTexts();
        return std::find(calls.begin(), calls.end(), "sys.reset()") != calls.end();
    })) << ::testing::PrintToString(device->callTexts());
    auto const calls = device->callTexts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sys.factoryReset(true)"), 1) << ::testing::PrintToString(calls);
    // Cancel had sent nothing.
    EXPECT_EQ(requestsOf("factoryReset"), 1u);
}
