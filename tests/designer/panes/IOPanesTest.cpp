// The input/output panes over an engine in this process (local device
// "home_desktop", sends captured, remote device "lab_esp"): the panes the
// catalogue makes, how a reply of each shape fills a list pane, the inputs
// that send nothing, the clock's calls and display, the motor's shown
// values, the gauge's pixels, and local runs on stub drivers of this
// engine.

#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/monitor/winLog.h"
#include "designer/panes/AnalogGauge.h"
#include "designer/panes/Ctrl_AnalogIn.h"
#include "designer/panes/Ctrl_AnalogOut.h"
#include "designer/panes/Ctrl_DigitalIO.h"
#include "designer/panes/Ctrl_I2C.h"
#include "designer/panes/Ctrl_Motor.h"
#include "designer/panes/Ctrl_RTC.h"
#include "designer/panes/PaneFactory.h"
#include "designer/ui/IconSet.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/support/IODriverStubs.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QSlider>

#include <functional>

// The tests work a pane from both sides. They press its controls and read the messages captured in
// root->sent, and they hand it replies, either directly through MessageReceived or through root
// with the id of a sent message, which also tests that the pane was registered for it.
class IOPanesTest : public PaneSideTest {
protected:
    // A pane as the Control page makes it, embedded in an open window.
    template <class Pane>
    std::shared_ptr<Pane> open(QString const& device, QString const& driver, std::int64_t id, QString const& type = {})
    {
        // The four fields come before EmbedWithin because the pane's name label, tooltip and icon
        // are made from them, and the tests read these with no further call. The caller holds the
        // returned pointer for as long as it uses the pane.
        auto pane = std::make_shared<Pane>();
        pane->driverID = id;
        pane->driverType = type;
        pane->deviceName = device;
        pane->driverName = driver;
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    static QStringList menuTexts(ravik::DesktopMenuItem const& menu)
    {
        QStringList texts;
        for (int i = 0; i < menu.Count(); ++i)
            texts << menu.MenuAt(i)->Text();
        return texts;
    }
    // The script a captured message runs on the device, as the engine
    // prints it, without line breaks and tabs.
    static std::string onReceive(RI20::Value& message)
    {
        if (!message.Contains(rvk::Variant("onReceive")))
            return "<none>";
        std::string text = message.Subscript(rvk::Variant("onReceive"))->toText();
        // Only line breaks and tabs go; spaces stay, so the expected texts must have the engine's
        // spacing, as in "{me.result = drv.led.off();}".
        std::erase_if(text, [](char c) { return c == '\n' || c == '\t'; });
        return text;
    }
    std::size_t messageBoxes() const
    {
        // Counts over all requests so far, since the list keeps growing. Tests take the number
        // before an action and expect one more after it.
        std::size_t count = 0;
        for (ravik::DialogRequest const& request : ravik::Dialogs::Requests())
            count += request.kind == ravik::DialogRequest::Kind::Message ? 1 : 0;
        return count;
    }
    // Answers the next OK/No question with the button of that caption.
    static void answer(QString const& caption)
    {
        // Has to be queued before the button is pressed. The title check makes sure that the
        // answer goes to the question about repeating and not to some other box that came up
        // first.
        ravik::Dialogs::QueueWindowAnswer([caption](ravik::DesktopWindow& w) {
            auto& box = dynamic_cast<winMsg&>(w);
            EXPECT_EQ(box.Title(), QStringLiteral("Repeat"));
            (caption == QLatin1String("No") ? box.btnNo() : box.btnOk())->Press();
        });
    }
    static std::shared_ptr<RI20::Value> array(std::vector<std::shared_ptr<RI20::Value>> const& elements)
    {
        // Reset gives the new value its type before the elements go in. The keys are 64-bit
        // indexes from 0, in the order of the argument.
        auto a = std::make_shared<RI20::Value>();
        a->Reset(qv2core::V_ARRAY);
        for (std::size_t i = 0; i < elements.size(); ++i)
            a->Subscript(rvk::Variant(std::int64_t(i)), elements[i]);
        return a;
    }
    static std::shared_ptr<RI20::Value> map(std::initializer_list<std::pair<char const*, std::shared_ptr<RI20::Value>>> entries)
    {
        // The order of the entries is not kept for display: the panes and the printed text show
        // them sorted by key.
        auto m = std::make_shared<RI20::Value>();
        m->Reset(qv2core::V_MAP);
        for (auto const& [key, v] : entries)
            m->Subscript(rvk::Variant(key), v);
        return m;
    }
    // The calls a stub driver of this engine recorded.
    static std::string calls(std::string const& driver)
    {
        // Looks the calls up by their path in the globals, so the test needs no pointer to the
        // stub. Without such a driver the text is empty.
        auto const found = Globals::qvGlobals->Subscript(rvk::Variant(":drv." + driver + ".var.calls"));
        return found ? found->toText() : std::string();
    }
};

TEST_F(IOPanesTest, EachTypeIdMakesItsPaneWithItsSizeMenuAndTooltip)
{
    Globals::Init_Struct();
    struct Case {
        std::int64_t id;
        // A cast wrapped in a function, so that panes of different classes fit into one table. It
        // serves twice, for the catalogue's pane and for the blank one made from it.
        std::function<bool(CtrlControl&)> isClass;
        int width;
        QStringList menu;
        QString tooltip;
    };
    QStringList const withRead{"Read", "-", "Available Commands"};
    // Three ids, 8205, 8249 and 8251, lead to the same motor pane, which is also the one that is
    // wider than 250. The menu without "Read" belongs to the analog input alone.
    Case const cases[] = {
        {8208, [](CtrlControl& p) { return dynamic_cast<Ctrl_RTC*>(&p) != nullptr; }, 250, withRead,
         "t(8208) \"Real Time Clock (RTC)\""},
        {8198, [](CtrlControl& p) { return dynamic_cast<Ctrl_AnalogIn*>(&p) != nullptr; }, 250, {"Available Commands"},
         "t(8198) \"Retrives analog input signals\""},
        {8203, [](CtrlControl& p) { return dynamic_cast<Ctrl_AnalogOut*>(&p) != nullptr; }, 250, withRead,
         "t(8203) \"Sends an analog signal to a sensor with PWM\""},
        {8194, [](CtrlControl& p) { return dynamic_cast<Ctrl_DigitalIO*>(&p) != nullptr; }, 250, withRead,
         "t(8194) \"Digital 0=input, 1=output, 2 = both\""},
        {8200, [](CtrlControl& p) { return dynamic_cast<Ctrl_I2C*>(&p) != nullptr; }, 250, withRead,
         "t(8200) \"Controller for I2C connections\""},
        {8205, [](CtrlControl& p) { return dynamic_cast<Ctrl_Motor*>(&p) != nullptr; }, 308, withRead,
         "t(8205) \"2 channel motor driver\""},
        {8249, [](CtrlControl& p) { return dynamic_cast<Ctrl_Motor*>(&p) != nullptr; }, 308, withRead,
         "t(8249) \"2 channel motor driver\""},
        {8251, [](CtrlControl& p) { return dynamic_cast<Ctrl_Motor*>(&p) != nullptr; }, 308, withRead,
         "t(8251) \"2 channel motor driver\""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        // Goes through the catalogue instead of open(), because the choice of the class by id is
        // what is tested here.
        std::shared_ptr<CtrlControl> const pane = Globals::Driver_GetControl(c.id);
        ASSERT_TRUE(c.isClass(*pane));
        EXPECT_EQ(QSize(pane->Width(), pane->Height()), QSize(c.width, 150));
        pane->driverID = c.id;
        // A type name that fits no driver shows where the parts of the tooltip come from: "t" is
        // copied from driverType, while the description is looked up by the id.
        pane->driverType = QStringLiteral("t");
        pane->deviceName = QStringLiteral("lab_esp");
        pane->driverName = QStringLiteral("x");
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        auto& io = dynamic_cast<IOPane&>(*pane);
        EXPECT_EQ(io.fldName()->Text(), QStringLiteral("x"));
        EXPECT_EQ(io.fldIcon()->Tooltip(), c.tooltip);
        EXPECT_EQ(io.fldIcon()->Backdrop(), Globals::Driver_GetIcon(c.id, 16));
        EXPECT_EQ(io.btnFunctions()->Icon(), settings_x16());
        EXPECT_EQ(menuTexts(*io.btnFunctions()->Menu()), c.menu);
        // A new pane of the same class, blank.
        std::shared_ptr<CtrlControl> const blank = dynamic_cast<Ctrl_Interface&>(*pane).Get_NewControl();
        EXPECT_TRUE(c.isClass(*blank));
        // The new pane takes over the class but not the identity: the name "x" of the pane it was
        // made from must not appear in it.
        EXPECT_TRUE(blank->driverName.isEmpty());
    }
    // An id the catalogue lacks still gets the tooltip's form.
    auto clock = open<Ctrl_RTC>("lab_esp", "rtc", 9999, "rtc");
    EXPECT_EQ(clock->fldIcon()->Tooltip(), QStringLiteral("rtc(9999) \"No description yet (9999)\""));
}

// A read's answer fills the list by the shape of its result; what a
// command is answered goes to the status line and leaves the driver's rows.
TEST_F(IOPanesTest, AReadFillsTheListByTheShapeOfItsResultACommandsAnswerIsSaidAndAnErrorOnlyShowsItsText)
{
    auto pane = open<Ctrl_DigitalIO>("lab_esp", "led", 8194);
    QStringList said;
    // The handler writes to the local list by reference, so the list has to outlive the pane's
    // last report. The two are locals of the same test.
    pane->StatusText.AddHandler([&said](QString const& text) { said << text; });
    struct Case {
        char const* name;
        // A function, not a finished value, so that each reply gets a result of its own and
        // nothing done to one reply can show in the next.
        std::function<std::shared_ptr<RI20::Value>()> result;
        QStringList shown;
        QString answered;
    };
    // A map gives a row per key, sorted, so "level" stands before "state" although it was entered
    // second; a boolean becomes a check box. An array gives a row per index, and an empty one no
    // rows. Anything else becomes the single row "result". A map inside a map has a row with an
    // empty value, while the status line prints its content.
    Case const cases[] = {
        {"map", [] { return map({{"state", value(true)}, {"level", value(std::int64_t(7))}}); }, {"level=7", "state=[x]"},
         "led: On answered {\"level\":7,\"state\":true}"},
        {"nested map", [] { return map({{"inner", map({{"v", value(1)}})}, {"f", value(2.5)}}); }, {"f=2.5", "inner="},
         "led: On answered {\"f\":2.5,\"inner\":{\"v\":1}}"},
        {"array of 10 and x", [] { return array({value(std::int64_t(10)), text("x")}); }, {"0=10", "1=x"},
         "led: On answered [10,\"x\"]"},
        {"empty array", [] { return array({}); }, {}, "led: On answered []"},
        {"number", [] { return value(std::int64_t(42)); }, {"result=42"}, "led: On answered 42"},
        {"text", [] { return text("done"); }, {"result=done"}, "led: On answered done"},
        {"boolean", [] { return value(false); }, {"result=[ ]"}, "led: On answered false"},
        {"list",
         [] {
             // A V_LIST prints as [] just like the empty V_ARRAY above, but it is not spread over
             // rows: it counts as a single result whose text is empty.
             auto l = std::make_shared<RI20::Value>();
             l->Reset(qv2core::V_LIST);
             return l;
         },
         {"result="}, "led: On answered []"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is handed to the pane directly, so its id, 0, plays no part. With the command
        // "Read" the result goes into the list.
        pane->MessageReceived(reply(0, "Read", {{"result", c.result()}}));
        EXPECT_EQ(rows(*pane->BoxData()), c.shown);
        said.clear();
        // The same result under another command. The rows must still be those of the read, and the
        // status line must get exactly one text.
        pane->MessageReceived(reply(0, "On", {{"result", c.result()}}));
        EXPECT_EQ(rows(*pane->BoxData()), c.shown);
        EXPECT_EQ(said, QStringList{c.answered});
    }
    // Only the exact command is a configuration reply.
    said.clear();
    // The comparison minds the letter case: "getconfig" is reported like the answer to any
    // command, with its result 1, and is not taken for a configuration.
    pane->MessageReceived(reply(0, "getconfig", {{"result", value(std::int64_t(1))}}));
    EXPECT_EQ(said, QStringList{"led: getconfig answered 1"});
    // A nested map is one row with nothing under it.
    pane->MessageReceived(reply(0, "Read", {{"result", cases[1].result()}}));
    // The rows are sorted, so "f" is row 0 and "inner" row 1. A map inside the result still makes
    // its row expandable.
    EXPECT_TRUE(pane->BoxData()->RowExpandableAt(1));

    // Replies reach the pane through its registration: send one command.
    pane->btnOff()->Press();
    ASSERT_EQ(sentCommands(), QStringList{"Off"});
    EXPECT_EQ(sentText(*root->sent.back().copy, "driver"), QStringLiteral("led"));
    // The script stores the method's result in me.result, and that is what comes back as "result"
    // in the reply.
    EXPECT_EQ(onReceive(*root->sent.back().copy), "{me.result = drv.led.off();}");
    // root finds the pane by the id of the message it sent, so the reply must carry this id. That
    // is the path which the direct calls above leave out.
    std::uint32_t const id = root->sent.back().id;
    QStringList const before = rows(*pane->BoxData());
    std::size_t const boxes = messageBoxes();
    // An error as the result takes a third way: one message box, with no change to the rows, even
    // though the command would otherwise be reported on the status line.
    root->Event_MessageReceived(reply(id, "Off", {{"result", RI20::Value::Error(7, "pin busy")}}));
    EXPECT_EQ(messageBoxes(), boxes + 1);
    EXPECT_EQ(rows(*pane->BoxData()), before);

    // A GetConfig reply shows nothing, rebuilds the menu and enables the
    // button that asking for the commands disabled.
    ravik::Dialogs::QueueChoice(QStringLiteral("Available Commands"));
    pane->btnFunctions()->Press();
    ASSERT_EQ(sentCommands(), (QStringList{"Off", "GetConfig"}));
    EXPECT_FALSE(pane->btnFunctions()->Enabled());
    // Gives the desktop's copy of the device a driver "led" with one method, "answer", borrowed
    // from drv.sys.setConfig. The menu is built from this copy and not from the reply, so it lists
    // "answer(cfgMap)", with the borrowed method's parameter, and nothing of the reply's "z".
    Globals::qvGlobals->Subscript(rvk::Variant(":dev.lab_esp.drv.led.answer"),
                                  Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.setConfig")));
    root->Event_MessageReceived(reply(root->sent.back().id, "GetConfig", {{"result", map({{"z", value(1)}})}}));
    EXPECT_TRUE(pane->btnFunctions()->Enabled());
    EXPECT_EQ(menuTexts(*pane->btnFunctions()->Menu()->MenuAt(2)), QStringList{"answer(cfgMap)"});
    EXPECT_EQ(rows(*pane->BoxData()), before);
}

TEST_F(IOPanesTest, BadInputSendsAndRunsNothingAndSaysSo)
{
    auto clock = open<Ctrl_RTC>("lab_esp", "rtc", 8208);
    // Each text breaks the form hours:minutes in its own way: nothing at all, no colon, a letter
    // among the digits, a piece of script, three digits for the hours, no hours. No answer is
    // queued for the question about repeating, since the input is refused before it would be
    // asked.
    for (char const* typed : {"", "7", "7:3a", "1);x(", "123:00", ":30"}) {
        SCOPED_TRACE(typed);
        std::size_t const boxes = messageBoxes();
        clock->fldAlarm()->Text(QString::fromUtf8(typed));
        clock->btnSetAlarm()->Press();
        EXPECT_TRUE(root->sent.empty());
        EXPECT_EQ(messageBoxes(), boxes + 1);
    }

    // A driver name that is no plain name never becomes script text.
    struct Case {
        char const* name;
        // Opens a pane under the given name and works one control. The pointer returned by open()
        // lives until the end of the full expression, which is long enough for the press or the
        // move.
        std::function<void(QString const&)> act;
    };
    QString const device = QStringLiteral("lab_esp");
    Case const cases[] = {
        {"clock", [&](QString const& n) { open<Ctrl_RTC>(device, n, 8208)->btnClearAlarm()->Press(); }},
        {"digital", [&](QString const& n) { open<Ctrl_DigitalIO>(device, n, 8194)->btnOn()->Press(); }},
        {"analog out", [&](QString const& n) { open<Ctrl_AnalogOut>(device, n, 8203)->Slider1()->Value(10); }},
        {"motor", [&](QString const& n) { open<Ctrl_Motor>(device, n, 8205)->Slider0()->Value(10); }},
        {"I2C", [&](QString const& n) { open<Ctrl_I2C>(device, n, 8200)->btnScan()->Press(); }},
        {"local digital", [&](QString const& n) { open<Ctrl_DigitalIO>(Globals::deviceDefault(), n, 8194)->btnOn()->Press(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const boxes = messageBoxes();
        // Put into a script, this name would end the statement at the semicolon and add a call of
        // its own: drv.x;drv.sys.reset().on(). The pane has to refuse it before any script is
        // built.
        c.act(QStringLiteral("x;drv.sys.reset()"));
        // For the local pane this holds in any case, as its calls run without a message. There the
        // additional message box is what shows the refusal.
        EXPECT_TRUE(root->sent.empty());
        EXPECT_EQ(messageBoxes(), boxes + 1);
    }
}

TEST_F(IOPanesTest, TheClockSendsItsFourCallsAsMessagesAlsoToTheLocalEngine)
{
    Ctrl_RTC::Now = [] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); };
    auto clock = open<Ctrl_RTC>("lab_esp", "rtc", 8208);
    clock->btnSetDate()->Press();
    clock->fldAlarm()->Text(QStringLiteral("12:00"));
    answer("No");
    clock->btnSetAlarm()->Press();
    clock->btnClearAlarm()->Press();
    // The names of the commands differ from the methods they call: "SetAlarm" runs setTimeAlarm.
    // The name is what a reply carries, the script is what the device runs.
    ASSERT_EQ(sentCommands(), (QStringList{"SetDateTime", "SetAlarm", "ClearAlarm"}));
    EXPECT_EQ(onReceive(*root->sent[0].copy), "{me.result = drv.rtc.setDateTime(9,5,7,2024,3,1,6);}");
    // The digits are sent as numbers, so the "00" of "12:00" arrives as 0, and the answer No as
    // false.
    EXPECT_EQ(onReceive(*root->sent[1].copy), "{me.result = drv.rtc.setTimeAlarm(12,0,false);}");
    EXPECT_EQ(onReceive(*root->sent[2].copy), "{me.result = drv.rtc.clearAlarm();}");
    for (auto const& sent : root->sent) {
        // The receiver is the part of "lab_esp" behind the underscore.
        EXPECT_EQ(sentText(*sent.copy, ":receiver.device"), QStringLiteral("esp"));
        // The dictionary holds weak pointers, hence the lock(). The pane is cast to MessageHandler
        // before comparing, because that is the type the dictionary stores.
        EXPECT_EQ(root->HandlerDict.at(sent.id).lock().get(), static_cast<MessageHandler*>(clock.get()));
    }

    struct Countdown {
        char const* typed;
        char const* call;
    };
    // The first number is minutes, the second seconds: "2:30" gives 2 * 60 + 30 = 150. A single
    // number is minutes, so "5" gives 300, whereas the alarm refuses a lone number. A third part
    // is ignored: "1:2:3" gives 1 * 60 + 2 = 62.
    for (Countdown const& c : {Countdown{"2:30", "setCountdownAlarm(150,true)"}, Countdown{"5", "setCountdownAlarm(300,true)"},
                               Countdown{"1:2:3", "setCountdownAlarm(62,true)"}}) {
        SCOPED_TRACE(c.typed);
        clock->fldCountdown()->Text(QLatin1String(c.typed));
        answer("OK");
        clock->btnSetCountdown()->Press();
        EXPECT_EQ(sentText(*root->sent.back().copy, "cmd"), QStringLiteral("SetCountdownAlarm"));
        EXPECT_EQ(onReceive(*root->sent.back().copy), "{me.result = drv.rtc." + std::string(c.call) + ";}");
    }

    // The local engine gets a message too.
    auto local = open<Ctrl_RTC>(Globals::deviceDefault(), "rtc", 8208);
    // Messages from the first pane are still in the list, so the check compares with the number
    // before the press. The clock differs here from the digital and analog outputs, which run
    // their calls on the local engine directly.
    std::size_t const before = root->sent.size();
    local->btnClearAlarm()->Press();
    EXPECT_EQ(root->sent.size(), before + 1);
    // Now is shared by all clock panes, so the fixed time must not stay behind for the tests that
    // follow.
    Ctrl_RTC::Now = [] { return QDateTime::currentDateTime(); };
}

TEST_F(IOPanesTest, TheClockShowsAClockMapAndTheHighlightLeavesTheKeyboardInItsFields)
{
    auto clock = open<Ctrl_RTC>("lab_esp", "rtc", 8208);
    EXPECT_EQ(clock->fldTime()->Text(), QStringLiteral("--:--:--"));
    EXPECT_EQ(clock->fldDate()->Text(), QStringLiteral("----.--.--"));
    // Builds the dictionary form that Update takes, without the engine's values and the reply
    // around them.
    auto values = [](std::initializer_list<std::pair<char const*, ravik::Variant>> entries) {
        auto d = std::make_shared<ravik::Dictionary>();
        for (auto const& [key, v] : entries)
            d->Value(ravik::Variant(QLatin1String(key)), v);
        return d;
    };
    // A plain result changes nothing, and the driver's values before its
    // first reading (all 0, or a time without a date) are no clock.
    for (auto const& unread : {values({{"result", ravik::Variant(5)}}),
                               values({{"hours", ravik::Variant(0)}, {"minutes", ravik::Variant(0)},
                                       {"seconds", ravik::Variant(0)}, {"year", ravik::Variant(0)},
                                       {"month", ravik::Variant(0)}, {"dayOfMonth", ravik::Variant(0)}}),
                               values({{"hours", ravik::Variant(3)}})}) {
        clock->Update(unread);
        EXPECT_EQ(clock->fldTime()->Text(), QStringLiteral("--:--:--"));
        EXPECT_EQ(clock->fldDate()->Text(), QStringLiteral("----.--.--"));
    }
    // Single digits are padded to two places: 9, 5 and 7 become "09:05:07", and month 3 and day 1
    // become "03.01".
    clock->Update(values({{"hours", ravik::Variant(9)}, {"minutes", ravik::Variant(5)}, {"seconds", ravik::Variant(7)},
                          {"year", ravik::Variant(2024)}, {"month", ravik::Variant(3)}, {"dayOfMonth", ravik::Variant(1)}}));
    EXPECT_EQ(clock->fldTime()->Text(), QStringLiteral("09:05:07"));
    EXPECT_EQ(clock->fldDate()->Text(), QStringLiteral("2024.03.01"));
    // The same display reached through a reply: the clock is taken from a map result whatever the
    // command was, here "SetAlarm". Fractions are accepted, and 23.4 hours show as 23.
    clock->MessageReceived(reply(0, "SetAlarm",
                                 {{"result", map({{"hours", value(23.4)}, {"minutes", value(59)}, {"seconds", value(59)},
                                                  {"year", value(2025)}, {"month", value(12)}, {"dayOfMonth", value(31)}})}}));
    EXPECT_EQ(clock->fldTime()->Text(), QStringLiteral("23:59:59"));
    EXPECT_EQ(clock->fldDate()->Text(), QStringLiteral("2025.12.31"));

    window->Show();
    // Keyboard focus exists only in an active window, so the HasFocus checks below would mean
    // nothing without this step.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    std::size_t const sent = root->sent.size();
    QWidget* const setDate = clock->btnSetDate()->widget();
    // A real mouse click instead of Press(), so that the button takes part in Qt's focus handling
    // as it does for a user.
    qvtest::click(setDate, setDate->rect().center());
    ASSERT_EQ(root->sent.size(), sent + 1);
    EXPECT_EQ(sentText(*root->sent.back().copy, "cmd"), QStringLiteral("SetDateTime"));
    // hasFocus is the pane's highlight, not the keyboard focus. An update of a highlighted pane
    // moves the keyboard to its list, and a null dictionary leaves that list empty.
    clock->hasFocus = true;
    clock->Update(nullptr);
    EXPECT_TRUE(clock->BoxData()->HasFocus());
    EXPECT_EQ(clock->BoxData()->RowCount(), 0);
    // Typing an alarm while a report arrives: the keyboard stays.
    clock->fldAlarm()->SetFocus();
    ASSERT_TRUE(clock->fldAlarm()->HasFocus());
    // The pane is still highlighted, but now one of its text fields has the keyboard. The update
    // must not take it away, or the rest of the typing would go to the list.
    clock->Update(values({{"hours", ravik::Variant(10)}}));
    EXPECT_TRUE(clock->fldAlarm()->HasFocus());
    // The highlight itself stays visible in the red name, though the keyboard is elsewhere.
    EXPECT_EQ(clock->fldName()->TextColor(), ravik::Color::RGB(255, 0, 0));
}

TEST_F(IOPanesTest, TheAnalogOutputWritesEveryChangeWithoutAskingForAReply)
{
    auto out = open<Ctrl_AnalogOut>("lab_esp", "aout", 8203);
    // Before the first move the label shows the start value with the upper end of the range;
    // afterwards it shows the value alone. Opening the pane must not write to the output.
    EXPECT_EQ(out->fldValue()->Text(), QStringLiteral("0/4095"));
    EXPECT_TRUE(root->sent.empty());
    out->Slider1()->Value(4095);
    out->Slider1()->Value(500);
    ASSERT_EQ(sentCommands(), (QStringList{"writeValue", "writeValue"}));
    EXPECT_EQ(out->fldValue()->Text(), QStringLiteral("500"));
    RI20::Value& first = *root->sent[0].copy;
    // A bare call, without the braces and the me.result of the other panes' scripts: there is no
    // result to bring back, which fits the absent "onResponse".
    EXPECT_EQ(onReceive(first), "drv.aout.writeValue(4095)");
    EXPECT_EQ(sentText(first, "driver"), QStringLiteral("aout"));
    EXPECT_FALSE(first.Contains(rvk::Variant("onResponse")));
    EXPECT_EQ(onReceive(*root->sent[1].copy), "drv.aout.writeValue(500)");
}

TEST_F(IOPanesTest, TheAnalogOutputsValueIsCoveredByNothingAtAnySize)
{
    auto out = open<Ctrl_AnalogOut>("lab_esp", "aout", 8203);
    out->Visible(true);
    // The window is made larger than the biggest pane size tried below, 400 by 220.
    window->Width(420);
    window->Height(240);
    window->Show();
    ASSERT_TRUE(qvtest::activate(window->widget()));
    // A click on the track right of the thumb (the track lies in the upper
    // half, the tick marks below it): one page step.
    QWidget* const slider = out->Slider1()->widget();
    qvtest::click(slider, QPoint(slider->width() - 10, slider->height() / 4));
    qvtest::flushEvents();
    // The page step is 500, so one click from 0 gives 500, and with it a single write.
    EXPECT_EQ(out->fldValue()->Text(), QStringLiteral("500"));
    EXPECT_EQ(sentCommands(), QStringList{"writeValue"});
    qvtest::screenshot(out->widget(), QStringLiteral("analog-output-pane"));

    for (QSize const size : {QSize(250, 150), QSize(400, 220)}) {
        out->Width(size.width());
        out->Height(size.height());
        qvtest::flushEvents();
        QWidget* const label = out->fldValue()->widget();
        QRect const shown = label->geometry();
        // geometry() is relative to the parent, so rectangles can be compared only between
        // children of the same parent. Deeper widgets have other origins and are left out, as are
        // hidden ones, which cover nothing.
        for (QWidget* const other : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == label || !other->isVisible())
                continue;
            EXPECT_FALSE(other->geometry().intersects(shown))
                << other->objectName().toStdString() << " at " << size.width() << "x" << size.height();
        }
        // And its text fits.
        EXPECT_GE(shown.height(), label->fontMetrics().height());
    }
}

TEST_F(IOPanesTest, TheMotorShowsValuesWithoutSendingThemAndSendsTheUsersMoves)
{
    auto motor = open<Ctrl_Motor>("lab_esp", "motor", 8205);
    // No value is known before the device reports one, so the label stays empty instead of
    // claiming 0.
    EXPECT_EQ(motor->fldCh1()->Text(), QString());
    motor->Slider1()->Value(-40);
    ASSERT_EQ(sentCommands(), QStringList{"setSpeed"});
    EXPECT_EQ(motor->fldCh2()->Text(), QStringLiteral("-40"));
    EXPECT_EQ(onReceive(*root->sent[0].copy), "{me.result = drv.motor.setSpeed(1,-40);}");
    // Unlike the messages of the digital and analog outputs, this one has no "driver" entry; the
    // name stands in the script alone.
    EXPECT_EQ(sentText(*root->sent[0].copy, "driver"), QStringLiteral("<none>"));

    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant(QStringLiteral("channel0")), ravik::Variant(30));
    values->Value(ravik::Variant(QStringLiteral("enabled")), ravik::Variant(true));
    motor->Update(values);
    EXPECT_EQ(motor->Slider0()->Value(), 30);
    EXPECT_EQ(motor->fldCh1()->Text(), QStringLiteral("30"));
    EXPECT_TRUE(motor->fldEnabled()->Value());
    // The update had no "channel1", and a missing key leaves its slider as the user set it.
    EXPECT_EQ(motor->Slider1()->Value(), -40);
    // Still just the message of the user's move: setting Slider0 to 30 from the device's values
    // must not send a setSpeed(0,30) back.
    EXPECT_EQ(root->sent.size(), 1u);
    // The flag marks moves made by the pane itself. If it stayed set after an update, the user's
    // next moves would be shown but not sent.
    EXPECT_FALSE(motor->isSetControl);

    // Channel values are rounded to the nearest whole number: 12.6 shows as 13.
    values->Value(ravik::Variant(QStringLiteral("channel1")), ravik::Variant(12.6));
    motor->Update(values);
    EXPECT_EQ(motor->fldCh2()->Text(), QStringLiteral("13"));
    // A reply of another shape changes nothing.
    motor->MessageReceived(reply(0, "setSpeed", {{"result", RI20::Value::OK()}}));
    EXPECT_EQ(motor->fldCh2()->Text(), QStringLiteral("13"));

    // A value that is no number ends the show, and the flag is clear again.
    values->Value(ravik::Variant(QStringLiteral("channel0")), ravik::Variant(QStringLiteral("fast")));
    // BoxData_Show is called directly so that the exception reaches the test. The flag has to be
    // cleared on this way out too, and the move below proves it by sending the second message.
    EXPECT_ANY_THROW(motor->BoxData_Show(values));
    EXPECT_FALSE(motor->isSetControl);
    motor->Slider0()->Value(5);
    EXPECT_EQ(root->sent.size(), 2u);
}

// Values that keep coming in leave a thumb the user holds under the hand;
// let go, it follows them again.
TEST_F(IOPanesTest, TheMotorsHeldThumbStaysWhileValuesComeIn)
{
    auto motor = open<Ctrl_Motor>("lab_esp", "motor", 8205);
    // Reaches through to the Qt slider, because setSliderDown imitates a held thumb without any
    // mouse events.
    auto* const thumb = static_cast<QSlider*>(motor->Slider0()->widget());
    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant(QStringLiteral("channel0")), ravik::Variant(30));
    thumb->setSliderDown(true);
    ASSERT_TRUE(motor->Slider0()->IsHeld());
    motor->Refresh(values);
    // Only the thumb waits for the user. The label already shows the device's 30, so the two may
    // differ while the thumb is held.
    EXPECT_EQ(motor->Slider0()->Value(), 0);
    EXPECT_EQ(motor->fldCh1()->Text(), QStringLiteral("30"));
    thumb->setSliderDown(false);
    motor->Refresh(values);
    EXPECT_EQ(motor->Slider0()->Value(), 30);
}

TEST_F(IOPanesTest, TheGaugePointsAtTheReadingOnTheScaleOfTheDriversSetting)
{
    auto const navy = ravik::Color(0x000080);
    // Reads from the picture the gauge was drawn into, so these checks work without showing the
    // window.
    auto pixel = [](Ctrl_AnalogIn& pane, int x, int y) { return pane.Canvas1()->Backdrop()->RGBSurface()->Pixel(x, y); };
    auto gauge = open<Ctrl_AnalogIn>("lab_esp", "ain", 8198);
    ASSERT_TRUE(gauge->Canvas1()->Backdrop());
    EXPECT_EQ(gauge->Canvas1()->Backdrop()->Width(), 230);
    // Half way down the bar, a height at which the pointer's colour can be told from the bar's.
    // The check below finds the pointer at the left end, where it stands before a reading.
    int const y = AnalogGauge::BarTop + AnalogGauge::BarHeight / 2;
    EXPECT_EQ(pixel(*gauge, AnalogGauge::BarLeft, y), navy);

    struct Case {
        char const* name;
        bool millivolts;
        int expectedX;
    };
    // The bar starts at 15 and is 180 wide. Raw: 180 * 2000 / 4095 is 87.9, which integer division
    // cuts to 87, so the + 1 gives the rounded 88 and x = 103. Millivolts: 180 * 2000 / 3300 is
    // 109.09, so 109 and x = 124. The same reading lands in two places depending on the scale.
    for (Case const& c : {Case{"raw", false, 15 + 180 * 2000 / 4095 + 1}, Case{"millivolts", true, 15 + 180 * 2000 / 3300}}) {
        SCOPED_TRACE(c.name);
        // Sets the driver's mVolts in the desktop's copy of the remote device. It comes before
        // Update, which draws with the scale that holds at that time.
        mirror("lab_esp", {"drv", "ain", "cfg", "mVolts"}, c.millivolts);
        auto reading = std::make_shared<ravik::Dictionary>();
        reading->Value(ravik::Variant(QStringLiteral("value")), ravik::Variant(2000));
        gauge->Update(reading);
        EXPECT_EQ(gauge->value, 2000);
        EXPECT_EQ(gauge->speed, 0);
        EXPECT_EQ(AnalogGauge::PointerX(2000, c.millivolts), c.expectedX);
        EXPECT_EQ(pixel(*gauge, c.expectedX, y), navy);
        // The old pointer must be gone from the left end, and the new one must be narrow: six
        // pixels to its right the bar has its own colour again.
        EXPECT_NE(pixel(*gauge, AnalogGauge::BarLeft, y), navy);
        EXPECT_NE(pixel(*gauge, c.expectedX + 6, y), navy);
    }

    // On the local engine the driver's own setting counts.
    auto stub = qvtest::installStubDriver(*qv2core::System::sys, "ain", "adc", 8198);
    stub->member("cfg")["mVolts"] = true;
    auto local = open<Ctrl_AnalogIn>(Globals::deviceDefault(), "ain", 8198);
    EXPECT_TRUE(local->Millivolts());
    // Changed without reopening the pane: Millivolts() looks the setting up on each call and keeps
    // no copy.
    stub->member("cfg")["mVolts"] = false;
    EXPECT_FALSE(local->Millivolts());

    // A reply to "update" reads the same way; others change nothing.
    gauge->MessageReceived(reply(0, "update", {{"result", map({{"value", value(std::int64_t(512))}})}}));
    EXPECT_EQ(gauge->value, 512);
    // A different command with a result of the same shape: the gauge goes by the command's name,
    // so the 9 is not taken for a reading.
    gauge->MessageReceived(reply(0, "scan", {{"result", map({{"value", value(std::int64_t(9))}})}}));
    EXPECT_EQ(gauge->value, 512);

    // Painting draws the gauge without installing a new backdrop.
    window->Show();
    std::shared_ptr<ravik::Picture> const backdrop = gauge->Canvas1()->Backdrop();
    // grab() makes the widget paint itself into a pixmap, which runs the drawing code without
    // waiting for the screen.
    QImage const painted = gauge->Canvas1()->widget()->grab().toImage();
    EXPECT_EQ(gauge->Canvas1()->Backdrop(), backdrop);
    // The last case of the loop left mVolts on, so 512 is placed on the millivolt scale.
    EXPECT_EQ(QColor(painted.pixel(AnalogGauge::PointerX(512, true), y)), QColor(0, 0, 0x80));
}

TEST_F(IOPanesTest, OnTheLocalEngineInAnyLetterCaseTheCallsRunAtOnceOnItsDrivers)
{
    qvtest::installStubDriver(*qv2core::System::sys, "pin", "dio", 8194);
    qvtest::installStubDriver(*qv2core::System::sys, "aout", "dac", 8203);
    // The name in capitals must still be recognised as the local engine; otherwise the calls would
    // leave as messages and root->sent would not be empty.
    QString const device = Globals::deviceDefault().toUpper();
    auto pin = open<Ctrl_DigitalIO>(device, "pin", 8194);
    // An empty dictionary gives the list a known start of no rows, against which the two row
    // counts below are checked.
    pin->BoxData_Show(std::make_shared<ravik::Dictionary>());
    pin->btnOff()->Press();
    pin->btnToggle()->Press();
    auto out = open<Ctrl_AnalogOut>(device, "aout", 8203);
    out->Slider1()->Value(700);
    EXPECT_TRUE(root->sent.empty());
    // The text lists the calls in the order of the presses and shows that each ran once.
    EXPECT_EQ(calls("pin"), "(\"off()\",\"toggle()\")");
    EXPECT_EQ(calls("aout"), "(\"writeValue(700)\")");
    EXPECT_EQ(pin->BoxData()->RowCount(), 0);

    // A call that fails shows nothing in the pane and goes to the log.
    Globals::qvGlobals->Subscript(rvk::Variant(":drv.pin.var.fault"), text("pin busy"));
    pin->btnOn()->Press();
    EXPECT_TRUE(root->sent.empty());
    EXPECT_EQ(pin->BoxData()->RowCount(), 0);
    // The log window is the application's shared one, reached through Implicit, and may hold
    // earlier lines. The test therefore looks for its two pieces, the call and the reason, instead
    // of comparing the whole text.
    QString const log = ravik::DesktopWindow::Implicit<winLog>()->fldAppLog()->Text();
    EXPECT_TRUE(log.contains(QStringLiteral("pin: drv.pin.on() failed")) && log.contains(QStringLiteral("pin busy")))
        << log.toStdString();
}
