// The generic pane over an engine in this process: what it shows before and
// after updates, how each shape of a command's result fills its one table,
// what its menu sends for a remote device and does for the local one, and
// what a reply to "GetConfig" and an error reply change.

#include "designer/panes/Ctrl_Master.h"

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/ui/IconSet.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/panes/PaneSideFixture.h"

#include <functional>
#include <optional>

namespace {

QStringList genericMenuTexts(ravik::DesktopMenuItem const& menu)
{
    QStringList texts;
    for (int i = 0; i < menu.Count(); ++i)
        texts << menu.MenuAt(i)->Text();
    return texts;
}

} // namespace

class GenericPaneTest : public PaneSideTest {
protected:
    // A pane as the Control page makes it, embedded in an open window.
    std::shared_ptr<Ctrl_Master> open(QString const& device, QString const& driver, std::int64_t id = 8194)
    {
        auto pane = std::make_shared<Ctrl_Master>();
        pane->driverID = id;
        pane->driverType = QStringLiteral("dio");
        pane->deviceName = device;
        pane->driverName = driver;
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    // Chooses an entry of the pane's function menu as the user does, and
    // types the value into the parameter dialog when one is given.
    static void choose(Ctrl_Master& pane, QString const& entry, std::optional<QString> typed = std::nullopt)
    {
        ravik::Dialogs::QueueChoice(entry);
        if (typed) {
            ravik::Dialogs::QueueWindowAnswer([value = *typed](ravik::DesktopWindow& dialog) {
                auto& params = static_cast<winMessageParams&>(dialog);
                params.BoxParam()->CellTextAt(0, 1, value);
                params.btnOK()->Press();
            });
        }
        pane.btnFunctions()->Press();
    }
    static QRect inPane(Ctrl_Master& pane, ravik::DesktopUIControl& control)
    {
        QWidget* widget = control.widget();
        return QRect(widget->mapTo(pane.widget(), QPoint(0, 0)), widget->size());
    }
};

TEST_F(GenericPaneTest, AnOpenedPaneShowsTitleIconTooltipAndAnEmptyListWithHeaders)
{
    auto pane = open("lab_esp", "led");
    EXPECT_EQ(pane->fldName()->Text(), QStringLiteral("led"));
    EXPECT_EQ(pane->fldIcon()->Backdrop(), cap_x16());
    EXPECT_EQ(pane->fldIcon()->Tooltip(), QStringLiteral("dio(8194) \"No description yet (8194)\""));
    EXPECT_EQ(pane->btnFunctions()->Icon(), settings_x16());
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
    EXPECT_EQ(pane->BoxData()->ColumnCount(), 2);
    EXPECT_TRUE(pane->BoxData()->HasHeader());
    EXPECT_EQ(QStringList({pane->BoxData()->HeaderAt(0), pane->BoxData()->HeaderAt(1)}), QStringList({"Param", "Value"}));
    // The frame moved down by 8 pixels; what it holds kept its place.
    EXPECT_EQ(inPane(*pane, *pane->GroupBox1()), QRect(0, 26, 250, 124));
    EXPECT_EQ(inPane(*pane, *pane->BoxData()), QRect(10, 36, 195, 104));
    EXPECT_EQ(inPane(*pane, *pane->btnFunctions()), QRect(211, 36, 32, 22));
    EXPECT_EQ(inPane(*pane, *pane->fldIcon()), QRect(227, 124, 16, 16));
    EXPECT_EQ(genericMenuTexts(*pane->btnFunctions()->Menu()), QStringList({"Read", "-", "Available Commands"}));
    // The pane takes its values only from Update; Read has no handler here.
    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant("x"), ravik::Variant(1));
    pane->Read(values);
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
}

TEST_F(GenericPaneTest, UpdateRestylesTheTitleByTheFocusMarkAndShowsOnlyWhatItIsGiven)
{
    auto pane = open("lab_esp", "led");
    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant("level"), ravik::Variant(3));
    values->Value(ravik::Variant("on"), ravik::Variant(true));

    pane->hasFocus = true;
    pane->Update(values);
    EXPECT_EQ(pane->fldName()->TextColor(), ravik::Color::RGB(255, 0, 0));
    EXPECT_TRUE(pane->fldName()->Bold());
    EXPECT_EQ(rows(*pane->BoxData()), QStringList({"level=3", "on=[x]"}));

    // Losing the mark restyles the title and keeps the rows.
    pane->hasFocus = false;
    pane->Update(nullptr);
    EXPECT_EQ(pane->fldName()->TextColor(), ravik::Color::RGB(0, 0, 0));
    EXPECT_FALSE(pane->fldName()->Bold());
    EXPECT_EQ(rows(*pane->BoxData()), QStringList({"level=3", "on=[x]"}));

    pane->Update(std::make_shared<ravik::Dictionary>());
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
}

