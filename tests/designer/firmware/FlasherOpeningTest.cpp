// The flasher's window, its preparation for a port and its choices, and the
// checks its runs make before anything starts.

#include "designer/monitor/winLog.h"
#include "tests/designer/firmware/FlasherFixture.h"
#include "tests/support/qt/Screenshot.h"

#include <QWidget>

using ravik::DesktopWindow;

class FlasherOpeningTest : public FlasherFixture {};

TEST_F(FlasherOpeningTest, AFreshWindowOffersOnlyTheChipScan)
{
    auto const window = flasher();
    EXPECT_EQ(window->Title(), "Quorvel Kelvra Firmware Uploader");
    EXPECT_EQ(window->Width(), 475);
    EXPECT_EQ(window->Height(), 150);
    EXPECT_FALSE(window->Resizeable());
    EXPECT_FALSE(window->HasMinimizeButton());
    EXPECT_FALSE(window->HasMaximizeButton());
    for (auto const& popup : {window->popChip(), window->popBaud(), window->popPart()}) {
        EXPECT_EQ(popup->RowCount(), 0);
        EXPECT_EQ(popup->SelectedRowIndex(), -1);
    }
    EXPECT_FALSE(window->btnUpload()->Enabled());
    EXPECT_TRUE(window->btnScan()->Enabled());
    EXPECT_EQ(window->lblTitle()->Text(), "Untitled");
    EXPECT_FALSE(window->lblProgress()->Visible());
    EXPECT_FALSE(window->ProgressBar1()->Visible());
    EXPECT_EQ(window->lblChip()->TextColor(), ravik::Color::RGB(0, 0, 0));

    // The runs change only the height; no control follows it.
    QRect const button = window->btnUpload()->widget()->geometry();
    window->Height(200);
    EXPECT_EQ(window->btnUpload()->widget()->geometry(), button);
    EXPECT_EQ(window->lblFeatures()->Top(), 100);
}

TEST_F(FlasherOpeningTest, TheFolderCheckNamesTheFirstProblem)
{
    struct Case {
        char const* name;
        std::function<void(OSFolderFixture&)> arrange;
        char const* message; // empty: the check passes
    };
    Case const cases[] = {
        {"complete", [](OSFolderFixture&) {}, ""},
        {"the empty family folders of a first start",
         [](OSFolderFixture& f) {
             for (char const* family : {"std", "s3", "c3"}) {
                 QDir(f.devices(family)).removeRecursively();
                 QDir().mkpath(f.devices(family));
             }
         },
         ""},
        {"hidden entries and plain files are passed over",
         [](OSFolderFixture& f) {
             for (char const* name : {"a", "b", "c"})
                 qvtest::writeFile(f.root + "/Devices/.cache/" + name, "x");
             qvtest::writeFile(f.root + "/Devices/readme.txt", "x");
         },
         ""},
        {"only the plain partition table",
         [](OSFolderFixture& f) {
             f.remove("c3", "partitions.m4.bin");
             f.put("c3", "partitions.bin");
         },
         ""},
        {"no OS folder", [](OSFolderFixture& f) { QDir(f.root).removeRecursively(); }, "Could not find folder OS."},
        {"no Devices", [](OSFolderFixture& f) { QDir(f.root + "/Devices").removeRecursively(); },
         "Could not find folder OS:Devices."},
        {"an empty Devices",
         [](OSFolderFixture& f) {
             QDir(f.root + "/Devices").removeRecursively();
             QDir().mkpath(f.root + "/Devices");
         },
         "OS folders missing."},
        {"no bootloader", [](OSFolderFixture& f) { f.remove("s3", "bootloader.bin"); },
         "Please put bootloader.bin in the folder Files/OS."},
        {"no 4 MB partition table", [](OSFolderFixture& f) { f.remove("std", "partitions.m4.bin"); },
         "Please put partitions.bin in the folder Files/OS."},
        {"no application", [](OSFolderFixture& f) { f.remove("c3", "firmware.bin"); },
         "Please put firmware.bin in the folder Files/OS."},
    };
    for (Case const& c : cases) {
        OSFolderFixture folder(home.file(QStringLiteral("case ") + c.name));
        c.arrange(folder);
        qsizetype const before = messages().size();
        bool const passed = flasher()->CheckFolders();
        EXPECT_EQ(passed, QString(c.message).isEmpty()) << c.name;
        EXPECT_EQ(messages().mid(before), QString(c.message).isEmpty() ? QStringList() : QStringList{c.message})
            << c.name;
    }
}

