// How the flasher reads esptool's output and ends a run, fed piece by piece
// as the shell's events deliver it.

#include "designer/monitor/winLog.h"
#include "tests/designer/firmware/FlasherFixture.h"

using ravik::DesktopWindow;

// The tests here press no buttons: they set the run's name, hand text to OutputPiece and call the
// completion handler themselves, so what is read from the output is checked apart from any process
// or timing.
class FlasherOutputTest : public FlasherFixture {
protected:
    // The command is set after Init_Upload, so that the run named by the test stands whatever the
    // set-up put there. An empty name stands for no run at all.
    std::shared_ptr<winUploadKelvra> prepared(char const* command)
    {
        auto const window = flasher();
        window->Init_Upload("/dev/null", "usb", "2.1.0");
        window->command = command;
        return window;
    }
    // Ends the run as esptool ending with code 0 does.
    static void complete(winUploadKelvra& window) { window.ESPTool_Completed(*window.ESPTool()); }
};

TEST_F(FlasherOutputTest, AWriteShowsTheFiguresOfEachPieceAndKeepsThemThroughPiecesWithout)
{
    auto const window = prepared("Upload");
    // Set by hand so that both directions show: a piece without figures must leave the bar as it
    // is, and the first piece with figures must end the indeterminate state.
    window->ProgressBar1()->Indeterminate(true);
    window->OutputPiece("esptool v5.0.0\nConnecting....");
    EXPECT_TRUE(window->ProgressBar1()->Indeterminate());
    EXPECT_EQ(window->lblProgress()->Text(), "");

    // The bar takes the plain byte counts, while the label shows kilobytes and esptool's own
    // percentage. 1000 of 2048 bytes reads as 1/2 KB, so the first figure is not cut down to 0.
    window->OutputPiece("Writing at 0x00010000 [==>     ]  48.8% 1000/2048 bytes... \n");
    EXPECT_FALSE(window->ProgressBar1()->Indeterminate());
    EXPECT_EQ(window->ProgressBar1()->Value(), 1000);
    EXPECT_EQ(window->ProgressBar1()->MaximumValue(), 2048);
    EXPECT_EQ(window->lblProgress()->Text(), "Writing 1/2 KB 48.8%");

    // The first piece holds both numbers but not as a done/total pair, and the last is cut off
    // inside its percentage. Neither may be taken for new figures or wipe the old ones.
    for (char const* without : {"Wrote 2048 bytes (1000 compressed) at 0x00010000 in 0.1 seconds.\n",
                                "Hash of data verified.\n", "Writing at 0x00010000 [====>  ]  9"}) {
        window->OutputPiece(without);
        EXPECT_EQ(window->ProgressBar1()->Value(), 1000) << without;
        EXPECT_EQ(window->ProgressBar1()->MaximumValue(), 2048) << without;
        EXPECT_EQ(window->lblProgress()->Text(), "Writing 1/2 KB 48.8%") << without;
    }
    // Every piece reaches the App log as it came.
    EXPECT_TRUE(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().contains("Hash of data verified."));
}

TEST_F(FlasherOutputTest, OnlyAWriteWatchesForTheScriptFailureAndTheEraseText)
{
    struct Case {
        char const* command;
        char const* output;
        bool failureShown;
        bool eraseShown;
    };
    // The first two cases differ in the version line and the bracketed number before the failure
    // text: without them a write reports nothing. The others feed the same texts to runs that are
    // no write.
    for (Case const& c : {
             Case{"Upload", "esptool v5.0.0\n[123] Failed to execute script 'esptool'\n", true, false},
             Case{"Upload", "Failed to execute script 'esptool'\n", false, false},
             Case{"Upload", "esptool v5.0.0\nErasing flash (this may take a while)...\n", false, true},
             Case{"Erase", "esptool v5.0.0\n[123] Failed to execute script 'esptool'\n", false, false},
             Case{"Erase", "esptool v5.0.0\nErasing flash (this may take a while)...\n", false, false},
             Case{"ChipDetect", "esptool v5.0.0\nErasing flash (this may take a while)...\n", false, false},
         }) {
        auto const window = prepared(c.command);
        // The messages of all cases gather in one list, so only those after this mark belong to
        // the case at hand.
        qsizetype const before = messages().size();
        window->OutputPiece(c.output);
        EXPECT_EQ(messages().mid(before).contains("Problem opening the serial port. Check log for more information."),
                  c.failureShown)
            << c.command << ": " << c.output;
        EXPECT_EQ(window->lblFeatures()->Text() == "Erasing flash (this may take a while)..", c.eraseShown)
            << c.command << ": " << c.output;
        // An erase gives no byte counts, so the bar turns indeterminate together with the erase
        // text and stays determinate in all other cases.
        EXPECT_EQ(window->ProgressBar1()->Indeterminate(), c.eraseShown) << c.command << ": " << c.output;
        // No completion runs in this test, so the kept output is emptied by hand before the window
        // closes.
        window->data.clear();
        window->Close();
        qvtest::flushEvents();
    }
}

