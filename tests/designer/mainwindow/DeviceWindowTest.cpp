/*
 * Exercises the designer's main window against a mirrored device that exists only as data. A test
 * selects rows, the window's requests pile up in root->sent, and the test builds each reply under
 * a captured id to see what is asked next. Replies enter by one of two ways:
 * root->Event_MessageReceived goes through the engine bridge, where an id that was not asked for
 * changes nothing, while window->MessageReceived goes straight to the command dispatch. Many steps
 * clear root->sent first, so that the list holds just what the next action caused. The mirror and
 * the static answer time are shared state, so their changes outlast the step that made them.
 */
#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/Commands.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/firmware/winUserSwitch.h"
#include "designer/mainwindow/PagePlaceholder.h"
#include "designer/panes/Ctrl_Master.h"
#include "designer/panes/Ctrl_PlugIn.h"
#include "engine/system/Message.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Graphics.h"
#include "tests/designer/mainwindow/DeviceSideFixture.h"
#include "tests/support/Eventually.h"

#include <QImage>
#include <QStringList>

using qv2core::System;

namespace {

QString deviceWindowText(RI20::Value& message, char const* key)
{
    if (!message.Contains(rvk::Variant(key)))
        return QStringLiteral("<none>");
    return QString::fromStdString(static_cast<std::string>(message.Subscript(rvk::Variant(key))->value()));
}

} // namespace

// The main window over the in-process engine with the device "lab_esp"
// scanned and its drivers mirrored; replies are made here and handed to the
// engine bridge as the pump would.
class DeviceWindowTest : public DeviceSideTest {
protected:
    // The order matters. The ScanDevices reply carries no device list, as the rows are read from
    // the mirror, so device and drivers are mirrored before it arrives. Init has to come before
    // the reply because root->sent.back() is the request it left. The final clear lets each test
    // start with no captured request.
    DeviceWindowTest()
    {
        scanned("lab", "esp", "ESP32");
        mirroredDriver("lab_esp", "sys", 1, true, true);
        mirroredDriver("lab_esp", "led", 77, true, true);
        // The one entry of the driver library: type LED under the number 77, the number the led
        // driver above carries too. The load test finds it as its single tile.
        mirror("lab_esp", {"drvList", "LED"}, 77LL);
        window->Init();
        window->MessageReceived(reply(root->sent.back(), "ScanDevices"));
        root->sent.clear();
    }
    // This body runs before the window member and the base fixture are destroyed, so the window
    // closes while the engine and the captured root still exist.
    ~DeviceWindowTest() override { window->Close(); }