TEST_F(FlasherOpeningTest, PreparingAWriteFillsThePopupsAndNamesPortAndVersion)
{
    auto const log = DesktopWindow::Implicit<winLog>();
    log->TabPanel1()->SelectedPanelIndex(winLog::TabAPI);
    auto const window = flasher();
    window->Init_Upload(QStringLiteral("\\\\.\\COM12"), "usb", "2.1.0");
    EXPECT_EQ(window->portName, "COM12");
    EXPECT_EQ(window->driverName, "usb");
    EXPECT_EQ(window->lblTitle()->Text(), "Upload to port \\\\.\\COM12 with OS version 2.1.0");
    EXPECT_EQ(log->TabPanel1()->SelectedPanelIndex(), winLog::TabApp);
    EXPECT_FALSE(log->Visible());

    ASSERT_EQ(window->popChip()->RowCount(), 13);
    QStringList rows;
    for (int row = 0; row < 13; ++row)
        rows << window->popChip()->RowTextAt(row);
    EXPECT_EQ(rows, QStringList({"M5AtomLite", "M5AtomMatrix", "M5AtomS3", "M5Core2", "M5Fire", "M5Stamp", "M5StampS3",
                                 "", "esp32", "esp32PS", "esp32s3", "esp32s3PS", "esp32c3"}));
    EXPECT_EQ(window->popChip()->SelectedRowIndex(), -1);
    EXPECT_EQ(window->popBaud()->RowCount(), 19);
    EXPECT_EQ(selected(*window->popBaud()), "115200");
    EXPECT_EQ(window->popPart()->RowCount(), 3);
    EXPECT_EQ(window->popPart()->SelectedRowIndex(), -1);
    // The preset rate is no choice of the user's.
    EXPECT_FALSE(window->btnUpload()->Enabled());
    qvtest::screenshot(window->widget(), QStringLiteral("flasher-write-setup"));

    // Only the first prefix goes; a port without one stays as it is.
    window->Init_Upload(QStringLiteral("\\\\.\\\\\\.\\COM3"), "usb", "2.1.0");
    EXPECT_EQ(window->portName, "\\\\.\\COM3");
    window->Init_Upload(QStringLiteral("/dev/ttyUSB0"), "usb", "2.1.0");
    EXPECT_EQ(window->portName, "/dev/ttyUSB0");
}

TEST_F(FlasherOpeningTest, AChipChoicePresetsRateAndSizeAndEnablesTheButton)
{
    struct Case {
        char const* chip;
        char const* baud;
        char const* size;
    };
    for (Case const& c : {Case{"M5Core2", "2048000", "16MB"}, Case{"esp32s3", "1500000", "8MB"},
                          Case{"esp32c3", "115200", "4MB"}, Case{"M5Stamp", "115200", "4MB"}}) {
        auto const window = flasher();
        window->Init_Upload("/dev/ttyUSB0", "usb", "2.1.0");
        choose(*window->popChip(), c.chip);
        EXPECT_EQ(selected(*window->popBaud()), c.baud) << c.chip;
        EXPECT_EQ(selected(*window->popPart()), c.size) << c.chip;
        EXPECT_TRUE(window->btnUpload()->Enabled()) << c.chip;
        window->Close();
        qvtest::flushEvents();
    }
    for (auto pick : {&winUploadKelvra::popBaud, &winUploadKelvra::popPart}) {
        auto const window = flasher();
        window->Init_Upload("/dev/ttyUSB0", "usb", "2.1.0");
        ((*window).*pick)()->SelectedRowIndex(1);
        EXPECT_TRUE(window->btnUpload()->Enabled());
        window->Close();
        qvtest::flushEvents();
    }
}

