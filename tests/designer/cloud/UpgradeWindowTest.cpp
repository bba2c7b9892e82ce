// The upgrade window: its listing, the upgrade of a device OS package from
// the file host on loopback to Done, the ways to leave it, and a failed
// file.

#include "designer/cloud/UpdateFolders.h"
#include "designer/cloud/UpdateService.h"
#include "designer/cloud/winUpgrade.h"
#include "designer/core/Globals_lib.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/cloud/CloudTestSupport.h"
#include "tests/designer/cloud/PackageZips.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace cloudtest;
using ravik::Dictionary;

namespace {

// An OS package zip as bytes.
QByteArray packageBytes(std::vector<ZipEntry> const& entries)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("p.zip");
    writeZip(path, entries);
    // Read before dir goes out of scope, which deletes the zip with its folder.
    return qvtest::readFile(path);
}

// Carries just the three members that the listing shows. It has no address or destination, so a
// list made of these can be displayed but not upgraded.
std::shared_ptr<Dictionary> listEntry(QString const& name, QString const& oldVersion, QString const& newVersion)
{
    auto entry = std::make_shared<Dictionary>();
    entry->Value(QStringLiteral("file_name"), name);
    entry->Value(QStringLiteral("oldVersion"), oldVersion);
    entry->Value(QStringLiteral("newVersion"), newVersion);
    return entry;
}

} // namespace

class UpgradeWindowTest : public qvtest::QtTest {
protected:
    // Prepares a home with OS 1.0.2 installed, which is what makes the offered 1.0.3 count as
    // newer.
    UpgradeWindowTest() : savedPause(Ctrl_DL::PauseMs)
    {
        Ctrl_DL::PauseMs = 200;
        qputenv("TMPDIR", home.file("tmp").toUtf8());
        QDir().mkpath(home.file("tmp"));
        // The five folders are globals that a running program would have set; here they all point
        // to one folder in the test's home.
        for (auto* folder : {&Globals::folderDocumentsQV, &Globals::folderBackUps, &Globals::folderDesigns,
                             &Globals::folderImages, &Globals::folderSounds}) {
            QDir().mkpath(home.file("Docs"));
            *folder = std::make_shared<ravik::FolderItem>(home.file("Docs"));
        }
        // The length is given so that the closing zero byte is kept: six leading characters, five
        // for "1.0.2" and the zero make 12.
        qvtest::writeFile(home.file("Quorvel2/OS/Devices/std/firmware.bin"), QByteArray("Xy*_&;1.0.2\0", 12));
    }
    ~UpgradeWindowTest() override
    {
        Ctrl_DL::PauseMs = savedPause;
        qunsetenv("TMPDIR");
        // The folders lie in this test's home, so the globals must not keep pointing there once
        // the test is over.
        for (auto* folder : {&Globals::folderDocumentsQV, &Globals::folderBackUps, &Globals::folderDesigns,
                             &Globals::folderImages, &Globals::folderSounds})
            folder->reset();
    }

    // The service offering OS 1.0.3 as these files, and the list the client
    // builds from it.
    std::shared_ptr<Dictionary> offerOS(std::vector<std::pair<QString, QByteArray>> const& files)
    {
        // Every file is listed in the reply, but one with empty bytes is not put on the host. The
        // client still lists it, and the failure shows when it is downloaded.
        QJsonArray objects;
        for (auto const& [name, bytes] : files)
            objects.append(fileObject(name, "os/" + name, bytes));
        // Has to come before the files are served, because it replaces the service object that
        // they are added to.
        serviceReply(QJsonObject{{"version_number", "1.0.3"}, {"files", objects}});
        for (auto const& [name, bytes] : files) {
            if (!bytes.isEmpty())
                service->serve("os/" + name, bytes);
        }
        auto list = std::make_shared<Dictionary>();
        // Builds the list through the real client, so that entries have the address, destination
        // and checksum the upgrade works with.
        Globals::Download_FilesPrepare(list, QStringLiteral("os"), false);
        return list;
    }
    // Replaces any earlier service and points the settings at the new one. The designer's reply is
    // left empty.
    void serviceReply(QJsonObject const& reply)
    {
        service = std::make_unique<DesignerService>(QJsonObject{}, reply);
        service->pointAt(program.path());
    }
    // Init() gets the list before Show(), so the listing is in place when the window appears; the
    // events are then flushed so that tests see a settled window.
    std::shared_ptr<winUpgrade> open(std::shared_ptr<Dictionary> const& list)
    {
        auto window = ravik::DesktopWindow::Implicit<winUpgrade>();
        window->Init(list);
        window->Show();
        qvtest::flushEvents();
        return window;
    }

