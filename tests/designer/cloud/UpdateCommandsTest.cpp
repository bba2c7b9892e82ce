// The update commands at start-up and from the developer menu, with the
// designer service on loopback.

#include "designer/cloud/UpdateFolders.h"
#include "designer/cloud/winUpgrade.h"
#include "designer/core/Globals_lib.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/menus/MenuBars.h"
#include "designer/shell/Startup.h"
#include "designer/shell/UpdateCommands.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/cloud/PackageZips.h"
#include "tests/designer/cloud/StartedWithService.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/RealInput.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cloudtest;
using ravik::DesktopWindow;
using ravik::Dialogs;

namespace {

// Builds a reply that offers version 9.0.0 with each name under "designer/". The files are
// described but not put on the host, so this fits tests that leave the designer's window without
// upgrading.
QJsonObject designerOffer(QStringList const& names)
{
    QJsonArray files;
    for (QString const& name : names)
        files.append(fileObject(name, "designer/" + name, "installer " + name.toUtf8()));
    return QJsonObject{{"version_number", "9.0.0"}, {"files", files}};
}

// The zip is written to a temporary folder and read back as bytes; the folder goes when dir leaves
// scope, so the bytes are all that remains.
QByteArray osPackage()
{
    QTemporaryDir dir;
    writeZip(dir.filePath("p.zip"), goodPackage(QString(), "tool"));
    return qvtest::readFile(dir.filePath("p.zip"));
}

// Gives whole listing lines, not bare names: it keeps the lines that hold " from version " and so
// drops the heading and the closing prompt.
QStringList fileNamesIn(winUpgrade const& window)
{
    QStringList lines = window.fldMessage()->Text().split('\n');
    return lines.filter(QStringLiteral(" from version "));
}

} // namespace

class UpdateCommandsTest : public StartedWithService {
protected:
    // The old pause is taken before the body changes it, because Ctrl_DL::PauseMs is shared by the
    // whole process.
    UpdateCommandsTest() : savedPause(Ctrl_DL::PauseMs)
    {
        Ctrl_DL::PauseMs = 200;
        qputenv("TMPDIR", home.file("tmp").toUtf8());
        // Qt takes its temporary path from TMPDIR but does not create it; without this folder the
        // QTemporaryDir in osPackage() would fail.
        QDir().mkpath(home.file("tmp"));
    }
    // Runs before the base destructor, so the pause and TMPDIR are already put back when the
    // program is closed.
    ~UpdateCommandsTest() override
    {
        Ctrl_DL::PauseMs = savedPause;
        qunsetenv("TMPDIR");
    }
    int savedPause;
};

TEST_F(UpdateCommandsTest, StartUpOffersTheDesignerFirstThenTheOSAndUpgradesToDone)
{
    QByteArray const package = osPackage();
    serve(designerOffer({"readme.txt", Globals::DesignerInstallerName}),
          QJsonObject{{"version_number", "1.0.3"}, {"files", QJsonArray{fileObject("Kelvra_1.zip", "os/Kelvra_1.zip", package)}}});
    // The path must equal the one in the offer above, since the upgrade fetches the package from
    // there.
    service->serve("os/Kelvra_1.zip", package);

    QStringList seenAtDesigner;
    // Both answers are queued before start(), because the windows open while it runs. They are
    // used in order: the first leaves the designer's window, the second carries the OS upgrade
    // through.
    Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        auto& upgrade = dynamic_cast<winUpgrade&>(window);
        // Two files are offered but one line is expected: readme.txt is left out and the installer
        // stays.
        EXPECT_EQ(fileNamesIn(upgrade), QStringList({"\"" + Globals::DesignerInstallerName + "\" from version "
                                                     + Globals_lib::progVersion + " to 9.0.0"}));
        // Copied while the window is open, so that the check after start() can tell what had been
        // asked by this moment.
        seenAtDesigner = service->paths();
        EXPECT_EQ(openMain(), nullptr); // the first window the user sees
        EXPECT_NE(window.menuBarView(), nullptr); // File > Close is at hand
        ASSERT_TRUE(qvtest::activate(window.widget()));
        qvtest::pressKeys(QKeySequence(Qt::Key_Escape));
    });
    Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        auto& upgrade = dynamic_cast<winUpgrade&>(window);
        // No OS is installed yet, so the old version is empty and two spaces stand between
        // "version" and "to".
        EXPECT_EQ(fileNamesIn(upgrade), QStringList({"\"Kelvra_1.zip\" from version  to 1.0.3"}));
        ASSERT_TRUE(qvtest::activate(window.widget()));
        qvtest::pressKeys(QKeySequence(Qt::Key_Return));
        // A failed ASSERT leaves just this lambda, not the test; the checks after start() still
        // run.
        ASSERT_TRUE(whileRunning([&] { return upgrade.btnStart()->Caption() == "Done"; }));
        qvtest::pressKeys(QKeySequence(Qt::Key_Return));
    });
    ASSERT_TRUE(start());
    // Without this check a window that did not open would go unnoticed, as the expectations inside
    // its answer would not have run.
    EXPECT_TRUE(Dialogs::AllAnswered());
    // The OS was asked for only after the designer's window had closed.
    EXPECT_EQ(seenAtDesigner, QStringList({"/designer/getlatestversion.php"}));
    EXPECT_TRUE(service->paths().contains("/designer/getlatestosversion.php"));
    EXPECT_EQ(Globals::Check_OSVersion(), "1.0.3");
    EXPECT_NE(openMain(), nullptr);
}

