// The update service client against the designer service on loopback:
// which version counts as newer, the download list it builds, and what it
// sends.

#include "designer/cloud/UpdateFolders.h"
#include "designer/cloud/UpdateService.h"
#include "designer/core/Globals_lib.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/cloud/CloudTestSupport.h"

#include <QElapsedTimer>

using namespace cloudtest;
using ravik::Dictionary;

TEST(UpdateServiceVersionTest, TheFirstDifferingOfThreeFieldsDecides)
{
    struct Case {
        char const* offered;
        char const* installed;
        bool newer;
    };
    Case const cases[] = {
        {"2.0.1640", "2.0.1633", true},  {"2.0.1633", "2.0.1633", false}, {"2.1", "2.0.1633", true},
        {"1.9.9999", "2.0.1633", false}, {"1.5.0", "1.5", false},         {"0.0.1", "", true},
        {"0.0.0", "", false},            {"3x.1", "3.0.9", true},         {"2.0.1.9", "2.0.1.1", false},
        {"10.0.0", "9.99.99", true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Globals::VersionIsNewer(QLatin1String(c.offered), QLatin1String(c.installed)), c.newer)
            << c.offered << " over " << c.installed;
}

// The path is split at its slashes, each step is encoded and the result is put below /admin/. A
// leading slash makes no empty step, and "a#b?c.zip" becomes "a%23b%3Fc.zip", so that neither sign
// starts a fragment or a query.
TEST(UpdateServiceAddressTest, PathStepsAreEncodedAndStayBelowAdmin)
{
    QString const host = QStringLiteral("https://files.test");
    EXPECT_EQ(Globals::DownloadAddress(host, QStringLiteral("os/pkg 2.zip")), "https://files.test/admin/os/pkg%202.zip");
    EXPECT_EQ(Globals::DownloadAddress(host, QStringLiteral("/os/a#b?c.zip")), "https://files.test/admin/os/a%23b%3Fc.zip");
    // An empty address is the refusal: for a ".." step wherever it stands, for a backslash, and
    // for a path without a single step.
    for (char const* bad : {"../etc/passwd", "os/../../x", "os\\x.zip", "", "/"})
        EXPECT_EQ(Globals::DownloadAddress(host, QLatin1String(bad)), "") << bad;
}

class UpdateServiceTest : public qvtest::QtTest {
protected:
    UpdateServiceTest()
    {
        // The installed designer version that offers are compared with. It is a global, so the
        // destructor clears it for later tests.
        Globals_lib::progVersion = QStringLiteral("2.0.1633");
        qputenv("TMPDIR", home.file("tmp").toUtf8());
        // TMPDIR has to name an existing folder, because the OS downloads are given a destination
        // below it.
        QDir().mkpath(home.file("tmp"));
    }
    ~UpdateServiceTest() override
    {
        Globals_lib::progVersion.clear();
        qunsetenv("TMPDIR");
    }

    // Each call starts with an empty dictionary that the client fills, so a KeyCount() of 0 means
    // that nothing was offered or the asking failed.
    std::shared_ptr<Dictionary> prepare(char const* kind)
    {
        auto files = std::make_shared<Dictionary>();
        Globals::Download_FilesPrepare(files, QLatin1String(kind), false);
        return files;
    }

    ProgramFolder program{home};
};

TEST_F(UpdateServiceTest, ANewerDesignerGivesEntriesWithAddressDestinationAndVersions)
{
    QByteArray const installer = patterned(1000, 1);
    // The installer's file_name and file_path differ on purpose, to show which of them ends up in
    // the address and which in the destination. The two notes.txt entries differ in their path
    // alone.
    QJsonObject const reply{{"version_number", "2.0.1640"},
                            {"files", QJsonArray{fileObject("Quorvel_Zerivora2_Linux_amd64.deb", "designer/Q 2.deb", installer),
                                                 fileObject("notes.txt", "designer/old.txt", "a"),
                                                 fileObject("notes.txt", "designer/notes.txt", "b")}}};
    DesignerService service(reply);
    service.pointAt(program.path());

    auto const files = prepare("designer");
    // The list is keyed by file_name, so three files with one name repeated give two keys.
    ASSERT_EQ(keysOf(*files), QStringList({"Quorvel_Zerivora2_Linux_amd64.deb", "notes.txt"}));
    auto const entry = files->Value(QStringLiteral("Quorvel_Zerivora2_Linux_amd64.deb")).ObjectValue<Dictionary>();
    EXPECT_EQ(text(entry, "dlType"), "designer");
    EXPECT_EQ(text(entry, "newVersion"), "2.0.1640");
    EXPECT_EQ(text(entry, "oldVersion"), "2.0.1633");
    // The address comes from file_path with its space encoded, whereas the destination below takes
    // its last step from file_name.
    EXPECT_EQ(text(entry, "url"), service.address() + "/admin/designer/Q%202.deb");
    EXPECT_EQ(text(entry, "sha256"), sha256Of(installer)); // further members stay
    auto const dest = entry->Value(QStringLiteral("destFile")).ObjectValue<ravik::FolderItem>();
    ASSERT_NE(dest, nullptr);
    // A designer file goes to the user's Downloads folder; an OS file goes to the private
    // temporary folder instead.
    EXPECT_EQ(dest->NativePath(), home.file("Downloads/Quorvel_Zerivora2_Linux_amd64.deb"));
    // The later of two files of one name.
    auto const notes = files->Value(QStringLiteral("notes.txt")).ObjectValue<Dictionary>();
    EXPECT_TRUE(text(notes, "url").endsWith("/admin/designer/notes.txt"));

    // One GET with the access token as bearer.
    auto const entries = service.entries();
    // A single entry also shows that a successful request is not repeated.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "method"), "GET");
    EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "path"), "/designer/getlatestversion.php");
    EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "headers/Authorization"), ("Bearer " + UpdateToken).toStdString());
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

