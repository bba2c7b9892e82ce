// The three pages with the device double, offscreen: the Control page's
// panes for the double's drivers with the values and reports that reach
// them, the generic pane's read and commands, a save from the Config page,
// and a driver installed by dragging a palette tile onto the driver list.
// Screenshots of the pages go to the build folder.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/panes/ConfigTreeEditor.h"
#include "designer/panes/ControlsFollower.h"
#include "designer/panes/CtrlControl.h"
#include "designer/panes/Ctrl_Master.h"
#include "designer/panes/Ctrl_PlugIn.h"
#include "engine/value/DebugLog.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Drags.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"
#include "tests/designer/panes/SettingsCells.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <algorithm>

namespace {

// The rows of a pane's list: "<param>=<value>", a check box as [x] or [ ].
QStringList endToEndRows(ravik::DesktopListBox& list)
{
    QStringList shown;
    for (int row = 0; row < list.RowCount(); ++row) {
        QString const value = list.CellIsCheckBox(row, 1) ? (list.CellCheckBoxValueAt(row, 1) ? "[x]" : "[ ]")
                                                          : list.CellTextAt(row, 1);
        shown << list.CellTextAt(row, 0) + QLatin1Char('=') + value;
    }
    return shown;
}

// The value a pane's list shows for the parameter; empty when it shows none.
QString endToEndValue(Ctrl_Master& pane, QString const& param)
{
    // The "=" belongs to the prefix, so "level" does not match a row such as "levels=1"; from
    // "level=42" the part after 5 + 1 characters is "42". A row with an empty value gives the same
    // result as no row.
    for (QString const& row : endToEndRows(*pane.BoxData())) {
        if (row.startsWith(param + QLatin1Char('=')))
            return row.mid(param.size() + 1);
    }
    return {};
}

} // namespace

// Runs the whole application against a device double. loadDouble brings the double's drivers into
// the Control page; the other helpers read the panes, work a pane's menu through queued dialog
// answers, or look at what the double received. Answers arrive with a delay, so a test waits with
// endToEndUntil for a visible effect before it checks what depends on it.
class PanesEndToEndTest : public AppWithDeviceDouble {
protected:
    // The double's two drivers of types that have no pane of their own, so
    // that both get the generic pane.
    static qvtest::DoubleOptions genericDrivers()
    {
        // The two types are added to those the double offers, while the driver list is replaced,
        // so led and adc1 have types the double knows.
        qvtest::DoubleOptions options;
        options.offered.push_back({"climate", 8247});
        options.offered.push_back({"voltmeter", 8212});
        options.drivers = {{"led", 8247, 2}, {"adc1", 8212, 34}};
        return options;
    }
    // Starts the double, selects it and waits until its drivers have panes
    // and its loading chain has ended.
    bool loadDouble()
    {
        if (!startDouble(genericDrivers()))
            return false;
        // Selecting the row is what starts the loading, so the double has to be running by then.
        devices().SelectedRowIndex(deviceRow());
        // Seeing the commands is not enough, since the values of the last one may still be under
        // way; a filled "reads" row of led shows that they have reached a pane.
        return chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"})
               && endToEndUntil([&] { return pane("led") && !endToEndValue(*pane("led"), "reads").isEmpty(); });
    }

