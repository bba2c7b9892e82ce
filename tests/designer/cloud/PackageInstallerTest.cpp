// The package installer in temporary folders: a good OS package, and the
// packages it must refuse without touching the OS or the user's folders.

#include "designer/cloud/PackageInstaller.h"
#include "designer/cloud/UpdateFolders.h"
#include "designer/firmware/winUploadKelvra.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/cloud/CloudTestSupport.h"
#include "tests/designer/cloud/PackageZips.h"

#include <QDirIterator>
#include <QProcess>

#include <algorithm>

#include <sys/stat.h>

using namespace cloudtest;
using ravik::Dictionary;
using ravik::FolderItem;

namespace {

// Every item below the folder with its content ("/" for a folder).
std::map<QString, QByteArray> treeOf(QString const& folder)
{
    // The map sorts by relative path, so two snapshots compare with == whatever order the disk
    // lists them in.
    std::map<QString, QByteArray> tree;
    // Without QDir::Hidden, dot files such as .hidden would be missing and a change to them would
    // go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString const path = it.next();
        tree[QDir(folder).relativeFilePath(path)] = QFileInfo(path).isDir() ? QByteArray("/") : qvtest::readFile(path);
    }
    return tree;
}

// The bytes of a real program whose path the build supplies, needed where the installed tool is
// actually run. Tests that never run it pass a short text instead.
QByteArray standIn()
{
    return qvtest::readFile(QStringLiteral(QV_ESPTOOL_STANDIN));
}

} // namespace

// Sets up an installed OS and a user's documents in a temporary home, so that the installer works
// on real files. The Globals folders are static, so the destructor clears them for the next test.
class PackageInstallerTest : public qvtest::QtTest {
protected:
    PackageInstallerTest()
    {
        // Qt takes its temporary folder from TMPDIR, so this must come before package() first asks
        // for the private one. It also keeps whatever an install leaves there inside the test's
        // home.
        qputenv("TMPDIR", home.file("tmp").toUtf8());
        QDir().mkpath(home.file("tmp"));
        auto folder = [&](char const* name) {
            QDir().mkpath(home.file(name));
            return std::make_shared<FolderItem>(home.file(name));
        };
        Globals::folderDocumentsQV = folder("Docs");
        Globals::folderBackUps = folder("Docs/BackUps");
        Globals::folderDesigns = folder("Docs/Designs");
        Globals::folderImages = folder("Docs/Images");
        Globals::folderSounds = folder("Docs/Sounds");
        // The installed OS and the user's own documents.
        qvtest::writeFile(home.file("Quorvel2/OS/Devices/std/firmware.bin"), "old image");
        qvtest::writeFile(home.file("Quorvel2/OS/esptool"), "old tool");
        qvtest::writeFile(home.file("Quorvel2/OS/notes.txt"), "old notes");
        // Each file stands for one merge rule: same.txt and .hidden have namesakes in the package,
        // mine.txt has none, sub is a folder that the package brings too, and set2 is absent from
        // it.
        qvtest::writeFile(home.file("Docs/BackUps/set1/same.txt"), "user's");
        qvtest::writeFile(home.file("Docs/BackUps/set1/.hidden"), "user's hidden");
        qvtest::writeFile(home.file("Docs/BackUps/set1/mine.txt"), "mine");
        qvtest::writeFile(home.file("Docs/BackUps/set1/sub/old.txt"), "old inner");
        qvtest::writeFile(home.file("Docs/BackUps/set2/keep.txt"), "keep");
        // QVDesigns is a folder the package also brings, while Mine belongs to the user alone and
        // must survive.
        qvtest::writeFile(home.file("Docs/Designs/QVDesigns/old.json"), "old design");
        qvtest::writeFile(home.file("Docs/Designs/Mine/my.json"), "my design");
        qvtest::writeFile(home.file("Docs/Extras/old.txt"), "old extra");
    }
    ~PackageInstallerTest() override
    {
        qunsetenv("TMPDIR");
        for (auto* folder : {&Globals::folderDocumentsQV, &Globals::folderBackUps, &Globals::folderDesigns,
                             &Globals::folderImages, &Globals::folderSounds})
            folder->reset();
        // One test lowers or raises the entry limit, so the defaults are put back here.
        Globals::PackageLimits = {};
    }

    // A downloaded package of that name in the private temporary folder.
    std::shared_ptr<Dictionary> package(QString const& fileName, std::vector<ZipEntry> const& entries,
                                        QString const& oldVersion = QStringLiteral("1.0.2"))
    {
        // The name alone decides the path, so packaging the same name again overwrites the earlier
        // file.
        QString const path = UpdateFolders::PrivateTemporary()->Child(fileName)->NativePath();
        writeZip(path, entries);
        auto entry = std::make_shared<Dictionary>();
        entry->Value(QStringLiteral("dlType"), QStringLiteral("os"));
        entry->Value(QStringLiteral("file_name"), fileName);
        // The version being replaced; it names the archive of the old OS, so 1.0.2 becomes
        // 1.0.2.zip.
        entry->Value(QStringLiteral("oldVersion"), oldVersion);
        entry->Value(QStringLiteral("destFile"), ravik::Variant(std::make_shared<FolderItem>(path)));
        return entry;
    }

