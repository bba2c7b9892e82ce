// The input/output panes in the application, offscreen, with the device
// double holding one driver of each type: the six panes on the Control page,
// their function menus, and each pane's commands checked at both ends (what
// the double's drivers recorded, what the pane shows of the answer); and a
// pane of the desktop's own engine, on a stub driver entered there.
// Screenshots of the panes and the page go to the build folder.

#include "designer/app/AppGlobals.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/dialogs/winMsg.h"
#include "designer/panes/Ctrl_AnalogIn.h"
#include "designer/panes/Ctrl_AnalogOut.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/Ctrl_DigitalIO.h"
#include "designer/panes/Ctrl_I2C.h"
#include "designer/panes/Ctrl_Motor.h"
#include "designer/panes/Ctrl_RTC.h"
#include "engine/system/System.h"
#include "engine/value/TextOfValue.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/IODriverStubs.h"
#include "tests/support/qt/Screenshot.h"

#include <algorithm>

namespace {

// Flattens the list to one "name=value" string per row, so a whole pane can be compared with a
// QStringList in one check. A check box in column 1 reads "[x]" or "[ ]", since it has no text to
// take; a variable reads 1 gives "reads=1".
QStringList ioRows(ravik::DesktopListBox& list)
{
    QStringList shown;
    for (int row = 0; row < list.RowCount(); ++row) {
        QString const value = list.CellIsCheckBox(row, 1) ? (list.CellCheckBoxValueAt(row, 1) ? "[x]" : "[ ]")
                                                          : list.CellTextAt(row, 1);
        shown << list.CellTextAt(row, 0) + QLatin1Char('=') + value;
    }
    return shown;
}

// The calls a stub driver of the application's engine recorded.
std::string valuetextOfCalls(qvtest::RecordingDriver& stub)
{
    // The printed form of the list under "calls" in the stub's "var". One recorded call gives
    // ("off()"), brackets and quotes included.
    return qv2core::valuetext::text(stub.member("var")["calls"]);
}

QStringList ioMenuTexts(ravik::DesktopMenuItem const& menu)
{
    // One level of the menu only: a separator comes out as "-", and a submenu shows just its own
    // caption. The commands under "Available Commands" need a second call on that item.
    QStringList texts;
    for (int i = 0; i < menu.Count(); ++i)
        texts << menu.MenuAt(i)->Text();
    return texts;
}

} // namespace

class IOPanesEndToEndTest : public AppWithDeviceDouble {
protected:
    // Now is static, so a fixed time set by one test would reach later ones. Putting it back in
    // the destructor also covers a test that a failed ASSERT ends early.
    ~IOPanesEndToEndTest() override { Ctrl_RTC::Now = [] { return QDateTime::currentDateTime(); }; }

    // Starts the double with one driver of each type, selects it and waits
    // until its loading chain has ended, every driver has its pane and the
    // answer to the chain's ReadAll has reached them (the pin's "reads").
    bool loadDouble()
    {
        qvtest::DoubleOptions options;
        options.offered = {{"dio", 8194}, {"adc", 8198}, {"rtc", 8208}, {"dac", 8203}, {"i2c", 8200}, {"motor", 8205}};
        options.drivers = {{"rtc", 8208}, {"ain", 8198, 34}, {"aout", 8203, 25}, {"pin", 8194, 2}, {"bus", 8200}, {"motor", 8205}};
        if (!startDouble(options))
            return false;
        devices().SelectedRowIndex(deviceRow());
        // Two waits one after the other: first the double must have seen the chain's commands,
        // then the desktop must have taken in the answers. A command seen at the device says
        // nothing yet about the panes.
        return chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"})
               && endToEndUntil([&] {
                      // The order of the two conditions matters: pane() is null until the driver's
                      // pane exists, so the pin's pane may be dereferenced only after all_of has
                      // found a pane for each driver.
                      return std::all_of(options.drivers.begin(), options.drivers.end(),
                                         [&](auto const& driver) { return pane<IOPane>(QString::fromStdString(driver.name)); })
                          && ioRows(*pane<Ctrl_DigitalIO>("pin")->BoxData()).contains(QStringLiteral("reads=1"));
                  });
    }

