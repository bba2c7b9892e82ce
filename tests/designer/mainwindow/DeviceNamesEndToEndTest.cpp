// Device keys of every form a device may carry (letters, digits, "-", "_",
// a leading digit), offscreen against the device double on loopback: each
// loads on selection with its panes, backs up into a file and restores from
// it.

#include "designer/core/Globals.h"
#include "designer/panes/Ctrl_Config.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/CtrlControl.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

// Takes three device keys through selection, backup and restore, each with a device double and
// link of its own. Selecting the row must fill the pages, a backup must write the double's image
// to a file, and a restore must bring that image back after it was replaced. The steps of a case
// build on each other: the restore reads the file the backup wrote, and the call counts rely on
// the journal having been emptied midway. The inherited device pointer is what the helpers read,
// so it is set to the case's double before they are used.
class DeviceNamesEndToEndTest : public AppWithDeviceDouble {
protected:
    // Chooses the entry of the row's menu; a file to open is answered to
    // the dialog that follows.
    bool choose(int row, QString const& caption, QString const& opened = {})
    {
        devices().SelectedRowIndex(row);
        ravik::Dialogs::QueueChoice(caption);
        // An empty path queues no file answer, which the backup needs: its save dialog gets an
        // answer queued later by the test.
        if (!opened.isEmpty())
            ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(opened));
        return devices().ShowContextualMenu(5, 5);
    }
    QString status() { return control<ravik::DesktopLabel>("lblInfo").Text(); }
    std::size_t callsOf(std::string const& method)
    {
        auto const calls = device->calls();
        return std::size_t(std::count_if(calls.begin(), calls.end(), [&](auto const& c) { return c.method == method; }));
    }
    static ravik::DialogRequest const* lastSaveDialog()
    {
        // The search runs to the end and keeps the last match, because requests of earlier cases
        // may still be in the list. The result is null if no save dialog was asked for.
        ravik::DialogRequest const* found = nullptr;
        for (auto const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::SaveFile)
                found = &request;
        }
        return found;
    }

    // The backups are written here, and the folder goes with its contents when the test object is
    // destroyed.
    QTemporaryDir chosen;
};

TEST_F(DeviceNamesEndToEndTest, EveryFormOfDeviceKeyLoadsItsPanesBacksUpAndRestores)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(chosen.isValid());
    struct Case {
        char const* project;
        char const* device;
    };
    for (Case const c : {Case{"test", "living-room"}, Case{"2024", "dev1"}, Case{"home_2", "7seg_b"}}) {
        SCOPED_TRACE(std::string(c.project) + "_" + c.device);
        qvtest::DoubleOptions options;
        options.project = c.project;
        options.device = c.device;
        options.imageBytes = 3000;
        LinkedDouble linkedHere;
        // Gives a separate link name per case, such as link_test and link_2024.
        linkedHere.linkName = std::string("link_") + c.project;
        ASSERT_TRUE(linkedHere.start(*main, options));
        device = linkedHere.device.get();
        QString const key = QString::fromStdString(device->deviceKey());
        // Read once and used for the backup and the restore too, so the row must keep its place
        // throughout the case.
        int const row = linkedHere.rowOf(*main);
        ASSERT_GE(row, 0);

        // Selection loads the device and its drivers into every page.
        devices().SelectedRowIndex(0);
        // Selecting the desktop's row just before makes this a real change of selection, even if
        // the double's row was selected already.
        devices().SelectedRowIndex(row);
        ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}))
            << ::testing::PrintToString(device->commands()) << " " << status().toStdString();
        ASSERT_TRUE(endToEndUntil([&] { return driverNames().contains(QStringLiteral("led")); })) << status().toStdString();
        EXPECT_EQ(control<Ctrl_Config>("CtrlConfig").deviceName(), key);
        EXPECT_EQ(control<Ctrl_Events>("CtrlEvents").deviceName, key);
        EXPECT_EQ(control<Ctrl_Messages>("CtrlMessages").deviceName(), key);
        EXPECT_EQ(control<Ctrl_Macros>("CtrlMacros").deviceName, key);
        QStringList panes;
        // Filtered by device, so that a led pane belonging to another device cannot satisfy the
        // check.
        for (auto const& pane : control<Ctrl_Controls>("CtrlControls").arrayCtrl) {
            if (pane->deviceName == key)
                panes << pane->driverName;
        }
        EXPECT_TRUE(panes.contains(QStringLiteral("led"))) << panes.join(',').toStdString();

        // A driver's pane shows that driver of this device.
        device->forget();
        drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("led"))));
        // The whole journal is compared, so choosing a driver may send one GetConfig and nothing
        // else; a further request would let the wait run out.
        ASSERT_TRUE(endToEndUntil([&] { return device->commands() == std::vector<std::string>{"GetConfig"}; }));
        // The request in the journal shows just that it arrived. The page changes when the answer
        // has been handled, which needs a second wait.
        EXPECT_TRUE(endToEndUntil([&] {
            return control<Ctrl_Config>("CtrlConfig").driverName() == QStringLiteral("led")
                   && control<Ctrl_Config>("CtrlConfig").deviceName() == key;
        })) << status().toStdString();

        // A backup saves the whole image under a plain file name.
        QString const path = chosen.filePath(QString::fromLatin1(c.project) + QStringLiteral(".img"));
        ASSERT_TRUE(choose(row, QStringLiteral("BackUp")));
        ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
        ASSERT_TRUE(endToEndUntil([&] { return QFileInfo::exists(path); }, std::chrono::seconds(60)))
            << status().toStdString();
        ASSERT_NE(lastSaveDialog(), nullptr);
        // For the key test_living-room this is test_living-room_5.img.
        EXPECT_EQ(lastSaveDialog()->suggestedName, key + QStringLiteral("_5.img"));
        std::string const saved = fileDigest(path);
        // A missing digest becomes "?", which no digest of a file equals, so the check fails
        // instead of comparing nothing.
        EXPECT_EQ(saved, device->imageDigest().value_or("?"));

        // The file goes back into the device, which restarts.
        ASSERT_TRUE(device->setImage(0));
        ASSERT_TRUE(choose(row, QStringLiteral("Restore"), path));
        // The digest is read after the restart call, when the whole file has to be in the device.
        ASSERT_TRUE(endToEndUntil([&] { return callsOf("reset") == 1; })) << status().toStdString();
        EXPECT_EQ(device->imageDigest().value_or("?"), saved);
        // The double belongs to linkedHere, which ends with this pass of the loop, so the borrowed
        // pointer is cleared before it would dangle.
        device = nullptr;
    }
}
