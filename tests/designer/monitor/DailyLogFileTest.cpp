// The daily log files: the writer on its own, what the next writer makes of
// an entry cut at each step, a writer killed at random points, and the log
// window's entries reaching their files.

#include "designer/monitor/DailyLogFile.h"
#include "ravik/core/Exceptions.h"
#include "tests/designer/monitor/DailyLogEntry.h"
#include "tests/designer/monitor/MonitorFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace {

// The day's files of a folder in their order: "<date>", "<date>.1", ...
QStringList dayFiles(QString const& folder, QDate day)
{
    QStringList files;
    QString const first = folder + QLatin1Char('/') + DailyLogFile::DayName(day);
    for (int part = 0;; ++part) {
        QString const name = part == 0 ? first : first + QLatin1Char('.') + QString::number(part);
        if (!QFileInfo::exists(name))
            return files;
        files.append(name);
    }
}

void appendBytes(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

class DailyLogFileTest : public ::testing::Test {
protected:
    QString folder() const { return dir.path() + QStringLiteral("/Logs/App"); }

    QTemporaryDir dir;
};

TEST_F(DailyLogFileTest, EachEntryIsALineEndTheLongTimeAnArrowAndTheTextInTheFileOfItsDay)
{
    DailyLogFile log(folder());
    QDateTime const evening(QDate(2024, 12, 31), QTime(23, 59, 59));
    QDateTime const night(QDate(2025, 1, 1), QTime(0, 0, 1));
    log.Append(evening, QStringLiteral("two\nlines\n"));
    log.Append(evening, QString());
    log.Append(night, QStringLiteral("new year: \u00e9t\u00e9"));
    log.Append(night, QStringLiteral("a NUL") + QChar(0) + QStringLiteral("inside"));

    QString const time = log.TimeText(evening);
    EXPECT_TRUE(time.contains(QStringLiteral("23:59:59"))) << time.toStdString();
    EXPECT_EQ(fileText(folder() + QStringLiteral("/2024-12-31")),
              QLatin1Char('\n') + time + QStringLiteral(" ---> two\nlines\n") + QLatin1Char('\n') + time
                  + QStringLiteral(" ---> "));
    EXPECT_EQ(fileText(folder() + QStringLiteral("/2025-01-01")),
              QLatin1Char('\n') + log.TimeText(night) + QStringLiteral(" ---> new year: \u00e9t\u00e9") + QLatin1Char('\n')
                  + log.TimeText(night) + QStringLiteral(" ---> a NUL\ufffdinside"));
}

TEST_F(DailyLogFileTest, ADayPastTheCapGoesOnInNumberedFilesWithEveryEntryWhole)
{
    DailyLogFile log(folder(), 200);
    QDateTime const moment(QDate(2024, 5, 1), QTime(8, 0, 0));
    QString expected;
    for (int n = 0; n < 12; ++n) {
        QString const text = n == 7 ? QString(500, QLatin1Char('x')) : QStringLiteral("entry %1 of the day").arg(n);
        log.Append(moment, text);
        expected += QLatin1Char('\n') + log.TimeText(moment) + QStringLiteral(" ---> ") + text;
    }
    QStringList const files = dayFiles(folder(), moment.date());
    ASSERT_GE(files.size(), 4);
    QString joined;
    for (QString const& file : files) {
        QString const text = fileText(file);
        // A file passes the cap only with a single entry that is larger.
        EXPECT_TRUE(QFileInfo(file).size() <= 200 || text.count(QStringLiteral(" ---> ")) == 1) << file.toStdString();
        EXPECT_TRUE(text.startsWith(QLatin1Char('\n'))) << file.toStdString();
        joined += text;
    }
    EXPECT_EQ(joined, expected);

    // A later writer finds where the day goes on.
    DailyLogFile later(folder(), 200);
    later.Append(moment, QStringLiteral("after a restart"));
    EXPECT_TRUE(fileText(dayFiles(folder(), moment.date()).back()).endsWith(QStringLiteral(" ---> after a restart")));
    EXPECT_EQ(dayFiles(folder(), moment.date()).mid(0, files.size() - 1), files.mid(0, files.size() - 1));
}

TEST_F(DailyLogFileTest, AFolderInTheWayFailsWithTheFileNamedAndAFolderThatIsGoneIsMadeAgain)
{
    DailyLogFile log(folder());
    QDateTime const moment(QDate(2024, 5, 1), QTime(8, 0, 0));
    QDir().mkpath(dir.path() + QStringLiteral("/Logs"));
    qvtest::writeFile(folder(), "a file where the folder belongs");
    try {
        log.Append(moment, QStringLiteral("lost?"));
        FAIL() << "the entry was taken";
    } catch (ravik::IOException const& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot write the log file ") + folder() + QStringLiteral("/2024-05-01: ")))
            << e.Message().toStdString();
    }
    QFile::remove(folder());
    log.Append(moment, QStringLiteral("kept"));
    EXPECT_EQ(fileText(folder() + QStringLiteral("/2024-05-01")),
              QLatin1Char('\n') + log.TimeText(moment) + QStringLiteral(" ---> kept"));
}

// A writer killed at any step of an entry leaves that entry unfinished at
// the file's end; the next writer cuts it off before its own entry and
// keeps every whole entry before it, also where a text looks like an entry.
// The steps are those of the two ways an entry is written: appended with a
// NUL first byte that is then made a line end (up to LongEntry bytes), or
// written into room of NULs reserved first (longer ones).
TEST_F(DailyLogFileTest, AnEntryCutAtAnyStepIsCutOffWholeByTheNextWriterAndEveryWholeEntryStays)
{
    QDateTime const moment(QDate(2024, 5, 1), QTime(8, 0, 0));
    QString const file = folder() + QStringLiteral("/2024-05-01");
    QString const stamp = QLatin1Char('\n') + DailyLogFile(QString()).TimeText(moment) + QStringLiteral(" ---> ");
    QStringList const before[] = {
        {},
        {QStringLiteral("first"), stamp.mid(1) + QStringLiteral("a text that looks like an entry\n"), QString()},
    };
    qsizetype const lengths[] = {1, 100, DailyLogFile::LongEntry, DailyLogFile::LongEntry + 1, 3 * DailyLogFile::LongEntry};

    for (QStringList const& whole : before) {
        for (qsizetype const length : lengths) {
            qsizetype const stampBytes = stamp.toUtf8().size();
            QByteArray const entry = (stamp + QString(std::max<qsizetype>(0, length - stampBytes), QLatin1Char('x'))).toUtf8();
            qsizetype const n = entry.size();
            // What the file holds after the entry's first k bytes went in.
            std::vector<std::pair<qsizetype, QByteArray>> cuts;
            if (n <= DailyLogFile::LongEntry) {
                for (qsizetype const k : {qsizetype(1), qsizetype(2), n / 2, n})
                    cuts.emplace_back(k, '\0' + entry.mid(1, k - 1));
            } else {
                qsizetype const room = qsizetype(std::bit_ceil(quint64(2 * n + 1)));
                for (qsizetype const k : {qsizetype(0), qsizetype(1), n / 2, n})
                    cuts.emplace_back(k, entry.left(k) + QByteArray(room - k, '\0'));
            }
            for (auto const& [k, cut] : cuts) {
                SCOPED_TRACE(testing::Message() << whole.size() << " whole entries, an entry of " << n << " bytes cut after "
                                                << k << " of them");
                QDir(folder()).removeRecursively();
                QString expected;
                {
                    DailyLogFile writer(folder());
                    for (QString const& text : whole) {
                        writer.Append(moment, text);
                        expected += stamp + text;
                    }
                }
                QDir().mkpath(folder());
                appendBytes(file, cut);
                DailyLogFile next(folder());
                next.Append(moment, QStringLiteral("next"));
                EXPECT_EQ(fileText(file), expected + stamp + QStringLiteral("next"));
            }
        }
    }

    // Killed just before midnight: the newest file is the day before, which
    // the next writer repairs although it writes only the new day's.
    QDir(folder()).removeRecursively();
    DailyLogFile(folder()).Append(moment, QStringLiteral("late"));
    appendBytes(file, '\0' + (stamp + QStringLiteral("cut")).toUtf8().mid(1));
    QDateTime const nextDay(QDate(2024, 5, 2), QTime(0, 0, 1));
    DailyLogFile(folder()).Append(nextDay, QStringLiteral("early"));
    EXPECT_EQ(fileText(file), stamp + QStringLiteral("late"));
    EXPECT_EQ(fileText(folder() + QStringLiteral("/2024-05-02")),
              QLatin1Char('\n') + DailyLogFile(QString()).TimeText(nextDay) + QStringLiteral(" ---> early"));
}

// A child process writes entries as fast as it can and is killed with
// SIGKILL at a random point, 20 times over one folder: every entry whose
// write the child acknowledged is in the files once, every entry there is
// whole, and the entries follow each other without a gap, once the folder
// was repaired as the next writer repairs it.
TEST_F(DailyLogFileTest, AWriterKilledAtRandomPointsKeepsEveryAcknowledgedEntryOnceAndNoPartOne)
{
    std::seed_seq seed{2024, 5, 1};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> acksBeforeKill(1, 600);
    qint64 constexpr cap = 32 * 1024;
    QDate const day = DailyLogEntry::moment(0).date();
    QString const time = DailyLogFile(QString()).TimeText(DailyLogEntry::moment(0));

    long long next = 0;
    long long acknowledged = -1;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        QProcess child;
        child.start(QStringLiteral(QV_DAILY_LOG_CHILD), {folder(), QString::number(cap), QString::number(next)});
        ASSERT_TRUE(child.waitForStarted());
        int const target = acksBeforeKill(random);
        QByteArray acks;
        while (acks.count('\n') < target && child.waitForReadyRead(10000))
            acks += child.readAllStandardOutput();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        acks += child.readAllStandardOutput();
        ASSERT_GE(acks.count('\n'), target) << child.readAllStandardError().toStdString();
        for (QByteArray const& line : acks.split('\n')) {
            if (!line.isEmpty())
                acknowledged = std::max(acknowledged, line.toLongLong());
        }

        // Every entry in the files, in order, is whole.
        DailyLogFile::RepairNewestFile(folder());
        QString joined;
        for (QString const& file : dayFiles(folder(), day)) {
            EXPECT_LE(QFileInfo(file).size(), cap) << file.toStdString();
            joined += fileText(file);
        }
        QStringList const entries = joined.split(QLatin1Char('\n'));
        ASSERT_TRUE(entries.front().isEmpty());
        long long n = 0;
        for (qsizetype i = 1; i < entries.size(); ++i, ++n)
            ASSERT_EQ(entries[i], time + QStringLiteral(" ---> ") + DailyLogEntry::text(n)) << "entry " << n;
        EXPECT_GT(n, acknowledged) << "an acknowledged entry is missing";
        next = n;
    }
    EXPECT_GT(dayFiles(folder(), day).size(), 1);
}

