#pragma once

#include <QString>
#include <QStringList>

// One esptool run as the flasher starts it: the program and its arguments,
// each passed on as one argument. Global options come first, then the
// command word and its arguments.
struct EspToolLine {
    QString program;
    QStringList arguments;

    // The line as a user would type it into a terminal, for the log and the
    // confirmation only: the program and every argument in shell form (see
    // ravik::Shell::Escaped), each followed by one blank.
    QString ShellForm() const;

    // Writes bootloader, partition table and application in one go.
    static EspToolLine WriteFlash(QString const& program, QString const& port, QString const& chip,
                                  QString const& baud, QString const& bootloaderOffset, QString const& bootloader,
                                  QString const& partitions, QString const& application);
    static EspToolLine EraseFlash(QString const& program, QString const& port, QString const& chip);
    // Identifies chip and flash; names no chip.
    static EspToolLine FlashId(QString const& program, QString const& port);
};