TEST_F(FlasherOutputTest, TheOutputKeptForARunIsCappedWhileTheLogGetsAll)
{
    auto const window = prepared("ChipDetect");
    // 63 characters and a line break make 64, and 16 * 1024 such lines make 1,048,576 characters.
    // Five of these pieces exceed the cap, which equals exactly four.
    QString const line = QString(63, QLatin1Char('x')) + QLatin1Char('\n');
    QString const mebibyte = line.repeated(16 * 1024);
    for (int i = 0; i < 5; ++i)
        window->OutputPiece(mebibyte);
    EXPECT_EQ(window->data.size(), winUploadKelvra::MaxRunOutput);
    EXPECT_EQ(window->data, mebibyte.repeated(4));
    // The log may come out shorter by one character for each of the five pieces, but not by more.
    EXPECT_GE(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().size(), 5 * mebibyte.size() - 5);
}

TEST_F(FlasherOutputTest, AChipScanShowsTheReportAndChoosesChipThenSize)
{
    struct Case {
        char const* name;
        char const* output;
        char const* chipLabel;
        char const* features;
        char const* chip;
        char const* size;
        char const* baud;
    };
    QString const scanned = "esptool v5.0.0\nConnected to ESP32 on /dev/null:\n";
    // The size must be chosen after the chip, since choosing a chip brings its own preset size:
    // the other way round, the 16MB found in the first case would be lost. A size without a row
    // leaves the popup empty, and no size reported gives 4MB. The speed is 1500000 where a chip
    // was chosen and 115200 where none was.
    for (Case const& c : {
             Case{"an ESP32-S3 with more flash than its preset",
                  "Chip type:          ESP32-S3 (QFN56) (revision v0.2)\nFeatures:           Wi-Fi, BLE\n"
                  "Detected flash size: 16MB\n",
                  "ESP32-S3 (QFN56) (revision v0.2)@16MB Flash", "Wi-Fi, BLE", "esp32s3", "16MB", "1500000"},
             Case{"a plain ESP32, key in other letter case, no size",
                  "chip TYPE:          ESP32-D0WD-V3 (revision v3.1)\n", "ESP32-D0WD-V3 (revision v3.1)@4MB Flash", "",
                  "esp32", "4MB", "1500000"},
             Case{"a size the popup does not offer",
                  "Chip type:          ESP32-PICO-D4 (revision v1.0)\nDetected flash size: 2MB\n",
                  "ESP32-PICO-D4 (revision v1.0)@2MB Flash", "", "esp32", "", "1500000"},
             Case{"an ESP32-C3: no chip row, the label says what follows the port", 
                  "Chip type:          ESP32-C3 (QFN32) (revision v0.4)\n", "", "", "", "4MB", "115200"},
             Case{"no chip reported", "A fatal error occurred: Could not open /dev/null, the port is busy.\n",
                  "the port is busy.", "", "", "4MB", "115200"},
         }) {
        auto const window = prepared("ChipDetect");
        // The last case depends on this name: its label is the part of the error line after
        // "/dev/null, ".
        window->portName = "/dev/null";
        window->OutputPiece(scanned + c.output);
        complete(*window);
        EXPECT_EQ(window->lblChip()->Text(), c.chipLabel) << c.name;
        EXPECT_EQ(window->lblFeatures()->Text(), c.features) << c.name;
        EXPECT_EQ(selected(*window->popChip()), c.chip) << c.name;
        EXPECT_EQ(selected(*window->popPart()), c.size) << c.name;
        EXPECT_EQ(selected(*window->popBaud()), c.baud) << c.name;
        EXPECT_EQ(window->espToolVersion, "esptool v5.0.0") << c.name;
        EXPECT_TRUE(window->lblProgress()->Visible()) << c.name;
        EXPECT_EQ(window->data, "") << c.name;
        // A finished scan keeps the window open, since the write or erase it prepares is still to
        // come.
        EXPECT_FALSE(window->IsClosed()) << c.name;
        window->Close();
        qvtest::flushEvents();
    }
}

TEST_F(FlasherOutputTest, AScanInTheEraseSetUpChoosesTheChipButNoSize)
{
    auto const window = flasher();
    window->Init_Erase("/dev/null", "usb");
    // This replaces the "Erase" that Init_Erase left in command, so command no longer tells which
    // set-up the window has, yet the 8MB reported below must still choose no size.
    window->command = "ChipDetect";
    window->OutputPiece("esptool v5.0.0\nChip type:          ESP32-S3\nDetected flash size: 8MB\n");
    complete(*window);
    EXPECT_EQ(selected(*window->popChip()), "esp32s3");
    EXPECT_EQ(window->popPart()->SelectedRowIndex(), -1);
    EXPECT_TRUE(window->btnUpload()->Enabled());
}

TEST_F(FlasherOutputTest, ACompletionOfNoKnownRunOnlyEmptiesTheOutput)
{
    auto const window = prepared("");
    // A scan would show this chip line in lblChip. With no command it is dropped, which shows that
    // the command decides how the output is read.
    window->OutputPiece("Chip type:          ESP32-S3\n");
    complete(*window);
    EXPECT_EQ(window->data, "");
    EXPECT_EQ(window->lblChip()->Text(), "");
    EXPECT_FALSE(window->IsClosed());
    EXPECT_TRUE(messages().isEmpty());
}
