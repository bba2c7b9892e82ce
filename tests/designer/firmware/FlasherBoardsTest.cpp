#include "designer/firmware/EspToolLine.h"
#include "designer/firmware/FlasherBoards.h"

#include <gtest/gtest.h>

using FlasherBoards::ImageFor;

TEST(FlasherBoardsTest, EveryBoardRowHasItsChipFolderAndFilesWithTheirOffsets)
{
    struct Case {
        char const* board;
        char const* chip;
        char const* folder;
        char const* bootloader;
        char const* offset;
        char const* application;
    };
    Case const cases[] = {
        {"esp32", "esp32", "std", "bootloader.bin", "0x1000", "firmware.bin"},
        {"M5AtomLite", "esp32", "std", "bootloader.bin", "0x1000", "firmware.bin"},
        {"M5AtomMatrix", "esp32", "std", "bootloader.bin", "0x1000", "firmware.bin"},
        {"esp32PS", "esp32", "std", "bootloader.psr.bin", "0x1000", "firmware.psr.bin"},
        {"M5Core2", "esp32", "std", "bootloader.psr.bin", "0x1000", "firmware.psr.bin"},
        {"M5Fire", "esp32", "std", "bootloader.psr.bin", "0x1000", "firmware.psr.bin"},
        {"esp32s3", "esp32s3", "s3", "bootloader.bin", "0x0", "firmware.bin"},
        {"M5AtomS3", "esp32s3", "s3", "bootloader.bin", "0x0", "firmware.bin"},
        {"M5StampS3", "esp32s3", "s3", "bootloader.bin", "0x0", "firmware.bin"},
        {"esp32s3PS", "esp32s3", "s3", "bootloader.bin", "0x0", "firmware.psr.bin"},
        {"esp32c3", "esp32c3", "c3", "bootloader.bin", "0x0", "firmware.bin"},
        {"M5Stamp", "esp32c3", "c3", "bootloader.bin", "0x0", "firmware.bin"},
        // Letter case does not count.
        {"m5core2", "esp32", "std", "bootloader.psr.bin", "0x1000", "firmware.psr.bin"},
    };
    for (Case const& c : cases) {
        std::optional<FlasherBoards::BoardImage> const image = ImageFor(c.board);
        ASSERT_TRUE(image) << c.board;
        EXPECT_EQ(image->chip, c.chip) << c.board;
        EXPECT_EQ(image->folder, c.folder) << c.board;
        EXPECT_EQ(image->bootloader, c.bootloader) << c.board;
        EXPECT_EQ(image->bootloaderOffset, c.offset) << c.board;
        EXPECT_EQ(image->application, c.application) << c.board;
        // An erase names the same chip family.
        EXPECT_EQ(FlasherBoards::EraseChipFor(c.board), c.chip) << c.board;
    }
    // Every row the chip popup offers is in the table.
    for (QString const& row : FlasherBoards::BoardRows() + FlasherBoards::ChipRows())
        EXPECT_TRUE(ImageFor(row)) << row.toStdString();
    EXPECT_FALSE(ImageFor("esp8266"));
    EXPECT_EQ(FlasherBoards::EraseChipFor("esp8266"), "esp8266");
}

TEST(FlasherBoardsTest, FlashSizesNameTheirPartitionTables)
{
    EXPECT_EQ(FlasherBoards::PartitionFileFor("4MB"), "partitions.m4.bin");
    EXPECT_EQ(FlasherBoards::PartitionFileFor("8MB"), "partitions.m8.bin");
    EXPECT_EQ(FlasherBoards::PartitionFileFor("16mb"), "partitions.m16.bin");
    EXPECT_EQ(FlasherBoards::PartitionFileFor("32MB"), "partitions.m32.bin");
    EXPECT_EQ(FlasherBoards::PartitionFileFor("2MB"), "");
    EXPECT_EQ(FlasherBoards::SizeRows(), QStringList({"4MB", "8MB", "16MB"}));
}

TEST(FlasherBoardsTest, EspToolLinesKeepTheirOrderAndShowTheirShellForm)
{
    EspToolLine const write = EspToolLine::WriteFlash("/OS dir/esptool", "/dev/tty;x", "esp32", "921600", "0x1000",
                                                      "/OS dir/b.bin", "/OS dir/p.bin", "/OS dir/f.bin");
    EXPECT_EQ(write.program, "/OS dir/esptool");
    EXPECT_EQ(write.arguments,
              QStringList({"--port", "/dev/tty;x", "--chip", "esp32", "--baud", "921600", "--before", "default-reset",
                           "--after", "hard-reset", "write-flash", "-z", "--flash-mode", "dout", "--flash-freq", "40m",
                           "--flash-size", "detect", "0x1000", "/OS dir/b.bin", "0x8000", "/OS dir/p.bin", "0x10000",
                           "/OS dir/f.bin"}));
    EXPECT_EQ(write.ShellForm(),
              "/OS\\ dir/esptool --port /dev/tty\\;x --chip esp32 --baud 921600 --before default-reset --after "
              "hard-reset write-flash -z --flash-mode dout --flash-freq 40m --flash-size detect 0x1000 "
              "/OS\\ dir/b.bin 0x8000 /OS\\ dir/p.bin 0x10000 /OS\\ dir/f.bin ");
    EXPECT_EQ(EspToolLine::EraseFlash("esptool", "/dev/ttyUSB0", "esp32s3").arguments,
              QStringList({"--port", "/dev/ttyUSB0", "--chip", "esp32s3", "erase-flash"}));
    EXPECT_EQ(EspToolLine::FlashId("esptool", "/dev/ttyUSB0").arguments,
              QStringList({"--port", "/dev/ttyUSB0", "flash-id"}));
}

TEST(FlasherBoardsTest, AChipPresetsItsBaudRateAndFlashSize)
{
    struct Case {
        char const* chip;
        char const* baud;
        char const* size;
    };
    for (Case const& c : {Case{"esp32", "1500000", "4MB"}, Case{"esp32s3", "1500000", "8MB"},
                          Case{"M5AtomLite", "1500000", "4MB"}, Case{"M5AtomS3", "1500000", "8MB"},
                          Case{"M5Core2", "2048000", "16MB"}, Case{"M5Fire", "2048000", "16MB"},
                          Case{"M5StampS3", "1500000", "8MB"}, Case{"M5AtomMatrix", "115200", "4MB"},
                          Case{"M5Stamp", "115200", "4MB"}, Case{"esp32PS", "115200", "4MB"},
                          Case{"esp32s3PS", "115200", "4MB"}, Case{"esp32c3", "115200", "4MB"},
                          Case{"ESP32S3", "1500000", "8MB"}}) {
        FlasherBoards::ChipDefaults const defaults = FlasherBoards::DefaultsFor(c.chip);
        EXPECT_EQ(FlasherBoards::BaudRows().value(defaults.baudRow), c.baud) << c.chip;
        EXPECT_EQ(FlasherBoards::SizeRows().value(defaults.sizeRow), c.size) << c.chip;
    }
}
