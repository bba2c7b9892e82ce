// The Macro page with the device double, offscreen: macros installed with
// their parameters and keep flags, loaded back, run through Test, renamed,
// deleted, and saved into the home tree all at once; the double's side is
// asserted from its journal, its folder and its engine. A screenshot of the
// page with a device macro loaded goes to the build folder.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/macropage/Ctrl_Macros.h"
#include "designer/macropage/MacroPaths.h"
#include "designer/monitor/winLog.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/PagePanel.h"
#include "tests/designer/macropage/MacroTestSupport.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/Screenshot.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace macrotest;

// Drives the Macro page of the whole application against a device double and checks each step on
// both sides. A test with the double first calls loadDouble(), which starts it and stores its key;
// install(), mirrorPath() and mirrored() build their paths and choices from that key. Replies
// arrive some time after a command, so their effects are awaited with endToEndUntil() instead of
// being read at once. The tests on the application's own engine skip loadDouble() and expect an
// install to be finished when the command returns.
class MacroPageEndToEndTest : public AppWithDeviceDouble {
protected:
    // The timeout is static and so outlives a test. Setting it back here, and not just in the test
    // that lowers it to 500, covers a test that leaves early through a failed ASSERT.
    ~MacroPageEndToEndTest() override { Ctrl_Macros::SaveAllTimeoutMs = 10000; }

