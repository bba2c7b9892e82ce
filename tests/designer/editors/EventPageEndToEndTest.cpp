// The Event page of the started application against the device double,
// both ends asserted: install, load, switch, test, rename and delete of an
// event on the double's driver, the double's restart, its fault switches,
// and home events across an application restart. A screenshot of the page
// goes to the build folder.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/editors/Ctrl_Events.h"
#include "designer/valuetools/QVBrowser.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

class EventPageEndToEndTest : public AppWithDeviceDouble {
protected:
    ~EventPageEndToEndTest() override
    {
        if (restarted)
            restarted->Cmd_Close();
    }

    // Starts the double with variables of each kind on its led driver,
    // selects it and waits until its loading chain has ended.
    bool loadDouble()
    {
        if (!startDouble())
            return false;
        if (!device->run("{drv.led.var.temp = 20; drv.led.var.on = true; drv.led.var.label = \"x\"; return(1);}"))
            return false;
        devices().SelectedRowIndex(deviceRow());
        // The page's own status texts still reach the window's status line.
        auto toWindow = events().StatusLine;
        events().StatusLine = [this, toWindow](QString const& text) {
            pageStatus = text;
            if (toWindow)
                toWindow(text);
        };
        return chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"});
    }
    QString key() const { return QString::fromStdString(device->deviceKey()); }
    // Whether the application's mirror holds the double's led event.
    bool mirrored(char const* name)
    {
        rvk::Variant const path((":dev." + key() + ".drv.led.evt." + name).toStdString());
        return Globals::qvGlobals->Contains(path) && Globals::qvGlobals->Subscript(path)->isA("RI20.QVEvent");
    }
    Ctrl_Events& events() { return control<Ctrl_Events>("CtrlEvents"); }
    // Opens the page on the double's led as choosing the driver does.
    bool openLed()
    {
        drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("led"))));
        // The configuration's reply opens the page on the driver.
        if (!endToEndUntil([&] { return events().driverName == QLatin1String("led"); }))
            return false;
        events().Init(key(), QStringLiteral("led"));
        main->_ViewEvent_Action();
        return true;
    }
    bool called(std::string const& call)
    {
        return endToEndUntil([&] {
            std::vector<std::string> const calls = device->callTexts();
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
    }
    static void answerBox(QString const& caption)
    {
        ravik::Dialogs::QueueWindowAnswer([caption](ravik::DesktopWindow& window) {
            auto& box = static_cast<winMsg&>(window);
            for (auto const& button : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
                if (button->Visible() && button->Caption() == caption) {
                    button->Press();
                    return;
                }
            }
            box.Close();
        });
    }
    void fill(QString const& name, QString const& variable, QString const& condition, QString const& value, bool start,
              QString const& code)
    {
        events().Cmd_EventNew();
        events().fldEventName()->Text(name);
        events().fldVariable()->Text(variable);
        events().popCondition()->SelectedRowIndex(int(Ctrl_Events::ConditionNames().indexOf(condition)));
        events().fldValue()->Text(value);
        events().fldStartEnabled()->Value(start);
        events().fldCode()->SetCurrentText(code);
    }
    QStringList listRows()
    {
        QStringList shown;
        auto& list = *events().BoxEvents();
        for (int row = 0; row < list.RowCount(); ++row) {
            QString entry = list.CellTextAt(row, 0);
            if (list.ColumnCount() > 1 && list.CellIsCheckBox(row, 1))
                entry += list.CellCheckBoxValueAt(row, 1) ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            shown << entry;
        }
        return shown;
    }
    int listRow(QString const& name)
    {
        for (int row = 0; row < events().BoxEvents()->RowCount(); ++row) {
            if (events().BoxEvents()->CellTextAt(row, 0) == name)
                return row;
        }
        return -1;
    }
    // The page's last status line: a late scan answer may have put the
    // present user on the window's status line since.
    QString statusLine() { return pageStatus; }
    QString pageStatus;
    static std::size_t boxes()
    {
        return std::size_t(std::count_if(ravik::Dialogs::Requests().begin(), ravik::Dialogs::Requests().end(),
                                         [](auto const& r) { return r.kind == ravik::DialogRequest::Kind::Message; }));
    }
    // The double's value at the path as the engine prints it.
    std::string onDouble(std::string const& path) { return device->get(path).value_or("<no answer>"); }

    // Closes the application and starts it again on the same folders.
    bool restartApp()
    {
        App& running = restarted ? *restarted : app;
        running.Cmd_Close();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        qvtest::flushEvents();
        restarted = std::make_unique<App>();
        bool const opened = restarted->Cmd_Open();
        main = ravik::DesktopWindow::Implicit<winQVDesigner>();
        return opened;
    }
    std::unique_ptr<App> restarted;
};

TEST_F(EventPageEndToEndTest, AnEventIsInstalledLoadedSwitchedTestedRenamedAndDeletedOnTheDouble)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    ASSERT_TRUE(openLed());
    device->forget();

    // Install: typed by the double's variable, the code kept in its file.
    fill("hot", "temp", "Above", "25abc", true, "{drv.led.var.fired = 1;}");
    answerBox("OK");
    events().btnInstall()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return statusLine() == "Event hot installed successfully on device " + key(); }));
    ASSERT_TRUE(called("led.addEvent(hot)"));
    std::vector<std::string> const commands = device->commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "EventInstall"), 1);
    EXPECT_EQ(onDouble(":drv.led.evt.hot.value"), "25");
    EXPECT_EQ(onDouble(":drv.led.evt.hot.type"), "3");
    EXPECT_EQ(onDouble(":drv.led.evt.hot.var"), "temp");
    EXPECT_EQ(onDouble(":drv.led.evt.hot.enabled"), "true");
    std::string const folder = device->saveFolder() + "/led.drv/";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "hot.evn")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "events.dat")));
    EXPECT_TRUE(mirrored("hot"));
    // The driver had no events when the page opened: the page now shows it
    // as opening it again would, with the "En" column, the caption and the
    // driver to choose in the location popup. The form stays.
    EXPECT_EQ(listRows(), QStringList{"hot [x]"});
    EXPECT_EQ(events().GroupBox1()->Caption(), "Events for driver led on device " + key());
    ASSERT_GE(events().popLocation()->SelectedRowIndex(), 0);
    EXPECT_EQ(events().popLocation()->RowTextAt(events().popLocation()->SelectedRowIndex()), QStringLiteral("led"));
    EXPECT_EQ(events().fldEventName()->Text(), QStringLiteral("hot"));
    EXPECT_FALSE(events().fldCode()->isChanged(QString()));
    main->Show();
    qvtest::screenshot(main->widget(), QStringLiteral("event-page-after-device-install"));

    // A Boolean variable and a timer without variable.
    fill("flip", "on", "Equal", "yes", false, "{x = 1;}");
    answerBox("OK");
    events().btnInstall()->Press();
    ASSERT_TRUE(called("led.addEvent(flip)"));
    EXPECT_TRUE(endToEndUntil([&] { return onDouble(":drv.led.evt.flip.value") == "false"; }));
    EXPECT_EQ(onDouble(":drv.led.evt.flip.enabled"), "false");
    fill("tick", "", "Timer", "60000", false, "{x = 2;}");
    answerBox("OK");
    events().btnInstall()->Press();
    ASSERT_TRUE(called("led.addEvent(tick)"));
    EXPECT_TRUE(endToEndUntil([&] { return onDouble(":drv.led.evt.tick.value") == "60000"; }));
    ASSERT_TRUE(endToEndUntil([&] { return mirrored("flip") && mirrored("tick"); }));

    // Load of a device event without code: asked of the double, opened.
    events().Init(key(), QStringLiteral("led"));
    ASSERT_EQ(listRows(), (QStringList{"flip [ ]", "hot [x]", "tick [ ]"}));
    device->forget();
    events().BoxEvents()->SelectedRowIndex(listRow("hot"));
    ASSERT_TRUE(called("led.loadEvent(hot)"));
    ASSERT_TRUE(endToEndUntil([&] { return events().fldCode()->GetCurrentText(QString()).contains("fired"); }));
    EXPECT_EQ(events().fldEventName()->Text(), QStringLiteral("hot"));

    // "En" off and on.
    int const hot = listRow("hot");
    events().BoxEvents()->CellCheckBoxValueAt(hot, 1, false);
    events().BoxEvents_CellAction(hot, 1);
    ASSERT_TRUE(called("led.eventEnabled(hot,false)"));
    EXPECT_TRUE(endToEndUntil([&] { return onDouble(":drv.led.evt.hot.enabled") == "false"; }));
    events().BoxEvents()->CellCheckBoxValueAt(hot, 1, true);
    events().BoxEvents_CellAction(hot, 1);
    ASSERT_TRUE(called("led.eventEnabled(hot,true)"));
    EXPECT_TRUE(endToEndUntil([&] { return onDouble(":drv.led.evt.hot.enabled") == "true"; }));

    // Test: the script runs once on the double.
    events().BoxEvents()->SelectedRowIndex(hot);
    events().btnTest()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return statusLine() == "Event hot tested successfully on device " + key(); }));
    EXPECT_TRUE(called("led.testEvent(hot)"));
    EXPECT_TRUE(endToEndUntil([&] { return onDouble(":drv.led.var.fired") == "1"; }));

    // Rename keeps the enabled state.
    events().Cmd_EventRename(hot, QStringLiteral("hot"), QStringLiteral("warm"));
    ASSERT_TRUE(called("led.renameEvent(hot,warm)"));
    ASSERT_TRUE(endToEndUntil([&] { return listRows().contains("warm [x]"); }));
    EXPECT_EQ(onDouble(":drv.led.evt.warm.enabled"), "true");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "warm.evn")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "hot.evn")));

    events().BoxEvents()->SelectedRowIndex(listRow("warm"));
    events().fldCode()->SetSaved(true, QString());
    main->_ViewControl_Action();
    main->_ViewEvent_Action();
    main->Show();
    qvtest::screenshot(main->widget(), QStringLiteral("event-page"));

    // Delete: switched off, removed, its file gone; the mirror follows.
    events().BoxEvents()->SelectedRowIndex(listRow("flip"));
    answerBox("OK");
    events().Cmd_EventDelete(true);
    ASSERT_TRUE(called("led.removeEvent(flip)"));
    ASSERT_TRUE(endToEndUntil([&] { return statusLine() == "Event flip deleted successfully on device " + key(); }));
    EXPECT_TRUE(called("led.eventEnabled(flip,false)"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "flip.evn")));
    EXPECT_EQ(listRows(), (QStringList{"tick [ ]", "warm [x]"}));
    EXPECT_EQ(boxes(), 0u);

    // After a power cycle the double has its events back, each as its start
    // flag says, and the page lists them once the device is loaded again.
    ASSERT_TRUE(device->restart());
    EXPECT_EQ(onDouble(":drv.led.evt.warm.enabled"), "true");
    EXPECT_EQ(onDouble(":drv.led.evt.tick.enabled"), "false");
    Globals::qvGlobals->Erase(rvk::Variant((":dev." + key() + ".drv.led.evt").toStdString()));
    // The link finds the restarted double again at its next probe, which a
    // loaded host may take a while to reach.
    ASSERT_TRUE(endToEndUntil(
        [&] {
            reselect();
            return endToEndUntil([&] { return mirrored("warm"); }, std::chrono::seconds(3));
        },
        std::chrono::seconds(60)));
    events().Init(key(), QStringLiteral("led"));
    EXPECT_EQ(listRows(), (QStringList{"tick [ ]", "warm [x]"}));
}