    // Walks the window's controls and keeps the first one that has both the name and the type T; a
    // control of that name but another type is passed over. The result is null when none fits, and
    // the accessors below dereference it directly, so their names must exist in the window.
    template <class T>
    std::shared_ptr<T> find(char const* name)
    {
        std::shared_ptr<T> found;
        window->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (!found && each.Name() == QLatin1String(name))
                found = std::dynamic_pointer_cast<T>(each.shared_from_this());
        });
        return found;
    }
    ravik::DesktopListBox& devices() { return *find<ravik::DesktopListBox>("BoxDevices"); }
    ravik::DesktopListBox& drivers() { return *find<ravik::DesktopListBox>("BoxDriver"); }
    PagePlaceholder& page(char const* name) { return *find<PagePlaceholder>(name); }
    Ctrl_Config& config() { return *find<Ctrl_Config>("CtrlConfig"); }
    Ctrl_Events& events() { return *find<Ctrl_Events>("CtrlEvents"); }
    Ctrl_Controls& controls() { return *find<Ctrl_Controls>("CtrlControls"); }
    // The device and driver each page shows: the Config and Event pages
    // and the placeholders of the macro and message pages.
    QString pageDevice(char const* name)
    {
        // The pages keep the name in different ways, some in a field and some behind a method,
        // hence the choice by name. QLatin1String compares the characters; == on two char const*
        // would compare addresses. A name that is none of the four is looked up as a
        // PagePlaceholder.
        if (QLatin1String(name) == QLatin1String("CtrlEvents"))
            return events().deviceName;
        if (QLatin1String(name) == QLatin1String("CtrlMessages"))
            return find<Ctrl_Messages>(name)->deviceName();
        if (QLatin1String(name) == QLatin1String("CtrlMacros"))
            return find<Ctrl_Macros>(name)->deviceName;
        return QLatin1String(name) == QLatin1String("CtrlConfig") ? config().deviceName() : page(name).deviceName();
    }
    QString pageDriver(char const* name)
    {
        if (QLatin1String(name) == QLatin1String("CtrlEvents"))
            return events().driverName;
        if (QLatin1String(name) == QLatin1String("CtrlMessages"))
            return find<Ctrl_Messages>(name)->driverName();
        if (QLatin1String(name) == QLatin1String("CtrlMacros"))
            return find<Ctrl_Macros>(name)->driverName;
        return QLatin1String(name) == QLatin1String("CtrlConfig") ? config().driverName() : page(name).driverName();
    }
    // The panes of the Control page as "<device> <driver>", a "*" after the
    // focused one.
    QStringList panes()
    {
        QStringList shown;
        for (auto const& pane : controls().arrayCtrl)
            shown << pane->deviceName + QLatin1Char(' ') + pane->driverName + (pane->hasFocus ? "*" : "");
        return shown;
    }
    QString status() { return find<ravik::DesktopLabel>("lblInfo")->Text(); }

    // The device's answer to a captured request: same id, response flag,
    // sender lab_esp, and the fields given.
    static std::shared_ptr<RI20::Message> reply(CapturingRoot::Sent const& sent, char const* cmd,
                                                std::initializer_list<std::pair<char const*, rvk::Variant>> fields = {})
    {
        // Just the id of the captured request is used, so tests can pass a Sent with an id and
        // null pointers to forge a reply.
        auto msg = replyWithId(sent.id);
        auto engineMessage = RI20::gClassData<qv2core::Message>(msg.get());
        engineMessage->setResponseFlag();
        // As the engine's intake marks a response to one of its requests.
        engineMessage->kind = 1;
        // The device name is split over two fields: project "lab" and device "esp" together make
        // the "lab_esp" that the lists show.
        msg->Subscript(rvk::Variant(":sender.project"), std::make_shared<RI20::Value>(rvk::Variant("lab")));
        msg->Subscript(rvk::Variant(":sender.device"), std::make_shared<RI20::Value>(rvk::Variant("esp")));
        msg->Subscript(rvk::Variant("cmd"), std::make_shared<RI20::Value>(rvk::Variant(cmd)));
        // The fields take plain Variants only. A test that needs a map or an error as the result
        // adds it to the returned message before handing it over.
        for (auto const& [key, value] : fields)
            msg->Subscript(rvk::Variant(key), std::make_shared<RI20::Value>(value));
        return msg;
    }
    QStringList sentCommands()
    {
        QStringList cmds;
        for (auto const& sent : root->sent)
            cmds.append(deviceWindowText(*sent.copy, "cmd"));
        return cmds;
    }
    // Setting the index is all it takes to start loading. After the constructor row 0 is the local
    // device and row 1 is lab_esp; -1 selects none.
    void selectDevice(int row) { devices().SelectedRowIndex(row); }

    // Created after the base fixture's constructor and before this class's constructor body, so
    // the base's engine and root are in place when the window is built.
    std::shared_ptr<winQVDesigner> window = std::make_shared<winQVDesigner>();
};

TEST_F(DeviceWindowTest, TheScanReplyListsTheDeviceAndTheLocalDeviceLoadsAtOnce)
{
    ASSERT_EQ(devices().RowCount(), 2);
    EXPECT_EQ(devices().CellTextAt(1, 0), QStringLiteral("lab_esp"));
    EXPECT_EQ(status(), QStringLiteral("Present user is anna"));

    selectDevice(0);

    // No event loop runs in this test: the local device's drivers and pages must be complete when
    // the selection returns, without a single request.
    EXPECT_TRUE(root->sent.empty());
    QStringList names;
    for (int row = 0; row < drivers().RowCount(); ++row)
        names.append(drivers().CellTextAt(row, 0));
    EXPECT_TRUE(names.contains(QStringLiteral("sys")));
    // The pages below show sys although no row of the driver list is selected, so the default
    // driver does not come from the list's selection.
    EXPECT_EQ(drivers().SelectedRowIndex(), -1);
    for (char const* name : {"CtrlConfig", "CtrlEvents", "CtrlMacros", "CtrlMessages"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pageDevice(name), QStringLiteral("home_desktop"));
        EXPECT_EQ(pageDriver(name), QStringLiteral("sys"));
    }
    EXPECT_TRUE(panes().contains(QStringLiteral("home_desktop sys*"))) << panes().join(',').toStdString();
    EXPECT_EQ(find<ravik::PagePanel>("PagePanel1")->SelectedPanelIndex(), int(winQVDesigner::PageControl));
}

