// The composer and the device double end to end, offscreen: a composed
// message runs its scripts at both ends, an event stored through a carrier
// is on the device after its restart, and "Get Config" refreshes a
// driver's mirror.

#include "tests/designer/composer/ComposerFixture.h"

#include "designer/core/UIHelpers.h"
#include "tests/designer/mainwindow/LinkedDouble.h"

#include <algorithm>

class ComposerDeviceTest : public ComposerTest {
protected:
    // The composer for the double's driver, addressed to the double.
    std::shared_ptr<winMessenger> composerForDouble(QString const& driver)
    {
        auto window = composer(key(), driver);
        Pop_Select(window->popDeviceOnline().get(), key());
        return window;
    }
    QString key() const { return QString::fromStdString(linked.device->deviceKey()); }
    qvtest::DeviceDouble& device() { return *linked.device; }
    // The ids whose replies go to the window.
    std::vector<std::uint32_t> idsOf(std::shared_ptr<winMessenger> const& window)
    {
        std::vector<std::uint32_t> ids;
        for (auto const& [id, handler] : Globals::qvSys->HandlerDict) {
            // The dictionary holds its handlers weakly, so each is locked before it is compared.
            // The window is cast to MessageHandler so that both sides are pointers of the same
            // type.
            if (handler.lock() == std::dynamic_pointer_cast<MessageHandler>(window))
                ids.push_back(id);
        }
        return ids;
    }

    std::shared_ptr<winQVDesigner> main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    LinkedDouble linked;
};

// Follows one message through its three scripts. The on-send script writes to the home tree on
// this side, the on-receive script runs on the device and sets me.result to 7, and the on-response
// script copies that 7 from the reply into home.composerAnswer.
TEST_F(ComposerDeviceTest, ASentMessageRunsItsScriptsAtBothEndsAndAnErrorReplyShowsOneBox)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(linked.start(*main));
    auto window = composerForDouble("led");
    ASSERT_EQ(window->fldDevice()->Text().toStdString(), device().options().device);
    window->fldCmd()->Text("Blink");
    window->fldOnSend()->Text("home.composerSent = 5;");
    window->fldOnReceive()->Text("drv.led.var.blinks = 3; me.result = 7;");
    window->fldOnResponse()->Text("home.composerAnswer = me.result;");

    // The number of boxes shown so far. The later checks count from here, so boxes from the
    // start-up do not matter.
    std::size_t const shown = shownCount();
    window->btnSendMessage()->Press();
    // The device answers asynchronously, so each effect is waited for rather than read right after
    // the press.
    EXPECT_TRUE(appEventually([&] { return device().commands() == std::vector<std::string>{"Blink"}; }));
    EXPECT_TRUE(appEventually([&] { return device().get(":drv.led.var.blinks") == "3"; }));
    EXPECT_TRUE(appEventually([&] { return Commands::TextOf(Commands::TreeValue({"home", "composerAnswer"})) == "7"; }));
    // Needs no wait of its own: the reply has arrived by now, and the on-send script ran before
    // the message left.
    EXPECT_EQ(Commands::TextOf(Commands::TreeValue({"home", "composerSent"})), "5");
    EXPECT_EQ(shownCount(), shown);

    // A second send is a second message, answered to the same window.
    window->btnSendMessage()->Press();
    EXPECT_TRUE(appEventually([&] { return device().commands().size() == 2; }));
    // An id stays registered after its reply has come, so the count equals the number of messages
    // sent.
    EXPECT_EQ(idsOf(window).size(), 2u);

    // An error answer: exactly one box, with the device's text.
    ASSERT_TRUE(device().setFault({"error", "Blink", 0, 1, "led is busy"}));
    window->btnSendMessage()->Press();
    // Waits for at least one box. That it was exactly one is settled by the count at the end of
    // the test.
    ASSERT_TRUE(appEventually([&] { return shownCount() > shown; }));
    EXPECT_TRUE(shownSince(shown).contains("led is busy")) << shownSince(shown).toStdString();
    // The next answer is a normal one again, and shows nothing.
    window->fldOnResponse()->Text("home.composerAnswer = me.result + 1;");
    // The changed response script turns 7 into 8, so the value cannot be left over from an earlier
    // reply. It also shows that the fault served for one answer only.
    window->btnSendMessage()->Press();
    EXPECT_TRUE(appEventually([&] { return Commands::TextOf(Commands::TreeValue({"home", "composerAnswer"})) == "8"; }));
    // Four sends in all. The one answered with an error counts too, both as a command and as a
    // registered id.
    EXPECT_EQ(device().commands().size(), 4u);
    EXPECT_EQ(shownCount(), shown + 1);
    EXPECT_EQ(idsOf(window).size(), 4u);
}

