/*
 * Measures a sound file by running sox on it and parsing the text it prints. Each measurement goes
 * through sox(), which records a test failure and returns an empty string when the run goes wrong,
 * so the parsers then find nothing and return zero or no value. The level and the spectrum are
 * computed by sox, while the loud range is worked out here from a dump of the samples.
 */
#include "tests/support/qt/SoundFile.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qvtest {

QString SoundFile::sox(QStringList const& arguments) const
{
    QProcess process;
    // The stat effect reports on standard error, so the channels are merged to catch it with the
    // rest.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("sox"), QStringList{path_} + arguments);
    // A sox that cannot be started also ends up here, as does one still running after 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "sox " << path_.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.errorString().toStdString() << "\n"
                      << process.readAll().toStdString();
        return {};
    }
    return QString::fromLocal8Bit(process.readAll());
}

double SoundFile::rms(double from, double to) const
{
    // The "=" makes the end a position instead of a length: 1 to 1.5 becomes "trim 1.000 =1.500".
    // With -n no sound is written.
    QString const report = sox({QStringLiteral("-n"), QStringLiteral("trim"), QString::number(from, 'f', 3),
                                QStringLiteral("=") + QString::number(to, 'f', 3), QStringLiteral("remix"),
                                QStringLiteral("-"), QStringLiteral("stat")});
    QRegularExpressionMatch const match =
        QRegularExpression(QStringLiteral(R"(RMS\s+amplitude:\s+([0-9.eE+-]+))")).match(report);
    if (!match.hasMatch()) {
        // An empty report means sox() has already recorded the failure.
        if (!report.isEmpty())
            ADD_FAILURE() << "no RMS amplitude in sox's report:\n" << report.toStdString();
        return 0;
    }
    return match.captured(1).toDouble();
}

double SoundFile::peakFrequency(double from, double to) const
{
    QString const report = sox({QStringLiteral("-n"), QStringLiteral("trim"), QString::number(from, 'f', 3),
                                QStringLiteral("=") + QString::number(to, 'f', 3), QStringLiteral("remix"),
                                QStringLiteral("-"), QStringLiteral("stat"), QStringLiteral("-freq")});
    // Each spectrum line is "frequency magnitude"; the summary that follows
    // has words in it.
    static QRegularExpression const line(QStringLiteral(R"(^\s*([0-9.]+)\s+([0-9.]+)\s*$)"),
                                         QRegularExpression::MultilineOption);
    double frequency = 0;
    double strongest = -1;
    for (QRegularExpressionMatch const& match : line.globalMatch(report)) {
        double const hz = match.captured(1).toDouble();
        double const magnitude = match.captured(2).toDouble();
        // The line at 0 Hz is a constant offset, not a tone, so it is skipped. On a tie the
        // earlier line wins: 440 and 880 Hz of equal magnitude give 440.
        if (hz > 0 && magnitude > strongest) {
            strongest = magnitude;
            frequency = hz;
        }
    }
    return frequency;
}

std::optional<SoundFile::Loud> SoundFile::loudAbove(double fractionOfPeak) const
{
    QString const samples = sox({QStringLiteral("-t"), QStringLiteral("dat"), QStringLiteral("-"),
                                 QStringLiteral("remix"), QStringLiteral("-")});
    std::vector<std::pair<double, double>> values;
    for (QStringView row : QStringView(samples).split(QLatin1Char('\n'))) {
        // Each row holds a time and a sample value; rows starting with a semicolon are the
        // format's header.
        row = row.trimmed();
        if (row.isEmpty() || row.startsWith(QLatin1Char(';')))
            continue;
        qsizetype const gap = row.indexOf(QLatin1Char(' '));
        if (gap < 0)
            continue;
        values.emplace_back(row.left(gap).toDouble(), std::fabs(row.mid(gap).trimmed().toDouble()));
    }
    double peak = 0;
    for (auto const& value : values)
        peak = std::max(peak, value.second);
    // This covers a failed run as well as silence, since no rows leave the peak at 0.
    if (peak == 0)
        return std::nullopt;
    Loud loud{-1, -1, peak};
    for (auto const& [time, magnitude] : values) {
        // With magnitudes 0.1, 0.8, 0.5, 0.2 at seconds 0 to 3 and a fraction of 0.5, the limit is
        // 0.4, so first is 1 and last is 2. The comparison is strict, so a fraction of 1 leaves
        // both at -1.
        if (magnitude > peak * fractionOfPeak) {
            if (loud.first < 0)
                loud.first = time;
            loud.last = time;
        }
    }
    return loud;
}

} // namespace qvtest