TEST_F(DeviceWindowTest, ARemoteDeviceLoadsThroughOneRequestPerReply)
{
    struct Case {
        char const* name;
        bool libMirrored;
        QStringList chain;
    };
    // Both cases run on one fixture and the mirrored library entry stays, so the case that has to
    // fetch the library comes first.
    for (Case const& c : {Case{"library fetched", false, {"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}},
                          Case{"library mirrored", true, {"GetConfig", "GetEvents", "GetMacros", "GetMessages", "ReadAll"}}}) {
        SCOPED_TRACE(c.name);
        if (c.libMirrored)
            mirror("lab_esp", {"lib", "x"}, 1LL);
        // Row 1 is still selected when the second case starts. Going through the local device
        // makes selecting it a change again, and whatever was sent until then is dropped.
        selectDevice(0);
        root->sent.clear();
        selectDevice(1);
        // The old device's drivers and page are gone at once, before any answer; the GetConfig
        // reply is what fills the driver list again.
        EXPECT_EQ(drivers().RowCount(), 0);
        EXPECT_EQ(config().deviceName(), QString());

        for (int step = 0; step < c.chain.size(); ++step) {
            // Exactly one new request may follow each reply: at step 0 the list is GetConfig, at
            // step 1 GetConfig and GetEvents, and so on. Asserting stops the test here, so a
            // missing request is not answered with the previous one's id.
            ASSERT_EQ(sentCommands(), c.chain.mid(0, step + 1));
            QString const cmd = c.chain[step];
            auto answer = reply(root->sent.back(), cmd.toLatin1().constData(),
                                {{"driver", rvk::Variant("sys")}, {"driverScan", rvk::Variant(false)}});
            // ReadAll answers with a map of drivers, each holding a map of its values, here led
            // with "on" set to true. The outer key picks the pane and the inner one becomes a row
            // in it.
            if (cmd == QLatin1String("ReadAll")) {
                auto values = std::make_shared<RI20::Value>();
                values->Reset(qv2core::V_MAP);
                values->Subscript(rvk::Variant("on"), std::make_shared<RI20::Value>(rvk::Variant(true)));
                auto result = std::make_shared<RI20::Value>();
                result->Reset(qv2core::V_MAP);
                result->Subscript(rvk::Variant("led"), values);
                answer->Subscript(rvk::Variant("result"), result);
            }
            root->Event_MessageReceived(answer);
        }
        EXPECT_EQ(sentCommands(), c.chain);
        EXPECT_EQ(drivers().RowCount(), 2);
        for (char const* name : {"CtrlConfig", "CtrlEvents", "CtrlMacros", "CtrlMessages"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(pageDevice(name), QStringLiteral("lab_esp"));
        }
        auto const& tiles = find<Ctrl_Plugins>("CtrlPlugins")->arrayPlugins;
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0]->name, QStringLiteral("LED"));
        EXPECT_EQ(panes(), (QStringList{"lab_esp led", "lab_esp sys*"}));
        // The ReadAll answer reached the led pane.
        auto led = std::dynamic_pointer_cast<Ctrl_Master>(controls().arrayCtrl[0]);
        ASSERT_TRUE(led);
        ASSERT_EQ(led->BoxData()->RowCount(), 1);
        EXPECT_EQ(led->BoxData()->CellTextAt(0, 0), QStringLiteral("on"));
        // A boolean value is shown as a check box in column 1, beside its name in column 0.
        EXPECT_TRUE(led->BoxData()->CellCheckBoxValueAt(0, 1));
        EXPECT_FALSE(window->isSilentDevice(QStringLiteral("lab_esp")));
    }
}

TEST_F(DeviceWindowTest, AnErrorReplyEndsTheChainWithTheErrorShown)
{
    selectDevice(1);
    auto answer = reply(root->sent.back(), "GetConfig");
    // The failure travels in the result field of an otherwise ordinary GetConfig answer, under the
    // id the chain is waiting for.
    answer->Subscript(rvk::Variant("result"), RI20::Value::Error(5, "no such driver"));
    root->Event_MessageReceived(answer);

    EXPECT_EQ(sentCommands(), QStringList{"GetConfig"});
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    // The box names the device and the command; the device's text stays as it came.
    EXPECT_EQ(ravik::Dialogs::Requests()[0].text,
              QStringLiteral("Device lab_esp answered GetConfig with an error:\rno such driver"));
    // An error is still an answer, so the device must not be marked as silent.
    EXPECT_FALSE(window->isSilentDevice(QStringLiteral("lab_esp")));
}

TEST_F(DeviceWindowTest, ADeviceThatStopsAnsweringIsMarkedAndItsChainEndsWithAMessage)
{
    // Set before the selection, so that the waits of this chain are short. GetConfig is answered
    // below and GetEvents is left open on purpose.
    winQVDesigner::AnswerTimeoutMs = 30;
    selectDevice(1);
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    ASSERT_EQ(sentCommands(), (QStringList{"GetConfig", "GetEvents"}));
    // A reply to another request of the device (a background load) is not
    // the one the chain waits for.
    root->Event_MessageReceived(reply(root->sent.front(), "GetConfig",
                                      {{"driver", rvk::Variant("led")}, {"driverScan", rvk::Variant(true)}}));

    // The mark is set when a wait runs out, which needs the event loop, so each try runs the
    // pending events before it looks.
    bool const marked = qvtest::eventually([&] {
        qvtest::flushEvents();
        return window->isSilentDevice(QStringLiteral("lab_esp"));
    });
    // The answer time is static and outlives this test, so it is put back before the next ASSERT
    // can return from the body.
    winQVDesigner::AnswerTimeoutMs = 10000;

    ASSERT_TRUE(marked);
    EXPECT_EQ(status(), QStringLiteral("Device lab_esp does not answer GetEvents; loading stopped"));
    EXPECT_EQ(sentCommands(), (QStringList{"GetConfig", "GetEvents"}));
    // Calls the paint handler on a scratch image with a colour set beforehand. RGB(1, 2, 3) coming
    // back means the handler left the row's colour alone, while grey 150 means the row is drawn as
    // silent. The handler returns false either way.
    auto const textColour = [&](int row) {
        QImage canvas(20, 20, QImage::Format_ARGB32);
        ravik::Graphics g(canvas);
        g.DrawingColor(ravik::Color::RGB(1, 2, 3));
        EXPECT_FALSE(window->BoxDevices_PaintCellText(devices(), g, row, 0, 0, 0));
        return g.DrawingColor();
    };
    EXPECT_EQ(textColour(1), ravik::Color::RGB(150, 150, 150));
    EXPECT_EQ(textColour(0), ravik::Color::RGB(1, 2, 3));
    // A late answer clears the mark.
    root->Event_MessageReceived(reply(root->sent.back(), "GetEvents"));
    EXPECT_FALSE(window->isSilentDevice(QStringLiteral("lab_esp")));
    EXPECT_EQ(textColour(1), ravik::Color::RGB(1, 2, 3));
}

TEST_F(DeviceWindowTest, ARestartEndsTheDevicesLoadingAndItsLateRepliesAskNothingMore)
{
    winQVDesigner::AnswerTimeoutMs = 30;
    selectDevice(1);
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    ASSERT_EQ(sentCommands(), (QStringList{"GetConfig", "GetEvents"}));
    // Copied by value, because the Reset sent below becomes the new back() and the late reply
    // further down needs the id of GetEvents.
    CapturingRoot::Sent const getEvents = root->sent.back();
    // The choice has to be queued before the menu opens, as the menu takes its answer from there.
    ravik::Dialogs::QueueChoice(QStringLiteral("Reset"));
    ASSERT_TRUE(devices().ShowContextualMenu(5, 5));
    ASSERT_EQ(sentCommands(), (QStringList{"GetConfig", "GetEvents", "Reset"}));

    // Runs the events until a timer well past the answer time has fired:
    // a wait still running would have ended by then.
    auto pastTheAnswerTime = [] {
        bool fired = false;
        ravik::Timer later;
        later.Action.AddHandler([&fired](ravik::Timer&) { fired = true; });
        // Ten times the 30 ms answer time. The handler writes to a local by reference, which holds
        // because the timer and the flag both live until the wait returns.
        later.Period(300);
        later.RunMode(ravik::Timer::RunModes::Single);
        return qvtest::eventually([&] {
            qvtest::flushEvents();
            return fired;
        });
    };
    ASSERT_TRUE(pastTheAnswerTime());
    // With GetEvents unanswered for that long, a wait still running would have marked the device
    // and changed the status; neither happened, so the reset ended it.
    EXPECT_FALSE(window->isSilentDevice(QStringLiteral("lab_esp")));
    EXPECT_EQ(status(), QStringLiteral("Present user is anna"));

    // The device still answers what it was asked before: the chain does not
    // go on to a device the mirror no longer addresses.
    root->Event_MessageReceived(reply(getEvents, "GetEvents"));
    // Waits a second time with the short answer time still set: a reply that wrongly restarted the
    // chain would show up as another request or as a silent device.
    ASSERT_TRUE(pastTheAnswerTime());
    winQVDesigner::AnswerTimeoutMs = 10000;
    EXPECT_EQ(sentCommands(), (QStringList{"GetConfig", "GetEvents", "Reset"}));
    EXPECT_FALSE(window->isSilentDevice(QStringLiteral("lab_esp")));
    EXPECT_EQ(status(), QStringLiteral("Present user is anna"));
}

TEST_F(DeviceWindowTest, AResponseNobodyAskedForChangesNothing)
{
    selectDevice(1);
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    ASSERT_EQ(sentCommands(), (QStringList{"GetConfig", "GetEvents"}));
    // The last command is recorded when a message reaches the dispatch, so an unchanged value
    // shows that the bridge held the replies back before that point.
    QString const before = window->LastCommand();

    // These are commands the dispatch knows. A GetEvents response that got through, for one, would
    // make the window ask for GetMacros.
    for (char const* cmd : {"GetEvents", "ScanDevices", "DriverRemove", "GetConfig"}) {
        SCOPED_TRACE(cmd);
        // An id 1000 above the newest request lies outside those this test has captured. Nothing
        // is sent in the loop, so each round forges the same id.
        CapturingRoot::Sent unknown{root->sent.back().id + 1000, nullptr, nullptr};
        root->Event_MessageReceived(reply(unknown, cmd, {{"driver", rvk::Variant("sys")}}));
    }

    EXPECT_EQ(sentCommands(), (QStringList{"GetConfig", "GetEvents"}));
    EXPECT_EQ(window->LastCommand(), before);
    EXPECT_EQ(devices().RowCount(), 2);
    EXPECT_EQ(drivers().RowCount(), 2);
}

TEST_F(DeviceWindowTest, NamesThatAreNoPlainNamesAreListedButNotLoaded)
{
    mirror("lab.x", {"drv", "sys", "cfg", "user"}, std::string("anna"));
    // Handed straight to the window, so the made-up id 1 does not matter; the reply makes the list
    // read the mirror again and pick up lab.x.
    window->MessageReceived(reply({1, nullptr, nullptr}, "ScanDevices"));
    // "." sorts before "_".
    ASSERT_EQ(devices().RowCount(), 3);
    ASSERT_EQ(devices().CellTextAt(1, 0), QStringLiteral("lab.x"));

    selectDevice(1);
    EXPECT_TRUE(root->sent.empty());
    EXPECT_EQ(status(), QStringLiteral("Device lab.x has a name that cannot be loaded"));

    // A driver name from the device never reaches the enable script.
    mirroredDriver("lab_esp", "bad name", 5, true, true);
    // lab.x now takes row 1, which moves lab_esp down to row 2.
    selectDevice(2);
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    root->sent.clear();
    // "bad name" sorts before led and sys, so it is the first row.
    int const bad = 0;
    ASSERT_EQ(drivers().CellTextAt(bad, 0), QStringLiteral("bad name"));
    // Setting the box only changes the cell, so the action handler is called by hand as a click
    // would. The selection after it is the second way to reach the driver, and neither may send
    // anything.
    drivers().CellCheckBoxValueAt(bad, 1, false);
    window->BoxDriver_CellAction(drivers(), bad, 1);
    drivers().SelectedRowIndex(bad);
    EXPECT_TRUE(root->sent.empty());
    EXPECT_EQ(status(), QStringLiteral("Driver bad name has a name that cannot be loaded"));
}

TEST_F(DeviceWindowTest, ADefaultUserDeviceIsNotAskedForItsConfiguration)
{
    // The second name shows how loosely the user is matched: "MyDefaultUser" holds "default" only
    // as a part and only when case is ignored, yet it counts as a default user.
    for (char const* user : {"default", "MyDefaultUser"}) {
        SCOPED_TRACE(user);
        mirror("lab_esp", {"drv", "sys", "cfg", "user"}, std::string(user));
        selectDevice(0);
        root->sent.clear();
        // The user data dialog opens with its Restore button; Cancel.
        bool offered = false;
        // Queued before the selection, because the dialog opens and is answered inside that call.
        // A window of another type makes the cast to a reference throw, which fails the test.
        ravik::Dialogs::QueueWindowAnswer([&offered](ravik::DesktopWindow& dialog) {
            auto& userSwitch = dynamic_cast<winUserSwitch&>(dialog);
            offered = userSwitch.btnRestore()->Visible();
            userSwitch.btnCancel()->Press();
        });
        selectDevice(1);
        // Stays false if the dialog did not open at all, so this checks both that it was shown and
        // that its Restore button was visible.
        EXPECT_TRUE(offered);
        EXPECT_TRUE(root->sent.empty());
        EXPECT_EQ(drivers().RowCount(), 0);
    }
}

TEST_F(DeviceWindowTest, SelectingARemoteDriverAsksForItsConfigurationAndLoadsItOnTheReply)
{
    selectDevice(1);
    // Only the first step of the chain is answered, which is enough to list the drivers; the
    // GetEvents it triggers is cleared away below.
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    root->sent.clear();

    drivers().SelectedRowIndex(0);
    ASSERT_EQ(sentCommands(), QStringList{"GetConfig"});
    EXPECT_EQ(deviceWindowText(*root->sent.back().copy, "driver"), QStringLiteral("led"));
    // The selection alone moves no page: Config keeps showing sys until the answer for led
    // arrives.
    EXPECT_EQ(config().driverName(), QStringLiteral("sys"));

    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig",
                                      {{"driver", rvk::Variant("led")}, {"driverScan", rvk::Variant(false)}}));
    for (char const* name : {"CtrlConfig", "CtrlEvents", "CtrlMacros", "CtrlMessages"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pageDriver(name), QStringLiteral("led"));
    }
    // The panes stay the same two in the same order; the load moves just the focus from sys to
    // led.
    EXPECT_EQ(panes(), (QStringList{"lab_esp led*", "lab_esp sys"}));

    // Clearing the selection empties the Config page alone, and the Event page keeps the driver it
    // last showed.
    drivers().SelectedRowIndex(-1);
    EXPECT_EQ(config().driverName(), QString());
    EXPECT_EQ(events().driverName, QStringLiteral("led"));
}