// A read's answer fills the list by the shape of its result; a command's
// answer is said on the status line and leaves the rows as they are.
TEST_F(GenericPaneTest, AReadsAnswerFillsTheListByItsShapeAndACommandsAnswerGoesToTheStatusLine)
{
    auto pane = open("lab_esp", "led");
    QStringList said;
    pane->StatusText.AddHandler([&said](QString const& text) { said << text; });
    auto map = [](std::initializer_list<std::pair<char const*, std::shared_ptr<RI20::Value>>> entries) {
        auto m = std::make_shared<RI20::Value>();
        m->Reset(qv2core::V_MAP);
        for (auto const& [key, v] : entries)
            m->Subscript(rvk::Variant(key), v);
        return m;
    };
    struct Case {
        char const* name;
        std::function<std::shared_ptr<RI20::Value>()> result;
        QStringList shown;
        QString answered;
    };
    Case const cases[] = {
        {"map holding a map", [&] { return map({{"inner", map({{"value", value(5)}})}, {"value", value(5)}}); },
         {"inner=", "value=5"}, "led: answer answered {\"inner\":{\"value\":5},\"value\":5}"},
        {"array",
         [&] {
             auto a = std::make_shared<RI20::Value>();
             a->Reset(qv2core::V_ARRAY);
             a->Subscript(rvk::Variant(std::int64_t(0)), value(10));
             a->Subscript(rvk::Variant(std::int64_t(1)), text("a"));
             a->Subscript(rvk::Variant(std::int64_t(2)), value(true));
             return a;
         },
         {"0=10", "1=a", "2=True"}, "led: answer answered [10,\"a\",true]"},
        {"number", [&] { return value(2.5); }, {"result=2.5"}, "led: answer answered 2.5"},
        {"whole floating number", [&] { return value(3.0); }, {"result=3"}, "led: answer answered 3"},
        {"many decimals", [&] { return value(1.234567); }, {"result=1.2346"}, "led: answer answered 1.23457"},
        {"Boolean", [&] { return value(true); }, {"result=[x]"}, "led: answer answered true"},
        {"confirmation", [] { return RI20::Value::OK(); }, {"result=OK"}, "led: answer answered OK"},
        {"a text that reads like script", [&] { return text(":drv.sys.reset()"); }, {"result=:drv.sys.reset()"},
         "led: answer answered :drv.sys.reset()"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pane->MessageReceived(reply(1, "Read", {{"result", c.result()}}));
        EXPECT_EQ(rows(*pane->BoxData()), c.shown);
        pane->MessageReceived(reply(2, "answer", {{"result", c.result()}}));
        EXPECT_EQ(rows(*pane->BoxData()), c.shown);
        ASSERT_FALSE(said.isEmpty());
        EXPECT_EQ(said.takeLast(), c.answered);
    }
    // Only the exact command rebuilds the menu; any other is a command.
    pane->MessageReceived(reply(3, "getconfig", {{"result", value(1)}}));
    EXPECT_EQ(said, QStringList{"led: getconfig answered 1"});
    // A nested map shows its key only; its members are never listed.
    pane->MessageReceived(reply(1, "Read", {{"result", cases[0].result()}}));
    EXPECT_TRUE(pane->BoxData()->RowExpandableAt(0));
    EXPECT_EQ(pane->BoxData()->RowCount(), 2);
}

TEST_F(GenericPaneTest, OnARemoteDeviceTheMenuAsksTheDeviceAndAGetConfigReplyBringsTheCommands)
{
    auto pane = open("lab_esp", "led");
    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant("level"), ravik::Variant(3));
    pane->Update(values);

    choose(*pane, "Read");
    ASSERT_EQ(sentCommands(), QStringList{"Read"});
    EXPECT_EQ(sentText(*root->sent.back().copy, "driver"), QStringLiteral("led"));
    EXPECT_EQ(sentText(*root->sent.back().copy, ":receiver.device"), QStringLiteral("esp"));
    EXPECT_EQ(root->HandlerDict.at(root->sent.back().id).lock().get(), static_cast<MessageHandler*>(pane.get()));

    choose(*pane, "Available Commands");
    ASSERT_EQ(sentCommands(), (QStringList{"Read", "GetConfig"}));
    EXPECT_EQ(sentText(*root->sent.back().copy, "driver"), QStringLiteral("led"));
    EXPECT_EQ(sentText(*root->sent.back().copy, "driverScan"), QStringLiteral("false"));
    EXPECT_FALSE(pane->btnFunctions()->Enabled());

    // The reply's own script stores the driver's functions in the mirror.
    auto function = Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.setConfig"));
    Globals::qvGlobals->Subscript(rvk::Variant(":dev.lab_esp.drv.led.answer"), function);
    root->Event_MessageReceived(reply(root->sent.back().id, "GetConfig", {{"result", value(1)}}));
    EXPECT_TRUE(pane->btnFunctions()->Enabled());
    auto commands = pane->btnFunctions()->Menu()->MenuAt(2);
    EXPECT_EQ(genericMenuTexts(*commands), QStringList{"answer(cfgMap)"});
    EXPECT_EQ(rows(*pane->BoxData()), QStringList{"level=3"});

    // A command's values go into the call as typed, text quotes included.
    choose(*pane, "answer(cfgMap)", QStringLiteral("\"x\""));
    ASSERT_EQ(sentCommands(), (QStringList{"Read", "GetConfig", "answer"}));
    EXPECT_NE(root->sent.back().copy->Subscript(rvk::Variant("onReceive"))->toText().find("me.result = drv.led.answer(\"x\")"),
              std::string::npos)
        << root->sent.back().copy->Subscript(rvk::Variant("onReceive"))->toText();
}