    Ctrl_Controls& controls() { return control<Ctrl_Controls>("CtrlControls"); }
    Ctrl_Plugins& palette() { return control<Ctrl_Plugins>("CtrlPlugins"); }
    Ctrl_Config& config() { return control<Ctrl_Config>("CtrlConfig"); }
    // Null when no pane carries the name, and also when the pane found is of another class than
    // the generic one.
    std::shared_ptr<Ctrl_Master> pane(QString const& driver)
    {
        for (auto const& each : controls().arrayCtrl) {
            if (each->driverName == driver)
                return std::dynamic_pointer_cast<Ctrl_Master>(each);
        }
        return nullptr;
    }
    QString marked()
    {
        // Collects every marked pane rather than the first, so that two marks at once show up as
        // "led,sys" and fail a comparison with one name.
        QStringList names;
        for (auto const& each : controls().arrayCtrl) {
            if (each->hasFocus)
                names << each->driverName;
        }
        return names.join(',');
    }
    // Chooses an entry of the pane's function menu, typing the values into
    // the parameter dialog when some are given.
    static void choose(Ctrl_Master& pane, QString const& entry, QStringList const& typed = {})
    {
        // Both answers go into the queue before the press, since the press opens the menu and then
        // the dialog, and each takes what waits for it. The list of values is captured by copy, so
        // the callback does not depend on the caller's list.
        ravik::Dialogs::QueueChoice(entry);
        if (!typed.isEmpty()) {
            ravik::Dialogs::QueueWindowAnswer([typed](ravik::DesktopWindow& dialog) {
                // The cast is unchecked: pass values just for an entry that opens the parameter
                // dialog.
                auto& params = static_cast<winMessageParams&>(dialog);
                for (int row = 0; row < typed.size(); ++row)
                    params.BoxParam()->CellTextAt(row, 1, typed[row]);
                params.btnOK()->Press();
            });
        }
        pane.btnFunctions()->Press();
    }
    // The application's own address, as a report's script arguments.
    static std::string appAddressArguments()
    {
        // Gives the three fields quoted and parted by commas, in the order user, project, device,
        // ready to stand between the parentheses of reportTo.
        std::string out;
        for (char const* field : {"user", "project", "device"}) {
            out += (out.empty() ? "\"" : ",\"")
                   + Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", field})).toStdString() + "\"";
        }
        return out;
    }
    bool called(std::string const& call)
    {
        return endToEndUntil([&] {
            std::vector<std::string> const calls = device->callTexts();
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
    }
};

TEST_F(PanesEndToEndTest, EachDriverHasATitledPaneTheOpenedOneMarkedAndReportsReachTheirPanesOnly)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    QStringList names;
    for (auto const& each : controls().arrayCtrl)
        names << each->driverName;
    EXPECT_EQ(names, (QStringList{"adc1", "led", "sys", "tcpServer"}));
    for (QString const& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(pane(name));
        EXPECT_EQ(pane(name)->fldName()->Text(), name);
    }
    // The tooltip is made of type name, type id and description. The name comes from the types the
    // double offers; sys shows none, so its text starts at the bracket.
    EXPECT_EQ(pane("led")->fldIcon()->Tooltip(), QStringLiteral("climate(8247) \"Reads out humidity & temperature\""));
    EXPECT_EQ(pane("sys")->fldIcon()->Tooltip(), QStringLiteral("(8192) \"Operating system Kelvra\""));
    EXPECT_EQ(marked(), QStringLiteral("sys"));
    EXPECT_EQ(pane("sys")->fldName()->TextColor(), ravik::Color::RGB(255, 0, 0));

    // Selecting another driver moves the mark once its configuration came.
    drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("led"))));
    ASSERT_TRUE(endToEndUntil([&] { return marked() == QLatin1String("led"); }));
    EXPECT_EQ(pane("sys")->fldName()->TextColor(), ravik::Color::RGB(0, 0, 0));

    // A report of one driver, and one of several, reach their panes only.
    ASSERT_TRUE(device->run("{drv.led.var.level = 42; drv.adc1.var.level = 1; drv.led.reportTo(" + appAddressArguments() + ");}"));
    ASSERT_TRUE(endToEndUntil([&] { return endToEndValue(*pane("led"), "level") == QLatin1String("42"); }));
    EXPECT_EQ(endToEndValue(*pane("adc1"), "level"), QString());
    // The other way round: led's 43 is not part of the report for adc1, and its pane keeps the 42
    // of the earlier report.
    ASSERT_TRUE(device->run("{drv.adc1.var.level = 7; drv.led.var.level = 43; drv.sys.reportDriversTo(" + appAddressArguments()
                            + ",\"adc1\");}"));
    ASSERT_TRUE(endToEndUntil([&] { return endToEndValue(*pane("adc1"), "level") == QLatin1String("7"); }));
    EXPECT_EQ(endToEndValue(*pane("led"), "level"), QStringLiteral("42"));
    EXPECT_EQ(marked(), QStringLiteral("led"));

    main->_ViewControl_Action();
    qvtest::screenshot(main->widget(), QStringLiteral("panes-control-page"));
}

