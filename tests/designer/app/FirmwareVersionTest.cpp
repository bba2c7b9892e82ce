#include "designer/app/FirmwareVersion.h"
#include "designer/core/Globals.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"

#include <QDir>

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

TEST_F(FirmwareVersionTest, AnUnreadableImageIsReportedAndGivesNoVersion)
{
    // A folder in the image's place exists but cannot be read as a file.
    QDir().mkpath(image());
    EXPECT_EQ(Globals::Check_OSVersion(), "");
    ASSERT_EQ(Dialogs::Requests().size(), 1u);
    EXPECT_EQ(Dialogs::Requests()[0].text, "Oops - failed to create the output file.");
}