TEST_F(DeviceWindowTest, TheBackgroundWalkAsksForEachUnloadedDriverOnePerTick)
{
    prefs.store->SetBoolean(QStringLiteral("driverScan"), true);
    mirroredDriver("lab_esp", "a", 2, true, true);
    mirroredDriver("lab_esp", "b", 3, true, true);
    // This extra entry under driver b is what makes it count as loaded; a and c are mirrored
    // without one.
    mirror("lab_esp", {"drv", "b", "addEvent"}, 1LL);
    mirroredDriver("lab_esp", "c", 4, true, true);
    selectDevice(1);
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    root->sent.clear();
    // Only an argument for the handler. The test calls each tick itself, so the walk does not
    // depend on time.
    ravik::Timer timer;

    // Rows a, b (loaded), c, led, sys.
    struct Tick {
        QString status;
        QString requested;
    };
    // One tick per row and one to finish. Tick 1 reaches b, which is loaded, so nothing is sent
    // and the status still names a. Tick 4 reaches sys and likewise asks nothing. Tick 5 is past
    // the last row and puts the user text back.
    std::vector<Tick> const ticks = {{"Loading in background driver a", "a"}, {"Loading in background driver a", ""},
                                     {"Loading in background driver c", "c"}, {"Loading in background driver led", "led"},
                                     {"Loading in background driver led", ""}, {"Present user is anna", ""}};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        root->sent.clear();
        window->timerUpdateDriver_Action(timer);
        EXPECT_EQ(status(), ticks[i].status);
        if (ticks[i].requested.isEmpty()) {
            EXPECT_TRUE(root->sent.empty());
            continue;
        }
        ASSERT_EQ(sentCommands(), QStringList{"GetConfig"});
        EXPECT_EQ(deviceWindowText(*root->sent.back().copy, "driver"), ticks[i].requested);
        // Marks the request as part of the background walk; the replies to a load the user started
        // carry false here.
        EXPECT_EQ(deviceWindowText(*root->sent.back().copy, "driverScan"), QStringLiteral("true"));
    }
}