// A shown pane follows what its driver's variables do on the device: the
// page asks with one "ReadAll" at a time, never a "Read", and the panes
// change in place, the keyboard and the selected row left where they were.
// A page nobody sees asks nothing.
TEST_F(PanesEndToEndTest, AShownPaneFollowsItsDriverOnTheDeviceWithoutARead)
{
    // A short period keeps the waits below short; the last part counts on it as well, as it
    // watches for five periods.
    ControlsFollower::PeriodMs = 200;
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    main->_ViewControl_Action();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    std::shared_ptr<Ctrl_Master> const led = pane("led");
    ASSERT_TRUE(led);
    drivers().SetFocus();

    // Drops the commands of the loading chain, so that those recorded from here on come from
    // following.
    device->forget();
    // Each value is waited for before the next is set; a value overwritten between two requests
    // would never show.
    for (int ticks : {1, 2, 3}) {
        SCOPED_TRACE(ticks);
        ASSERT_TRUE(device->run("{drv.led.var.ticks = " + std::to_string(ticks) + "; return(1);}"));
        EXPECT_TRUE(endToEndUntil([&] { return endToEndValue(*led, "ticks") == QString::number(ticks); }))
            << endToEndRows(*led->BoxData()).join(',').toStdString();
    }
    std::vector<std::string> const asked = device->commands();
    // Needed beside the check below, since all_of is true for an empty list.
    EXPECT_FALSE(asked.empty());
    EXPECT_TRUE(std::all_of(asked.begin(), asked.end(), [](std::string const& cmd) { return cmd == "ReadAll"; }))
        << ::testing::PrintToString(asked);
    EXPECT_TRUE(drivers().HasFocus());
    // Once the same rows come again, they change in place.
    int const readsRow = int(endToEndRows(*led->BoxData()).indexOf(QRegularExpression(QStringLiteral("reads=.*"))));
    ASSERT_GE(readsRow, 0);
    led->BoxData()->SelectedRowIndex(readsRow);
    ASSERT_TRUE(device->run("{drv.led.var.ticks = 4; return(1);}"));
    ASSERT_TRUE(endToEndUntil([&] { return endToEndValue(*led, "ticks") == QLatin1String("4"); }));
    EXPECT_EQ(led->BoxData()->SelectedRowIndex(), readsRow);
    qvtest::screenshot(main->widget(), QStringLiteral("panes-follow-the-device"));

    main->_ViewLibrary_Action();
    // Events still waiting from the Control page are worked off before the record is cleared, or a
    // request sent on leaving would count against the hidden page.
    qvtest::flushEvents();
    device->forget();
    ASSERT_TRUE(device->run("{drv.led.var.ticks = 5; return(1);}"));
    // A condition that is never true, so this waits the full second; the result is of no interest.
    endToEndUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_TRUE(device->commands().empty()) << ::testing::PrintToString(device->commands());
    EXPECT_EQ(endToEndValue(*led, "ticks"), QStringLiteral("4"));
}