// The designer's reply is newer but lacks the installer, and the OS reply carries an "Error" that
// outweighs its version and files. Both are still asked, the designer first.
TEST_F(UpdateCommandsTest, NoWindowOpensWhenNothingIsOffered)
{
    QJsonArray const noInstaller = designerOffer({"readme.txt"}).value("files").toArray();
    serve(QJsonObject{{"version_number", "9.0.0"}, {"files", noInstaller}},
          QJsonObject{{"Error", "no update"}, {"version_number", "9.0.0"}, {"files", noInstaller}});
    ASSERT_TRUE(start());
    EXPECT_TRUE(Dialogs::Requests().empty());
    EXPECT_EQ(service->paths(), QStringList({"/designer/getlatestversion.php", "/designer/getlatestosversion.php"}));
}

TEST_F(UpdateCommandsTest, ASilentServiceDoesNotHoldUpTheStart)
{
    serve(designerOffer({Globals::DesignerInstallerName}), {}, {"--silent"});
    // serve() has already written the settings; they are written again here with a limit of one
    // second per request.
    service->pointAt(programFolder(), QJsonObject{{"requestTimeoutSeconds", 1}});
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(start());
    // Four requests of one second each take about four seconds, far below this bound.
    EXPECT_LT(clock.elapsed(), 30'000);
    EXPECT_TRUE(Dialogs::Requests().empty());
    EXPECT_EQ(service->entries().size(), 4u); // two kinds, each tried twice
}

TEST_F(UpdateCommandsTest, TheDeveloperMenuOffersTheDesignerUpdateWithItsInstallerAlone)
{
    // Started before serve(), so the start-up check has no service to ask and the queued answer is
    // left for the menu command.
    ASSERT_TRUE(start());
    serve(designerOffer({"readme.txt", Globals::DesignerInstallerName}), {});
    // The flag needs to be on just while Init_Menus() builds the menus; the entries are chosen
    // later with it off.
    Globals_lib::isDev = true;
    Globals::Init_Menus();
    Globals_lib::isDev = false;
    int shown = 0;
    Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        auto& upgrade = dynamic_cast<winUpgrade&>(window);
        EXPECT_EQ(fileNamesIn(upgrade).size(), 1);
        EXPECT_TRUE(upgrade.fldMessage()->Text().contains(Globals::DesignerInstallerName));
        ++shown;
        upgrade.btnCancel()->Press();
    });
    auto main = openMain();
    ASSERT_NE(main, nullptr);
    qvtest::chooseMenuEntry(*main, QStringLiteral("DevUpdateDesigner"));
    EXPECT_EQ(shown, 1);
    // The OS item asks too; an empty OS reply opens nothing.
    qvtest::chooseMenuEntry(*main, QStringLiteral("DevNewOS"));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(service->paths().contains("/designer/getlatestosversion.php"));
    // The menu bar is one shared object, so a menu left in it would carry over into later tests of
    // the process.
    MBDesigner::Instance()->RemoveMenuAt(5);
}