TEST_F(FlasherOpeningTest, ChoicesWhileThePopupsAreRefilledOrOfNoRowChangeNothing)
{
    auto const window = flasher();
    window->Init_Upload("/dev/ttyUSB0", "usb", "2.1.0");
    window->isSetControl = true;
    choose(*window->popChip(), "M5Core2");
    choose(*window->popPart(), "8MB");
    EXPECT_EQ(selected(*window->popBaud()), "115200");
    EXPECT_FALSE(window->btnUpload()->Enabled());
    window->isSetControl = false;
    window->popChip()->SelectedRowIndex(7); // the separator
    window->popChip()->SelectedRowIndex(-1);
    EXPECT_EQ(selected(*window->popBaud()), "115200");
    EXPECT_FALSE(window->btnUpload()->Enabled());
}

TEST_F(FlasherOpeningTest, AFailedFolderCheckClosesTheWindowUnprepared)
{
    QDir(os.root + "/Devices").removeRecursively();
    auto const window = flasher();
    window->Init_Upload("/dev/ttyUSB0", "usb", "2.1.0");
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(messages(), QStringList{"Could not find folder OS:Devices."});
    EXPECT_EQ(window->popChip()->RowCount(), 0);
    EXPECT_EQ(window->portName, "");
    EXPECT_EQ(window->lblTitle()->Text(), "Untitled");
}

TEST_F(FlasherOpeningTest, PreparingAnEraseShowsOnlyTheChipAndAnEraseButton)
{
    auto const window = flasher();
    window->Init_Erase(QStringLiteral("\\\\.\\COM7"), "usb");
    EXPECT_EQ(window->portName, "COM7");
    EXPECT_EQ(window->lblTitle()->Text(), "Complete erase flash for device \\\\.\\COM7");
    EXPECT_EQ(window->btnUpload()->Caption(), "Erase");
    EXPECT_EQ(window->popChip()->RowCount(), 13);
    for (auto const& hidden : std::initializer_list<std::shared_ptr<ravik::DesktopUIControl>>{
             window->lblBaud(), window->popBaud(), window->lblPartSelect(), window->popPart()})
        EXPECT_FALSE(hidden->Visible()) << hidden->Name().toStdString();
    EXPECT_EQ(window->popBaud()->RowCount(), 0);
    // The chip's presets find no rows; the choice still counts.
    choose(*window->popChip(), "M5Core2");
    EXPECT_TRUE(window->btnUpload()->Enabled());
    EXPECT_TRUE(window->btnScan()->Visible());

    // Preparing the same window for a write brings the write set-up back.
    window->Init_Upload("/dev/ttyUSB0", "usb", "2.1.0");
    EXPECT_EQ(window->btnUpload()->Caption(), "Upload");
    EXPECT_TRUE(window->popBaud()->Visible());
    EXPECT_TRUE(window->lblPartSelect()->Visible());
}