// Saves a message as an event in the led configuration of the device. The path in the window
// begins with :dev and the device's key, while the device itself knows the same place as
// :drv.led.cfg.evtBlink.
TEST_F(ComposerDeviceTest, AnEventStoredThroughACarrierIsOnTheDeviceAfterItsRestart)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(linked.start(*main));
    auto window = composerForDouble("led");
    window->fldCmd()->Text("Blink");
    window->fldOnReceive()->Text("drv.led.var.blinks = 1;");
    window->fldMessagePath()->Text(QStringLiteral(":dev.%1.drv.led.cfg.evtBlink").arg(key()));

    std::size_t const shown = shownCount();
    window->btnSaveMessage()->Press();
    ASSERT_TRUE(appEventually([&] { return device().get(":drv.led.cfg.evtBlink.cmd") == "Blink"; }));
    std::vector<qvtest::RecordedRequest> const requests = device().requests();
    ASSERT_EQ(requests.size(), 1u);
    // The carrier has no command of its own; the stored message travels in its msg fields. So
    // saving the event does not run Blink on the device.
    EXPECT_EQ(requests[0].cmd, "");
    EXPECT_EQ(requests[0].fields.at("msg.cmd"), "Blink");
    // Has to be seen before the restart below, since the event can only come back if the driver
    // has saved its configuration.
    EXPECT_TRUE(appEventually([&] {
        auto const calls = device().callTexts();
        return std::find(calls.begin(), calls.end(), "led.saveConfig()") != calls.end();
    }));
    EXPECT_EQ(shownCount(), shown);
    // The carrier answers to the window.
    EXPECT_EQ(idsOf(window).size(), 1u);

    ASSERT_TRUE(device().restart());
    EXPECT_EQ(device().get(":drv.led.cfg.evtBlink.cmd"), "Blink");
    // The receiver was not typed in by the test: it comes from the device selected in the window.
    EXPECT_EQ(device().get(":drv.led.cfg.evtBlink.receiver.device"), device().options().device);
    EXPECT_EQ(device().get(":drv.led.cfg.evtBlink.receiver.user"), device().options().user);

    // Paths the device's driver would not keep, or that would carry script
    // of their own, send nothing.
    for (QString const& path : {QStringLiteral(":dev.%1.drv.adc1.cfg.x").arg(key()),
                               QStringLiteral(":dev.%1.drv.led.cfg.x;drv.sys.reset()").arg(key()),
                               QStringLiteral(":dev.%1.drv.led.var.x").arg(key())}) {
        SCOPED_TRACE(path.toStdString());
        window->fldMessagePath()->Text(path);
        // Taken anew for each path, so that each refusal must show one box of its own.
        std::size_t const before = shownCount();
        window->btnSaveAs()->Press();
        // Read without waiting, because the refusal comes up during the press itself.
        EXPECT_EQ(shownCount(), before + 1);
        EXPECT_TRUE(shownSince(before).startsWith("Path wrong!"));
    }
    // Still only the id of the first save, so no refused path registered a handler.
    EXPECT_EQ(idsOf(window).size(), 1u);
}

TEST_F(ComposerDeviceTest, GetConfigRefreshesTheMirrorOfTheDriverInDriverNameElseTheWindows)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(linked.start(*main));
    // Sets the values on the device itself. They differ, 9 for led and 4 for adc1, so the mirrored
    // value tells which driver was fetched.
    ASSERT_EQ(device().run("{drv.led.cfg.level = 9; drv.adc1.cfg.level = 4; return(1);}"), "1");
    auto window = composerForDouble("led");
    // Reads the local mirror of the device, not the device, and gives an empty text while nothing
    // has been fetched.
    auto mirrored = [&](char const* driver) {
        return Commands::TextOf(Commands::MirrorValue(key(), {"drv", driver, "cfg", "level"}));
    };
    // Without this the first case could pass on a value that was mirrored before the menu was
    // used.
    ASSERT_EQ(mirrored("led"), "");

    // An empty driver field falls back to the driver the window was opened for, led. A filled one
    // wins over it.
    struct Case {
        char const* driverField;
        char const* fetched;
        char const* level;
    } const cases[] = {{"", "led", "9"}, {"adc1", "adc1", "4"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fetched);
        // Drops the requests recorded so far, so that the count of one below covers this case
        // alone.
        device().forget();
        window->fldDriver()->Text(c.driverField);
        // The choice must be queued before the menu opens, as the menu takes its answer from
        // there.
        ravik::Dialogs::QueueChoice("Get Config");
        window->fldOnResponse()->ShowContextualMenu(0, 0);
        ASSERT_TRUE(appEventually([&] { return mirrored(c.fetched) == c.level; }));
        std::vector<qvtest::RecordedRequest> const requests = device().requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].cmd, "GetConfig");
        EXPECT_EQ(requests[0].fields.at("driver"), c.fetched);
    }
    // Nothing was appended and no reply handler was registered.
    EXPECT_TRUE(window->fldOnResponse()->Text().isEmpty());
    // Unlike sending or saving a message, which leave an id behind, fetching a configuration adds
    // none for the window.
    EXPECT_TRUE(idsOf(window).empty());
}
