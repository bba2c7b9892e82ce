// The storage pane's tree: how a path is resolved, how a listing replaces a
// folder, how a path splits into parent and name, and that names differing
// in letter case stay apart.

#include "designer/panes/StorageTree.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A folder's content as "name" for a file and "name/" for a folder, nested
// folders in brackets: "a/[b/[] c.txt]".
QString treeText(StorageFolder const& folder)
{
    QStringList parts;
    for (StorageFolder::Entry const& entry : folder.entries()) {
        if (entry.folder)
            parts << entry.name + QStringLiteral("/[") + treeText(*entry.folder) + QLatin1Char(']');
        else
            parts << entry.name;
    }
    return parts.join(QLatin1Char(' '));
}

// A tree from its text form's pieces: folders by name, files by name.
std::shared_ptr<StorageFolder> folderWith(std::initializer_list<std::pair<QString, std::shared_ptr<StorageFolder>>> entries)
{
    auto folder = std::make_shared<StorageFolder>();
    for (auto const& [name, sub] : entries)
        folder->put(name, sub);
    return folder;
}

} // namespace

TEST(StorageTreeTest, PathsResolveAsTheWalkGoesMakingMissingFoldersAndStayingAtFiles)
{
    struct Case {
        char const* path;
        char const* resolvedTo; // the entries of the folder returned
        char const* treeAfter;
    };
    // The tree starts as: a/[note.txt sub/[x]]
    Case const cases[] = {
        {"/", "a/[note.txt sub/[x]]", "a/[note.txt sub/[x]]"},
        {"", "a/[note.txt sub/[x]]", "a/[note.txt sub/[x]]"},
        {"/a/note.txt", "note.txt sub/[x]", "a/[note.txt sub/[x]]"},
        {"\"/a/sub\"", "x", "a/[note.txt sub/[x]]"},
        {"/a/b/c", "", "a/[note.txt sub/[x] b/[c/[]]]"},
        {"/a//b", "", "a/[note.txt sub/[x]] b/[]"},
        {"/a/sub/", "a/[note.txt sub/[x]]", "a/[note.txt sub/[x]]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        auto root = folderWith({{"a", folderWith({{"note.txt", nullptr}, {"sub", folderWith({{"x", nullptr}})}})}});
        StorageFolder& found = StorageTree::Resolve(*root, QString::fromUtf8(c.path));
        EXPECT_EQ(treeText(found), QString::fromUtf8(c.resolvedTo));
        EXPECT_EQ(treeText(*root), QString::fromUtf8(c.treeAfter));
    }
}

TEST(StorageTreeTest, AListingReplacesItsFolderWholeAndDropsOneSlashOfTopLevelNamesOnly)
{
    auto root = folderWith({{"m", folderWith({{"old.txt", nullptr}})}, {"keep", folderWith({})}});
    auto const listing = folderWith({{"/x", folderWith({{"/z", nullptr}})}, {"y", nullptr}});
    StorageTree::Merge(*root, QStringLiteral("/m"), listing.get());
    EXPECT_EQ(treeText(*root), QStringLiteral("m/[x/[/z] y] keep/[]"));

    // An empty listing empties the folder; no listing changes nothing; a
    // listing into missing folders makes them first.
    StorageFolder const empty;
    StorageTree::Merge(*root, QStringLiteral("/m"), &empty);
    StorageTree::Merge(*root, QStringLiteral("/keep"), nullptr);
    StorageTree::Merge(*root, QStringLiteral("/n/deep"), listing.get());
    EXPECT_EQ(treeText(*root), QStringLiteral("m/[] keep/[] n/[deep/[x/[/z] y]]"));
}

TEST(StorageTreeTest, NamesThatDifferOnlyInLetterCaseAreTwoEntries)
{
    StorageFolder folder;
    folder.put(QStringLiteral("A.txt"), nullptr);
    folder.put(QStringLiteral("a.txt"), nullptr);
    folder.put(QStringLiteral("A.txt"), std::make_shared<StorageFolder>());
    EXPECT_EQ(treeText(folder), QStringLiteral("A.txt/[] a.txt"));
    EXPECT_EQ(folder.find(QStringLiteral("A.TXT")), nullptr);
}

TEST(StorageTreeTest, PathsSplitIntoParentAndLastName)
{
    struct Case {
        char const* path;
        char const* parent;
        char const* name;
    };
    Case const cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"}, {"/a", "", "a"},     {"/a/b/", "/a/b", ""},
        {"/", "", ""},                   {"c.txt", "", "c.txt"}, {"\"/a/b\"", "/a", "b"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        auto const [parent, name] = StorageTree::PathParent(QString::fromUtf8(c.path));
        EXPECT_EQ(parent, QString::fromUtf8(c.parent));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
    }
}
