#include "designer/app/FirmwareVersion.h"
#include "designer/core/Globals.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"

#include <QBuffer>
#include <QDir>

#include <algorithm>
#include <optional>

using namespace ravik;

class FirmwareVersionTest : public qvtest::QtTest {
protected:
    FirmwareVersionTest() { Globals::folderOS = std::make_shared<FolderItem>(home.file("OS")); }
    ~FirmwareVersionTest() override { Globals::folderOS.reset(); }

    QString image() const { return home.file("OS/Devices/std/firmware.bin"); }
};

TEST_F(FirmwareVersionTest, ReadsTheTextAfterTheFirstTagUpToTheNulByte)
{
    EXPECT_EQ(Globals::Check_OSVersion(), ""); // no folder

    struct Case {
        QByteArray bytes;
        QString version;
    };
    Case const cases[] = {
        {QByteArray("headXy*_&;1.2.3\0tail", 20), "1.2.3"},
        {QByteArray("Xy*_&;1.2.3\0", 12), "1.2.3"},
        {QByteArray("..Xy*_&;\0.", 10), ""},
        {QByteArray("..Xy*_&;2.0.1\0Xy*_&;9.9.9\0", 26), "2.0.1"},
        {QByteArray("no tag here"), ""},
        {QByteArray("Xy*_&;") + QByteArray(40, '7'), QString(24, '7')}, // no NUL: the whole remainder
        {QByteArray("Xy*_&;1.5"), "1.5"},
    };
    for (Case const& c : cases) {
        qvtest::writeFile(image(), c.bytes);
        EXPECT_EQ(Globals::Check_OSVersion(), c.version) << c.bytes.toStdString();
    }
    EXPECT_TRUE(Dialogs::Requests().empty());
}

// The image read from its start: the same version as the whole image gives,
// wherever the tag and the version after it fall against the reads, and
// nothing past the tag's bytes is read once they are in.
TEST_F(FirmwareVersionTest, AnImageReadUpToItsTagGivesTheVersionOfTheWholeImage)
{
    constexpr qsizetype Block = 64 << 10;
    struct Case {
        qsizetype size;
        qsizetype tagAt; // -1: none
        char const* version;
        qsizetype secondTagAt = -1;
    };
    Case const cases[] = {
        {4 << 20, 32, "2.0.9"},
        {3 * Block, 0, "1.2.3"},
        {3 * Block, Block - 3, "1.2.3"},       // the tag split between two reads
        {3 * Block, Block - 10, "4.5.6"},      // the version split
        {3 * Block, Block, "7.8.9"},
        {3 * Block, 2 * Block + 5, "3.1.4", 2 * Block + 40},
        {2 * Block, 2 * Block - 9, "1.5"},     // at the end, no NUL
        {Block, -1, nullptr},
        {3 * Block + 7, -1, nullptr},
    };
    for (Case const& c : cases) {
        QByteArray bytes(c.size, 'x');
        auto place = [&](qsizetype at, QByteArray const& version) {
            QByteArray const tagged = QByteArrayLiteral("Xy*_&;") + version + (at + 6 + version.size() < c.size ? QByteArray(1, '\0') : QByteArray());
            bytes.replace(at, std::min(tagged.size(), c.size - at), tagged.left(c.size - at));
        };
        if (c.tagAt >= 0)
            place(c.tagAt, c.version);
        if (c.secondTagAt >= 0)
            place(c.secondTagAt, "9.9.9");
        QBuffer image(&bytes);
        ASSERT_TRUE(image.open(QIODevice::ReadOnly));
        std::optional<QString> const read = Globals::ImageVersionTag(image);
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", tag at " << c.tagAt);
        EXPECT_EQ(read, Globals::ImageVersionTag(bytes));
        EXPECT_EQ(read, c.version ? std::optional<QString>(QString::fromLatin1(c.version)) : std::nullopt);
        if (c.tagAt >= 0)
            EXPECT_LE(image.pos(), std::min(c.size, ((c.tagAt + 30) / Block + 1) * Block));
        else
            EXPECT_EQ(image.pos(), c.size);
    }
}

TEST_F(FirmwareVersionTest, AnUnreadableImageIsReportedAndGivesNoVersion)
{
    // A folder in the image's place exists but cannot be read as a file.
    QDir().mkpath(image());
    EXPECT_EQ(Globals::Check_OSVersion(), "");
    ASSERT_EQ(Dialogs::Requests().size(), 1u);
    EXPECT_EQ(Dialogs::Requests()[0].text, "Oops - failed to create the output file.");
}
