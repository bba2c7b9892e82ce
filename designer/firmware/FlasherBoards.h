#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the flasher knows about boards: the rows its chip, baud-rate and
// flash-size popups offer, the rates and sizes a chosen chip presets, and
// per board the esptool chip identifier and the firmware files with their
// flash offsets. Board names compare without regard to letter case.
namespace FlasherBoards {

// The board rows, then the chip rows; the popup puts a separator between.
QStringList const& BoardRows();
QStringList const& ChipRows();
QStringList const& BaudRows();
QStringList const& SizeRows();
// The baud-rate row selected after filling ("115200").
inline constexpr int DefaultBaudRow = 4;

// The rows a chosen chip selects in the baud-rate and flash-size popups.
struct ChipDefaults {
    int baudRow;
    int sizeRow;
};
ChipDefaults DefaultsFor(QString const& chip);

// Where a board's firmware lies in "Devices" of the OS folder and where it
// goes in flash.
struct BoardImage {
    QString chip;             // esptool's --chip
    QString folder;           // "std", "s3" or "c3"
    QString bootloader;       // file name
    QString bootloaderOffset; // "0x1000" or "0x0"
    QString application;      // file name
};
// Nothing for a name outside the board table.
std::optional<BoardImage> ImageFor(QString const& board);

inline QString const PartitionOffset = QStringLiteral("0x8000");
inline QString const ApplicationOffset = QStringLiteral("0x10000");

// The partition table file for a flash size ("4MB" ... "32MB"); empty for
// any other text.
QString PartitionFileFor(QString const& size);

// The chip identifier an erase passes for the chosen row: the board's chip
// family, or the text itself for a name outside the table.
QString EraseChipFor(QString const& board);

} // namespace FlasherBoards