    int savedPause;
    ProgramFolder program{home};
    // Empty until offerOS() or serviceReply() is called; tests that show a list made by hand do
    // without it.
    std::unique_ptr<DesignerService> service;
};

TEST_F(UpgradeWindowTest, TheListingNamesEveryFileWithBothVersionsInKeyOrder)
{
    auto list = std::make_shared<Dictionary>();
    list->Value(QStringLiteral("k1"), ravik::Variant(listEntry("os.zip", "1.0.2", "1.0.3")));
    auto window = open(list);
    EXPECT_EQ(window->fldMessage()->Text().split('\n'),
              QStringList({"Upgrading following files...", "", "\"os.zip\" from version 1.0.2 to 1.0.3", "", "",
                           "Press upgrade to continue"}));
    // The progress control stays hidden until the upgrade is started.
    EXPECT_FALSE(window->CtrlDL()->Visible());
    EXPECT_EQ(window->btnStart()->Caption(), "Upgrade");
    EXPECT_TRUE(window->btnCancel()->Visible());
    EXPECT_EQ(window->Title(), "Quorvel Software Upgrade");
    EXPECT_EQ(QSize(window->Width(), window->Height()), QSize(600, 350));
    qvtest::screenshot(window->widget(), QStringLiteral("upgrade-window-listing"));
    window->Close();

    // k0 is added after k1 and is also listed after it: the lines follow the order in which the
    // keys were added, not their sorted order.
    list->Value(QStringLiteral("k0"), ravik::Variant(listEntry("b.zip", "", "2")));
    window = open(list);
    EXPECT_EQ(window->fldMessage()->Text(), "Upgrading following files...\n\n\"os.zip\" from version 1.0.2 to 1.0.3\n"
                                            "\"b.zip\" from version  to 2\n\n\nPress upgrade to continue");
}

TEST_F(UpgradeWindowTest, UpgradeDownloadsInstallsAndEndsInDone)
{
    auto const list = offerOS({{"Kelvra_1.zip", packageBytes(goodPackage(QString(), "tool"))}});
    ASSERT_EQ(list->KeyCount(), 1);
    auto window = open(list);
    ASSERT_TRUE(qvtest::activate(window->widget()));
    qvtest::pressKeys(QKeySequence(Qt::Key_Return)); // Upgrade is the default button
    // These four checks run before whileRunning() lets the transfer go on, so they see the window
    // as it is right after the start.
    EXPECT_TRUE(window->CtrlDL()->Visible());
    EXPECT_EQ(window->fldMessage()->Text(), "Progress downloading....");
    EXPECT_FALSE(window->btnStart()->Enabled());
    EXPECT_FALSE(window->btnCancel()->Visible());

    // The download and the installation go on while events are handled, so the test has to keep
    // them running until the caption changes.
    ASSERT_TRUE(whileRunning([&] { return window->btnStart()->Caption() == "Done"; }));
    EXPECT_EQ(window->fldMessage()->Text(), "Installation successfull\n\nYou can now continue using Quorvel Designer.");
    EXPECT_TRUE(window->btnStart()->Enabled());
    EXPECT_EQ(Globals::Check_OSVersion(), "1.0.3");
    // The replaced OS is kept as an archive named after its own version, 1.0.2, not after the new
    // one.
    EXPECT_TRUE(QFile::exists(home.file("Quorvel2/OS Archive/1.0.2.zip")));
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
    qvtest::screenshot(window->widget(), QStringLiteral("upgrade-window-done"));

    ASSERT_TRUE(qvtest::activate(window->widget()));
    qvtest::pressKeys(QKeySequence(Qt::Key_Return)); // Done closes
    EXPECT_TRUE(window->IsClosed());
    // The next opening starts afresh.
    auto again = open(list);
    EXPECT_EQ(again->btnStart()->Caption(), "Upgrade");
}

// Each round opens the window anew and leaves it another way: 0 by the Cancel button, 1 by Escape,
// 2 by the File menu's action.
TEST_F(UpgradeWindowTest, CancelEscapeAndFileCloseLeaveWithoutTransferring)
{
    auto const list = offerOS({{"Kelvra_1.zip", packageBytes(goodPackage(QString(), "tool"))}});
    // Asking for the list has already left an entry at the service, so later counts are compared
    // with this number and not with zero.
    int const asked = int(service->entries().size());
    for (int way = 0; way < 3; ++way) {
        auto window = open(list);
        ASSERT_TRUE(qvtest::activate(window->widget()));
        if (way == 0)
            window->btnCancel()->Press();
        else if (way == 1)
            qvtest::pressKeys(QKeySequence(Qt::Key_Escape));
        else
            window->MenuAction(QStringLiteral("FileClose"));
        EXPECT_TRUE(window->IsClosed()) << way;
    }
    // Longer than the pause of 200 ms set in the constructor, so that a transfer started in spite
    // of the closing would have time to show up.
    QTest::qWait(300);
    EXPECT_EQ(int(service->entries().size()), asked);
    EXPECT_EQ(Globals::Check_OSVersion(), "1.0.2");
}