    Ctrl_Controls& controls() { return control<Ctrl_Controls>("CtrlControls"); }
    // Finds the first pane with this driver name and casts it to Pane. The result is null both
    // when there is no such pane and when it is of another class, so a pointer that is not null
    // also proves the class. The device name is not compared.
    template <class Pane>
    std::shared_ptr<Pane> pane(QString const& driver)
    {
        for (auto const& each : controls().arrayCtrl) {
            if (each->driverName == driver)
                return std::dynamic_pointer_cast<Pane>(each);
        }
        return nullptr;
    }
    bool called(std::string const& call)
    {
        // Waits for the exact text of a call, arguments included, such as "pin.off()". The
        // recorded calls are fetched anew on each poll, since the double goes on recording in the
        // meantime.
        return endToEndUntil([&] {
            std::vector<std::string> const calls = device->callTexts();
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
    }
    long callCount(std::string const& method)
    {
        // A look at the calls recorded so far, without waiting, and matched by part of the text:
        // "scan" counts "bus.scan()". To check that a call was not repeated, first wait for
        // something that happens after it.
        std::vector<std::string> const calls = device->callTexts();
        return std::count_if(calls.begin(), calls.end(), [&](std::string const& c) { return c.find(method) != std::string::npos; });
    }
    static void answer(QString const& caption)
    {
        // Must be queued before the press that opens the question. The caption is captured by
        // value because the function runs later, when answer() has returned. A caption other than
        // "No" presses OK, and a window that is no winMsg makes the cast throw.
        ravik::Dialogs::QueueWindowAnswer([caption](ravik::DesktopWindow& w) {
            auto& box = dynamic_cast<winMsg&>(w);
            (caption == QLatin1String("No") ? box.btnNo() : box.btnOk())->Press();
        });
    }
};

TEST_F(IOPanesEndToEndTest, EachDriverGetsItsPaneWhoseMenuAsksForTheCommandsAndShowsAnErrorsText)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    struct Case {
        char const* driver;
        char const* tooltip;
        QStringList menu;
    };
    // The separator counts as an item, so "Available Commands" has index 2 in this menu, which the
    // MenuAt(2) calls rely on. The analog input has no "Read", and there it is the single item.
    QStringList const withRead{"Read", "-", "Available Commands"};
    // The tooltip is built from the driver's type and not its name: the driver "ain" has the type
    // "adc", so its tooltip starts with adc(8198).
    Case const cases[] = {
        {"rtc", "rtc(8208) \"Real Time Clock (RTC)\"", withRead},
        {"ain", "adc(8198) \"Retrives analog input signals\"", {"Available Commands"}},
        {"aout", "dac(8203) \"Sends an analog signal to a sensor with PWM\"", withRead},
        {"pin", "dio(8194) \"Digital 0=input, 1=output, 2 = both\"", withRead},
        {"bus", "i2c(8200) \"Controller for I2C connections\"", withRead},
        {"motor", "motor(8205) \"2 channel motor driver\"", withRead},
    };
    main->_ViewControl_Action();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.driver);
        auto const io = pane<IOPane>(c.driver);
        ASSERT_TRUE(io);
        EXPECT_EQ(io->fldName()->Text(), QLatin1String(c.driver));
        EXPECT_EQ(io->fldIcon()->Tooltip(), QLatin1String(c.tooltip));
        EXPECT_TRUE(io->fldIcon()->Backdrop());
        EXPECT_EQ(ioMenuTexts(*io->btnFunctions()->Menu()), c.menu);
        qvtest::screenshot(io->widget(), QStringLiteral("io-pane-") + QLatin1String(c.driver));
    }
    // The loop asked for the panes as IOPane, which any of the six classes would satisfy. These
    // casts check that each driver has the class meant for its type.
    EXPECT_TRUE(pane<Ctrl_RTC>("rtc") && pane<Ctrl_AnalogIn>("ain") && pane<Ctrl_AnalogOut>("aout") && pane<Ctrl_DigitalIO>("pin")
                && pane<Ctrl_I2C>("bus") && pane<Ctrl_Motor>("motor"));
    qvtest::screenshot(main->widget(), QStringLiteral("io-panes-control-page"));

    // The commands come with the driver's configuration; the button waits.
    auto const bus = pane<Ctrl_I2C>("bus");
    ravik::Dialogs::QueueChoice(QStringLiteral("Available Commands"));
    bus->btnFunctions()->Press();
    EXPECT_FALSE(bus->btnFunctions()->Enabled());
    // The button comes back when the configuration's answer has been handled, so the submenu may
    // be read only after this wait.
    ASSERT_TRUE(endToEndUntil([&] { return bus->btnFunctions()->Enabled(); }));
    QStringList const commands = ioMenuTexts(*bus->btnFunctions()->Menu()->MenuAt(2));
    EXPECT_TRUE(commands.contains(QStringLiteral("scan()")) && commands.contains(QStringLiteral("answer(kind,value)")))
        << commands.join(',').toStdString();

    // An error the driver answers is shown as its text; the list stays.
    QStringList const shown = ioRows(*bus->BoxData());
    // Requests() keeps the earlier dialogs too. Their number is taken here so that the search
    // below starts behind them and finds only a message that this command caused.
    std::size_t const boxes = ravik::Dialogs::Requests().size();
    ravik::Dialogs::QueueChoice(QStringLiteral("answer(kind,value)"));
    // Fills in the two parameters of answer(kind,value) in their order, row 0 for kind and row 1
    // for value. The texts carry their own quotation marks, so they are entered as text literals
    // and not as names.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& dialog) {
        auto& params = static_cast<winMessageParams&>(dialog);
        params.BoxParam()->CellTextAt(0, 1, QStringLiteral("\"error\""));
        params.BoxParam()->CellTextAt(1, 1, QStringLiteral("\"bus stuck\""));
        params.btnOK()->Press();
    });
    bus->btnFunctions()->Press();
    ASSERT_TRUE(endToEndUntil([&] {
        auto const& requests = ravik::Dialogs::Requests();
        return std::any_of(requests.begin() + std::ptrdiff_t(boxes), requests.end(), [](ravik::DialogRequest const& r) {
            return r.kind == ravik::DialogRequest::Kind::Message && r.text.contains(QLatin1String("bus stuck"));
        });
    }));
    EXPECT_EQ(ioRows(*bus->BoxData()), shown);
}