    // True once the load commands have been seen and the page has taken the device over as well;
    // the commands alone would say nothing about the page. The key has to be stored before the
    // wait, whose last condition compares with it.
    bool loadDouble()
    {
        if (!startDouble())
            return false;
        devices().SelectedRowIndex(deviceRow());
        key = QString::fromStdString(device->deviceKey());
        return chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"})
               && endToEndUntil([&] { return macros().deviceName == key; });
    }
    Ctrl_Macros& macros() { return control<Ctrl_Macros>("CtrlMacros"); }
    // With key "k1", driver "led" and name "add" this gives ":dev.k1.drv.led.add". The same text
    // is the tag of the macro's row, which is why pick() can take it too.
    QString mirrorPath(QString const& driver, QString const& name)
    {
        return QStringLiteral(":dev.") + key + QStringLiteral(".drv.") + driver + QLatin1Char('.') + name;
    }
    // Null both when nothing is at the path and when the entry there is no macro, so install() can
    // simply wait for a non-null result.
    std::shared_ptr<RI20::Macro> mirrored(QString const& driver, QString const& name)
    {
        return std::dynamic_pointer_cast<RI20::Macro>(MacroPaths::entryAt(mirrorPath(driver, name)));
    }
    // Writes a new macro in the page and installs it on the double's driver.
    void install(QString const& driver, QString const& name, QString const& params, QString const& code, bool keepMem,
                 bool keepOriginal)
    {
        Ctrl_Macros& page = macros();
        page.Cmd_MacroNew();
        page.fldMacroName()->Text(name);
        // Set even when empty: New keeps the parameters of the macro before, and "seven" would
        // otherwise be installed with the "a,b" of "add".
        page.fldParams()->Text(params);
        page.fldKeepMem()->Value(keepMem);
        page.fldKeepOriginal()->Value(keepOriginal);
        page.fldCode()->SetCurrentText(code);
        Pop_Select(page.popDeviceOnline().get(), key);
        Pop_Select(page.popDeviceDriver().get(), driver);
        // Queued before the command, because the install question is asked while
        // Cmd_MacroInstall() runs.
        answerMsg("OK");
        page.Cmd_MacroInstall();
        // A failed ASSERT leaves install() but not the test that called it, so the name is printed
        // to show which install it was.
        ASSERT_TRUE(endToEndUntil([&] { return mirrored(driver, name) != nullptr; })) << name.toStdString();
    }
    // The calls are fetched anew on every poll, since the awaited one may not have arrived yet.
    // The whole text has to match: "led.addMacro(add)" is not met by a call for "add2".
    bool called(std::string const& call)
    {
        return endToEndUntil([&] {
            std::vector<std::string> const calls = device->callTexts();
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
    }
    // Looks in the folder of "led" alone; the files of a macro on another driver, such as "add" on
    // "adc1", do not count.
    bool fileOnDouble(std::string const& name) { return QFileInfo::exists(QString::fromStdString(device->saveFolder() + "/led.drv/" + name)); }
    // The page has no status line of its own: its texts go to the window's,
    // which each test waits to show the text it expects.
    QString status() { return main->lblInfo()->Text(); }
    // Finds the row by its tag, the macro's full path. Setting the selection makes the page load
    // that macro, so a test needs no separate load command. A missing row is reported and the old
    // selection stays.
    void pick(QString const& path)
    {
        QVBrowser& list = *macros().BoxMacros();
        for (int row = 0; row < list.RowCount(); ++row)
            if (list.RowTagAt(row).StringValue() == path) {
                list.SelectedRowIndex(row);
                return;
            }
        ADD_FAILURE() << "no row " << path.toStdString();
    }
    QString code() { return macros().fldCode()->GetCurrentText(QString()); }
    QString homeText(QString const& path)
    {
        std::shared_ptr<RI20::Value> const value = MacroPaths::entryAt(path);
        return value ? QString::fromStdString(static_cast<std::string>(value->value())) : QStringLiteral("<none>");
    }
    // Searches the application's windows by type, so it needs no handle to the window the run
    // opened and turns false once that window has left the list.
    bool progressOpen()
    {
        auto const& windows = ravik::DesktopWindow::Windows();
        return std::any_of(windows.begin(), windows.end(),
                           [](auto const& w) { return std::dynamic_pointer_cast<winTransfer>(w) != nullptr; });
    }
    // The latest message box, or empty when there was none. Requests of other kinds are passed
    // over, and reading removes nothing, so a test can check the same message twice.
    QString lastMessage()
    {
        QString text;
        for (auto const& request : ravik::Dialogs::Requests())
            if (request.kind == ravik::DialogRequest::Kind::Message)
                text = request.text;
        return text;
    }

    // The device the helpers work on: the double after loadDouble(), or the own engine where a
    // test sets it itself.
    QString key;
};

TEST_F(MacroPageEndToEndTest, InstalledMacrosComeBackLoadRunRenameAndDelete)
{
    ASSERT_TRUE(loadDouble());
    install("led", "add", "a,b", "{return(a+b);}", false, true);
    EXPECT_TRUE(called("led.addMacro(add)"));
    EXPECT_TRUE(mirrored("led", "add")->hasOriginal());
    EXPECT_FALSE(mirrored("led", "add")->keepInMem());
    EXPECT_EQ(mirrored("led", "add")->Parameters(), "a,b");
    // install() returns when the mirror holds the macro, which says nothing yet about the status
    // text, so that is awaited separately.
    EXPECT_TRUE(endToEndUntil([&] { return status() == "Macro add installed successfully on device " + key; })) << status().toStdString();
    EXPECT_TRUE(fileOnDouble("add.bin"));
    EXPECT_TRUE(fileOnDouble("add.mkr"));
    // With the source kept on the device the editor's text counts as saved.
    EXPECT_FALSE(macros().fldCode()->isChanged(QString()));

    install("led", "seven", "", "{return(7);}", true, false);
    EXPECT_TRUE(mirrored("led", "seven")->keepInMem());
    EXPECT_FALSE(mirrored("led", "seven")->hasOriginal());
    EXPECT_TRUE(fileOnDouble("seven.bin"));
    // Installed with keepOriginal false, "seven" has its .bin but no .mkr, while "add" above has
    // both.
    EXPECT_FALSE(fileOnDouble("seven.mkr"));
    // The same name on a second driver is needed for the delete further down: if the popup's
    // driver were used there, this macro would vanish and the one on "led" would stay.
    install("adc1", "add", "a,b", "{return(a+b);}", false, true);

    // The page on the driver, as the main window opens it.
    macros().Init(key, "led");
    EXPECT_EQ(selected(*macros().popLocation()), QStringLiteral("led"));
    EXPECT_EQ(macros().GroupBox1()->Caption(), "Macros for " + key);

    // The journal and the parameters field are emptied, so that the loadMacro call and the "a,b"
    // seen next can only come from this pick.
    device->forget();
    macros().fldParams()->Text("");
    pick(mirrorPath("led", "add"));
    EXPECT_TRUE(called("led.loadMacro(add,false)"));
    // The fields show the mirror's macro at once, the code when the device
    // answers.
    ASSERT_TRUE(endToEndUntil([&] { return code().contains("return(a + b)"); })) << code().toStdString();
    // The source arrives with its header, "func (a,b)". The page splits it: "a,b" goes into the
    // field and the rest into the editor, where no "func" may be left.
    EXPECT_EQ(macros().fldParams()->Text(), QStringLiteral("a,b"));
    EXPECT_FALSE(code().contains("func"));
    main->PagePanel1()->SelectedPanelIndex(winQVDesigner::PageMacro);
    qvtest::screenshot(main->widget(), QStringLiteral("macro-page-device-macro"));

    // Test through the parameter dialog, on the device chosen in the popup.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& w) {
        auto& dialog = static_cast<winMessageParams&>(w);
        // One row for each parameter, the value in column 1: a = 2 and b = 3, so the device
        // computes 2 + 3 and the status ends in 5.
        dialog.BoxParam()->CellTextAt(0, 1, "2");
        dialog.BoxParam()->CellTextAt(1, 1, "3");
        dialog.btnOK()->Press();
    });
    macros().Cmd_MacroTest();
    EXPECT_TRUE(endToEndUntil([&] { return status() == "Macro add tested successfully on device " + key + ", result: 5"; }))
        << status().toStdString();

