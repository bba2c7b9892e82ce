// The user switch dialog saving to the device double over loopback, with
// every monitor of the application watching.

#include "designer/core/Globals_lib.h"
#include "designer/firmware/winUserSwitch.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

using ravik::DesktopWindow;

namespace {

// Everything the recorder can show: each row's cells, and for each row the
// tree of its message, fully expanded, with the whole value of each line.
QStringList recorderTexts(winRecorder& recorder)
{
    QStringList texts;
    ravik::DesktopListBox& rows = *recorder.BoxQVM();
    ravik::DesktopListBox& tree = *recorder.BoxMessage();
    for (int row = 0; row < rows.RowCount(); ++row) {
        for (int column = 0; column < rows.ColumnCount(); ++column)
            texts << rows.CellTextAt(row, column);
        rows.SelectedRowIndex(row);
        for (int line = 0; line < tree.RowCount(); ++line) {
            if (tree.RowExpandableAt(line) && !tree.RowExpandedAt(line))
                tree.RowExpandedAt(line, true);
        }
        for (int line = 0; line < tree.RowCount(); ++line) {
            for (int column = 0; column < tree.ColumnCount(); ++column)
                texts << tree.CellTextAt(line, column);
            tree.SelectedRowIndex(line);
            texts << recorder.fldText()->Text();
        }
    }
    return texts;
}

QString filesUnder(QString const& folder)
{
    QString all;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

} // namespace

class UserSwitchDeviceTest : public AppWithDeviceDouble {};

TEST_F(UserSwitchDeviceTest, ASaveReachesTheDeviceAndItsPasswordsAreShownNowhere)
{
    ASSERT_TRUE(started);
    for (char const* kind : {"fldLogsApp", "fldLogsSerial", "fldLogsAPI"})
        Globals::Prefs->SetBoolean(kind, true);
    auto const log = DesktopWindow::Implicit<winLog>();
    auto const recorder = DesktopWindow::Implicit<winRecorder>();
    recorder->Show();
    auto debug = std::make_shared<RI20::Value>(rvk::Variant(std::string(":drv.sys.setDebugLog(true)")));
    debug->Execute(true, {});
    ASSERT_TRUE(startDouble());
    std::string const user = device->options().user;
    // The double's password, which the save must name.
    ASSERT_EQ(device->run("{return(drv.sys.setUserData(\"" + user + "\",\"test\",\"dev1\",\"\",\"Secret-Old-1\"));}"),
              "OK");
    device->forget();

    auto const window = DesktopWindow::Implicit<winUserSwitch>();
    window->Init(QString::fromStdString(device->deviceKey()), false);
    EXPECT_EQ(window->fldUser()->Text(), QString::fromStdString(user));
    EXPECT_EQ(window->fldDevice()->Text(), "dev1");
    window->fldDevice()->Text("dev9");
    window->fldPasswordOld()->Text("Secret-Old-1");
    window->fldPasswordNew()->Text("Secret-New-2");
    window->btnSave()->Press();
    EXPECT_EQ(Globals_lib::dState, "Ok");
    EXPECT_TRUE(window->IsClosed());

    // The double's journal masks passwords itself; the new device name
    // taking effect shows the old password arrived as typed.
    std::vector<std::string> const expected = {"sys.setUserData(" + user + ",test,dev9,***,***)", "sys.reset()"};
    ASSERT_TRUE(endToEndUntil([&] {
        std::vector<std::string> const calls = device->callTexts();
        return std::search(calls.begin(), calls.end(), expected.begin(), expected.end()) != calls.end();
    })) << ::testing::PrintToString(device->callTexts());
    EXPECT_EQ(device->get("drv.sys.cfg.device"), "dev9");
    // The reply comes back and is recorded too.
    ASSERT_TRUE(endToEndUntil([&] { return recorder->BoxQVM()->RowCount() >= 2; }));

    QStringList const recorded = recorderTexts(*recorder);
    EXPECT_TRUE(recorded.join('|').contains("setUserData")) << recorded.join('|').toStdString();
    QString const tabs = log->fldAppLog()->Text() + log->fldSerialLog()->Text() + log->fldAPILog()->Text();
    QString const files = filesUnder(Globals::folderLogsApp->NativePath())
                          + filesUnder(Globals::folderLogsSerial->NativePath())
                          + filesUnder(Globals::folderLogsAPI->NativePath());
    // The engine's debug log showed the call's arguments, masked.
    EXPECT_TRUE(tabs.contains("\"dev9\",\"****\",\"****\")"));
    EXPECT_TRUE(files.contains("\"dev9\",\"****\",\"****\")"));
    for (char const* secret : {"Secret-Old-1", "Secret-New-2"}) {
        EXPECT_FALSE(recorded.join('|').contains(secret)) << secret;
        EXPECT_FALSE(tabs.contains(secret)) << secret << "\n" << tabs.toStdString();
        EXPECT_FALSE(files.contains(secret)) << secret;
    }
}
