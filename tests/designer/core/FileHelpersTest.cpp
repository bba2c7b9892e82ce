#include "designer/core/FileHelpers.h"
#include "designer/core/Globals.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>

using ravik::DialogRequest;
using ravik::FolderItem;

class FileHelpersTest : public qvtest::QtTest {
protected:
    std::shared_ptr<FolderItem> item(QString const& name) const { return std::make_shared<FolderItem>(home.file(name)); }
    std::vector<DialogRequest> const& requests() const { return ravik::Dialogs::Requests(); }
    void answer(QString const& name) const { ravik::Dialogs::QueueFileAnswer(item(name)); }
    void cancel() const { ravik::Dialogs::QueueFileAnswer(nullptr); }
};

TEST_F(FileHelpersTest, ReadsWholeFilesUnchanged)
{
    QByteArray const binary("\x00\xff\xc3\x28 raw", 8);
    qvtest::writeFile(home.file("raw.bin"), binary);
    qvtest::writeFile(home.file("empty.bin"), {});
    qvtest::writeFile(home.file("text.txt"), "Grüße\r\nline");

    EXPECT_EQ(Globals::Read_BS(item("raw.bin")), binary);
    EXPECT_TRUE(Globals::Read_BS(item("empty.bin")).isEmpty());
    EXPECT_TRUE(Globals::Read_BS(item("missing.bin")).isEmpty());
    EXPECT_TRUE(Globals::Read_BS(nullptr).isEmpty());
    EXPECT_EQ(Globals::Read_Text(item("text.txt")), QStringLiteral("Grüße\r\nline"));
    EXPECT_TRUE(Globals::Read_Text(item("missing.txt")).isEmpty());
    EXPECT_TRUE(Globals::Read_Text(nullptr).isEmpty());
    EXPECT_TRUE(requests().empty());
}

TEST_F(FileHelpersTest, OpenDialogsReadTheChosenFileOrNothing)
{
    qvtest::writeFile(home.file("a.img"), "IMG");
    answer("a.img");
    cancel();
    EXPECT_EQ(Globals::Read_BS_OpenDLOG(QStringLiteral("binary/bin")), "IMG");
    EXPECT_TRUE(Globals::Read_BS_OpenDLOG(QStringLiteral("binary/bin")).isEmpty());
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(requests()[0].filter, QStringLiteral("binary/bin"));

    qvtest::writeFile(home.file("notes.csv"), "a;b");
    answer("notes.csv");
    EXPECT_EQ(Globals::Read_Text_OpenDLOG(QStringLiteral("text/json"), item("")), QStringLiteral("a;b"));
    DialogRequest const& open = requests().back();
    EXPECT_EQ(open.kind, DialogRequest::Kind::OpenFile);
    EXPECT_TRUE(open.filter.isEmpty()); // every file can be chosen, whatever the filter
    EXPECT_EQ(open.actionCaption, QStringLiteral("Select Files"));
    EXPECT_EQ(open.cancelCaption, QStringLiteral("Cancel"));
    EXPECT_EQ(open.text, QStringLiteral("Select Files"));
    EXPECT_EQ(open.prompt, QStringLiteral("Select one or more files"));
    EXPECT_EQ(open.initialFolder, home.path());
    EXPECT_FALSE(open.multipleSelection);
}

TEST_F(FileHelpersTest, SaveAsDialogReplacesTheWholeFile)
{
    qvtest::writeFile(home.file("out.img"), "a much longer old content");
    answer("out.img");
    EXPECT_TRUE(Globals::Write_BS_SaveAsDLOG(QStringLiteral("binary/bin"), QStringLiteral("dev.img"), "new", item("")));
    EXPECT_EQ(qvtest::readFile(home.file("out.img")), "new");

    DialogRequest const& save = requests().back();
    EXPECT_EQ(save.kind, DialogRequest::Kind::SaveFile);
    EXPECT_EQ(save.text, QStringLiteral("Save As"));
    EXPECT_EQ(save.prompt, QStringLiteral("Save file to"));
    EXPECT_EQ(save.actionCaption, QStringLiteral("Save"));
    EXPECT_EQ(save.cancelCaption, QStringLiteral("Cancel"));
    EXPECT_EQ(save.suggestedName, QStringLiteral("dev.img"));
    EXPECT_EQ(save.filter, QStringLiteral("binary/bin"));
    EXPECT_EQ(save.left, 50);
    EXPECT_EQ(save.top, 50);

    cancel();
    EXPECT_FALSE(Globals::Write_BS_SaveAsDLOG(QStringLiteral("binary/bin"), QStringLiteral("dev.img"), "other", item("")));
    EXPECT_EQ(qvtest::readFile(home.file("out.img")), "new");

    answer("out.txt");
    cancel();
    EXPECT_TRUE(Globals::Write_Text_SaveAsDLOG(QStringLiteral("text/plain"), QStringLiteral("log.txt"), "x", true));
    EXPECT_FALSE(Globals::Write_Text_SaveAsDLOG(QStringLiteral("text/plain"), QStringLiteral("log.txt"), "y", true));
    EXPECT_EQ(qvtest::readFile(home.file("out.txt")), "x");
    EXPECT_EQ(requests().back().suggestedName, QStringLiteral("log.txt"));
}