class LogWindowFilesTest : public MonitorFixture {};

TEST_F(LogWindowFilesTest, EachKindGoesToItsOwnDailyFileOnlyWhileItsPreferenceIsOn)
{
    auto log = logWindow();
    log->Add_AppLog(QStringLiteral("before the preference\n"));
    EXPECT_FALSE(exists(dayFile("App")));
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("fldlogsapp")), "False"); // read, and stored as off

    struct Kind {
        char const* folder;
        char const* key;
        void (winLog::*add)(QString const&);
    };
    Kind const kinds[] = {
        {"App", "fldLogsApp", &winLog::Add_AppLog},
        {"Serial", "fldLogsSerial", &winLog::Add_SerialLog},
        {"API", "fldLogsAPI", &winLog::Add_APILog},
    };
    for (Kind const& kind : kinds) {
        SCOPED_TRACE(kind.folder);
        for (Kind const& other : kinds)
            prefs.store->SetBoolean(QLatin1String(other.key), &other == &kind);
        QString const text = QStringLiteral("to the %1 file\n").arg(QLatin1String(kind.folder));
        ((*log).*kind.add)(text);
        ((*log).*kind.add)(QStringLiteral("setUserData(\"u\",\"p\",\"d\",\"old1\",\"new1\")"));
        EXPECT_EQ(fileText(dayFile(kind.folder)),
                  stamped(text) + stamped(QStringLiteral("setUserData(\"u\",\"p\",\"d\",\"****\",\"****\")")));
    }
}

