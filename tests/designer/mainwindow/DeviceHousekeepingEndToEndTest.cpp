// The device list's information and housekeeping entries, offscreen
// against the device double on loopback.

#include "designer/viewers/winAboutDevice.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"

#include <algorithm>

class DeviceHousekeepingEndToEndTest : public AppWithDeviceDouble {
protected:
    bool choose(int row, QString const& caption)
    {
        devices().SelectedRowIndex(row);
        ravik::Dialogs::QueueChoice(caption);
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
    EXPECT_EQ(aboutWindows(), QStringList{QStringLiteral("About ") + local});

    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("About")));
    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("About")));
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
    options.starts = 7;
    ASSERT_TRUE(startDouble(options));
    ASSERT_EQ(device->get("drv.sys.var.starts"), "7");
    ASSERT_TRUE(device->forget());

    ASSERT_TRUE(choose(deviceRow(), QStringLiteral("Reset Restart Count")));
    EXPECT_TRUE(endToEndUntil([&] { return device->get("drv.sys.var.starts") == std::optional<std::string>("0"); }));
    auto const calls = device->callTexts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sys.resetRestartCount()"), 1) << ::testing::PrintToString(calls);
    EXPECT_EQ(requestsOf("Reset"), 1u);
}