TEST_F(DeviceWindowTest, ASavedConfigurationIsConfirmedAndItsDriverLoadsAgainOnThePageItWasSavedFrom)
{
    struct Case {
        char const* cmd;
        int deviceRow;
        // What the Config page shows when the reply comes.
        char const* shownDevice;
        char const* shownDriver;
        QString status; // empty: unchanged
        QString reloaded; // the driver asked for again; empty: nothing sent
    };
    // The lower-case command must act like the first. With no driver shown, the save is confirmed
    // without a name and nothing is loaded again. GetConfig is no save, and with row -1 no device
    // is selected, so those two leave the status alone.
    for (Case const& c : {Case{"SaveConfig", 1, "lab_esp", "led", "Settings of led saved on device lab_esp", "led"},
                          Case{"saveconfig", 1, "lab_esp", "led", "Settings of led saved on device lab_esp", "led"},
                          Case{"SaveConfig", 1, "", "", "Settings saved on device lab_esp", ""},
                          Case{"GetConfig", 1, "lab_esp", "led", "", ""}, Case{"SaveConfig", -1, "lab_esp", "led", "", ""}}) {
        SCOPED_TRACE(std::string(c.cmd) + " row " + std::to_string(c.deviceRow) + " showing " + c.shownDriver);
        selectDevice(c.deviceRow);
        if (*c.shownDevice)
            config().Init(c.shownDevice, c.shownDriver);
        else
            config().Reset();
        // Selecting the device has itself sent a GetConfig, which must not be mistaken for the
        // reload under test.
        root->sent.clear();
        // A marker text, so that a status left alone can be told from one written again.
        find<ravik::DesktopLabel>("lblInfo")->Text(QStringLiteral("before"));
        auto answer = reply({1, nullptr, nullptr}, c.cmd);
        // The handler returns false in each case, whether it acted on the message or not.
        EXPECT_FALSE(window->CtrlConfig_MessageReceived(config(), answer));
        EXPECT_EQ(status(), c.status.isEmpty() ? QStringLiteral("before") : c.status);
        EXPECT_EQ(sentCommands(), c.reloaded.isEmpty() ? QStringList{} : QStringList{"GetConfig"});
        if (!c.reloaded.isEmpty()) {
            EXPECT_EQ(deviceWindowText(*root->sent.back().copy, "driver"), c.reloaded);
        }
        // The page stays where it was.
        EXPECT_EQ(config().driverName(), QString::fromLatin1(c.shownDriver));
    }
}

