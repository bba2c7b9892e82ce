// The log window beside plain Qt, offscreen, in one run:
// - 100,000 one-line App entries (no filter, auto-scrolling) beside
//   QPlainTextEdit::appendPlainText of the same lines;
// - one more entry at 100,000 lines (append and scroll), the median of 1,000
//   such entries, beside one more appendPlainText;
// - marking the 100 hits of a search in those lines beside a plain loop of
//   QTextDocument::find that marks each hit;
// - one more entry without a line end after 20,000 of them (each continues
//   the last line), the median of 1,000, beside one more appendPlainText;
// - 100,000 entries written to a daily log file beside a plain loop that
//   opens, appends the same bytes and closes.
// Prints each time, the ratio and its goal; fails when the two sides of a
// comparison end with different text.

#include "designer/core/Globals.h"
#include "designer/monitor/DailyLogFile.h"
#include "designer/monitor/winLog.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopApplication.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Lines = 100000;
constexpr int Singles = 1000;

QString line(int n)
{
    return QStringLiteral("%1 entry of the application log, device lab_esp%2 answered %3")
        .arg(n)
        .arg(n % 17)
        .arg(n % 1000 == 500 ? QStringLiteral("needle") : QStringLiteral("GetConfig"));
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

double millis(QElapsedTimer const& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(char const* what, double ours, double anchor, double goal, char const* unit)
{
    double const ratio = ours / anchor;
    std::printf("%-44s %10.3f %-2s %10.3f %-2s %6.2f  (goal <= %.1f%s)\n", what, ours, unit, anchor, unit, ratio, goal,
                ratio <= goal ? "" : ", OVER");
}

QPlainTextEdit* shownAnchor()
{
    auto* anchor = new QPlainTextEdit;
    anchor->resize(654, 278);
    anchor->setFont(QFont(QStringLiteral("Monaco")));
    anchor->show();
    return anchor;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    QTemporaryDir dir;
    auto prefs = std::make_shared<CPrefs>(std::make_shared<ravik::FolderItem>(dir.filePath(QStringLiteral("bench.prefs"))),
                                          false, QString());
    prefs->Run();
    Globals::Prefs = prefs;
    std::printf("%-44s %13s %13s %6s\n", "", "log window", "plain Qt", "ratio");

    std::vector<QString> lines;
    lines.reserve(Lines);
    for (int n = 0; n < Lines; ++n)
        lines.push_back(line(n));
    int failures = 0;

    // 100,000 entries.
    QPlainTextEdit* anchor = shownAnchor();
    settle();
    QElapsedTimer timer;
    timer.start();
    for (QString const& text : lines)
        anchor->appendPlainText(text);
    settle();
    double const anchorAll = millis(timer);

    auto log = ravik::DesktopWindow::Implicit<winLog>();
    log->TabPanel1()->SelectedPanelIndex(winLog::TabApp);
    log->Show();
    settle();
    timer.start();
    for (QString const& text : lines)
        log->Add_AppLog(text + QLatin1Char('\n'));
    settle();
    double const oursAll = millis(timer);
    ravik::DesktopTextArea& app = *log->fldAppLog();
    if (app.Text() != anchor->toPlainText() + QLatin1Char('\n')) {
        std::printf("the log window's text differs from the anchor's\n");
        ++failures;
    }
    report("100,000 one-line entries, auto-scrolling", oursAll, anchorAll, 1.5, "ms");

    // One more entry each, at 100,000 lines.
    std::vector<double> anchorOne;
    std::vector<double> oursOne;
    for (int n = 0; n < Singles; ++n) {
        QString const text = line(Lines + n);
        timer.start();
        anchor->appendPlainText(text);
        anchorOne.push_back(millis(timer) * 1000);
        timer.start();
        log->Add_AppLog(text + QLatin1Char('\n'));
        oursOne.push_back(millis(timer) * 1000);
    }
    settle();
    report("one more entry at 100,000 lines (median)", median(oursOne), median(anchorOne), 2.0, "us");

    // Marking the 100 hits of a search.
    QTextDocument* const document = anchor->document();
    settle();
    timer.start();
    QTextCharFormat mark;
    mark.setForeground(QColor(0, 0, 255));
    mark.setFontWeight(QFont::Bold);
    mark.setFontUnderline(true);
    int anchorHits = 0;
    for (QTextCursor hit = document->find(QStringLiteral("needle")); !hit.isNull();
         hit = document->find(QStringLiteral("needle"), hit.selectionStart() + 1)) {
        hit.mergeCharFormat(mark);
        ++anchorHits;
    }
    settle();
    double const anchorSearch = millis(timer);

    settle();
    timer.start();
    log->fldAppSearch()->Text(QStringLiteral("needle"));
    settle();
    double const oursSearch = millis(timer);
    int oursHits = 0;
    QString const text = app.Text();
    for (qsizetype at = text.indexOf(QStringLiteral("needle")); at >= 0; at = text.indexOf(QStringLiteral("needle"), at + 1)) {
        app.SelectionStart(int(at));
        app.SelectionLength(6);
        oursHits += app.SelectionBold() && app.SelectionUnderline() ? 1 : 0;
    }
    if (oursHits != anchorHits || anchorHits < 100) {
        std::printf("hits marked: log window %d, anchor %d\n", oursHits, anchorHits);
        ++failures;
    }
    report("marking 100 search hits in 100,000 lines", oursSearch, anchorSearch, 3.0, "ms");

    // Text without line ends, as a device's serial output or results come:
    // a line that grew without bound made every entry dearer than the last.
    {
        app.Text(QString());
        for (int n = 0; n < 20000; ++n)
            log->Add_AppLog(QStringLiteral("Result (%1) from async execute:{\"a\":1}").arg(n));
        settle();
        std::vector<double> anchorUnended;
        std::vector<double> oursUnended;
        for (int n = 0; n < Singles; ++n) {
            QString const text = QStringLiteral("Result (%1) from async execute:{\"a\":1}").arg(n);
            timer.start();
            anchor->appendPlainText(text);
            anchorUnended.push_back(millis(timer) * 1000);
            timer.start();
            log->Add_AppLog(text);
            oursUnended.push_back(millis(timer) * 1000);
        }
        settle();
        QString const last = QStringLiteral("Result (%1) from async execute:{\"a\":1}").arg(Singles - 1);
        if (!app.Text().endsWith(last) || !anchor->toPlainText().endsWith(last)) {
            std::printf("the entries without line ends did not all arrive\n");
            ++failures;
        }
        report("one more entry without a line end (median)", median(oursUnended), median(anchorUnended), 3.0, "us");
    }
    delete anchor;
    log->Close();
    settle();

    // The daily file.
    QString const oursFolder = dir.filePath(QStringLiteral("ours"));
    QString const anchorFolder = dir.filePath(QStringLiteral("anchor"));
    QDir().mkpath(anchorFolder);
    QDateTime const start(QDate(2024, 5, 1), QTime(9, 0, 0));
    DailyLogFile daily(oursFolder);
    std::vector<QByteArray> entries;
    std::vector<QDateTime> moments;
    std::vector<QString> texts;
    entries.reserve(Lines);
    moments.reserve(Lines);
    texts.reserve(Lines);
    for (int n = 0; n < Lines; ++n) {
        QDateTime const moment = start.addMSecs(n * 10);
        moments.push_back(moment);
        texts.push_back(lines[size_t(n)] + QLatin1Char('\n'));
        entries.push_back(
            (QLatin1Char('\n') + daily.TimeText(moment) + QStringLiteral(" ---> ") + lines[size_t(n)] + QLatin1Char('\n'))
                .toUtf8());
    }
    QByteArray const anchorPath = QFile::encodeName(anchorFolder + QStringLiteral("/2024-05-01"));
    // In turns of a fifth each, so that a change of the machine's load meets
    // both sides alike.
    double anchorFile = 0;
    double oursFile = 0;
    int constexpr Turns = 5;
    for (int turn = 0; turn < Turns; ++turn) {
        int const from = turn * Lines / Turns;
        int const to = (turn + 1) * Lines / Turns;
        timer.start();
        for (int n = from; n < to; ++n) {
            QByteArray const& entry = entries[size_t(n)];
            int const fd = ::open(anchorPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, entry.constData(), size_t(entry.size())) != entry.size())
                ++failures;
            ::close(fd);
        }
        anchorFile += millis(timer);
        timer.start();
        for (int n = from; n < to; ++n)
            daily.Append(moments[size_t(n)], texts[size_t(n)]);
        oursFile += millis(timer);
    }
    QFile oursRead(oursFolder + QStringLiteral("/2024-05-01"));
    QFile anchorRead(QFile::decodeName(anchorPath));
    if (!oursRead.open(QIODevice::ReadOnly) || !anchorRead.open(QIODevice::ReadOnly)
        || oursRead.readAll() != anchorRead.readAll()) {
        std::printf("the daily file differs from the anchor's\n");
        ++failures;
    }
    report("100,000 entries to the daily file", oursFile, anchorFile, 1.5, "ms");

    Globals::Prefs.reset();
    return failures == 0 ? 0 : 1;
}