TEST_F(GenericPaneTest, AnErrorReplyIsShownAndChangesNothing)
{
    auto pane = open("lab_esp", "led");
    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant("level"), ravik::Variant(3));
    pane->Update(values);
    choose(*pane, "Available Commands");
    ASSERT_FALSE(pane->btnFunctions()->Enabled());
    std::size_t const boxes = ravik::Dialogs::Requests().size();

    root->Event_MessageReceived(reply(root->sent.back().id, "GetConfig", {{"result", RI20::Value::Error(7, "no such driver")}}));

    ASSERT_EQ(ravik::Dialogs::Requests().size(), boxes + 1);
    EXPECT_EQ(ravik::Dialogs::Requests().back().text, QStringLiteral("Device lab_esp answered GetConfig with an error:\rno such driver"));
    EXPECT_FALSE(pane->btnFunctions()->Enabled());
    EXPECT_EQ(rows(*pane->BoxData()), QStringList{"level=3"});
}

TEST_F(GenericPaneTest, OnTheDesktopsEngineNothingIsSentAndCommandsRunAtOnce)
{
    auto lamp = engine.addDriver("lamp");
    auto pane = open(QStringLiteral("HOME_desktop"), "lamp");
    auto commands = pane->btnFunctions()->Menu()->MenuAt(2);
    EXPECT_TRUE(genericMenuTexts(*commands).contains(QStringLiteral("update()")));

    choose(*pane, "Read");
    // The local driver is read where it lives: the menu is built again from
    // it, nothing is sent and the button stays usable. (The item holds the
    // commands, so it is chosen the way a menu without them would be.)
    auto const before = pane->btnFunctions()->Menu();
    pane->MenuFunctions_Action(*before->MenuAt(2));
    EXPECT_NE(pane->btnFunctions()->Menu(), before);
    EXPECT_TRUE(pane->btnFunctions()->Enabled());
    EXPECT_TRUE(root->sent.empty());

    choose(*pane, "enabled(boolVal)", QStringLiteral("false"));
    EXPECT_TRUE(root->sent.empty());
    // The call runs on the engine's next pass, with no message.
    bool switchedOff = false;
    for (int pass = 0; pass < 50 && !switchedOff; ++pass) {
        engine.system->mainTask();
        switchedOff = !static_cast<bool>(lamp->member("var")["enabled"]);
    }
    EXPECT_TRUE(switchedOff);
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
}

TEST_F(GenericPaneTest, ValuesThatBreakTheCallAreNamedWithTheirReasonAndNothingIsRunOrSent)
{
    auto lamp = engine.addDriver("lamp");
    lamp->enable();
    ASSERT_TRUE(static_cast<bool>(lamp->member("var")["enabled"]));
    auto function = Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.setConfig"));
    Globals::qvGlobals->Subscript(rvk::Variant(":dev.lab_esp.drv.led.answer"), function);
    struct Case {
        char const* device;
        char const* driver;
        char const* entry;
        char const* command;
    };
    for (Case const& c : {Case{"HOME_desktop", "lamp", "enabled(boolVal)", "enabled"},
                          Case{"lab_esp", "led", "answer(cfgMap)", "answer"}}) {
        SCOPED_TRACE(c.device);
        auto pane = open(c.device, c.driver);
        std::size_t const boxes = ravik::Dialogs::Requests().size();
        choose(*pane, c.entry, QStringLiteral("/dev/ttyUSB0"));
        ASSERT_EQ(ravik::Dialogs::Requests().size(), boxes + 3) << "the menu, the dialog and one box";
        EXPECT_EQ(ravik::Dialogs::Requests().back().text,
                  QStringLiteral("The command %1 could not be run: %1(/dev/ttyUSB0) is no valid script (Illegal operator at "
                                 "begin). A text, such as the path of a port, goes in double quotes: \"/dev/ttyUSB0\".")
                      .arg(QLatin1String(c.command)));
        EXPECT_TRUE(root->sent.empty());
        for (int pass = 0; pass < 20; ++pass)
            engine.system->mainTask();
        EXPECT_TRUE(static_cast<bool>(lamp->member("var")["enabled"]));
    }
}

TEST_F(GenericPaneTest, ADriverWhoseNameIsNoPlainNameSendsNoCommand)
{
    mirroredDriver("lab_esp", "bad name", 8194, true, true);
    auto pane = open("lab_esp", "bad name");
    ravik::DesktopMenuItem item(QStringLiteral("answer(kind)"));
    pane->MenuFunctions_Action(item);
    EXPECT_TRUE(root->sent.empty());
}
