/*
 * Exercises FolderItem and SpecialFolder on real files below the fixture's home folder. The cases
 * cover where special folders point, which child names are accepted, how symbolic links are
 * treated, and which system error numbers failures carry. Links are created with their target as
 * the first argument and their own path as the second.
 */
#include "ravik/core/FolderItem.h"

#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>

using ravik::FolderItem;

class FolderItemTest : public qvtest::QtTest {};

TEST_F(FolderItemTest, SpecialFoldersFollowTheXdgFolders)
{
    EXPECT_EQ(ravik::SpecialFolder::ApplicationData()->NativePath(), home.path() + "/.local/share");
    EXPECT_EQ(ravik::SpecialFolder::Documents()->NativePath(), home.path() + "/Documents");

    // The folder is asked for again after each change in this test, so an answer kept from the
    // first call would fail here. $HOME inside the file has to be expanded.
    qvtest::writeFile(home.file(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(ravik::SpecialFolder::Documents()->NativePath(), home.path() + "/Dokumente");

    // The environment variable wins over the entry in user-dirs.dirs, which still says Dokumente.
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(home.file("docs")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.file("data")));
    EXPECT_EQ(ravik::SpecialFolder::Documents()->NativePath(), home.file("docs"));
    EXPECT_EQ(ravik::SpecialFolder::ApplicationData()->NativePath(), home.file("data"));
}

TEST_F(FolderItemTest, ChildAcceptsOnlyPlainNames)
{
    FolderItem const folder(home.path());
    // Each of these would name something other than a direct entry of the folder, and is answered
    // with nullptr instead of an exception. The last one holds a null character, at which a system
    // call would end the path and see just "a".
    for (QString const& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                                QStringLiteral("../x"), QStringLiteral("/etc"), QStringLiteral("a") + QChar(0)})
        EXPECT_EQ(folder.Child(name), nullptr) << name.toStdString();
    // Leading dots are fine as long as the whole name is not "." or "..".
    std::shared_ptr<FolderItem> const child = folder.Child(QStringLiteral("..hidden name"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->NativePath(), home.file("..hidden name"));
    EXPECT_EQ(child->Parent()->NativePath(), home.path());
    EXPECT_EQ(child->Name(), QStringLiteral("..hidden name"));
}

TEST_F(FolderItemTest, TreatsLinksAsEntriesOfTheirOwn)
{
    qvtest::writeFile(home.file("target/keep.txt"), "keep");
    QDir().mkpath(home.file("tree"));
    QFile::link(home.file("target"), home.file("tree/folderLink"));
    // The target is never created, so this link leads nowhere.
    QFile::link(home.file("missing"), home.file("tree/dangling"));

    FolderItem const tree(home.file("tree"));
    std::vector<std::shared_ptr<FolderItem>> const children = tree.Children();
    // The indexes below rely on the order of the listing: dangling comes before folderLink
    // although it was created later.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->Name(), QStringLiteral("dangling"));
    // The link itself counts as existing; QFile::exists would follow it and answer false.
    EXPECT_TRUE(children[0]->Exists());
    EXPECT_TRUE(children[0]->IsAlias());
    EXPECT_TRUE(children[1]->IsAlias());
    // IsFolder does look through the link, so an item can be alias and folder at once.
    EXPECT_TRUE(children[1]->IsFolder());
    EXPECT_FALSE(children[1]->Locked());

    // Listing a link to a folder is refused rather than followed.
    EXPECT_THROW(children[1]->Children(), ravik::IOException);

    // Removal takes away the link alone; the file inside its target must survive.
    children[1]->Remove();
    EXPECT_FALSE(children[1]->Exists());
    EXPECT_TRUE(QFile::exists(home.file("target/keep.txt")));
}

TEST_F(FolderItemTest, CreatesLocksAndRemovesWithSystemErrorNumbers)
{
    FolderItem const folder(home.file("made"));
    folder.CreateFolder();
    folder.CreateFolder(); // exists already: nothing happens
    EXPECT_TRUE(folder.IsFolder());

    qvtest::writeFile(home.file("made/file.bin"), "1234");
    std::shared_ptr<FolderItem> const file = folder.Child(QStringLiteral("file.bin"));
    EXPECT_EQ(file->Length(), 4);
    file->Locked(true);
    EXPECT_TRUE(file->Locked());
    file->Locked(false);
    EXPECT_FALSE(file->Locked());

    // The folder still holds file.bin. Removal is not recursive, and the exception passes on the
    // errno value.
    try {
        folder.Remove();
        FAIL() << "a folder that is not empty was removed";
    } catch (ravik::IOException const& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOTEMPTY);
    }
    try {
        // CreateFolder makes one level only, unlike QDir::mkpath, so a missing parent gives
        // ENOENT.
        FolderItem(home.file("missing/deeper")).CreateFolder();
        FAIL() << "a folder was created inside a missing one";
    } catch (ravik::IOException const& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
    }
    // The file has to go first, since the folder can be removed only when it is empty.
    file->Remove();
    folder.Remove();
    EXPECT_FALSE(folder.Exists());
}

TEST_F(FolderItemTest, IsInsideResolvesLinks)
{
    QDir().mkpath(home.file("root/inner"));
    QDir().mkpath(home.file("outside"));
    // By its path this entry lies in root, but it resolves to a folder beside it, so IsInside must
    // say no.
    QFile::link(home.file("outside"), home.file("root/escape"));
    FolderItem const root(home.file("root"));
    EXPECT_TRUE(FolderItem(home.file("root/inner")).IsInside(root));
    EXPECT_TRUE(root.IsInside(root));
    EXPECT_FALSE(FolderItem(home.file("root/escape")).IsInside(root));
    // "rootless" starts with the text "root", so a plain prefix comparison of the two paths would
    // wrongly accept it.
    EXPECT_FALSE(FolderItem(home.file("rootless")).IsInside(root));
}
