#include "designer/catalogue/MapAddress.h"

#include "designer/core/Globals.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/Exceptions.h"
#include "tests/designer/catalogue/CatalogueTreeFixture.h"

#include <QFile>

#include <clocale>

namespace {

class MapAddressTest : public CatalogueTreeTest {
protected:
    void SetUp() override
    {
        ravik::CredentialStore::UseMemoryStore();
        ravik::CredentialStore::Remove(QStringLiteral("GoogleApiKey"));
        auto prefs = std::make_shared<CPrefs>(std::make_shared<ravik::FolderItem>(home.file(QStringLiteral("prefs.json"))), false, QString());
        ASSERT_TRUE(prefs->Run());
        Globals::Prefs = prefs;
    }
    void TearDown() override { Globals::Prefs.reset(); }

    void position(rvk::Variant const& latitude, rvk::Variant const& longitude)
    {
        put(":dev.lab_gps.drv.gps.var.latitude", latitude);
        put(":dev.lab_gps.drv.gps.var.longitude", longitude);
    }

    qvtest::TempHome home;
};

QString const Base = Globals::MapServiceDefault + QStringLiteral("/maps/api/staticmap?");

TEST_F(MapAddressTest, AddressesOfPositionsAndSizes)
{
    struct Case {
        rvk::Variant latitude;
        rvk::Variant longitude;
        int width;
        int height;
        char const* query;
    } const cases[] = {
        {47.37689, 8.541694, 300, 200,
         "center=47.3769,8.5417&zoom=15&size=300x200&markers=color:blue%7Clabel:A%7C47.3769,8.5417&key="},
        {-33.86882, 151.20929, 600, 600,
         "center=-33.8688,151.2093&zoom=15&size=600x600&markers=color:blue%7Clabel:A%7C-33.8688,151.2093&key="},
        {std::int64_t(47), 0.5f, 0, -1,
         "center=47.0000,0.5000&zoom=15&size=0x-1&markers=color:blue%7Clabel:A%7C47.0000,0.5000&key="},
        {"12.5", rvk::Variant(), 1, 2,
         "center=12.5000,0.0000&zoom=15&size=1x2&markers=color:blue%7Clabel:A%7C12.5000,0.0000&key="},
        {"nan", "-inf", 1, 1, "center=0.0000,0.0000&zoom=15&size=1x1&markers=color:blue%7Clabel:A%7C0.0000,0.0000&key="},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.query);
        position(c.latitude, c.longitude);
        EXPECT_EQ(Globals::Get_MapURL(tree, "lab_gps", "gps", c.width, c.height), Base + QLatin1String(c.query));
    }
    EXPECT_EQ(Globals::Get_MapURL(tree, "lab_none", "gps", 5, 5),
              Base + "center=0.0000,0.0000&zoom=15&size=5x5&markers=color:blue%7Clabel:A%7C0.0000,0.0000&key=");
}

TEST_F(MapAddressTest, ADecimalCommaLocaleChangesNothing)
{
    position(47.37689, -8.541694);
    QLocale const before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    char const* const set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QString const address = Globals::Get_MapURL(tree, "lab_gps", "gps", 300, 200);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
    EXPECT_EQ(QLocale(QLocale::German).toString(1.5), "1,5");
    EXPECT_TRUE(address.contains("center=47.3769,-8.5417&")) << address.toStdString() << (set ? "" : " (no C locale)");
    EXPECT_FALSE(address.contains("47,3769"));
}

TEST_F(MapAddressTest, TheKeyComesFromTheCredentialStoreAndAnOldPreferenceMovesThere)
{
    QString const file = home.file(QStringLiteral("old.json"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(R"({"PrefsFileVersion":"1","Preferences":{"GoogleApiKey":"k&z=1"}})");
    }
    auto prefs = std::make_shared<CPrefs>(std::make_shared<ravik::FolderItem>(file), false, QString());
    ASSERT_TRUE(prefs->Run());
    Globals::Prefs = prefs;
    position(1.0, 2.0);
    // The key is appended as stored, query characters included.
    EXPECT_TRUE(Globals::Get_MapURL(tree, "lab_gps", "gps", 1, 1).endsWith("&key=k&z=1"));
    EXPECT_EQ(ravik::CredentialStore::Read(QStringLiteral("GoogleApiKey")), QStringLiteral("k&z=1"));
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("k&z=1"));
}

TEST_F(MapAddressTest, OnlyAnHttpsServiceGetsTheKey)
{
    ravik::CredentialStore::Write(QStringLiteral("GoogleApiKey"), QStringLiteral("secret"));
    struct Case {
        char const* setting;
        QString base;
    } const cases[] = {
        {"https://maps.example.test", QStringLiteral("https://maps.example.test")},
        {"http://maps.example.test", Globals::MapServiceDefault},
        {"", Globals::MapServiceDefault},
    };
    for (Case const& c : cases) {
        Globals::Prefs->SetString(Globals::MapServicePreference, c.setting);
        EXPECT_EQ(Globals::Get_MapURL(tree, "lab_gps", "gps", 1, 1).section("/maps/", 0, 0), c.base) << c.setting;
    }
    Globals::Prefs.reset();
    EXPECT_THROW(Globals::Get_MapURL(tree, "lab_gps", "gps", 1, 1), ravik::NilObjectException);
}

} // namespace