// Here "files" is an object instead of an array, and its members are taken in key order, a to d.
// Entry c has no file_path and ends the reading, so os4.zip is left out although it is complete.
TEST_F(UpdateServiceTest, AnOSUpdateWithoutAStoredImageStartsFromTheEmptyVersion)
{
    QJsonObject const reply{{"version_number", "1.0.3"},
                            {"files", QJsonObject{{"a", fileObject("os1.zip", "os/os1.zip", "1")},
                                                  {"b", fileObject("os2.zip", "os/os2.zip", "2")},
                                                  {"c", QJsonObject{{"file_name", "os3.zip"}, {"sha256", sha256Of("3")}}},
                                                  {"d", fileObject("os4.zip", "os/os4.zip", "4")}}}};
    // The first argument is the designer's reply, left empty because this test asks for the OS
    // alone.
    DesignerService service({}, reply);
    service.pointAt(program.path());

    auto const files = prepare("os");
    // The third file has no path: the list ends with the two before it.
    ASSERT_EQ(keysOf(*files), QStringList({"os1.zip", "os2.zip"}));
    auto const entry = files->Value(QStringLiteral("os1.zip")).ObjectValue<Dictionary>();
    // This home holds no firmware file, so there is no installed version to report, and 1.0.3
    // counts as newer than the empty one.
    EXPECT_EQ(text(entry, "oldVersion"), "");
    EXPECT_EQ(text(entry, "dlType"), "os");
    auto const dest = entry->Value(QStringLiteral("destFile")).ObjectValue<ravik::FolderItem>();
    EXPECT_EQ(dest->NativePath(), UpdateFolders::PrivateTemporary()->Child("os1.zip")->NativePath());
    // Qt's permission flags keep the group in 0x0070 and others in 0x0007, so a result of 0 means
    // that nobody but the owner has access to the folder.
    EXPECT_EQ(QFileInfo(UpdateFolders::PrivateTemporary()->NativePath()).permissions() & 0x0077, 0);

    auto const entries = service.entries();
    ASSERT_EQ(entries.size(), 1u);
    // The OS is asked for with a POST and a JSON body, unlike the designer's GET.
    EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "method"), "POST");
    EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "body"), "{\"OS\":\"4MB\"}");
    EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "headers/Content-Type"), "application/json");
}

