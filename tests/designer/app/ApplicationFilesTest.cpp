// The files the application keeps beside its engine are out of the reach of
// the engine's storage driver, which any peer's message may load and use:
// the preferences in the designer folder (the engine's save folder), and the
// account store, logs, backups, the editors' recovery files and the
// credential fallback wherever the user allowed a mount.
#include "designer/app/StorageMountRoots.h"
#include "engine/system/Storage.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/ScriptText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

std::string valueAt(std::string const& path)
{
    std::shared_ptr<RI20::Value> value = Globals::qvGlobals->Subscript(rvk::Variant(path));
    return value ? value->toText() : std::string("<none>");
}

} // namespace

class ApplicationFiles : public StartedAppTest {};

TEST_F(ApplicationFiles, TheStorageDriverReachesNoneOfThemUnderAnyMount)
{
    ASSERT_TRUE(started);
    QString const prefs = home.path() + "/.local/share/Quorvel2/" + Globals::accountStore->CurrentUser()
        + "_designer/Quorvel2.prefs";
    QDir().mkpath(home.path() + "/Documents/Quorvel2/BackUps/M5");
    QFile(home.path() + "/Documents/Quorvel2/BackUps/M5/board.bin").open(QIODevice::WriteOnly);
    // The user allowed the whole home as a root of mounts.
    ASSERT_TRUE(StorageMountRoots::Allow(home.path()));
    QByteArray const before = qvtest::readFile(prefs);
    ASSERT_NE(before.indexOf("StorageMountRoots"), -1);

    std::string const homeFolder = home.path().toStdString();
    std::string const script =
        ":{drv.sys.loadDriver(\"st\", 61458, false); drv.st.enabled(true);"
        " out.mounted = drv.st.registerMount(\"home\", " + qvtest::quoted(homeFolder) + ", false);"
        " out.prefs = drv.st.read(\"/qv/Quorvel2.prefs\", 0, 0);"
        " out.replaced = drv.st.write(\"/qv/Quorvel2.prefs\", \"{}\", false);"
        " out.renamed = drv.st.rename(\"/qv/Quorvel2.prefs\", \"old.prefs\");"
        " out.removed = drv.st.remove(\"/qv/Quorvel2.prefs\");"
        " out.accounts = drv.st.read(\"/home/.local/share/Quorvel2/accounts.json\", 0, 0);"
        " out.logs = drv.st.readDir(\"/home/Documents/Quorvel2/Logs\", false);"
        " out.recovery = drv.st.readDir(\"/home/.local/share/Quorvel2/Recovery\", false);"
        " out.backup = drv.st.read(\"/home/Documents/Quorvel2/BackUps/M5/board.bin\", 0, 0);"
        " out.credentials = drv.st.write(\"/home/.config/" + QCoreApplication::applicationName().toStdString()
        + "/credentials.json\", \"{}\", false);"
        " out.other = drv.st.write(\"/home/notes.txt\", \"mine\", false)}";
    Globals::qvGlobals->Subscript(rvk::Variant("out"), std::make_shared<RI20::Value>());
    std::make_shared<RI20::Value>(rvk::Variant(script))->Compile()->Execute(true, {});

    EXPECT_EQ(valueAt(":out.mounted"), "OK");
    std::string const refused = std::string("ErrorCode:2(") + qv2core::Storage::ReservedText + ")";
    for (char const* key : {"prefs", "replaced", "renamed", "removed", "accounts", "logs", "recovery", "backup", "credentials"})
        EXPECT_EQ(valueAt(std::string(":out.") + key), refused) << key;
    EXPECT_EQ(valueAt(":out.other"), "OK");
    EXPECT_EQ(qvtest::readFile(prefs), before);
    EXPECT_FALSE(QFile::exists(QFileInfo(prefs).dir().filePath("old.prefs")));
}