TEST_F(FileHelpersTest, FailedWriteKeepsTheOldFile)
{
    QDir().mkpath(home.file("locked"));
    qvtest::writeFile(home.file("locked/out.img"), "old");
    qvtest::Unchangeable const guard(home.file("locked"));
    if (!guard.active())
        GTEST_SKIP() << "no way to make a folder unchangeable here";
    answer("locked/out.img");
    EXPECT_THROW(Globals::Write_BS_SaveAsDLOG(QString(), QString(), "new", nullptr), ravik::IOException);
    EXPECT_THROW(Globals::Write_FileText(item("locked/out.img"), QStringLiteral("new"), false), ravik::IOException);
    EXPECT_EQ(qvtest::readFile(home.file("locked/out.img")), "old");
}

TEST_F(FileHelpersTest, WritesTextReplacingOrAppending)
{
    Globals::Write_FileText(item("log.txt"), QStringLiteral("first"), true); // missing: created
    Globals::Write_FileText(item("log.txt"), QStringLiteral(" second"), true);
    EXPECT_EQ(qvtest::readFile(home.file("log.txt")), "first second");
    Globals::Write_FileText(item("log.txt"), QStringLiteral("ü"), false);
    EXPECT_EQ(qvtest::readFile(home.file("log.txt")), QStringLiteral("ü").toUtf8());
    Globals::Write_FileText(item("log.txt"), QString(), false);
    EXPECT_TRUE(QFile::exists(home.file("log.txt")));
    EXPECT_TRUE(qvtest::readFile(home.file("log.txt")).isEmpty());
    EXPECT_THROW(Globals::Write_FileText(nullptr, QStringLiteral("x"), false), ravik::NilObjectException);
    EXPECT_THROW(Globals::Write_FileText(item("missing/log.txt"), QStringLiteral("x"), false), ravik::IOException);
}

TEST_F(FileHelpersTest, NamesFromDevicesBecomePlainFileNames)
{
    struct Case {
        char const* text;
        char const* name;
    };
    for (Case const c : {Case{"test_living-room_5.img", "test_living-room_5.img"}, Case{"2024_dev1_.img", "2024_dev1_.img"},
                         Case{"lab.x_5.img", "lab.x_5.img"}, Case{"..", "-."}, Case{".hidden", "-hidden"},
                         Case{"a/b", "a-b"}, Case{"a b:c", "a-b-c"}, Case{"", "-"}}) {
        EXPECT_EQ(Globals::PlainFileName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
    }
    EXPECT_EQ(Globals::PlainFileName(QString::fromUtf8("küche")), QStringLiteral("k-che"));
}

class BackupTest : public FileHelpersTest {
protected:
    BackupTest()
    {
        QDir().mkpath(home.file("BackUps"));
        Globals::folderBackUps = item("BackUps");
    }
    ~BackupTest() override { Globals::folderBackUps.reset(); }
};

TEST_F(BackupTest, FilesBackupsByProjectAndDevice)
{
    EXPECT_TRUE(Globals::Write_BS_Save(QStringLiteral("P_D_7.img"), "first"));
    EXPECT_EQ(qvtest::readFile(home.file("BackUps/P/D/P_D_7.img")), "first");
    EXPECT_TRUE(Globals::Write_BS_Save(QStringLiteral("P_D_7.img"), "2"));
    EXPECT_EQ(qvtest::readFile(home.file("BackUps/P/D/P_D_7.img")), "2");
    EXPECT_TRUE(Globals::Write_BS_Save(QStringLiteral("P_E_1.img"), "other"));
    EXPECT_EQ(QDir(home.file("BackUps/P")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"D", "E"}));
}

