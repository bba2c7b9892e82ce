#pragma once

// What the benchmarks that set a piece of the application beside plain Qt
// share: wall times, medians, and one printed row per comparison.

#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qvbench {

inline double millis(QElapsedTimer const& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Registers the DejaVu faces, so that texts measure and draw alike on every
// host; after the application object is made.
inline void addDejaVuFonts()
{
    QDir const dejavu(QStringLiteral("/usr/share/fonts/truetype/dejavu"));
    for (QString const& file : dejavu.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(dejavu.filePath(file));
}

// The table's head: what is compared, and the names of its two sides.
inline void printHead(char const* ours, char const* anchor)
{
    std::printf("%-52s %13s %13s %6s\n", "comparison", ours, anchor, "ratio");
}

// One row: both medians, their ratio and its goal, marked when over it.
inline void report(char const* what, double ours, double anchor, double goal)
{
    double const ratio = ours / anchor;
    std::printf("%-52s %10.3f ms %10.3f ms %6.2f  (goal <= %.1f%s)\n", what, ours, anchor, ratio, goal,
                ratio <= goal ? "" : ", OVER");
}

} // namespace qvbench