TEST_F(EventPageEndToEndTest, FaultsOfTheDoubleLeaveThePaneUsable)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    ASSERT_TRUE(openLed());

    // An error reply: one box, nothing changed.
    ASSERT_TRUE(device->setFault({"error", "EventInstall", 0, 1, "No room"}));
    std::size_t const shown = boxes();
    fill("cold", "temp", "Below", "5", false, "{x = 1;}");
    answerBox("OK");
    events().btnInstall()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return boxes() == shown + 1; }));
    EXPECT_TRUE(ravik::Dialogs::Requests().back().text.contains("No room"));
    EXPECT_FALSE(mirrored("cold"));
    EXPECT_EQ(listRows(), QStringList());

    // Silent: no answer, the pane stays usable.
    ASSERT_TRUE(device->setFault({"silent", "EventInstall", 0, 1, ""}));
    answerBox("OK");
    events().btnInstall()->Press();
    ASSERT_TRUE(endToEndUntil([&] {
        auto const requests = device->requests();
        return std::count_if(requests.begin(), requests.end(), [](auto const& r) { return r.fault == "silent"; }) == 1;
    })) << [&] {
        std::string faults;
        for (auto const& r : device->requests())
            faults += r.cmd + ":" + r.fault + " ";
        return faults;
    }();
    answerBox("OK");
    events().btnInstall()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return statusLine() == "Event cold installed successfully on device " + key(); }));

    // Unsolicited answers under an id nobody used change nothing here.
    ASSERT_TRUE(device->setFault({"unsolicited", "EventTest", 0, 1, "EventDelete"}));
    events().BoxEvents()->SelectedRowIndex(listRow("cold"));
    events().btnTest()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return statusLine() == "Event cold tested successfully on device " + key(); }));
    EXPECT_EQ(listRows(), QStringList{"cold [ ]"});
    EXPECT_EQ(boxes(), shown + 1);
}

