// The log window fed by the running application: the engine's log text
// through the pump, and a USB serial device's text through the USB gate on
// a socat pty pair; each kind also in its daily file.

#include "designer/core/Globals.h"
#include "designer/monitor/DailyLogFile.h"
#include "designer/monitor/MonitorClock.h"
#include "designer/monitor/winLog.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/io/SerialHelper.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/monitor/MonitorFixture.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"

#include <QFile>

// Runs the started application with the monitor's clock held at a fixed time and follows text from
// its source to both of its ends, a tab of the log window and a daily file. Each test switches on
// the file preference, makes the source speak and then turns the event loop until the text is in
// the tab. Only after that is the file read. The fixed time makes the file's name and the stamp
// before its first entry predictable.
class LogSourcesTest : public StartedAppTest {
protected:
    LogSourcesTest()
    {
        // The clock reads the member at each call, so a test can move the time by changing it.
        MonitorClock::Set([this] { return now; });
    }
    // The clock function points to this object and must not outlive it; a lister set by a test is
    // taken out too.
    ~LogSourcesTest() override
    {
        MonitorClock::Set(nullptr);
        qv2core::SerialDevice::setLister(nullptr);
    }

    // The name follows the fixture's time, not the computer's, so a run around midnight still
    // finds the file.
    QString dayFile(std::shared_ptr<ravik::FolderItem> const& folder) const
    {
        return folder->NativePath() + QLatin1Char('/') + DailyLogFile::DayName(now.date());
    }
    std::shared_ptr<winLog> log() { return ravik::DesktopWindow::Implicit<winLog>(); }

    QDateTime now{QDate(2024, 5, 1), QTime(10, 20, 30)};
};

TEST_F(LogSourcesTest, TheEnginesLogTextReachesTheAPITabAndItsDailyFileThroughThePump)
{
    ASSERT_TRUE(started);
    Globals::Prefs->SetBoolean(QStringLiteral("fldLogsAPI"), true);
    // The debug log is on only around the one line the test looks for.
    auto code = std::make_shared<RI20::Value>(
        rvk::Variant(std::string(":{drv.sys.setDebugLog(true); drv.sys.log(\"the engine speaks\"); drv.sys.setDebugLog(false);}")));
    code->Execute(true, {});
    // Execute returns before the text has to be in the window, so the event loop is turned until
    // it arrives.
    ASSERT_TRUE(endToEndUntil([&] { return log()->fldAPILog()->Text().contains(QStringLiteral("the engine speaks")); }))
        << log()->fldAPILog()->Text().toStdString();
    QString const filed = fileText(dayFile(Globals::folderLogsAPI));
    // With startsWith the stamp has to be the very beginning of the file: a line end, the time,
    // then the arrow.
    EXPECT_TRUE(filed.startsWith(QLatin1Char('\n') + DailyLogFile(QString()).TimeText(now) + QStringLiteral(" ---> ")));
    EXPECT_TRUE(filed.contains(QStringLiteral("the engine speaks"))) << filed.toStdString();
}

TEST_F(LogSourcesTest, AUSBDevicesTextReachesTheSerialTabAndItsDailyFileThroughTheGate)
{
    qvtest::TempDir dir;
    qvtest::SocatDevice board(dir, "ttyACM7", "board-7");
    ASSERT_TRUE(board.opened);
    // The gate finds its devices through this list, so the pty is offered as the one device.
    qv2core::SerialDevice::setLister([&] {
        return std::vector<qv2core::SerialDevice::Info>{{board.port, board.deviceName, board.port}};
    });
    ASSERT_TRUE(started);
    Globals::Prefs->SetBoolean(QStringLiteral("fldLogsSerial"), true);
    std::shared_ptr<qv2core::RavikUSBGate> gate;
    // The driver has to be there, be of this type and be enabled before connect() is called; the
    // loop keeps the pointer it found last.
    ASSERT_TRUE(endToEndUntil([&] {
        gate = std::dynamic_pointer_cast<qv2core::RavikUSBGate>(qv2core::System::sys->driverByName("usb"));
        return gate && gate->getEnabled();
    }));
    qv2core::PNewValue params;
    params["port"] = board.port;
    ASSERT_EQ(gate->connect(params), qv2core::Error::OK);

    // The second part has no line end, and the checks ask only for the complete line.
    board.send("boot line\n...");
    ASSERT_TRUE(endToEndUntil([&] { return log()->fldSerialLog()->Text().startsWith(QLatin1String("boot line\n")); }))
        << log()->fldSerialLog()->Text().toStdString();
    QString const filed = fileText(dayFile(Globals::folderLogsSerial));
    EXPECT_TRUE(filed.contains(QStringLiteral("boot line\n"))) << filed.toStdString();
    EXPECT_TRUE(filed.startsWith(QLatin1Char('\n') + DailyLogFile(QString()).TimeText(now) + QStringLiteral(" ---> ")));
    // Disconnects while the board still exists, as it goes at the end of the test.
    gate->disconnect(params);
}