TEST_F(BackupTest, RefusesNamesThatLeaveTheBackupsFolder)
{
    QDir().mkpath(home.file("elsewhere"));
    QFile::link(home.file("elsewhere"), home.file("BackUps/linked"));
    for (char const* name : {"noseparator.img", "_D_1.img", "P__1.img", ".._x_1.img", "P_.._1.img", "._D_1.img",
                             "P/x_D_1.img", "P_D/x_1.img", "linked_D_1.img"}) {
        EXPECT_FALSE(Globals::Write_BS_Save(QString::fromUtf8(name), "data")) << name;
    }
    QByteArray const withNul("P_D\0x_1.img", 11);
    EXPECT_FALSE(Globals::Write_BS_Save(QString::fromLatin1(withNul), "data"));
    EXPECT_TRUE(QDir(home.file("elsewhere")).isEmpty());

    // A link in the backup file's place is replaced, not written through.
    qvtest::writeFile(home.file("elsewhere/victim"), "untouched");
    QDir().mkpath(home.file("BackUps/P/D"));
    QFile::link(home.file("elsewhere/victim"), home.file("BackUps/P/D/P_D_1.img"));
    EXPECT_TRUE(Globals::Write_BS_Save(QStringLiteral("P_D_1.img"), "backup"));
    EXPECT_EQ(qvtest::readFile(home.file("elsewhere/victim")), "untouched");
    EXPECT_FALSE(QFileInfo(home.file("BackUps/P/D/P_D_1.img")).isSymLink());
    EXPECT_EQ(qvtest::readFile(home.file("BackUps/P/D/P_D_1.img")), "backup");
    EXPECT_FALSE(QFile::exists(home.file("x_1.img")));
    EXPECT_FALSE(QFile::exists(home.file("BackUps/x_1.img")));

    Globals::folderBackUps.reset();
    EXPECT_THROW(Globals::Write_BS_Save(QStringLiteral("P_D_7.img"), "data"), ravik::NilObjectException);
}

class RemoveTest : public FileHelpersTest {};

TEST_F(RemoveTest, RemovesTreesWithoutFollowingLinks)
{
    qvtest::writeFile(home.file("tree/a.txt"), "a");
    qvtest::writeFile(home.file("tree/sub/b.txt"), "b");
    qvtest::writeFile(home.file("tree/sub/deeper/c.txt"), "c");
    qvtest::writeFile(home.file("target/keep.txt"), "keep");
    QFile::link(home.file("target"), home.file("tree/sub/link"));
    QFile::link(home.file("target/keep.txt"), home.file("tree/fileLink"));
    QFile::link(home.file("nowhere"), home.file("tree/dangling"));
    item("tree/a.txt")->Locked(true);

    EXPECT_EQ(Globals::FolderItem_Remove(item("tree"), false), 0);
    EXPECT_FALSE(QFileInfo::exists(home.file("tree")));
    EXPECT_EQ(qvtest::readFile(home.file("target/keep.txt")), "keep");

    // A link given as the item goes itself; its target stays.
    QFile::link(home.file("target"), home.file("top"));
    EXPECT_EQ(Globals::FolderItem_Remove(item("top"), false), 0);
    EXPECT_FALSE(QFileInfo(home.file("top")).isSymLink());
    EXPECT_TRUE(QFile::exists(home.file("target/keep.txt")));

    EXPECT_EQ(Globals::FolderItem_Remove(item("missing"), false), 0);
    EXPECT_EQ(Globals::FolderItem_Remove(nullptr, true), 0);
    qvtest::writeFile(home.file("single.txt"), "x");
    EXPECT_EQ(Globals::FolderItem_Remove(item("single.txt"), false), 0);
    EXPECT_FALSE(QFile::exists(home.file("single.txt")));
    EXPECT_TRUE(requests().empty());
}

TEST_F(RemoveTest, ReportsTheFirstFailureAndKeepsTheTopFolder)
{
    for (bool continueOnError : {false, true}) {
        qvtest::writeFile(home.file("tree/a.txt"), "a");
        qvtest::writeFile(home.file("tree/stuck/held.txt"), "held");
        qvtest::writeFile(home.file("tree/z/last.txt"), "z");
        int result = 0;
        {
            qvtest::Unchangeable const guard(home.file("tree/stuck"));
            if (!guard.active())
                GTEST_SKIP() << "no way to make a folder unchangeable here";
            result = Globals::FolderItem_Remove(item("tree"), continueOnError);
        }
        EXPECT_TRUE(result == EACCES || result == EPERM) << result;
        EXPECT_TRUE(QFile::exists(home.file("tree/stuck/held.txt")));
        EXPECT_TRUE(QFileInfo::exists(home.file("tree")));
        EXPECT_FALSE(QFile::exists(home.file("tree/a.txt"))); // files go before folders
        // Only with continueOnError are the entries after the failure tried.
        EXPECT_EQ(QFile::exists(home.file("tree/z/last.txt")), !continueOnError) << continueOnError;
        EXPECT_EQ(Globals::FolderItem_Remove(item("tree"), false), 0);
    }
    EXPECT_TRUE(requests().empty());
}