TEST_F(IOPanesEndToEndTest, TheClockSetsTheDevicesClockAndAlarmsAndShowsItsAnswer)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    // A fixed time makes the expected call exact. The values go out as hour, minute, second, year,
    // month, day and weekday: 2024-03-01 is a Friday, which is 6 when Sunday counts as 1, whereas
    // QDate::dayOfWeek() gives 5.
    Ctrl_RTC::Now = [] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); };
    auto const clock = pane<Ctrl_RTC>("rtc");
    ASSERT_TRUE(clock);
    // Drops what was recorded while loading, so that the list of commands at the end of the test
    // holds just the three presses.
    device->forget();
    // The device's driver has not read its clock yet.
    EXPECT_EQ(clock->fldTime()->Text(), Ctrl_RTC::NoTime);
    EXPECT_EQ(clock->fldDate()->Text(), Ctrl_RTC::NoDate);

    clock->btnSetDate()->Press();
    ASSERT_TRUE(called("rtc.setDateTime(9,5,7,2024,3,1,6)")) << ::testing::PrintToString(device->callTexts());
    ASSERT_TRUE(endToEndUntil([&] { return clock->fldTime()->Text() == QLatin1String("09:05:07"); }));
    EXPECT_EQ(clock->fldDate()->Text(), QStringLiteral("2024.03.01"));

    // The typed "7:30" becomes the arguments 7 and 30. The answer to the question about repeating
    // becomes the last one: OK gives true, No gives false.
    clock->fldAlarm()->Text(QStringLiteral("7:30"));
    answer("OK");
    clock->btnSetAlarm()->Press();
    EXPECT_TRUE(called("rtc.setTimeAlarm(7,30,true)")) << ::testing::PrintToString(device->callTexts());

    // A countdown is sent in seconds: "2:30" is 2 * 60 + 30 = 150.
    clock->fldCountdown()->Text(QStringLiteral("2:30"));
    answer("No");
    clock->btnSetCountdown()->Press();
    EXPECT_TRUE(called("rtc.setCountdownAlarm(150,false)")) << ::testing::PrintToString(device->callTexts());
    // Compares the whole list, so a command sent twice or an extra request from the pane would
    // fail here as well.
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"SetDateTime", "SetAlarm", "SetCountdownAlarm"}));
    qvtest::screenshot(clock->widget(), QStringLiteral("io-pane-rtc-set"));
}