// The desktop's own panes follow its engine where the values live.
TEST_F(PanesEndToEndTest, TheDesktopsOwnPanesFollowItsEngine)
{
    ControlsFollower::PeriodMs = 200;
    ASSERT_TRUE(started);
    devices().SelectedRowIndex(0);
    main->_ViewControl_Action();
    std::shared_ptr<Ctrl_Master> const sys = pane("sys");
    ASSERT_TRUE(sys);
    for (int ticks : {1, 2}) {
        SCOPED_TRACE(ticks);
        // The script runs on this process's engine and not through the double, so the pane must
        // pick up a change that no message announces.
        auto const code = std::make_shared<RI20::Value>(
            rvk::Variant(":{drv.sys.var.ticks = " + std::to_string(ticks) + "; return(1);}"));
        code->Execute(true, {});
        EXPECT_TRUE(endToEndUntil([&] { return endToEndValue(*sys, "ticks") == QString::number(ticks); }))
            << endToEndRows(*sys->BoxData()).join(',').toStdString();
    }
}

TEST_F(PanesEndToEndTest, TheGenericPaneReadsAsksForTheCommandsAndSaysEachAnswerOnTheStatusLine)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    std::shared_ptr<Ctrl_Master> const led = pane("led");
    // The double counts its reads, so a higher number than this proves that fresh values came, not
    // just that old ones are still shown.
    int const before = endToEndValue(*led, "reads").toInt();

    device->forget();
    choose(*led, "Read");
    ASSERT_TRUE(endToEndUntil([&] { return endToEndValue(*led, "reads").toInt() > before; }));
    // The whole list is compared, so a second "Read" or a "ReadAll" beside it would fail as well.
    EXPECT_EQ(device->commands(), std::vector<std::string>{"Read"});

    // The commands come with the driver's configuration; the button waits.
    ASSERT_EQ(led->btnFunctions()->Menu()->MenuAt(2)->Count(), 0);
    choose(*led, "Available Commands");
    // Checked right after the press, before a wait lets the answer in; the button comes back once
    // the configuration has arrived.
    EXPECT_FALSE(led->btnFunctions()->Enabled());
    ASSERT_TRUE(endToEndUntil([&] { return led->btnFunctions()->Enabled(); }));
    auto const commands = led->btnFunctions()->Menu()->MenuAt(2);
    QStringList texts;
    for (int i = 0; i < commands->Count(); ++i)
        texts << commands->MenuAt(i)->Text();
    EXPECT_TRUE(texts.contains(QStringLiteral("answer(kind,value)"))) << texts.join(',').toStdString();

    // Each answer is said; the rows go on showing the driver's variables.
    QStringList const rows = endToEndRows(*led->BoxData());
    struct Case {
        char const* kind;
        char const* value;
        char const* call;
        char const* said;
    };
    // The typed texts keep their quotes, which make the first argument a string; the double
    // records it without them. The second argument is a number in each case. The status line shows
    // a map or an array as JSON.
    Case const cases[] = {
        {"\"map\"", "5", "led.answer(map,5)", "led: answer answered {\"inner\":{\"value\":5},\"value\":5}"},
        {"\"array\"", "10", "led.answer(array,10)", "led: answer answered [10,\"a\",true]"},
        {"\"number\"", "2.5", "led.answer(number,2.5)", "led: answer answered 2.5"},
        {"\"boolean\"", "1", "led.answer(boolean,1)", "led: answer answered true"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.call);
        choose(*led, "answer(kind,value)", {c.kind, c.value});
        ASSERT_TRUE(called(c.call)) << ::testing::PrintToString(device->callTexts());
        EXPECT_TRUE(endToEndUntil([&] { return main->lblInfo()->Text() == QLatin1String(c.said); }))
            << main->lblInfo()->Text().toStdString();
        EXPECT_EQ(endToEndRows(*led->BoxData()), rows);
    }
    main->_ViewControl_Action();
    qvtest::screenshot(main->widget(), QStringLiteral("panes-generic-pane-command-result"));

    // An error result is shown as its text and changes nothing.
    std::size_t const boxes = ravik::Dialogs::Requests().size();
    QStringList const shown = endToEndRows(*led->BoxData());
    choose(*led, "answer(kind,value)", {"\"error\"", "\"no such shape\""});
    // Asks for the requests anew on each try, as the list grows while waiting. The start and the
    // end of the text are compared; what stands between them is left open.
    auto const errorShown = [&] {
        auto const& requests = ravik::Dialogs::Requests();
        return std::any_of(requests.begin() + std::ptrdiff_t(boxes), requests.end(), [](ravik::DialogRequest const& r) {
            return r.kind == ravik::DialogRequest::Kind::Message && r.text.startsWith(QStringLiteral("Device "))
                   && r.text.endsWith(QStringLiteral(" with an error:\rno such shape"));
        });
    };
    ASSERT_TRUE(endToEndUntil(errorShown));
    EXPECT_EQ(endToEndRows(*led->BoxData()), shown);
}

