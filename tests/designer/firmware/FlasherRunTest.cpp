// The flasher's runs through the esptool stand-in, against a board on a
// socat pty.

#include "designer/monitor/winLog.h"
#include "tests/designer/firmware/FlasherFixture.h"
#include "tests/support/FakeBoard.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/Screenshot.h"

using ravik::DesktopWindow;

namespace {

QString const UploadFailedCode2 = "The upload failed: esptool ended with exit code 2. Check log for more information.";

} // namespace

// Here the window's own buttons start a real process. The tests wait for its end and then compare
// the arguments it was given with the window's state, messages and log.
class FlasherRunTest : public FlasherFixture {
protected:
    // The check is an EXPECT because a fatal ASSERT cannot be used in a constructor. A failure is
    // recorded, but the test still runs.
    FlasherRunTest() { EXPECT_TRUE(device.opened); }

    // Starts a write of the board chosen, answering the confirmation OK.
    std::shared_ptr<winUploadKelvra> startWrite(QString const& board, QString const& size = "4MB",
                                                QString const& baud = "921600")
    {
        auto const window = flasher();
        window->Init_Upload(port, "usb", "2.1.0");
        // The chip comes first because choosing it sets a size and speed of its own, which the two
        // choices below then replace.
        choose(*window->popChip(), board);
        choose(*window->popPart(), size);
        choose(*window->popBaud(), baud);
        // The answer has to be set before the press, because the confirmation comes up while Press
        // is still running.
        answerBox("OK");
        window->btnUpload()->Press();
        return window;
    }
    bool ended(winUploadKelvra const& window)
    {
        // Both conditions are needed. The process may have stopped before its completion was
        // handled, and only the handler empties data, so a test that looked at IsRunning alone
        // could check the window too early.
        return until([&] { return !window.ESPTool()->IsRunning() && window.data.isEmpty(); });
    }

    // The order of these members matters: the device is created inside dir, and port is read from
    // the device. They are destroyed in reverse, so the folder outlasts the device.
    qvtest::TempDir dir;
    qvtest::SocatDevice device{dir, "ttyUSB7", "board-7"};
    QString const port = QString::fromStdString(device.port);
};

TEST_F(FlasherRunTest, AFailedWriteIsReportedAndTheWindowComesBackForAnotherTry)
{
    struct Case {
        char const* name;
        std::function<void(qvtest::FakeBoard&)> arrange;
        char const* exitCode;
        QString port; // empty: the board's
        QStringList shown;
    };
    Case const cases[] = {
        {"esptool ends with code 2", [](qvtest::FakeBoard&) {}, "2", QString(), {UploadFailedCode2}},
        {"a silent board", [](qvtest::FakeBoard& board) { board.silent(true); }, nullptr, QString(),
         {UploadFailedCode2}},
        {"a port esptool cannot open", [](qvtest::FakeBoard&) {}, nullptr, "/dev/null",
         {"Problem opening the serial port. Check log for more information.",
          "The upload failed: esptool ended with exit code 1. Check log for more information."}},
    };
    for (Case const& c : cases) {
        qvtest::FakeBoard board(device, {});
        c.arrange(board);
        // The environment outlives a pass of the loop, so the variable must be removed again, or
        // the "2" of the first case would decide the later ones too.
        if (c.exitCode)
            qputenv("QV_STANDIN_EXIT", c.exitCode);
        else
            qunsetenv("QV_STANDIN_EXIT");
        auto const window = flasher();
        window->Init_Upload(c.port.isEmpty() ? port : c.port, "usb", "2.1.0");
        choose(*window->popChip(), "esp32");
        answerBox("OK");
        qsizetype const before = messages().size();
        window->btnUpload()->Press();
        // The window is 175 high during a write and 150 at rest, so the two height checks show it
        // changing to the running layout and back.
        EXPECT_EQ(window->Height(), 175) << c.name;
        ASSERT_TRUE(ended(*window)) << c.name;

        QStringList shown = messages().mid(before);
        // The same message may be shown more than once in a run. What counts is which messages
        // appear and in what order they first do.
        shown.removeDuplicates();
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_FALSE(window->IsClosed()) << c.name;
        EXPECT_EQ(window->Height(), 150) << c.name;
        EXPECT_TRUE(window->btnUpload()->Visible()) << c.name;
        EXPECT_TRUE(window->btnScan()->Visible()) << c.name;
        EXPECT_FALSE(window->ProgressBar1()->Visible()) << c.name;
        EXPECT_NE(window->lblProgress()->Text(), "Done uploading. Please wait a few seconds...") << c.name;
        // The fatal error line is not asked of the /dev/null case, whose failure is told by its
        // messages instead.
        EXPECT_TRUE(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().contains("A fatal error occurred")
                    || c.port == "/dev/null")
            << c.name;
        window->Close();
        qvtest::flushEvents();
    }
}