TEST_F(EventPageEndToEndTest, HomeEventsAreSavedRenamedAndDeletedAndComeBackAfterARestart)
{
    ASSERT_TRUE(started);
    Ctrl_Events& pane = events();
    pane.Init(Globals::deviceDefault(), QStringLiteral("sys"));
    pane.Cmd_EventNew();
    pane.fldEventName()->Text(QStringLiteral("dawn"));
    pane.fldVariable()->Text(QStringLiteral("x"));
    pane.popCondition()->SelectedRowIndex(0);
    pane.fldValue()->Text(QStringLiteral("7"));
    pane.fldCode()->SetCurrentText(QStringLiteral("{y = 1;}"));
    for (char const* name : {"dawn", "dusk", "noon"}) {
        ravik::Dialogs::QueueWindowAnswer([name](ravik::DesktopWindow& window) {
            auto& dialog = static_cast<winSaveCode&>(window);
            dialog.fldName()->Text(QString::fromLatin1(name));
            dialog.btnSave()->Press();
        });
        pane.btnSave()->Press();
    }
    pane.Init(Globals::deviceDefault(), QStringLiteral("sys"));
    ASSERT_EQ(listRows(), (QStringList{"dawn", "dusk", "noon"}));
    pane.Cmd_EventRename(listRow("dusk"), QStringLiteral("dusk"), QStringLiteral("evening"));
    pane.BoxEvents()->SelectedRowIndex(listRow("noon"));
    answerBox("OK");
    pane.Cmd_EventDelete(true);
    // "Delete Folder" erases a folder at once and writes the home data.
    Globals::qvGlobals->Subscript(rvk::Variant(":home.evt.old.gone"), std::make_shared<RI20::QVEvent>());
    pane.BoxEvents_Show(QStringLiteral(":home.evt"));
    pane.BoxEvents()->SelectedRowIndex(listRow("old"));
    ravik::DesktopMenuItem deleteFolder(QStringLiteral("Delete Folder"));
    pane.BoxEvents_ContextualMenuItemSelected(deleteFolder);
    EXPECT_EQ(listRows(), (QStringList{"dawn", "evening"}));
    // A rename is written with the next save of the home data.
    pane.BoxEvents()->SelectedRowIndex(listRow("dawn"));
    pane.fldCode()->SetSaved(true, QString());
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& window) {
        auto& dialog = static_cast<winSaveCode&>(window);
        dialog.fldName()->Text(QStringLiteral("dawn"));
        dialog.btnSave()->Press();
    });
    pane.btnSave()->Press();
    ASSERT_TRUE(restartApp());
    Ctrl_Events& again = events();
    again.Init(Globals::deviceDefault(), QStringLiteral("sys"));
    EXPECT_EQ(listRows(), (QStringList{"dawn", "evening"}));
    again.BoxEvents()->SelectedRowIndex(listRow("dawn"));
    EXPECT_EQ(again.fldValue()->Text(), QStringLiteral("7"));
    EXPECT_EQ(again.fldCode()->GetCurrentText(QString()), QStringLiteral("{y = 1;}"));
}

