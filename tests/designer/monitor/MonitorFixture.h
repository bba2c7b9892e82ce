#pragma once

#include "designer/core/Globals.h"
#include "designer/monitor/DailyLogFile.h"
#include "designer/monitor/MonitorClock.h"
#include "designer/monitor/winLog.h"
#include "designer/shell/AppConnections.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/core/FolderItem.h"
#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A file's text; empty when it cannot be read.
inline QString fileText(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The monitoring windows without the rest of the application: preferences
// in memory, the three log folders in the test's home, and a clock that
// stands at `now` until the test moves it.
class MonitorFixture : public qvtest::QtTest {
protected:
    MonitorFixture()
    {
        connectApplication();
        MonitorClock::Set([this] { return now; });
        Globals::folderLogsApp = std::make_shared<ravik::FolderItem>(logFolder("App"));
        Globals::folderLogsSerial = std::make_shared<ravik::FolderItem>(logFolder("Serial"));
        Globals::folderLogsAPI = std::make_shared<ravik::FolderItem>(logFolder("API"));
        for (char const* kind : {"App", "Serial", "API"})
            QDir().mkpath(logFolder(kind));
    }
    ~MonitorFixture() override
    {
        qvtest::closeAllWindows();
        SecondaryWindow::ScreenArea = nullptr;
        MonitorClock::Set(nullptr);
        Globals::folderLogsApp.reset();
        Globals::folderLogsSerial.reset();
        Globals::folderLogsAPI.reset();
    }

    QString logFolder(char const* kind) const { return home.file(QStringLiteral("Logs/") + QLatin1String(kind)); }
    QString logFile(char const* kind, QString const& name) const
    {
        return logFolder(kind) + QLatin1Char('/') + name;
    }
    QString dayFile(char const* kind) const { return logFile(kind, DailyLogFile::DayName(now.date())); }
    static bool exists(QString const& path) { return QFileInfo::exists(path); }
    // What an entry of that text at `now` adds to its file.
    QString stamped(QString const& text) const
    {
        return QLatin1Char('\n') + DailyLogFile(QString()).TimeText(now) + QStringLiteral(" ---> ") + text;
    }

    std::shared_ptr<winLog> logWindow() { return ravik::DesktopWindow::Implicit<winLog>(); }

    InstalledPrefs prefs;
    QDateTime now{QDate(2024, 5, 1), QTime(10, 20, 30)};
};