TEST_F(FlasherRunTest, AnEraseAsksFirstAndIsDoneOnlyWhenEsptoolSucceeds)
{
    qvtest::FakeBoard board(device, {});
    auto window = flasher();
    window->Init_Erase(port, "usb");
    choose(*window->popChip(), "M5Core2");

    // No: nothing starts, nothing changes.
    answerBox("No");
    window->btnUpload()->Press();
    // Init_Erase already set this command before any press, so refusing the question leaves it as
    // it was.
    EXPECT_EQ(window->command, "Erase");
    EXPECT_EQ(window->Height(), 150);
    EXPECT_TRUE(window->btnUpload()->Visible());
    EXPECT_EQ(standInRun().pid, 0);

    QString title, question;
    answerBox("OK", &title, &question);
    window->btnUpload()->Press();
    EXPECT_EQ(title, "Flashing the device...");
    // The gap before the question mark is the place of esptool's version, which is still empty
    // because no scan has run in this window.
    EXPECT_EQ(question, "Are you sure you want to erase the entire flash with ?\n\nCheck if you backed up your "
                        "configuration. You have to reinstall the kelvra and restore the configuration from a "
                        "backup.\n");
    EXPECT_EQ(window->Height(), 200);
    EXPECT_EQ(window->lblProgress()->Text(), "Erasing flash to " + port + ". This may take a while...");
    ASSERT_TRUE(until([&] { return window->IsClosed(); }));
    EXPECT_TRUE(messages().contains("Done erasing"));
    // The board name M5Core2 reaches esptool as the chip esp32. An erase passes neither a speed
    // nor any flash settings.
    EXPECT_EQ(standInRun().arguments, QStringList({"--port", port, "--chip", "esp32", "erase-flash"}));
    EXPECT_TRUE(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().contains("Erasing flash (this may take a while)..."));
    // An erase never shows the erase text of a write.
    EXPECT_EQ(window->lblFeatures()->Text(), "");

    // The wrong chip: esptool refuses, and the window stays.
    window = flasher();
    // The same board accepted esp32 above, so the exit code 2 expected here comes from the chip
    // chosen and not from the connection.
    window->Init_Erase(port, "usb");
    choose(*window->popChip(), "esp32s3");
    answerBox("OK");
    window->btnUpload()->Press();
    ASSERT_TRUE(ended(*window));
    EXPECT_FALSE(window->IsClosed());
    EXPECT_EQ(messages().last(), "The erase failed: esptool ended with exit code 2. Check log for more information.");
    // The single message is the one from the first erase, as the list runs on across both windows.
    EXPECT_EQ(messages().count("Done erasing"), 1);
    EXPECT_EQ(window->Height(), 150);
    EXPECT_TRUE(window->btnUpload()->Visible());
}