TEST_F(PanesEndToEndTest, OnTheDesktopsEngineReadSendsNothingAndACommandRunsAtOnce)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    devices().SelectedRowIndex(0);
    std::shared_ptr<Ctrl_Master> const sys = pane("sys");
    ASSERT_TRUE(sys);
    EXPECT_EQ(sys->deviceName, Globals::deviceDefault());
    choose(*sys, "Read");
    // The flag is shared by the whole process: it is cleared first, so that true can come from the
    // command alone, and put back before the check, so a failure leaves no logging on.
    qv2core::debugLog.store(false);
    choose(*sys, "setDebugLog(boolVal)", {"true"});
    bool const ran = endToEndUntil([] { return qv2core::debugLog.load(); });
    qv2core::debugLog.store(false);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(device->commands().empty());
}

TEST_F(PanesEndToEndTest, ASaveSendsTheSettingsOfThePressKeepsTheDevicesPasswordAndReloadsTheDevice)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    // Set on the double before it is selected, so that the loading brings both settings into the
    // mirror.
    ASSERT_EQ(device->run("{drv.led.cfg.password = \"s3cret\"; drv.led.cfg.level = 1; return(1);}"), "1");
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("led"))));
    ASSERT_TRUE(endToEndUntil([&] { return config().driverName() == QLatin1String("led"); }));
    QString const key = QString::fromStdString(device->deviceKey());
    // The mirror never holds the password, only its mark.
    ASSERT_EQ(Commands::TextOf(Commands::MirrorValue(key, {"drv", "led", "cfg", "password"})), QStringLiteral("***"));
    main->_ViewConfig_Action();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    // The editor lists the settings, the password as its mark.
    RI20ValueEdit& editor = *config().BoxConfig().control();
    QStringList const shown = endToEndRows(*editor.LBEntries());
    EXPECT_TRUE(shown.contains(QStringLiteral("level=1"))) << shown.join(',').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("password=***"))) << shown.join(',').toStdString();

    // Typed into a cell that is still open at the press, saved, and edited
    // again while the message travels.
    std::shared_ptr<RI20::Value> const settings = config().BoxConfig().edited();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settingscells::typeInto(editor, QStringLiteral("level"), QStringLiteral("9")));
    qvtest::screenshot(main->widget(), QStringLiteral("panes-config-page"));
    // The screenshot must not have closed the cell; otherwise the 9 would already be stored and
    // the press would not be tested with an open one.
    ASSERT_NE(settingscells::openCell(editor), nullptr);
    device->forget();
    config().btnSaveConfig()->Press();
    // The message must carry the state at the press: the double has to receive 9, not this later
    // 10.
    settings->Subscript(rvk::Variant("level"), std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(10))));

    ASSERT_TRUE(endToEndUntil([&] {
        std::vector<std::string> const cmds = device->commands();
        return cmds.size() >= 2 && cmds[0] == "SaveConfig" && cmds[1] == "GetConfig";
    })) << ::testing::PrintToString(device->commands());
    qvtest::RecordedRequest const save = device->requests().front();
    EXPECT_EQ(save.fields.size(), 2u) << ::testing::PrintToString(save.fields);
    EXPECT_EQ(save.fields.count("cmd"), 1u);
    ASSERT_EQ(save.fields.count("cfg"), 1u);
    EXPECT_NE(save.fields.at("cfg").find("level:9"), std::string::npos) << save.fields.at("cfg");
    EXPECT_EQ(device->get(":drv.led.cfg.level"), "9");
    // The mirror holds no real password, so the double is asked whether its own is unchanged;
    // storing the mark "***" in its place would fail here.
    EXPECT_EQ(device->run("{return(drv.led.secretIs(\"password\",\"s3cret\"));}"), "true");
}