TEST_F(EventPageEndToEndTest, OnTheOwnEngineATypedFirstEventInstallsAndTheListShowsWhatTheEngineHolds)
{
    ASSERT_TRUE(started);
    QString const own = Globals::deviceDefault();
    Ctrl_Events& pane = events();
    auto toWindow = pane.StatusLine;
    pane.StatusLine = [this, toWindow](QString const& text) {
        pageStatus = text;
        if (toWindow)
            toWindow(text);
    };
    pane.Init(own, QStringLiteral("sys"));
    main->_ViewEvent_Action();
    ASSERT_TRUE(qvtest::activate(main->widget()));

    // A new user's first event: the template emptied, the script begun with
    // a typed "{".
    pane.Cmd_EventNew();
    pane.fldEventName()->Text(QStringLiteral("tick"));
    pane.popCondition()->SelectedRowIndex(int(Ctrl_Events::ConditionNames().indexOf(QStringLiteral("Timer"))));
    pane.fldValue()->Text(QStringLiteral("60000"));
    pane.fldStartEnabled()->Value(true);
    pane.fldCode()->SetCurrentText(QString());
    pane.fldCode()->SetFocus();
    qvtest::flushEvents();
    QWidget* const typed = QApplication::focusWidget();
    ASSERT_NE(typed, nullptr);
    QTest::keyClicks(typed, QStringLiteral("{"));
    // The rest goes in as text: the completion list that typing opens is
    // none of this test's business.
    pane.fldCode()->currentEdit->insertText(QStringLiteral("home.ticked = 1"));
    EXPECT_EQ(pane.fldCode()->GetCurrentText(QString()), QStringLiteral("{\n\thome.ticked = 1\n}\n"));
    answerBox("OK");
    pane.btnInstall()->Press();
    EXPECT_EQ(boxes(), 0u) << messageBoxTexts().back().toStdString();
    EXPECT_FALSE(pane.fldCode()->LBErrors()->Visible());
    EXPECT_EQ(statusLine(), QStringLiteral("Event tick installed successfully on device ") + own);
    EXPECT_EQ(main->lblInfo()->Text(), statusLine());
    EXPECT_TRUE(listRows().contains(QStringLiteral("tick [x]"))) << listRows().join(',').toStdString();
    EXPECT_EQ(pane.GroupBox1()->Caption(), QStringLiteral("Events for driver sys on device ") + own);

    // Installed again with its start flag off: the engine switches it off,
    // and so does the list.
    pane.fldStartEnabled()->Value(false);
    answerBox("OK");
    pane.btnInstall()->Press();
    EXPECT_EQ(Commands::TextOf(Commands::TreeValue({"drv", "sys", "evt", "tick", "enabled"})), QStringLiteral("false"));
    EXPECT_TRUE(listRows().contains(QStringLiteral("tick [ ]"))) << listRows().join(',').toStdString();

    // Test runs it once there and says so.
    pane.BoxEvents()->SelectedRowIndex(listRow(QStringLiteral("tick")));
    pane.btnTest()->Press();
    EXPECT_EQ(statusLine(), QStringLiteral("Event tick tested successfully on device ") + own);
    ASSERT_TRUE(endToEndUntil([] { return Commands::TextOf(Commands::TreeValue({"home", "ticked"})) == QLatin1String("1"); }));
}