TEST_F(FlasherRunTest, AChipScanChoosesTheBoardsChipAndSizeAndNamesEsptoolsVersion)
{
    // The values are the chip, its full description, its features and its flash size. The
    // description and the size come back joined by "@" in lblChip, and the features go to
    // lblFeatures unchanged.
    qvtest::FakeBoard board(device, {"ESP32-S3", "ESP32-S3 (QFN56) (revision v0.2)",
                                     "Wi-Fi, BT 5 (LE), Dual Core + LP Core, 240MHz, Embedded PSRAM 8MB (AP_3v3)",
                                     "8MB"});
    auto const window = flasher();
    window->Init_Upload(port, "usb", "2.1.0");
    window->btnScan()->Press();
    // This text is set by the press itself and is checked before any output can replace it.
    EXPECT_EQ(window->lblChip()->Text(), "Checking device, please wait a few seconds...");
    ASSERT_TRUE(ended(*window));
    // A scan passes only the port, since chip and size are what it is meant to find out.
    EXPECT_EQ(standInRun().arguments, QStringList({"--port", port, "flash-id"}));
    EXPECT_EQ(window->lblChip()->Text(), "ESP32-S3 (QFN56) (revision v0.2)@8MB Flash");
    EXPECT_EQ(window->lblFeatures()->Text(),
              "Wi-Fi, BT 5 (LE), Dual Core + LP Core, 240MHz, Embedded PSRAM 8MB (AP_3v3)");
    EXPECT_EQ(selected(*window->popChip()), "esp32s3");
    EXPECT_EQ(selected(*window->popPart()), "8MB");
    EXPECT_EQ(selected(*window->popBaud()), "1500000");
    EXPECT_TRUE(window->btnUpload()->Enabled());
    EXPECT_EQ(window->espToolVersion, "esptool v5.0.0");
    EXPECT_FALSE(window->IsClosed());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    qvtest::screenshot(window->widget(), QStringLiteral("flasher-after-chip-scan"));

    // The erase question names the version found.
    QString question;
    answerBox("No", nullptr, &question);
    // The erase is called directly here, on a window set up for an upload, to read the question
    // with a version known. Answering No keeps it from starting.
    window->Cmd_Erase();
    EXPECT_TRUE(question.startsWith("Are you sure you want to erase the entire flash with esptool v5.0.0?\n"))
        << question.toStdString();

    // A scan of a board that does not answer says so.
    board.silent(true);
    window->btnScan()->Press();
    ASSERT_TRUE(ended(*window));
    // The whole list is compared, so this also shows that the refused erase in between added no
    // message.
    EXPECT_EQ(messages(),
              QStringList{"The chip scan failed: esptool ended with exit code 2. Check log for more information."});
    // What the scan did not find is no choice: no chip, the default size.
    EXPECT_EQ(selected(*window->popChip()), "");
    // The first scan had left 8MB here, so a failed scan must also undo the choices of an earlier
    // one.
    EXPECT_EQ(selected(*window->popPart()), "4MB");
}

TEST_F(FlasherRunTest, PathsWithBlanksAndPortsWithShellCharactersArriveAsSingleArguments)
{
    // The name holds a blank, a command substitution and several shell operators. If the port
    // reached a shell unescaped, it would be split or run as commands instead of arriving as one
    // argument.
    qvtest::SocatDevice odd(dir, "tty $(touch hacked);&|*", "odd");
    ASSERT_TRUE(odd.opened);
    qvtest::FakeBoard board(odd, {});
    QString const oddPort = QString::fromStdString(odd.port);
    auto const window = flasher();
    window->Init_Upload(oddPort, "usb", "2.1.0");
    choose(*window->popChip(), "M5Core2");
    choose(*window->popPart(), "8MB");
    choose(*window->popBaud(), "921600");
    QString question;
    answerBox("OK", nullptr, &question);
    window->btnUpload()->Press();
    ASSERT_TRUE(until([&] { return window->IsClosed(); }));
    QString const std = os.devices("std");
    // The chosen 8MB only picks the partition table, partitions.m8.bin. Esptool itself is told to
    // detect the flash size. Each file follows its own offset, and the paths arrive without any
    // backslashes.
    EXPECT_EQ(standInRun().arguments,
              QStringList({"--port", oddPort, "--chip", "esp32", "--baud", "921600", "--before", "default-reset",
                           "--after", "hard-reset", "write-flash", "-z", "--flash-mode", "dout", "--flash-freq", "40m",
                           "--flash-size", "detect", "0x1000", std + "/bootloader.psr.bin", "0x8000",
                           std + "/partitions.m8.bin", "0x10000", std + "/firmware.psr.bin"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("hacked"))));

    // The log and the confirmation show the shell form: a backslash before
    // each blank and shell character, and no quotes.
    QString const shownStd = ravik::Shell::Escaped(std);
    // This makes sure the folder really has a blank in its path, as otherwise the comparisons
    // below would say nothing about escaping.
    EXPECT_TRUE(shownStd.contains("App\\ Data"));
    // Only the file paths are escaped in the question. The port is shown as it is, unlike in the
    // log, where it is escaped as well.
    EXPECT_EQ(question, shownStd + "/bootloader.psr.bin\n" + shownStd + "/partitions.m8.bin\n" + shownStd
                            + "/firmware.psr.bin\n\nSettings:\nUploader = \nPort = " + oddPort
                            + "\nChip = esp32\nUpload speed = 921600 baud\n\n");
    QString const logged = DesktopWindow::Implicit<winLog>()->fldAppLog()->Text();
    EXPECT_TRUE(logged.contains(ravik::Shell::Escaped(QStringLiteral(QV_ESPTOOL_STANDIN)) + " --port "
                                + ravik::Shell::Escaped(oddPort) + " --chip esp32 --baud 921600 "))
        << logged.toStdString();
    // The blank at the end shows that the path stops there and is not the start of a longer name.
    EXPECT_TRUE(logged.contains(" 0x10000 " + shownStd + "/firmware.psr.bin "));
    EXPECT_FALSE(logged.contains('\'') || logged.contains('"'));
}