    pick(mirrorPath("led", "seven"));
    // "seven" was installed without its original, so there is no source to show and the editor
    // gets this mark instead. It can still be run, as the result 7 shows.
    EXPECT_EQ(code(), QStringLiteral("#Compiled_to_binary_code"));
    EXPECT_EQ(macros().fldParams()->Text(), QString());
    macros().Cmd_MacroTest();
    EXPECT_TRUE(endToEndUntil([&] { return status() == "Macro seven tested successfully on device " + key + ", result: 7"; }))
        << status().toStdString();
    // One dialog answer was queued, for "add"; "seven" has no parameters and is tested without a
    // dialog.
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());

    macros().Cmd_MacroRename(macros().BoxMacros()->SelectedRowIndex(), "seven", "eight");
    EXPECT_TRUE(called("led.renameMacro(seven,eight)"));
    ASSERT_TRUE(endToEndUntil([&] { return mirrored("led", "eight") != nullptr; }));
    // Read without waiting: by the time the new name is in the mirror the old one must already be
    // gone.
    EXPECT_FALSE(MacroPaths::entryAt(mirrorPath("led", "seven")));
    // Run on the double's engine, so this shows that the macro itself was renamed there and not
    // just its entry in the mirror.
    EXPECT_EQ(device->run("{return(drv.led.eight());}"), "7");

    // Delete takes the row's driver, whatever the driver popup shows.
    pick(mirrorPath("led", "add"));
    Pop_Select(macros().popDeviceDriver().get(), "adc1");
    // With false the delete goes ahead without a question, so no answer is queued here.
    macros().Cmd_MacroDelete(false);
    EXPECT_TRUE(called("led.removeMacro(add)"));
    ASSERT_TRUE(endToEndUntil([&] { return !MacroPaths::entryAt(mirrorPath("led", "add")); }));
    EXPECT_TRUE(endToEndUntil([&] { return status() == "Macro add deleted successfully on device " + key; }))
        << status().toStdString();
    EXPECT_TRUE(mirrored("adc1", "add"));
    EXPECT_EQ(device->run("{return(drv.adc1.add(2,3));}"), "5");
    EXPECT_FALSE(fileOnDouble("add.bin"));
}