TEST_F(UpgradeWindowTest, AFailedFileIsToldAndTheWindowStaysInFailedUntilFileClose)
{
    QByteArray const first = packageBytes(goodPackage(QString(), "tool"));
    // The second file is not on the host.
    auto const list = offerOS({{"A_1.zip", first}, {"B_1.zip", QByteArray()}, {"C_1.zip", first}});
    // The missing file is listed as well, since the list is built from the reply without asking
    // the host for the files.
    ASSERT_EQ(list->KeyCount(), 3);
    auto window = open(list);
    window->btnStart()->Press();
    ASSERT_TRUE(whileRunning([] { return !ravik::Dialogs::Requests().empty(); }));
    EXPECT_EQ(ravik::Dialogs::Requests()[0].text, "Result: 22 download failed");
    // The text still comes from the first file, which was downloaded and installed; the failure of
    // the second is told in a dialog and does not change it.
    EXPECT_EQ(window->fldMessage()->Text(), "Download complete\n\nInstalling files...");
    EXPECT_EQ(window->btnStart()->Caption(), "Upgrade");
    // With the button disabled the upgrade cannot be pressed again, which leaves the File menu as
    // the way out.
    EXPECT_FALSE(window->btnStart()->Enabled());
    EXPECT_EQ(Globals::Check_OSVersion(), "1.0.3"); // the first one stays installed
    window->MenuAction(QStringLiteral("FileClose"));
    EXPECT_TRUE(window->IsClosed());
}

TEST_F(UpgradeWindowTest, AFailedInstallEndsInFailedNotInDone)
{
    // A package that the installer refuses.
    auto const list = offerOS({{"Bad_1.zip", packageBytes({{"../x.txt", "x"}})}});
    auto window = open(list);
    window->btnStart()->Press();
    ASSERT_TRUE(whileRunning([] { return !ravik::Dialogs::Requests().empty(); }));
    // The dialog is not the end of the run; this wait lets the window reach its last state, and a
    // wrong change to "Done" would show too.
    QTest::qWait(700);
    EXPECT_TRUE(ravik::Dialogs::Requests()[0].text.contains("lies outside the package"));
    // Unlike a failed download, a failed installation replaces the window's text.
    EXPECT_EQ(window->fldMessage()->Text(), "Installation failed\n\nClose this window with File > Close.");
    EXPECT_NE(window->btnStart()->Caption(), "Done");
    EXPECT_FALSE(window->btnStart()->Enabled());
    // The refused package left the installed OS as it was.
    EXPECT_EQ(Globals::Check_OSVersion(), "1.0.2");
}

TEST_F(UpgradeWindowTest, ClosingMidDownloadStopsTheTransfer)
{
    // The test needs the transfer to be still under way when the window is closed, hence a file of
    // 800,000 bytes.
    QByteArray const big = patterned(800'000, 9);
    serviceReply(QJsonObject{{"version_number", "1.0.3"}, {"files", QJsonArray{fileObject("big.zip", "slow/big.zip", big)}}});
    service->serve("slow/big.zip", big);
    // offerOS() puts its files below "os/", so the list is built by hand here to keep the path
    // "slow/big.zip".
    auto list = std::make_shared<Dictionary>();
    Globals::Download_FilesPrepare(list, QStringLiteral("os"), false);
    ASSERT_EQ(list->KeyCount(), 1);
    auto window = open(list);
    window->btnStart()->Press();
    QString const part = UpdateFolders::PrivateTemporary()->Child("big.zip.part")->NativePath();
    // Bytes are collected in a file ending in ".part"; once it has grown past zero the transfer
    // has really begun.
    ASSERT_TRUE(whileRunning([&] { return QFileInfo(part).size() > 0; }));
    // A weak pointer follows the window without keeping it alive, so the check below accepts both
    // a destroyed window and one that is just closed.
    std::weak_ptr<winUpgrade> const watched = window;
    window->MenuAction(QStringLiteral("FileClose"));
    window.reset();
    EXPECT_TRUE(watched.expired() || watched.lock()->IsClosed());
    // Measured after the closing: bytes that came before it are fine, but the size must not change
    // during the wait.
    qint64 const size = QFileInfo(part).size();
    QTest::qWait(800);
    EXPECT_EQ(QFileInfo(part).size(), size); // nothing more arrives
    // The final name must not appear either, as it would pass off a partial download as a complete
    // file.
    EXPECT_FALSE(QFile::exists(UpdateFolders::PrivateTemporary()->Child("big.zip")->NativePath()));
}