TEST_F(DeviceWindowTest, DroppingATileInstallsADriverOfItsTypeUnderTheAnsweredName)
{
    struct Case {
        char const* name;
        int deviceRow;
        std::optional<QString> answer; // nothing: no dialog
        QString installedAs;           // empty: nothing sent
    };
    // The last case shows the length limit: the 16 characters of "Lamp_in_the_hall" are cut to the
    // first 10, "Lamp_in_th".
    for (Case const& c : {Case{"no device", -1, std::nullopt, ""}, Case{"cancelled", 1, QString(), ""},
                          Case{"named", 1, QStringLiteral("lamp"), "lamp"},
                          Case{"long name", 1, QStringLiteral("Lamp_in_the_hall"), "Lamp_in_th"}}) {
        SCOPED_TRACE(c.name);
        selectDevice(c.deviceRow);
        root->sent.clear();
        // The record of dialogs keeps growing over the cases, so each one compares with the count
        // it started from.
        std::size_t const dialogsBefore = ravik::Dialogs::Requests().size();
        // An answer is queued only when the name dialog is expected; in the case without a device
        // it would be left over for the next case's dialog.
        if (c.answer) {
            ravik::Dialogs::QueueWindowAnswer([answer = *c.answer](ravik::DesktopWindow& dialog) {
                auto& ask = dynamic_cast<winAsk&>(dialog);
                ask.fldAnswer()->Text(answer);
                ask.btnOK()->Press();
            });
        }

        window->dropDriverTile(QStringLiteral("LED"), 77);

        ASSERT_GT(ravik::Dialogs::Requests().size(), dialogsBefore);
        if (c.deviceRow < 0) {
            EXPECT_EQ(ravik::Dialogs::Requests().back().text, QStringLiteral("Please select a device first"));
        }
        if (c.installedAs.isEmpty()) {
            EXPECT_TRUE(root->sent.empty());
            continue;
        }
        ASSERT_EQ(sentCommands(), QStringList{"DriverInstall"});
        RI20::Value& sent = *root->sent.back().copy;
        EXPECT_EQ(deviceWindowText(sent, "driverName"), c.installedAs);
        EXPECT_EQ(deviceWindowText(sent, ":receiver.device"), QStringLiteral("esp"));
        // The installation is a script the device runs on receipt. It takes the name from the
        // message's own driverName field, checked above, while the type number 77 is written into
        // the script itself.
        EXPECT_TRUE(deviceWindowText(sent, "onReceive").contains(QStringLiteral("loadDriver(me.driverName,77,true)")));
    }
}