TEST_F(IOPanesEndToEndTest, OutputsSwitchAndWriteAndTheMotorFollowsTheDevicesAnswer)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    auto const out = pane<Ctrl_AnalogOut>("aout");
    auto const pin = pane<Ctrl_DigitalIO>("pin");
    auto const motor = pane<Ctrl_Motor>("motor");
    ASSERT_TRUE(out && pin && motor);
    device->forget();

    // The motor's answer moves its controls without being sent back.
    ASSERT_TRUE(device->run("{drv.motor.var.channel0 = 55; return(1);}"));
    // Slider and call count the channels from 0, the labels from 1: Slider1 sends setSpeed(1,...)
    // and its value is shown in fldCh2.
    motor->Slider1()->Value(-40);
    ASSERT_TRUE(called("motor.setSpeed(1,-40)"));
    EXPECT_EQ(motor->fldCh2()->Text(), QStringLiteral("-40"));
    ASSERT_TRUE(endToEndUntil([&] { return motor->Slider0()->Value() == 55; }));
    EXPECT_EQ(motor->fldCh1()->Text(), QStringLiteral("55"));
    EXPECT_EQ(motor->Slider1()->Value(), -40);
    EXPECT_TRUE(motor->fldEnabled()->Value());

    // A drag released at the end writes once and asks for no answer.
    QStringList const outRows = ioRows(*out->BoxData());
    // Setting the value stands for the released drag, as it raises the same change that the pane
    // answers with a write.
    out->Slider1()->Value(4095);
    ASSERT_TRUE(called("aout.writeValue(4095)"));
    EXPECT_EQ(out->fldValue()->Text(), QStringLiteral("4095"));

    // "Off" switches and its answer, which comes after any answer to the
    // write, or any echo of the motor's values, would have, is said on the
    // status line: the pin's rows go on showing its variables.
    QStringList const pinRows = ioRows(*pin->BoxData());
    pin->btnOff()->Press();
    ASSERT_TRUE(called("pin.off()"));
    ASSERT_TRUE(endToEndUntil([&] { return main->lblInfo()->Text() == QLatin1String("pin: Off answered false"); }))
        << main->lblInfo()->Text().toStdString();
    EXPECT_EQ(ioRows(*pin->BoxData()), pinRows);
    EXPECT_EQ(ioRows(*out->BoxData()), outRows);
    EXPECT_EQ(callCount("writeValue"), 1);
    // The one call is setSpeed(1,-40). Had showing the device's 55 on Slider0 counted as a move by
    // the user, a setSpeed(0,55) would have made it two. The counts stand after the wait for the
    // answer to "Off", which gives such a stray call time to arrive.
    EXPECT_EQ(callCount("setSpeed"), 1);
    qvtest::screenshot(motor->widget(), QStringLiteral("io-pane-motor-moved"));
}

