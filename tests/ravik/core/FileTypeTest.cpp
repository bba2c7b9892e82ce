/*
 * Checks that a FileType becomes known when it is first converted to text, and that the static
 * lookups then find it by file name or by filter. The registered types are state shared by all
 * FileType objects, so the order of conversions and lookups matters.
 */
#include "ravik/core/FileType.h"
#include "ravik/core/FolderItem.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

using ravik::FileType;

namespace {

FileType makeType(QString name, QString extensions)
{
    FileType type;
    type.Name = std::move(name);
    type.Extensions = std::move(extensions);
    return type;
}

} // namespace

TEST(FileType, RegistersOnFirstUseAsTextAndMatchesExtensions)
{
    FileType const notes = makeType("test/notes", ".note;.nts");
    FileType const bare = makeType("test/bare", "bare");
    // This wildcard type can be found through a filter, but TypeNameOf does not fall back to it:
    // "unknown.xyz" below still gives an empty name.
    FileType const any = makeType("test/any", ".*");
    EXPECT_EQ(FileType::TypeNameOf("a.note"), QString()); // not registered yet
    EXPECT_EQ(QString(notes), QStringLiteral("test/notes"));
    (void)QString(bare);
    (void)QString(any);

    // Case is ignored and only the last suffix counts: "LETTER.NTS" matches ".nts",
    // "archive.note.gz" is judged by "gz", and "note" has no suffix at all.
    struct Case {
        char const* file;
        char const* type;
    } const cases[] = {
        {"letter.note", "test/notes"}, {"LETTER.NTS", "test/notes"}, {"picture.bare", "test/bare"},
        {"archive.note.gz", ""},       {"note", ""},                 {"unknown.xyz", ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(FileType::TypeNameOf(QString::fromUtf8(c.file)), QString::fromUtf8(c.type)) << c.file;
        EXPECT_EQ(ravik::FolderItem(QStringLiteral("/tmp/") + QString::fromUtf8(c.file)).Type(), QString::fromUtf8(c.type));
    }

    // Filter names ignore case as well, and extensions come back without their leading dot, so
    // ".*" is reported as "*".
    std::vector<FileType::Registered> const found = FileType::TypesInFilter(QStringLiteral("test/bare;TEST/ANY"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, QStringLiteral("test/bare"));
    EXPECT_EQ(found[0].extensions, QStringList{"bare"});
    EXPECT_EQ(found[1].extensions, QStringList{"*"});
}

TEST(FileType, JoinsIntoFilterTexts)
{
    FileType const a = makeType("x/a", ".a");
    FileType const b = makeType("x/b", ".b");
    // Two types are joined with a semicolon, but text is appended as it is and must bring its own.
    EXPECT_EQ(a + b, QStringLiteral("x/a;x/b"));
    EXPECT_EQ(a + QStringLiteral(";x/c"), QStringLiteral("x/a;x/c"));
    EXPECT_EQ(QStringLiteral("x/c;") + b, QStringLiteral("x/c;x/b"));
}