TEST_F(FlasherRunTest, AWriteFromAFolderWithoutTheSizesTableFailsInEsptool)
{
    qvtest::FakeBoard board(device, {});
    // startWrite chooses 4MB by default, which calls for partitions.m4.bin. With only a plain
    // partitions.bin in the folder, the window still names the missing file and does not fall back
    // on the other, so the error comes from esptool.
    os.remove("c3", "partitions.m4.bin");
    os.put("c3", "partitions.bin");
    auto const window = startWrite("esp32c3");
    ASSERT_TRUE(ended(*window));
    EXPECT_TRUE(standInRun().arguments.contains(os.file("c3", "partitions.m4.bin")));
    EXPECT_TRUE(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().contains("No such file or directory"));
    EXPECT_EQ(messages().last(), UploadFailedCode2);
    EXPECT_FALSE(window->IsClosed());
}

TEST_F(FlasherRunTest, CancellingTheConfirmationLogsTheLineButStartsNothing)
{
    auto const window = flasher();
    window->Init_Upload(port, "usb", "2.1.0");
    choose(*window->popChip(), "esp32c3");
    answerBox("Cancel");
    window->btnUpload()->Press();
    // The command line is logged before the question is answered, so finding it in the log does
    // not mean that a write was started.
    EXPECT_TRUE(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().contains(" write-flash -z "));
    EXPECT_FALSE(window->ESPTool()->IsRunning());
    EXPECT_EQ(standInRun().pid, 0);
    EXPECT_EQ(window->Height(), 150);
    EXPECT_TRUE(window->btnUpload()->Visible());
    EXPECT_EQ(window->command, "Upload");
}

TEST_F(FlasherRunTest, ASecondChipScanWhileOneRunsIsIgnored)
{
    qvtest::FakeBoard board(device, {});
    // A silent board keeps the first scan waiting, so that it is still running at the second
    // press. With a board that answers, the scan might be over by then and a new one could rightly
    // start.
    board.silent(true);
    auto const window = flasher();
    window->Init_Upload(port, "usb", "2.1.0");
    window->btnScan()->Press();
    qint64 const first = window->ESPTool()->ProcessID();
    ASSERT_NE(first, 0);
    window->btnScan()->Press();
    // An unchanged process ID shows that the second press neither replaced nor restarted the
    // running scan.
    EXPECT_EQ(window->ESPTool()->ProcessID(), first);
    // The first scan is left to finish, so that its process does not outlive the board and the
    // window.
    ASSERT_TRUE(ended(*window));
}