TEST_F(IOPanesEndToEndTest, AScanSaysTheAddressesOfTheLaterAnswerAndTheBusRowsStay)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    auto const bus = pane<Ctrl_I2C>("bus");
    ASSERT_TRUE(bus);
    QStringList const busRows = ioRows(*bus->BoxData());
    // A function rather than a stored text, because the label must be read again on each poll and
    // once more for the failure message.
    auto const said = [this] { return main->lblInfo()->Text(); };
    // Sets what the stub's scan will answer. The list is made on the device from JSON, and the
    // status line prints it back in the same form.
    ASSERT_TRUE(device->run("{drv.bus.var.found = lib.val.fromJSON(\"[60,104,118]\", false); return(1);}"));
    bus->btnScan()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return said() == QLatin1String("bus: scan answered [60,104,118]"); }))
        << said().toStdString();
    EXPECT_EQ(ioRows(*bus->BoxData()), busRows);

    // Two scans out: the status line says the answer that comes last.
    ASSERT_TRUE(device->run("{drv.bus.var.found = lib.val.fromJSON(\"[8]\", false); return(1);}"));
    bus->btnScan()->Press();
    // Waits until the device has run the second scan, not until its answer is shown. The scan has
    // then taken [8], so "found" can be changed for the third one, while the answer may still be
    // on its way. The count is 2 because the first scan of this test is included.
    ASSERT_TRUE(endToEndUntil([&] { return callCount("scan") == 2; }));
    ASSERT_TRUE(device->run("{drv.bus.var.found = lib.val.fromJSON(\"[9,10]\", false); return(1);}"));
    bus->btnScan()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return callCount("scan") == 3; }));
    // [8] may be on the status line for a moment, so this polls for the final text instead of
    // checking once.
    EXPECT_TRUE(endToEndUntil([&] { return said() == QLatin1String("bus: scan answered [9,10]"); })) << said().toStdString();
    qvtest::screenshot(main->widget(), QStringLiteral("io-pane-bus-scanned"));
}

TEST_F(IOPanesEndToEndTest, OnTheDesktopsEngineTheCommandsComeFromItsOwnAnswerAndAPressRunsAtOnce)
{
    ASSERT_TRUE(started);
    // Entered in the engine of the application itself, not in the double, so the pane for it
    // belongs to the desktop's row of the device list.
    std::shared_ptr<qvtest::RecordingDriver> const stub = qvtest::installStubDriver(*qv2core::System::sys, "pin", "dio", 8194);
    ASSERT_TRUE(startDouble());
    // Row 0 is the desktop's own engine, as the check of deviceName below confirms; the tests
    // above select deviceRow() instead.
    devices().SelectedRowIndex(0);
    ASSERT_TRUE(endToEndUntil([&] { return pane<Ctrl_DigitalIO>("pin") != nullptr; }));
    auto const pin = pane<Ctrl_DigitalIO>("pin");
    EXPECT_EQ(pin->deviceName, Globals::deviceDefault());

    // The desktop's engine answers the configuration request as a device
    // does.
    ravik::Dialogs::QueueChoice(QStringLiteral("Available Commands"));
    pin->btnFunctions()->Press();
    // An enabled button alone would not show that the answer came, so the wait also asks for
    // entries in the submenu.
    ASSERT_TRUE(endToEndUntil([&] { return pin->btnFunctions()->Enabled() && pin->btnFunctions()->Menu()->MenuAt(2)->Count() > 0; }));
    QStringList const commands = ioMenuTexts(*pin->btnFunctions()->Menu()->MenuAt(2));
    EXPECT_TRUE(commands.contains(QStringLiteral("off()")) && commands.contains(QStringLiteral("toggle()")))
        << commands.join(',').toStdString();

    pin->btnOff()->Press();
    // Read directly after the press, without waiting: on the desktop's engine the call has run by
    // the time Press() returns. The double's empty command list then shows that nothing went to
    // the device as well.
    EXPECT_EQ(valuetextOfCalls(*stub), "(\"off()\")");
    EXPECT_TRUE(device->commands().empty());
}
