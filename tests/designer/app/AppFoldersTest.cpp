/*
 * Tests the start-up of folders and accounts against real files below the fixture's home folder.
 * Init_Folders makes a data tree and a documents tree; Init_Accounts, called after it, loads the
 * account store and settles the designer folder. The results sit in static members of Globals, so
 * each test runs the Init functions itself before looking at them, and much is checked on disk as
 * well.
 */
#include "designer/app/AppGlobals.h"
#include "designer/app/CAccountStore.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "tests/support/qt/QtTest.h"
#include "ravik/core/CredentialStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives the paths relative to root and sorted, since the iterator promises no order; two listings
// can then be compared directly.
QStringList foldersUnder(QString const& root)
{
    QStringList found;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    found.sort();
    return found;
}

} // namespace

class AppFoldersTest : public qvtest::QtTest {
protected:
    // Set before any Init function runs, because both roots expected below end in this name.
    AppFoldersTest() { Globals_lib::progName = "Quorvel2"; }
    QString dataRoot() const { return home.path() + "/.local/share/Quorvel2"; }
    QString docsRoot() const { return home.path() + "/Documents/Quorvel2"; }
};

TEST_F(AppFoldersTest, BothTreesAreMadeOnceAndASecondStartChangesNothing)
{
    ASSERT_TRUE(Globals::Init_Folders());
    QStringList const data = foldersUnder(dataRoot());
    QStringList const docs = foldersUnder(docsRoot());
    EXPECT_EQ(data, (QStringList{"OS", "OS/Devices", "OS/Devices/c3", "OS/Devices/p4", "OS/Devices/raspberry",
                                 "OS/Devices/s3", "OS/Devices/std"}));
    EXPECT_EQ(docs, (QStringList{"BackUps", "BackUps/M5", "Designs", "Images", "Logs", "Logs/API", "Logs/App",
                                 "Logs/Serial", "Midi", "Recordings", "Sounds"}));
    EXPECT_EQ(Globals::folderLogsSerial->NativePath(), docsRoot() + "/Logs/Serial");

    // The folder lists would not reveal a lost file, so this one shows that a second start keeps
    // what the folders hold.
    QFile marker(docsRoot() + "/Designs/kept.disp");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(Globals::Init_Folders());
    EXPECT_EQ(foldersUnder(dataRoot()), data);
    EXPECT_EQ(foldersUnder(docsRoot()), docs);
    EXPECT_TRUE(marker.exists());
}

TEST_F(AppFoldersTest, AReadOnlyDocumentsFolderDoesNotStopTheStartButNoProgramFolderDoes)
{
    QDir().mkpath(home.path() + "/Documents");
    {
        qvtest::Unchangeable documents(home.path() + "/Documents");
        if (!documents.active())
            GTEST_SKIP() << "no way to make a folder unchangeable here";
        EXPECT_TRUE(Globals::Init_Folders());
        EXPECT_TRUE(QFileInfo(dataRoot() + "/OS/Devices/std").isDir());
        // The start succeeds and the data tree is complete, although the documents tree could not
        // be made.
        EXPECT_FALSE(Globals::folderDesigns->Exists());
    }

    // A file where the program folder belongs: its folder cannot be made.
    QDir().mkpath(home.path() + "/.local/share");
    QFile blocker(dataRoot());
    // The first part left a folder at this path. QFile::remove clears a plain file and
    // removeRecursively a folder, so the path is free for the blocking file either way.
    QFile::remove(dataRoot());
    QDir(dataRoot()).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(Globals::Init_Folders(), ravik::IOException);
}

TEST_F(AppFoldersTest, AccountsNameTheDesignerFolderAndKeepSecretsOutOfTheirFile)
{
    ASSERT_TRUE(Globals::Init_Folders());
    Globals::Init_Accounts();
    QString const login = Globals::accountStore->LoginName();
    // With no account chosen yet, the login name gives the folder its name; once anna is current,
    // it becomes anna_designer.
    EXPECT_EQ(Globals::folderDesigner->NativePath(), dataRoot() + "/" + login + "_designer");

    ASSERT_TRUE(Globals::accountStore->AddAccount("anna", "pa55word"));
    Globals::accountStore->SetToken("anna", "tok-123");
    // Chosen in capitals, yet CurrentUser later answers in the spelling given to AddAccount.
    ASSERT_TRUE(Globals::accountStore->MakeCurrent("ANNA"));
    // Account names become part of a folder name, so names that are empty, begin with a dot, or
    // hold a separator or a null character must be refused. The last one is "nul" followed by such
    // a character.
    for (QString const& bad : QStringList{"", "..", ".hidden", "a/b", QString("nul") + QChar(0)})
        EXPECT_FALSE(Globals::accountStore->AddAccount(bad, "x")) << bad.toStdString();
    EXPECT_FALSE(Globals::accountStore->MakeCurrent("nobody"));

    Globals::Init_Accounts(); // a new start reads the store back
    EXPECT_EQ(Globals::accountStore->CurrentUser(), "anna");
    EXPECT_EQ(Globals::accountStore->UserNames(), QStringList{"anna"});
    EXPECT_EQ(Globals::accountStore->Password("anna"), QString("pa55word"));
    EXPECT_EQ(Globals::folderDesigner->NativePath(), dataRoot() + "/anna_designer");
    QFile file(dataRoot() + "/accounts.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray const stored = file.readAll();
    // indexOf answers -1 when the bytes do not occur, so neither secret stands in the file as
    // plain text.
    EXPECT_EQ(stored.indexOf("pa55word"), -1);
    EXPECT_EQ(stored.indexOf("tok-123"), -1);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(AppFoldersTest, AnUnreadableAccountStoreIsSetAsideNotLost)
{
    ASSERT_TRUE(Globals::Init_Folders());
    QFile file(dataRoot() + "/accounts.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    Globals::Init_Accounts();
    EXPECT_TRUE(Globals::accountStore->UserNames().isEmpty());
    // The old bytes must survive unchanged under the new name, while the store itself starts with
    // no users.
    QFile aside(dataRoot() + "/accounts.json.unreadable");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "{not json");
}