TEST_F(LogWindowFilesTest, AFilteredEntryIsShownInPartButFiledWholeAndADroppedOneNotAtAll)
{
    prefs.store->SetBoolean(QStringLiteral("fldLogsSerial"), true);
    auto log = logWindow();
    log->fldSerialFilter()->Text(QStringLiteral("PORT"));
    log->Add_SerialLog(QStringLiteral("boot\nport open\nready\n"));
    log->Add_SerialLog(QStringLiteral("nothing of it\n"));
    EXPECT_EQ(log->fldSerialLog()->Text(), "port open\n");
    EXPECT_EQ(fileText(dayFile("Serial")), stamped(QStringLiteral("boot\nport open\nready\n")));
}

TEST_F(LogWindowFilesTest, EntriesAroundMidnightLandInTheFilesOfTheirDays)
{
    prefs.store->SetBoolean(QStringLiteral("fldLogsAPI"), true);
    auto log = logWindow();
    now = QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59));
    log->Add_APILog(QStringLiteral("late\n"));
    QString const lateStamp = stamped(QStringLiteral("late\n"));
    now = QDateTime(QDate(2024, 5, 2), QTime(0, 0, 0));
    log->Add_APILog(QStringLiteral("early\n"));
    EXPECT_EQ(fileText(logFile("API", QStringLiteral("2024-05-01"))), lateStamp);
    EXPECT_EQ(fileText(logFile("API", QStringLiteral("2024-05-02"))), stamped(QStringLiteral("early\n")));
}

