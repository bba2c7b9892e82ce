#include "designer/app/CommandFailure.h"

#include "designer/core/CompileErrors.h"

#include <QStringList>

namespace CommandFailure {

QString CompileReason(QString const& errorText)
{
    QStringList reasons;
    // Each line of a compiler error is "<start>-<end>:<message>".
    for (QString const& line : CompileErrors::body(errorText).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype const colon = line.indexOf(QLatin1Char(':'));
        qsizetype const dash = line.indexOf(QLatin1Char('-'));
        bool const placed = colon > 0 && dash > 0 && dash < colon;
        reasons << (placed ? line.mid(colon + 1).trimmed() : line.trimmed());
    }
    return reasons.isEmpty() ? errorText : reasons.join(QStringLiteral("; "));
}

QString NotCompiled(QString const& command, QString const& call, QString const& errorText)
{
    return QStringLiteral("The command %1 could not be run: %2 is no valid script (%3). A text, such as the path "
                          "of a port, goes in double quotes: \"/dev/ttyUSB0\".")
        .arg(command, call, CompileReason(errorText));
}

} // namespace CommandFailure
