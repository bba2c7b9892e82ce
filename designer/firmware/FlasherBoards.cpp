#include "designer/firmware/FlasherBoards.h"

#include "ravik/core/TextCompare.h"

#include <array>
#include <vector>

namespace FlasherBoards {

namespace {

bool among(QString const& name, std::vector<char const*> const& names)
{
    for (char const* each : names) {
        if (ravik::same(name, QLatin1String(each)))
            return true;
    }
    return false;
}

struct ImageRow {
    std::vector<char const*> boards;
    BoardImage image;
};

std::array<ImageRow, 5> const& imageTable()
{
    static std::array<ImageRow, 5> const table = {{
        {{"esp32", "M5AtomLite", "M5AtomMatrix"}, {"esp32", "std", "bootloader.bin", "0x1000", "firmware.bin"}},
        {{"esp32PS", "M5Core2", "M5Fire"}, {"esp32", "std", "bootloader.psr.bin", "0x1000", "firmware.psr.bin"}},
        {{"esp32s3", "M5AtomS3", "M5StampS3"}, {"esp32s3", "s3", "bootloader.bin", "0x0", "firmware.bin"}},
        {{"esp32s3PS"}, {"esp32s3", "s3", "bootloader.bin", "0x0", "firmware.psr.bin"}},
        {{"esp32c3", "M5Stamp"}, {"esp32c3", "c3", "bootloader.bin", "0x0", "firmware.bin"}},
    }};
    return table;
}

} // namespace

QStringList const& BoardRows()
{
    static QStringList const rows = {"M5AtomLite", "M5AtomMatrix", "M5AtomS3", "M5Core2",
                                     "M5Fire",     "M5Stamp",      "M5StampS3"};
    return rows;
}

QStringList const& ChipRows()
{
    static QStringList const rows = {"esp32", "esp32PS", "esp32s3", "esp32s3PS", "esp32c3"};
    return rows;
}

QStringList const& BaudRows()
{
    static QStringList const rows = {"14400",   "28800",   "43200",   "57600",   "115200",  "230400", "256000",
                                     "460800",  "512000",  "627200",  "750000",  "921600",  "1024000",
                                     "1254400", "1500000", "1843200", "2048000", "2176000", "2304000"};
    return rows;
}

QStringList const& SizeRows()
{
    static QStringList const rows = {"4MB", "8MB", "16MB"};
    return rows;
}

ChipDefaults DefaultsFor(QString const& chip)
{
    if (among(chip, {"esp32", "M5AtomLite"}))
        return {14, 0};
    if (among(chip, {"esp32s3", "M5AtomS3", "M5StampS3"}))
        return {14, 1};
    if (among(chip, {"M5Core2", "M5Fire"}))
        return {16, 2};
    return {DefaultBaudRow, 0};
}

std::optional<BoardImage> ImageFor(QString const& board)
{
    for (ImageRow const& row : imageTable()) {
        if (among(board, row.boards))
            return row.image;
    }
    return std::nullopt;
}

QString PartitionFileFor(QString const& size)
{
    for (char const* each : {"4", "8", "16", "32"}) {
        if (ravik::same(size, QLatin1String(each) + QStringLiteral("MB")))
            return QStringLiteral("partitions.m") + QLatin1String(each) + QStringLiteral(".bin");
    }
    return {};
}

QString EraseChipFor(QString const& board)
{
    std::optional<BoardImage> const image = ImageFor(board);
    return image ? image->chip : board;
}

} // namespace FlasherBoards
