#include "designer/firmware/EspToolOutput.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

using namespace EspToolOutput;

TEST(EspToolOutputTest, TheNewestLineOfAPieceGivesTheProgress)
{
    struct Case {
        char const* piece;
        std::int64_t done;
        std::int64_t total;
        char const* text;
    };
    for (Case const& c : {
             Case{"Writing at 0x00010000 [=====>   ]  48.8% 1000/2048 bytes... ", 1000, 2048, "Writing 1/2 KB 48.8%"},
             // A piece ending with a line end, and older lines before it.
             Case{"Compressed 2048 bytes to 1000...\nWriting at 0x1000 [>  ]  24.4% 500/2048 bytes... \n"
                  "Writing at 0x1000 [=> ]  48.8% 1000/2048 bytes... \n",
                  1000, 2048, "Writing 1/2 KB 48.8%"},
             Case{"Writing at 0x00010000 [=======] 100.0% 1258291/1258291 bytes...", 1258291, 1258291,
                  "Writing 1258/1258 KB 100.0%"},
             Case{"x [==] 99% 999/1000 BYTES", 999, 1000, "Writing 0/1 KB 99%"},
         }) {
        std::optional<Progress> const progress = ProgressOf(QString::fromUtf8(c.piece));
        ASSERT_TRUE(progress) << c.piece;
        EXPECT_EQ(progress->done, c.done) << c.piece;
        EXPECT_EQ(progress->total, c.total) << c.piece;
        EXPECT_EQ(ProgressText(*progress), c.text) << c.piece;
    }
}

TEST(EspToolOutputTest, APieceWhoseNewestLineHoldsNoFiguresGivesNone)
{
    for (char const* piece : {"Connecting....", "Wrote 2048 bytes (1000 compressed) at 0x00010000 in 0.1 seconds.\n",
                              "Writing at 0x1000 [=> ]  48.8% 1000/2048 bytes... \nHash of data verified.\n", "",
                              "  \n  ", "Writing at 0x00010000 [==>  ]  48.8% 10"})
        EXPECT_FALSE(ProgressOf(QString::fromUtf8(piece))) << piece;
}

TEST(EspToolOutputTest, TheChipReportIgnoresLetterCaseKeepsFirstPlacesAndTakesLaterValues)
{
    ChipReport const report(QStringLiteral("esptool v5.0.0\n"
                                           "chip type:          ESP32-S3 (QFN56)\n"
                                           "Features:           Wi-Fi, BLE\n"
                                           "Short: x\n"
                                           "Chip Type:          ESP32-S3 (QFN56) (revision v0.2)\n"
                                           "Detected flash size: 8MB\n"));
    EXPECT_EQ(report.FirstKey(), "esptool v5.0.0");
    EXPECT_EQ(report.Value("Chip type"), "ESP32-S3 (QFN56) (revision v0.2)");
    EXPECT_EQ(report.Value("FEATURES"), "Wi-Fi, BLE");
    EXPECT_EQ(report.Value("Detected flash size"), "8MB");
    EXPECT_EQ(report.Value("Short x"), "");
    EXPECT_EQ(report.Value("Crystal"), "");
    ASSERT_GE(report.Entries().size(), 2u);
    EXPECT_EQ(report.Entries()[1].first, "chip type");

    ChipReport const nothing{QString()};
    EXPECT_EQ(nothing.FirstKey(), "");
    EXPECT_TRUE(nothing.Entries().empty());
}

TEST(EspToolOutputTest, TheReportedChipTypeNamesTheChipRow)
{
    struct Case {
        char const* chipType;
        char const* model;
        char const* row; // empty: no row
    };
    for (Case const& c : {Case{"ESP32-S3 (QFN56) (revision v0.2)", "ESP32-S3", "ESP32S3"},
                          Case{"ESP32-D0WD-V3 (revision v3.1)", "ESP32-D0WD", "ESP32"},
                          Case{"ESP32-PICO-D4 (revision v1.0)", "ESP32-PICO", "ESP32"},
                          Case{"ESP32-D0WDQ6 (revision v1.0)", "ESP32-D0WDQ6", "ESP32"},
                          Case{"ESP32-C3 (QFN32) (revision v0.4)", "ESP32-C3", ""},
                          Case{"ESP32-D0WDR2-V3 (revision v3.0)", "ESP32-D0WDR2", ""}, Case{"", "-", ""}}) {
        QString const model = ModelOf(QString::fromUtf8(c.chipType));
        EXPECT_EQ(model, c.model) << c.chipType;
        std::optional<QString> const row = ChipRowOf(model, QString::fromUtf8(c.chipType));
        EXPECT_EQ(row.value_or(QString()), c.row) << c.chipType;
    }
}

TEST(EspToolOutputTest, ThePortIsFoundAsTheTextItIs)
{
    QString const output = QStringLiteral("esptool v5.0.0\nCould not open /dev/tty(1)+.x, the port is busy.\n"
                                          "[Errno 2] /dev/ttyQ, other\n");
    EXPECT_EQ(TextAfterPort(output, "/dev/tty(1)+.x"), "the port is busy.");
    EXPECT_EQ(TextAfterPort(output, "/dev/ttyQ"), "other");
    // Pattern characters in a port name match only themselves.
    EXPECT_EQ(TextAfterPort(output, ".*"), "");
    EXPECT_EQ(TextAfterPort(output, "/dev/tty(1"), "");
    EXPECT_EQ(TextAfterPort(output, "/dev/ttyUSB0"), "");
}