TEST_F(DeviceWindowTest, TheEnabledBoxSwitchesTheDriverOnTheDevice)
{
    selectDevice(1);
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    for (bool const on : {false, true}) {
        SCOPED_TRACE(on);
        root->sent.clear();
        drivers().CellCheckBoxValueAt(0, 1, on);
        // An action in column 0, the name, must send nothing even though the box has just changed;
        // column 1 is the enabled box.
        window->BoxDriver_CellAction(drivers(), 0, 0);
        EXPECT_TRUE(root->sent.empty());
        window->BoxDriver_CellAction(drivers(), 0, 1);
        ASSERT_EQ(sentCommands(), QStringList{"DriverEnable"});
        // Row 0 is led, so switching it off puts drv.led.enabled(false) into the script.
        EXPECT_TRUE(deviceWindowText(*root->sent.back().copy, "onReceive")
                        .contains(QStringLiteral("drv.led.enabled(") + (on ? "true" : "false") + ")"));
    }
}

TEST_F(DeviceWindowTest, TheEnabledBoxOfALocalDriverSwitchesItInTheEngine)
{
    // Added before the selection, because selecting the device is what fills the driver list from
    // the engine.
    auto lamp = engine.addDriver("lamp");
    selectDevice(0);
    int row = -1;
    // The local device has other drivers too, so the row is found by name. It stays -1 when lamp
    // is missing, and the assertion keeps that from being used as an index.
    for (int i = 0; i < drivers().RowCount(); ++i) {
        if (drivers().CellTextAt(i, 0) == QLatin1String("lamp"))
            row = i;
    }
    ASSERT_GE(row, 0);
    for (bool const on : {true, false}) {
        SCOPED_TRACE(on);
        drivers().CellCheckBoxValueAt(row, 1, on);
        window->BoxDriver_CellAction(drivers(), row, 1);
        // Read from the engine's own driver object, so the test sees the real switch and not just
        // the state of the list's cell.
        EXPECT_EQ(static_cast<bool>(lamp->member("var")["enabled"]), on);
    }
    EXPECT_TRUE(root->sent.empty());
}