TEST_F(FlasherOpeningTest, RunsStopAtTheFirstMissingThingBeforeAnythingStarts)
{
    QString const plainFile = home.file("not-a-port");
    qvtest::writeFile(plainFile, "x");
    QFile::link(plainFile, home.file("link-to-file"));
    struct Case {
        char const* name;
        void (winUploadKelvra::*run)();
        QString port;
        char const* chip;
        char const* size;
        int baudRow; // -1: none
        char const* message;
    };
    Case const cases[] = {
        {"write without port", &winUploadKelvra::Cmd_Upload, "", "", "", -1, "Please select a serial port"},
        {"write to a plain file", &winUploadKelvra::Cmd_Upload, plainFile, "esp32", "4MB", 4,
         "Please select a serial port"},
        {"write to a link to a file", &winUploadKelvra::Cmd_Upload, home.file("link-to-file"), "esp32", "4MB", 4,
         "Please select a serial port"},
        {"write to a missing port", &winUploadKelvra::Cmd_Upload, "/dev/ttyQV404", "esp32", "4MB", 4,
         "Please select a serial port"},
        {"write without chip", &winUploadKelvra::Cmd_Upload, "/dev/null", "", "", -1, "Please select a chip"},
        {"write without size", &winUploadKelvra::Cmd_Upload, "/dev/null", "esp32c3", "", 4,
         "Please select a partition size"},
        {"write without rate", &winUploadKelvra::Cmd_Upload, "/dev/null", "esp32c3", "4MB", -1,
         "Please select a baud rate. Most devices work with speeds of 115200 baud or higher."},
        {"erase without port and chip", &winUploadKelvra::Cmd_Erase, "", "", "", -1, "Please select a serial port"},
        {"erase without chip", &winUploadKelvra::Cmd_Erase, "/dev/null", "", "", -1, "Please select a chip"},
        {"chip scan without port", &winUploadKelvra::Cmd_ChipDetect, "", "", "", -1, "Please select a serial port"},
    };
    for (Case const& c : cases) {
        auto const window = flasher();
        window->Init_Upload("/dev/null", "usb", "2.1.0");
        window->portName = c.port;
        if (*c.chip)
            choose(*window->popChip(), c.chip);
        if (*c.chip || *c.size)
            window->popPart()->SelectedRowIndex(-1);
        if (*c.size)
            choose(*window->popPart(), c.size);
        window->popBaud()->SelectedRowIndex(c.baudRow);
        auto const log = DesktopWindow::Implicit<winLog>();
        QString const logged = log->fldAppLog()->Text();
        qsizetype const before = messages().size();
        ((*window).*c.run)();
        EXPECT_EQ(messages().mid(before), QStringList{c.message}) << c.name;
        EXPECT_FALSE(window->ESPTool()->IsRunning()) << c.name;
        EXPECT_EQ(log->fldAppLog()->Text(), logged) << c.name;
        EXPECT_EQ(window->Height(), 150) << c.name;
        EXPECT_TRUE(window->btnScan()->Visible()) << c.name;
        window->Close();
        qvtest::flushEvents();
    }
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(standInRun().pid, 0);
}

TEST_F(FlasherOpeningTest, WithoutEsptoolNoRunChangesItsKindOrAsks)
{
    prefs.store->SetString(winUploadKelvra::ProgramKey, QString());
    prefs.store->SetString(winUploadKelvra::ReleasesKey, "https://example.invalid/releases");
    auto const window = flasher();
    window->Init_Upload("/dev/null", "usb", "2.1.0");
    window->command = "before";
    for (auto run : {&winUploadKelvra::Cmd_Upload, &winUploadKelvra::Cmd_Erase, &winUploadKelvra::Cmd_ChipDetect}) {
        qsizetype const before = messages().size();
        ((*window).*run)();
        EXPECT_EQ(messages().mid(before),
                  QStringList{"Please put the esptool into folder " + ravik::Shell::Escaped(os.root)
                              + "\n\nPlease download for your OS at https://example.invalid/releases"});
        EXPECT_EQ(window->command, "before");
    }
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());

    // The default program is "esptool" in the OS folder.
    qvtest::writeFile(os.root + "/esptool", "#!/bin/sh\n");
    EXPECT_TRUE(window->ESPTool_Available());
    EXPECT_EQ(window->cmdLineESPTool, ravik::Shell::Escaped(os.root) + "/esptool ");
}

TEST_F(FlasherOpeningTest, FileCloseClosesTheFlasherAlone)
{
    auto const other = DesktopWindow::Implicit<winMsg>();
    auto const window = flasher();
    EXPECT_TRUE(window->MenuAction("FileClose"));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_FALSE(other->IsClosed());
    other->Close();
}