TEST_F(LogWindowFilesTest, TheSizeCapPreferenceMakesTheDayGoOnInNumberedFiles)
{
    prefs.store->SetBoolean(QStringLiteral("fldLogsApp"), true);
    prefs.store->SetInteger(winLog::FileSizeCapKey, 120);
    auto log = logWindow();
    QString expected;
    for (int n = 0; n < 10; ++n) {
        QString const text = QStringLiteral("line %1 of the application log\n").arg(n);
        log->Add_AppLog(text);
        expected += stamped(text);
    }
    QString joined;
    QStringList const files = dayFiles(logFolder("App"), now.date());
    EXPECT_GE(files.size(), 3);
    for (QString const& file : files) {
        EXPECT_LE(QFileInfo(file).size(), 120);
        joined += fileText(file);
    }
    EXPECT_EQ(joined, expected);
}

TEST_F(LogWindowFilesTest, AnUnwritableFileCostsNoEntryItsReasonIsSaidOnceAndTheNextEntryTriesAgain)
{
    prefs.store->SetBoolean(QStringLiteral("fldLogsSerial"), true);
    auto log = logWindow();
    QDir(logFolder("Serial")).removeRecursively();
    qvtest::writeFile(logFolder("Serial"), "in the way");

    log->Add_SerialLog(QStringLiteral("first\n"));
    log->Add_SerialLog(QStringLiteral("second\n"));
    EXPECT_EQ(log->fldSerialLog()->Text(), "first\nsecond\n");
    QString const app = log->fldAppLog()->Text();
    EXPECT_EQ(app.count(QStringLiteral("Cannot write the log file ")), 1) << app.toStdString();
    EXPECT_TRUE(app.contains(dayFile("Serial"))) << app.toStdString();
    EXPECT_FALSE(exists(dayFile("App"))); // the reason is shown, never filed

    // The folder is made again by the next entry.
    QFile::remove(logFolder("Serial"));
    log->Add_SerialLog(QStringLiteral("third\n"));
    EXPECT_EQ(fileText(dayFile("Serial")), stamped(QStringLiteral("third\n")));

    // A new failure is said again.
    QDir(logFolder("Serial")).removeRecursively();
    qvtest::writeFile(logFolder("Serial"), "in the way");
    log->Add_SerialLog(QStringLiteral("fourth\n"));
    EXPECT_EQ(log->fldAppLog()->Text().count(QStringLiteral("Cannot write the log file ")), 2);
    EXPECT_EQ(log->fldSerialLog()->Text(), "first\nsecond\nthird\nfourth\n");
}
