#include "designer/core/FileTypes.h"
#include "ravik/core/FolderItem.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

TEST(FileTypes, FilesReportTheirTypeNamesAfterStartUp)
{
    QVFileTypes::Init();
    FTImages::Init();
    QVFileTypes::Init(); // a second run registers nothing twice

    struct Case {
        char const* file;
        char const* type;
    } const cases[] = {
        {"layout.disp", "binary/disp"}, {"panel.DASH", "binary/dash"}, {"app.mobi", "binary/mobi"},
        {"config.img", "binary/bin"},   {"raw.bin", "binary/bin"},     {"photo.pix", "image/pix"},
        {"leds.picx", "binary/picx"},   {"notes.txt", "text/plain"},   {"table.csv", "text/plain"},
        {"prefs.json", "text/json"},    {"shot.jpeg", "image/jpeg"},   {"shot.jfif", "image/jpeg"},
        {"logo.png", "image/png"},      {"archive.zip", ""},           {"pix", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ravik::FolderItem(QStringLiteral("/data/") + QString::fromUtf8(c.file)).Type(),
                  QString::fromUtf8(c.type))
            << c.file;
}

TEST(FileTypes, AllListsEveryTypeByNameInTableOrder)
{
    QStringList const names = QVFileTypes::All().split(QLatin1Char(';'));
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(names.count(QStringLiteral("binary/bin")), 2);
    QStringList const fromMembers{QVFileTypes::text(), QVFileTypes::Config(), QVFileTypes::Any(), QVFileTypes::bin(),
                                  QVFileTypes::dash(), QVFileTypes::mobi(),   QVFileTypes::disp(), QVFileTypes::pix(),
                                  QVFileTypes::json(), QVFileTypes::picx()};
    EXPECT_EQ(names, fromMembers);
    EXPECT_EQ(FTImages::All(), QString(FTImages::Jpg()) + QLatin1Char(';') + QString(FTImages::Png()));
}

TEST(FileTypes, MembersAreSingleObjectsUsableAsFilters)
{
    EXPECT_EQ(&QVFileTypes::pix(), &QVFileTypes::pix());
    EXPECT_EQ(QString(QVFileTypes::Config()), QStringLiteral("binary/bin"));
    EXPECT_EQ(QVFileTypes::disp() + QVFileTypes::mobi(), QStringLiteral("binary/disp;binary/mobi"));
    EXPECT_EQ(QVFileTypes::pix().Extensions, QStringLiteral("pix"));
    EXPECT_EQ(QVFileTypes::Config().MacType, QStringLiteral("CONF"));
    EXPECT_EQ(QVFileTypes::bin().MacType, QStringLiteral("BINf"));
    EXPECT_EQ(QVFileTypes::json().MacType, QVFileTypes::text().MacType);
    EXPECT_TRUE(QVFileTypes::Config().UTI.isEmpty());
    EXPECT_TRUE(QVFileTypes::Any().Imported);
    EXPECT_FALSE(QVFileTypes::picx().Imported);
}