TEST_F(PanesEndToEndTest, CodeTypedOverAConfigValueIsSavedAndKeptWhenAnotherDriverIsShown)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    // Over 300 characters, long enough for the editor to open its code editor instead of a cell.
    QString const longNote = QStringLiteral("note ") + QString(300, QLatin1Char('n'));
    ASSERT_EQ(device->run("{drv.led.cfg.note = \"" + longNote.toStdString() + "\"; return(1);}"), "1");
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    QString const key = QString::fromStdString(device->deviceKey());
    auto const showDriver = [&](char const* name) {
        drivers().SelectedRowIndex(int(driverNames().indexOf(QLatin1String(name))));
        return endToEndUntil([&] { return config().driverName() == QLatin1String(name); }, std::chrono::seconds(5));
    };
    ASSERT_TRUE(showDriver("led"));
    main->_ViewConfig_Action();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    RI20ValueEdit& editor = *config().BoxConfig().control();
    Ctrl_CodeFinal& code = *editor.codeEdit();
    // The long text opens the code editor over its value; typing replaces it.
    auto const openOver = [&](QString const& name, QString const& typed) {
        QTreeView* const tree = settingscells::view(editor);
        int const row = settingscells::rowOf(editor, name);
        if (row < 0)
            return false;
        QModelIndex const cell = tree->model()->index(row, 1);
        // The click needs a position inside the visible part, so the cell is scrolled into view
        // and painted before its rectangle is asked for.
        tree->scrollTo(cell);
        tree->viewport()->repaint();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(cell).center());
        qvtest::flushEvents();
        if (!code.Enabled())
            return false;
        code.SetCurrentText(typed);
        // Text set by code is marked as unsaved by hand, so that it counts as typed and gets
        // stored on leaving or saving.
        code.SetSaved(false, QString());
        return true;
    };
    // Looks at the application's copy of the device's settings and not at the device, so it also
    // shows a text that was stored but not sent.
    auto const mirrored = [&](char const* name) {
        return Commands::TextOf(Commands::MirrorValue(key, {"drv", "led", "cfg", QString::fromLatin1(name)}));
    };

    // Save stores the editor's text and sends it, without a press on a name.
    QString const saved = QStringLiteral("saved by Save ") + QString(300, QLatin1Char('s'));
    ASSERT_TRUE(openOver(QStringLiteral("note"), saved));
    device->forget();
    config().btnSaveConfig()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return !device->requests().empty(); }));
    qvtest::RecordedRequest const save = device->requests().front();
    EXPECT_EQ(save.cmd, "SaveConfig");
    ASSERT_EQ(save.fields.count("cfg"), 1u);
    EXPECT_NE(save.fields.at("cfg").find("saved by Save"), std::string::npos) << save.fields.at("cfg");
    EXPECT_TRUE(endToEndUntil([&] { return device->run("{return(drv.led.cfg.note);}") == saved.toStdString(); }))
        << device->run("{return(drv.led.cfg.note);}").value_or("<no answer>");

    // The save has the driver loaded again; once that is done, another
    // driver shown stores the text where it was typed, and the editor goes
    // with the driver.
    ASSERT_TRUE(endToEndUntil([&] {
        std::vector<std::string> const cmds = device->commands();
        return std::find(cmds.begin(), cmds.end(), "GetConfig") != cmds.end();
    })) << ::testing::PrintToString(device->commands());
    ASSERT_TRUE(showDriver("led"));
    ASSERT_TRUE(openOver(QStringLiteral("note"), QStringLiteral("kept on leaving")));
    ASSERT_TRUE(showDriver("sys"));
    EXPECT_EQ(mirrored("note"), QStringLiteral("kept on leaving"));
    EXPECT_FALSE(code.Enabled());
    EXPECT_FALSE(code.Visible());

    // A script that does not compile cannot be stored: the user is asked,
    // Cancel keeps the page, OK drops it.
    ASSERT_TRUE(showDriver("led"));
    // The script goes straight into the mirror, and Init makes the page list it; the double knows
    // nothing of it.
    Globals::qvGlobals->Subscript(rvk::Variant((":dev." + key + ".drv.led.cfg.hook").toStdString()),
                                  std::make_shared<RI20::Value>(rvk::Variant(":{x = 1;}")));
    config().Init(key, QStringLiteral("led"));
    ASSERT_TRUE(openOver(QStringLiteral("hook"), QStringLiteral("{ x += ; }")));
    QString asked;
    // Arranged before the selection changes, because that change opens the box. The answer writes
    // the question into asked, which also tells the wait that the box has been up.
    answerMessageBox(QStringLiteral("Cancel"), &asked);
    drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("sys"))));
    ASSERT_TRUE(endToEndUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringLiteral("The script typed for dev.") + key
                         + QStringLiteral(".drv.led.cfg.hook does not compile and cannot be stored. Drop it?"));
    EXPECT_EQ(config().driverName(), QStringLiteral("led"));
    EXPECT_TRUE(code.Enabled());
    EXPECT_EQ(code.GetCurrentText(QString()), QStringLiteral("{ x += ; }"));
    // Another device chosen asks again; OK drops the script.
    answerMessageBox(QStringLiteral("OK"));
    devices().SelectedRowIndex(0);
    ASSERT_TRUE(endToEndUntil([&] { return ravik::Dialogs::AllAnswered() && !code.Enabled(); }));
    EXPECT_NE(config().deviceName(), key);
}