TEST_F(MacroPageEndToEndTest, TestOnThisDesktopShowsWhatTheMacroReturnedAndALongResultIsLoggedWhole)
{
    ASSERT_TRUE(started);
    QString const local = Globals::deviceDefault();
    macros().Init(local, "sys");
    key = local;
    // Must stay longer than Ctrl_Macros::TestResultOnStatusLine, or the status line would show the
    // result uncut and the expected text, cut with the page's own constant, would not match.
    QString const longText(200, QLatin1Char('x'));
    struct Case {
        QString name;
        QString code;
        QString status;
    };
    QString const head = "tested successfully on device " + local + ", result: ";
    QString const pointer = QStringLiteral("... (the whole result is in the Log Manager, tab App)");
    for (Case const& c : {Case{"seven", "{return(7);}", "Macro seven " + head + "7"},
                          Case{"words", "{return(\"a b\");}", "Macro words " + head + "a b"},
                          Case{"failing", "{return(drv.usb.disconnect(\"nowhere\"));}",
                               "Macro failing test failed on device " + local + ", result: ErrorCode:2(Not connected to nowhere)"},
                          Case{"lengthy", "{return(\"" + longText + "\");}",
                               "Macro lengthy " + head + longText.left(Ctrl_Macros::TestResultOnStatusLine) + pointer}}) {
        SCOPED_TRACE(c.name.toStdString());
        Ctrl_Macros& page = macros();
        page.Cmd_MacroNew();
        page.fldMacroName()->Text(c.name);
        page.fldParams()->Text("");
        page.fldCode()->SetCurrentText(c.code);
        Pop_Select(page.popDeviceOnline().get(), local);
        Pop_Select(page.popDeviceDriver().get(), "sys");
        answerMsg("OK");
        page.Cmd_MacroInstall();
        // Checked without waiting, as the own engine installs during the command. Its macros are
        // at ":drv.", not below ":dev." like those of the double.
        ASSERT_TRUE(MacroPaths::entryAt(":drv.sys." + c.name)) << "not installed";
        // Emptied so that the text of the install or of the case before cannot satisfy the wait
        // below.
        main->lblInfo()->Text("");
        page.Cmd_MacroTest();
        EXPECT_TRUE(endToEndUntil([&] { return status() == c.status; })) << status().toStdString();
    }
    // The long result is in the log whole.
    EXPECT_TRUE(ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().contains(longText));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

// Nothing is installed again after restart(), so the answer 5 for add(2,3) has to come from what
// the double kept in its folder.
TEST_F(MacroPageEndToEndTest, AnInstalledMacroRunsAfterTheDoublesRestart)
{
    ASSERT_TRUE(loadDouble());
    install("led", "add", "a,b", "{return(a+b);}", false, true);
    ASSERT_TRUE(device->restart());
    EXPECT_EQ(device->run("{return(drv.led.add(2,3));}"), "5");
    EXPECT_TRUE(fileOnDouble("add.bin"));
    EXPECT_TRUE(fileOnDouble("add.mkr"));
}

TEST_F(MacroPageEndToEndTest, SaveAllStoresEveryMacroOfTheDriverInTheHomeTreeAndEndsOnSilence)
{
    ASSERT_TRUE(loadDouble());
    install("led", "add", "a,b", "{return(a+b);}", false, true);
    install("led", "seven", "", "{return(7);}", false, true);
    macros().Init(key, "led");

    macros().Cmd_MacroSaveAll();
    // Not awaited: the progress window is opened by the command itself, before the first macro has
    // come back.
    EXPECT_TRUE(progressOpen());
    ASSERT_TRUE(endToEndUntil([&] { return !macros().isSaveAll; }));
    EXPECT_TRUE(endToEndUntil([&] { return status() == QStringLiteral("Saving all macros... Done"); }))
        << status().toStdString();
    EXPECT_FALSE(progressOpen());
    // The home path drops "drv": ":dev.<key>.drv.led.add" is stored as ":home.mcr.<key>.led.add".
    QString const stored = ":home.mcr." + key + ".led.";
    EXPECT_TRUE(homeText(stored + "add").startsWith("func (a,b)")) << homeText(stored + "add").toStdString();
    EXPECT_TRUE(homeText(stored + "add").contains("return(a + b)"));
    // A header is stored only for a macro with parameters; "seven" has none and begins with its
    // body.
    EXPECT_FALSE(homeText(stored + "seven").startsWith("func"));
    EXPECT_TRUE(homeText(stored + "seven").contains("return(7)"));
    // The home tree is on disk.
    ASSERT_TRUE(Globals::folderDesigner);
    // Stays empty when no data.dat is found below the folder, and then the open() further down
    // fails.
    QString dataFile;
    for (QDirIterator files(Globals::folderDesigner->NativePath(), {"data.dat"}, QDir::Files, QDirIterator::Subdirectories);
         files.hasNext();)
        dataFile = files.next();
    QFile data(dataFile);
    ASSERT_TRUE(data.open(QIODevice::ReadOnly)) << dataFile.toStdString();
    EXPECT_TRUE(data.readAll().contains("return(7)"));

    // A device that never answers a load ends the run with a message.
    Ctrl_Macros::SaveAllTimeoutMs = 500;
    ASSERT_TRUE(device->setFault({"silent", "MacroLoad", 0, 0, ""}));
    macros().Cmd_MacroSaveAll();
    ASSERT_TRUE(endToEndUntil([&] { return !macros().isSaveAll; }));
    // With both loads unanswered the run ends on the 500 ms, and the one message names every macro
    // that is still not stored.
    EXPECT_TRUE(lastMessage().contains(mirrorPath("led", "add"))) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(mirrorPath("led", "seven")));
    EXPECT_FALSE(progressOpen());
    ASSERT_TRUE(device->clearFaults());
    // The long timeout is back before the third run, so a reply slower than 500 ms does not end
    // it. That run shows that the timeout left nothing behind that blocks the next one.
    Ctrl_Macros::SaveAllTimeoutMs = 10000;
    macros().Cmd_MacroSaveAll();
    ASSERT_TRUE(endToEndUntil([&] { return !macros().isSaveAll; }));
    EXPECT_TRUE(endToEndUntil([&] { return status() == QStringLiteral("Saving all macros... Done"); }))
        << status().toStdString();
}