    ProgramFolder program{home};
};

TEST_F(PackageInstallerTest, AGoodPackageReplacesTheOSAndMergesTheDocuments)
{
    // This package wraps everything in a top folder, and the second install below has none; both
    // layouts must be accepted.
    auto const entry = package(QStringLiteral("Kelvra_1.0.3.zip"), goodPackage(QStringLiteral("Kelvra_1/"), standIn()));
    EXPECT_TRUE(Globals::Download_FilesSave(entry));
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());

    // The OS folder holds exactly the package's devices and esptool.
    auto const os = treeOf(home.file("Quorvel2/OS"));
    std::vector<QString> names;
    for (auto const& [name, content] : os)
        names.push_back(name);
    // An exact list, so it also proves what is absent: the old notes.txt, the package's Other
    // folder and its Documents. The tool has moved from esptool-linux-amd64 up to the OS folder
    // itself.
    EXPECT_EQ(names, (std::vector<QString>{"Devices", "Devices/c3", "Devices/c3/firmware.bin", "Devices/std",
                                           "Devices/std/firmware.bin", "esptool"}));
    struct stat tool {};
    ASSERT_EQ(::stat(home.file("Quorvel2/OS/esptool").toUtf8().constData(), &tool), 0);
    // The package stores the tool with mode 0600, so the execute bit must come from the installer.
    // The mask drops the file type and keeps the permission bits.
    EXPECT_EQ(tool.st_mode & 07777, 0744u);
    // The version is read from the installed firmware image, where the text 1.0.3 follows a marker
    // and ends at a null byte.
    EXPECT_EQ(Globals::Check_OSVersion(), "1.0.3");

    // The old OS lives on as its archive.
    QString const archive = home.file("Quorvel2/OS Archive/1.0.2.zip");
    ASSERT_TRUE(QFile::exists(archive));
    QTemporaryDir unpacked;
    // Unpacked rather than just found, to show that the archive is readable and holds the files as
    // they were before the install, below OS/.
    ZipArchive::Unzip(archive, unpacked.path());
    EXPECT_EQ(qvtest::readFile(unpacked.filePath("OS/notes.txt")), "old notes");
    EXPECT_EQ(qvtest::readFile(unpacked.filePath("OS/Devices/std/firmware.bin")), "old image");

    // Backups merged: visible namesakes replaced, hidden ones and the user's
    // own kept, packaged folders replace whole; documents replaced.
    EXPECT_EQ(qvtest::readFile(home.file("Docs/BackUps/set1/new.txt")), "new");
    EXPECT_EQ(qvtest::readFile(home.file("Docs/BackUps/set1/same.txt")), "packaged");
    EXPECT_EQ(qvtest::readFile(home.file("Docs/BackUps/set1/.hidden")), "user's hidden");
    EXPECT_EQ(qvtest::readFile(home.file("Docs/BackUps/set1/mine.txt")), "mine");
    // Hidden files in a packaged backup are skipped, whether the user has a namesake, as with
    // .hidden, or not, as here.
    EXPECT_FALSE(QFile::exists(home.file("Docs/BackUps/set1/.DS_Store")));
    EXPECT_FALSE(QFile::exists(home.file("Docs/BackUps/set1/sub/old.txt")));
    EXPECT_EQ(qvtest::readFile(home.file("Docs/BackUps/set1/sub/inner.txt")), "packaged inner");
    // Only folders are taken from the packaged BackUps; a file lying directly in it is left out.
    EXPECT_FALSE(QFile::exists(home.file("Docs/BackUps/loose.txt")));
    EXPECT_EQ(qvtest::readFile(home.file("Docs/BackUps/set2/keep.txt")), "keep");
    EXPECT_FALSE(QFile::exists(home.file("Docs/Designs/QVDesigns/old.json")));
    EXPECT_EQ(qvtest::readFile(home.file("Docs/Designs/QVDesigns/design.json")), "{}");
    EXPECT_EQ(qvtest::readFile(home.file("Docs/Designs/Mine/my.json")), "my design");
    EXPECT_EQ(qvtest::readFile(home.file("Docs/Images/QVImages/logo.png")), "png");
    EXPECT_EQ(qvtest::readFile(home.file("Docs/Sounds/QVSounds/tune.mid")), "mid");
    // Extras is not merged like BackUps but replaced whole, so the user's older file in it goes.
    EXPECT_FALSE(QFile::exists(home.file("Docs/Extras/old.txt")));
    EXPECT_EQ(qvtest::readFile(home.file("Docs/Extras/extra.txt")), "extra");
    EXPECT_EQ(qvtest::readFile(home.file("Docs/Read Me")), "read me");

    // The download and the working folder are gone.
    EXPECT_EQ(treeOf(UpdateFolders::PrivateTemporary()->NativePath()).size(), 0u);

    // The flasher finds the packaged tool where it looks, and it runs.
    EXPECT_EQ(winUploadKelvra::ProgramPath(), home.file("Quorvel2/OS/esptool"));
    // Starting the process shows that the file is executable and arrived intact. The exit code is
    // not checked.
    QProcess run;
    run.start(winUploadKelvra::ProgramPath(), {QStringLiteral("version")});
    ASSERT_TRUE(run.waitForStarted(10'000));
    EXPECT_TRUE(run.waitForFinished(20'000));

    // A second install keeps the first archive.
    auto const again = package(QStringLiteral("Kelvra_1.0.3.zip"), goodPackage(QString(), standIn()));
    EXPECT_TRUE(Globals::Download_FilesSave(again));
    EXPECT_TRUE(QFile::exists(home.file("Quorvel2/OS Archive/1.0.2.zip")));
    EXPECT_TRUE(QFile::exists(home.file("Quorvel2/OS Archive/1.0.2-2.zip")));
}

TEST_F(PackageInstallerTest, ABadPackageLeavesTheOSAndTheUsersFoldersAsTheyWere)
{
    // Taken once before the loop, so a trace left by any case also fails the cases after it.
    auto const osBefore = treeOf(home.file("Quorvel2/OS"));
    auto const docsBefore = treeOf(home.file("Docs"));
    auto good = goodPackage(QString(), standIn());
    // Adds one bad entry to a copy of the good package, so a refusal can only be due to that
    // entry.
    auto with = [&](ZipEntry extra) {
        auto entries = good;
        entries.push_back(extra);
        return entries;
    };
    struct Case {
        char const* what;
        std::vector<ZipEntry> entries;
        QString fileName = QStringLiteral("pkg.zip");
        QString oldVersion = QStringLiteral("1.0.2");
        char const* told;
    };
    // Above the esptool stand-in, which a sanitizer build makes larger.
    std::int64_t largest = 0;
    for (ZipEntry const& entry : good)
        largest = std::max<std::int64_t>(largest, entry.content.size());
    // The limit is at least 1 MiB and above every good entry, while big.bin below is one byte over
    // it. With a largest entry of 3,000,000 bytes, the limit is 3,000,001 and big.bin has
    // 3,000,002.
    std::int64_t const limit = std::max<std::int64_t>(1 << 20, largest + 1);
    Globals::PackageLimits.entryBytes = limit;
    // The first five rows spoil an entry, the sixth leaves out Devices, and the last two keep the
    // good entries but give a version or a file name that cannot be used. The last column is a
    // part of the text the user must see.
    Case const cases[] = {
        {"a parent step", with({"../escaped.txt", "x"}), "pkg.zip", "1.0.2", "lies outside the package"},
        {"a deep parent step", with({"Documents/../../escaped.txt", "x"}), "pkg.zip", "1.0.2", "lies outside"},
        {"an absolute name", with({"/tmp/escaped.txt", "x"}), "pkg.zip", "1.0.2", "lies outside the package"},
        {"a link", with({"Devices/std/link", "/etc/passwd", ZipEntry::Kind::Link}), "pkg.zip", "1.0.2", "not a plain file"},
        {"an oversized entry", with({"Devices/big.bin", QByteArray(qsizetype(limit) + 1, '\0')}), "pkg.zip", "1.0.2",
         "too large"},
        {"no devices", {{"Documents/Extras/extra.txt", "x"}}, "pkg.zip", "1.0.2", "holds no \"Devices\""},
        {"a version that names no archive", good, "pkg.zip", "../1.0", "cannot name an archive"},
        {"an empty base name", good, ".zip", "1.0.2", "no plain name"},
    };
    for (Case const& c : cases) {
        // A new dialog script for each case, so that Requests() holds this case's message alone.
        ravik::Dialogs::EndScript();
        ravik::Dialogs::BeginScript();
        EXPECT_FALSE(Globals::Download_FilesSave(package(c.fileName, c.entries, c.oldVersion))) << c.what;
        ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u) << c.what;
        EXPECT_TRUE(ravik::Dialogs::Requests()[0].text.contains(QLatin1String(c.told)))
            << c.what << ": " << ravik::Dialogs::Requests()[0].text.toStdString();
        EXPECT_TRUE(ravik::Dialogs::Requests()[0].text.contains("Download_FilesSave")) << c.what;
        EXPECT_EQ(treeOf(home.file("Quorvel2/OS")), osBefore) << c.what;
        EXPECT_EQ(treeOf(home.file("Docs")), docsBefore) << c.what;
        // Not even the archive may exist, so a package must be refused before the old OS is
        // archived.
        EXPECT_FALSE(QFile::exists(home.file("Quorvel2/OS Archive/1.0.2.zip"))) << c.what;
        // The places where a parent step could have landed a file, checked because the two
        // snapshots do not cover them.
        EXPECT_FALSE(QFile::exists(home.file("escaped.txt"))) << c.what;
        EXPECT_FALSE(QFile::exists(home.file("tmp/escaped.txt"))) << c.what;
        QFile::remove(UpdateFolders::PrivateTemporary()->Child(c.fileName)->NativePath());
    }
    // A corrupt file is no package.
    QString const corrupt = UpdateFolders::PrivateTemporary()->Child("broken.zip")->NativePath();
    qvtest::writeFile(corrupt, "PK\x03\x04 this is not a zip");
    auto entry = package(QStringLiteral("broken.zip"), {});
    // package() has just written a real zip without entries to this path, so the broken bytes must
    // be put back before the install.
    qvtest::writeFile(corrupt, "PK\x03\x04 this is not a zip");
    EXPECT_FALSE(Globals::Download_FilesSave(entry));
    EXPECT_EQ(treeOf(home.file("Quorvel2/OS")), osBefore);
    EXPECT_TRUE(QFile::exists(corrupt)); // kept until it unpacked
}

TEST_F(PackageInstallerTest, PackagesWithoutToolOrDocumentsInstallWhatTheyHold)
{
    auto const docsBefore = treeOf(home.file("Docs"));
    // The length of 12 is given because the text has a null byte at its end: 6 for the marker, 5
    // for 1.1.0 and 1 for the null.
    std::vector<ZipEntry> const osOnly = {{"Devices/std/firmware.bin", QByteArray("Xy*_&;1.1.0\0", 12)},
                                          {"esptool-linux-amd64/esptool", "tool"}};
    // A second dot in the file name is no obstacle; only an empty base name was refused above.
    EXPECT_TRUE(Globals::Download_FilesSave(package(QStringLiteral("A.B.zip"), osOnly)));
    EXPECT_EQ(Globals::Check_OSVersion(), "1.1.0");
    EXPECT_EQ(treeOf(home.file("Docs")), docsBefore);

    std::vector<ZipEntry> const noTool = {{"Devices/std/firmware.bin", QByteArray("Xy*_&;1.2.0\0", 12)},
                                          {"Documents/Extras/extra.txt", "extra"}};
    // A missing tool is reported in a dialog but does not fail the install, so the result is still
    // true.
    EXPECT_TRUE(Globals::Download_FilesSave(package(QStringLiteral("B.zip"), noTool, QStringLiteral("1.1.0"))));
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_TRUE(ravik::Dialogs::Requests()[0].text.startsWith("ESPTool not found."));
    EXPECT_EQ(Globals::Check_OSVersion(), "1.2.0");
    // The first package did install a tool. It is gone because the OS folder is replaced whole,
    // not merged.
    EXPECT_FALSE(QFile::exists(home.file("Quorvel2/OS/esptool")));
    EXPECT_EQ(qvtest::readFile(home.file("Docs/Extras/extra.txt")), "extra");
}

TEST_F(PackageInstallerTest, OnlyZipFilesOfTheOSKindAreInstalled)
{
    auto const osBefore = treeOf(home.file("Quorvel2/OS"));
    auto designer = package(QStringLiteral("pkg.zip"), goodPackage(QString(), "tool"));
    designer->Value(QStringLiteral("dlType"), QStringLiteral("designer"));
    // The kind is still os here; the file name alone keeps it from being installed.
    auto image = package(QStringLiteral("Quorvel.deb"), {});
    auto upper = package(QStringLiteral("UP.ZIP"), goodPackage(QString(), "tool"));
    // Both the kind and the extension are in capitals, to show that neither comparison depends on
    // case.
    upper->Value(QStringLiteral("dlType"), QStringLiteral("OS"));
    // True also for a download that is not for this installer: there was nothing to install, which
    // is not a failure.
    EXPECT_TRUE(Globals::Download_FilesSave(designer));
    EXPECT_TRUE(Globals::Download_FilesSave(image));
    EXPECT_EQ(treeOf(home.file("Quorvel2/OS")), osBefore);
    EXPECT_TRUE(QFile::exists(image->Value("destFile").ObjectValue<FolderItem>()->NativePath()));
    EXPECT_TRUE(Globals::Download_FilesSave(upper));
    EXPECT_EQ(Globals::Check_OSVersion(), "1.0.3");
}
