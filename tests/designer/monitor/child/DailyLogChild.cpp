// A program that writes daily log entries as fast as it can, for the test
// that kills it at random points: entry n (from the first index on) is
// DailyLogEntry::text(n) at DailyLogEntry::moment(n), and once Append has
// returned, the line "n" goes to the standard output.
//
// Usage: qv_daily_log_child <folder> <size cap> <first index>

#include "designer/monitor/DailyLogFile.h"
#include "tests/designer/monitor/DailyLogEntry.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder> <size cap> <first index>\n", argv[0]);
        return 2;
    }
    DailyLogFile file(QString::fromLocal8Bit(argv[1]), std::atoll(argv[2]));
    for (long long n = std::atoll(argv[3]);; ++n) {
        file.Append(DailyLogEntry::moment(n), DailyLogEntry::text(n));
        QByteArray const ack = QByteArray::number(n) + '\n';
        if (::write(STDOUT_FILENO, ack.constData(), size_t(ack.size())) != ack.size())
            return 1;
    }
}