TEST_F(MacroPageEndToEndTest, OnTheOwnEngineInstallAndTestSaySoAndTheListShowsTheInstalledMacro)
{
    ASSERT_TRUE(started);
    QString const own = Globals::deviceDefault();
    Ctrl_Macros& page = macros();
    page.Init(own, QStringLiteral("sys"));
    page.Cmd_MacroNew();
    page.fldMacroName()->Text(QStringLiteral("mark"));
    // The macro writes to the tree, so the test can see that it ran by reading home.marked. What
    // it returns is left open, which is why the status below is compared only up to "result: ".
    page.fldCode()->SetCurrentText(QStringLiteral("{home.marked = 7;}"));
    Pop_Select(page.popDeviceOnline().get(), own);
    Pop_Select(page.popDeviceDriver().get(), QStringLiteral("sys"));
    answerMsg("OK");
    page.Cmd_MacroInstall();
    // The answered install question does not count as a message here; a failed install would leave
    // one.
    EXPECT_TRUE(lastMessage().isEmpty()) << lastMessage().toStdString();
    EXPECT_EQ(status(), QStringLiteral("Macro mark installed successfully on device ") + own);
    // Listed as the engine holds it, the driver chosen where it now lists.
    QStringList listed;
    for (int row = 0; row < page.BoxMacros()->RowCount(); ++row)
        listed << page.BoxMacros()->RowTagAt(row).StringValue();
    EXPECT_TRUE(listed.contains(QStringLiteral(":drv.sys.mark"))) << listed.join(',').toStdString();
    EXPECT_EQ(selected(*page.popLocation()), QStringLiteral("sys"));
    EXPECT_EQ(page.fldMacroName()->Text(), QStringLiteral("mark"));

    page.btnTest()->Press();
    ASSERT_TRUE(endToEndUntil([] { return Commands::TextOf(Commands::TreeValue({"home", "marked"})) == QLatin1String("7"); }));
    EXPECT_TRUE(endToEndUntil([&] { return status().startsWith(QStringLiteral("Macro mark tested successfully on device ") + own + ", result: "); }))
        << status().toStdString();
}