TEST_F(PanesEndToEndTest, ATileDraggedOntoTheDriverListInstallsItsTypeUnderTheTypedName)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    main->_ViewLibrary_Action();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    std::shared_ptr<Ctrl_PlugIn> tile;
    for (auto const& each : palette().arrayPlugins) {
        if (each->name == QLatin1String("neopixel"))
            tile = each;
    }
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->Visible());
    qvtest::screenshot(main->widget(), QStringLiteral("panes-library-page"));

    QTest::mouseClick(tile->picIcon()->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(32, 32));
    ASSERT_EQ(ravik::Drags::Started().size(), 1u);
    // No system drag runs in the test, so the recorded drag is turned into the data for hand-made
    // events. The pointer owns it and has to outlive both events, which merely refer to it.
    std::unique_ptr<QMimeData> const data = ravik::Drags::Started()[0].toMimeData();

    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& dialog) {
        // A cast by reference throws when another window asks, instead of working on the wrong
        // one.
        auto& ask = dynamic_cast<winAsk&>(dialog);
        EXPECT_EQ(ask.fldAnswer()->Text(), QStringLiteral("neopixel"));
        ask.fldAnswer()->Text(QStringLiteral("strip"));
        ask.btnOK()->Press();
    });
    device->forget();
    auto* view = qobject_cast<QTreeView*>(drivers().widget());
    ASSERT_TRUE(view);
    QPoint const at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);

    ASSERT_TRUE(endToEndUntil([&] {
        std::vector<std::string> const calls = device->callTexts();
        // Compares the start of the call: the typed name and 8199, the type id of neopixel; the
        // arguments after them are left open.
        return std::any_of(calls.begin(), calls.end(),
                           [](std::string const& call) { return call.find("sys.loadDriver(strip,8199,") == 0; });
    })) << ::testing::PrintToString(device->callTexts());
    // The device's call comes before the application's list knows the driver, hence a second wait.
    EXPECT_TRUE(endToEndUntil([&] { return driverNames().contains(QStringLiteral("strip")); }))
        << driverNames().join(',').toStdString();
}