// The installed version is 2.0.1633 from the fixture. Every case must end with an empty list and
// without a message to the user, whatever is wrong with the reply. In the last case three entries
// fail by their file_name, and the fourth has a good name but a path that climbs out with "..".
TEST_F(UpdateServiceTest, RepliesThatOfferNothingUsableAddNothingAndShowNothing)
{
    QJsonArray const one{fileObject("os1.zip", "os/os1.zip", "1")};
    struct Case {
        char const* what;
        QJsonObject reply;
    };
    Case const cases[] = {
        {"an error", QJsonObject{{"Error", "maintenance"}, {"version_number", "9.0.0"}, {"files", one}}},
        {"no version", QJsonObject{{"files", one}}},
        {"not newer", QJsonObject{{"version_number", "2.0.1633"}, {"files", one}}},
        {"older", QJsonObject{{"version_number", "1.9.9999"}, {"files", one}}},
        {"empty files", QJsonObject{{"version_number", "3.0.0"}, {"files", QJsonArray{}}}},
        {"no checksum", QJsonObject{{"version_number", "3.0.0"},
                                    {"files", QJsonArray{QJsonObject{{"file_name", "a.zip"}, {"file_path", "a.zip"}}}}}},
        {"names that are no file names",
         QJsonObject{{"version_number", "3.0.0"},
                     {"files", QJsonArray{fileObject("../evil.zip", "a.zip", "x"), fileObject("..", "a.zip", "x"),
                                          fileObject("a/b.zip", "a.zip", "x"), fileObject("ok.zip", "../../a.zip", "x")}}}},
    };
    for (Case const& c : cases) {
        // A service has its reply fixed when it is made, so every case needs a new one, and the
        // settings must then be pointed at it.
        DesignerService service(c.reply);
        service.pointAt(program.path());
        EXPECT_EQ(prepare("designer")->KeyCount(), 0) << c.what;
    }
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(UpdateServiceTest, AnUnreachableOrUntrustedServiceEndsWithoutAListInBoundedTime)
{
    QJsonObject const reply{{"version_number", "9.0.0"}, {"files", QJsonArray{fileObject("a.zip", "a.zip", "a")}}};
    {
        // A certificate of another authority: both attempts refused.
        DesignerService service(reply);
        // The program trusts a different authority here, so the connection fails before a request
        // is sent and the service records none.
        service.pointAt(program.path(), QJsonObject{{"trustFile", QString::fromStdString(service.ca.otherCaFile())}});
        EXPECT_EQ(prepare("designer")->KeyCount(), 0);
        EXPECT_TRUE(service.entries().empty());
    }
    {
        // A service that never answers: two waits of the set limit.
        DesignerService service(reply, {}, {"--silent"});
        // With one second per attempt the two attempts take about two seconds, well inside the
        // bound below.
        service.pointAt(program.path(), QJsonObject{{"requestTimeoutSeconds", 1}});
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(prepare("designer")->KeyCount(), 0);
        EXPECT_LT(clock.elapsed(), 15'000);
        EXPECT_EQ(service.entries().size(), 2u); // the retry
    }
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(UpdateServiceTest, NothingIsAskedWithoutAnAddressOrOffline)
{
    QJsonObject const reply{{"version_number", "9.0.0"}, {"files", QJsonArray{fileObject("a.zip", "a.zip", "a")}}};
    DesignerService service(reply);
    EXPECT_EQ(prepare("designer")->KeyCount(), 0); // no settings file
    // An empty address in the settings counts the same as having no settings file.
    service.pointAt(program.path(), QJsonObject{{"designerService", ""}});
    EXPECT_EQ(prepare("os")->KeyCount(), 0);
    service.pointAt(program.path());
    // The switch is a global and must be turned on again below, both for the last check and for
    // later tests.
    AppSettings::askServices = false;
    EXPECT_EQ(prepare("designer")->KeyCount(), 0);
    AppSettings::askServices = true;
    EXPECT_TRUE(service.entries().empty());
    // Shows that the service and its reply were good all along, so the zeros above come from the
    // settings and the switch.
    EXPECT_EQ(prepare("designer")->KeyCount(), 1);
}
