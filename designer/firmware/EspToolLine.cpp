#include "designer/firmware/EspToolLine.h"

#include "designer/firmware/FlasherBoards.h"
#include "ravik/core/Shell.h"

QString EspToolLine::ShellForm() const
{
    QString line = ravik::Shell::Escaped(program) + QLatin1Char(' ');
    for (QString const& argument : arguments)
        line += ravik::Shell::Escaped(argument) + QLatin1Char(' ');
    return line;
}

EspToolLine EspToolLine::WriteFlash(QString const& program, QString const& port, QString const& chip,
                                    QString const& baud, QString const& bootloaderOffset, QString const& bootloader,
                                    QString const& partitions, QString const& application)
{
    return {program,
            {QStringLiteral("--port"), port, QStringLiteral("--chip"), chip, QStringLiteral("--baud"), baud,
             QStringLiteral("--before"), QStringLiteral("default-reset"), QStringLiteral("--after"),
             QStringLiteral("hard-reset"), QStringLiteral("write-flash"), QStringLiteral("-z"),
             QStringLiteral("--flash-mode"), QStringLiteral("dout"), QStringLiteral("--flash-freq"),
             QStringLiteral("40m"), QStringLiteral("--flash-size"), QStringLiteral("detect"), bootloaderOffset,
             bootloader, FlasherBoards::PartitionOffset, partitions, FlasherBoards::ApplicationOffset,
             application}};
}

EspToolLine EspToolLine::EraseFlash(QString const& program, QString const& port, QString const& chip)
{
    return {program,
            {QStringLiteral("--port"), port, QStringLiteral("--chip"), chip, QStringLiteral("erase-flash")}};
}

EspToolLine EspToolLine::FlashId(QString const& program, QString const& port)
{
    return {program, {QStringLiteral("--port"), port, QStringLiteral("flash-id")}};
}