TEST_F(DeviceWindowTest, TheDispatchMatchesCommandsIgnoringCaseAndOnlyReportsWhenUnasked)
{
    selectDevice(1);
    root->Event_MessageReceived(reply(root->sent.back(), "GetConfig", {{"driver", rvk::Variant("sys")}}));
    ASSERT_EQ(panes(), (QStringList{"lab_esp led", "lab_esp sys*"}));

    // A message a device sent on its own: no response flag.
    auto notice = [](char const* cmd) {
        auto fresh = replyWithId(0);
        fresh->Subscript(rvk::Variant(":sender.project"), std::make_shared<RI20::Value>(rvk::Variant("lab")));
        fresh->Subscript(rvk::Variant(":sender.device"), std::make_shared<RI20::Value>(rvk::Variant("esp")));
        fresh->Subscript(rvk::Variant("cmd"), std::make_shared<RI20::Value>(rvk::Variant(cmd)));
        return fresh;
    };
    struct Case {
        char const* cmd;
        bool response;
        QStringList sent;
    };
    // Handed to the dispatch directly, responses are judged by their flag and command, not by
    // their id. A response carries the chain on whatever its case: getevents leads to GetMacros,
    // GETLIB to ReadAll, and SetUserData to a new scan. The same kinds of command without the flag
    // send nothing.
    for (Case const& c : {Case{"getevents", true, {"GetMacros"}}, Case{"GETLIB", true, {"ReadAll"}},
                          Case{"SetUserData", true, {"ScanDevices"}}, Case{"factoryReset", true, {}},
                          Case{"Read", true, {}}, Case{"GetEvents", false, {}}, Case{"GetConfig", false, {}},
                          Case{"BackUp", false, {}}, Case{"ScanDevices", false, {}}, Case{"setuserdata", false, {}}}) {
        SCOPED_TRACE(std::string(c.cmd) + (c.response ? " response" : " unasked"));
        root->sent.clear();
        auto msg = c.response ? reply({1, nullptr, nullptr}, c.cmd) : notice(c.cmd);
        // Guards the table itself: if the flag were not set as the case says, the checks below
        // would test the wrong path.
        ASSERT_EQ(msg->isResponse(), c.response);
        window->MessageReceived(msg);
        EXPECT_EQ(sentCommands(), c.sent);
        EXPECT_EQ(devices().RowCount(), 2);
        EXPECT_EQ(drivers().RowCount(), 2);
    }

    // An unasked report reaches the panes as a ReadAll reply does.
    auto report = notice("Report");
    auto values = std::make_shared<RI20::Value>();
    values->Reset(qv2core::V_MAP);
    values->Subscript(rvk::Variant("on"), std::make_shared<RI20::Value>(rvk::Variant(true)));
    auto result = std::make_shared<RI20::Value>();
    result->Reset(qv2core::V_MAP);
    result->Subscript(rvk::Variant("led"), values);
    report->Subscript(rvk::Variant("result"), result);
    window->MessageReceived(report);
    // Pane 0 is led, as asserted at the start; no case in the loop selects another device.
    auto led = std::dynamic_pointer_cast<Ctrl_Master>(controls().arrayCtrl[0]);
    ASSERT_TRUE(led);
    ASSERT_EQ(led->BoxData()->RowCount(), 1);
    EXPECT_EQ(led->BoxData()->CellTextAt(0, 0), QStringLiteral("on"));

    // Without a command nothing is read at all.
    root->sent.clear();
    auto bare = replyWithId(0);
    window->MessageReceived(bare);
    // The last command is overwritten with nothing rather than kept from the report before it.
    EXPECT_TRUE(window->LastCommand().isEmpty());
    EXPECT_TRUE(root->sent.empty());
}
