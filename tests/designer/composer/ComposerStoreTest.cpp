// Storing on the application's own engine: a driver event in the driver's
// configuration, system data in the home data, both present after the
// application started again; the paths and modes that store nothing; and a
// failed save that is shown instead of reported stored.

#include "tests/designer/composer/ComposerFixture.h"

#include "tests/support/qt/Screenshot.h"

#include <QFileInfo>

namespace {

// The text of the stored value at the plain keys.
QString storedText(QStringList const& keys)
{
    return Commands::TextOf(Commands::TreeValue(keys));
}

void compose(winMessenger& window, QString const& cmd, QString const& path)
{
    window.fldUser()->Text("anna");
    window.fldProject()->Text("lab");
    window.fldDevice()->Text("esp1");
    window.fldCmd()->Text(cmd);
    window.fldOnSend()->Text("home.sent = 1;");
    window.fldOnReceive()->Text("me.result = drv.led.var;");
    window.fldOnResponse()->Text("home.answered = me.result;");
    window.fldMessagePath()->Text(path);
}

} // namespace

TEST_F(ComposerTest, ALocalEventIsStoredInItsDriversConfigurationAndIsThereAfterARestart)
{
    ASSERT_TRUE(started);
    auto window = composer(local(), "mqtt");
    compose(*window, "Hello", ":drv.mqtt.cfg.evtHello");
    std::size_t const shown = shownCount();
    window->btnSaveMessage()->Press();
    EXPECT_EQ(shownSince(shown), "");
    EXPECT_EQ(storedText({"drv", "mqtt", "cfg", "evtHello", "cmd"}), "Hello");

    // Save As stores the same way; the texts of the window at that moment.
    window->fldCmd()->Text("Hello2");
    window->fldOnReceive()->Text({});
    window->btnSaveAs()->Press();
    EXPECT_EQ(storedText({"drv", "mqtt", "cfg", "evtHello", "cmd"}), "Hello2");

    ASSERT_TRUE(restartApp());
    EXPECT_EQ(storedText({"drv", "mqtt", "cfg", "evtHello", "cmd"}), "Hello2");
    EXPECT_EQ(storedText({"drv", "mqtt", "cfg", "evtHello", "receiver", "device"}), "esp1");
    RI20::Value& tree = *Globals::qvGlobals;
    EXPECT_TRUE(tree.Subscript(rvk::Variant(":drv.mqtt.cfg.evtHello.onResponse"))->IsExecutable());
    EXPECT_TRUE(tree.Contains(rvk::Variant(":drv.mqtt.cfg.evtHello.onReceive")));
}

TEST_F(ComposerTest, SystemDataIsStoredInTheHomeDataAndKeptBesideTheStandardMessagesAfterARestart)
{
    ASSERT_TRUE(started);
    QString const dataFile = Globals::folderDesigner->Child("data.dat")->NativePath();
    auto window = composer(local(), "mqtt");
    compose(*window, "Mine", ":home.smsg.user.TEST");
    std::size_t const shown = shownCount();
    window->btnSaveMessage()->Press();
    // Typed in capitals, the entry still lands in the home data.
    window->fldMessagePath()->Text(":HOME.SMSG.user.Loud");
    window->btnSaveAs()->Press();
    EXPECT_EQ(shownSince(shown), "");
    EXPECT_EQ(storedText({"home", "smsg", "user", "TEST", "cmd"}), "Mine");
    EXPECT_EQ(storedText({"home", "smsg", "user", "Loud", "cmd"}), "Mine");
    EXPECT_TRUE(QFileInfo::exists(dataFile));
    // A standard message changed in the home data comes back as it was.
    Globals::qvGlobals->Subscript(rvk::Variant(":home.smsg.GetConfig.driver"),
                                  std::make_shared<RI20::Value>(rvk::Variant("changed")));
    ASSERT_EQ(Commands::RunAt(":drv.sys.saveHome", {})->Type(), qv2core::V_OK) << dataFile.toStdString();

    ASSERT_TRUE(restartApp());
    EXPECT_EQ(storedText({"home", "smsg", "user", "TEST", "cmd"}), "Mine");
    EXPECT_EQ(storedText({"home", "smsg", "user", "TEST", "receiver", "user"}), "anna");
    EXPECT_EQ(storedText({"home", "smsg", "user", "Loud", "cmd"}), "Mine");
    EXPECT_EQ(storedText({"home", "smsg", "GetConfig", "driver"}), "sys");
    EXPECT_EQ(storedText({"home", "smsg", "ScanDevices", "cmd"}), "ScanDevices");

    // Opened again, the stored message fills the window.
    auto reopened = composer(local(), "mqtt");
    reopened->fldMessagePath()->Text(":home.smsg.user.TEST");
    reopened->btnOpenMessage()->Press();
    EXPECT_EQ(reopened->fldCmd()->Text(), "TEST");
    EXPECT_EQ(reopened->fldUser()->Text(), "anna");
    EXPECT_EQ(reopened->fldProject()->Text(), "lab");
    EXPECT_EQ(reopened->fldDevice()->Text(), "esp1");
    EXPECT_TRUE(reopened->fldOnResponse()->Text().contains("home.answered = me.result;"));
    qvtest::flushEvents();
    qvtest::screenshot(reopened->widget(), QStringLiteral("composer-stored-message"));
}

TEST_F(ComposerTest, PathsAndModesThatStoreNothingSaySoAndChangeNothing)
{
    ASSERT_TRUE(started);
    mirroredDevice("anna", "lab", "esp1");
    auto window = composer(local(), "mqtt");
    compose(*window, "Refused", {});
    QStringList const home = keysAt({"home"});
    QStringList const smsg = keysAt({"home", "smsg"});
    QStringList const mqtt = keysAt({"drv", "mqtt", "cfg"});
    QStringList const drivers = keysAt({"drv"});

    struct Case {
        char const* device;
        char const* driver;
        char const* mode;
        char const* path;
        char const* says; // "" for no message at all
    } const cases[] = {
        // A new message stores by its path: anything not below ":home.smsg"
        // is a driver event, kept only in its driver's configuration.
        {"", "mqtt", "New", ":home.sms", "stored below :drv.mqtt.cfg"},
        {"", "mqtt", "New", "", "stored below :drv.mqtt.cfg"},
        {"", "mqtt", "New", ":drv.mqtt.var.x", "stored below :drv.mqtt.cfg"},
        {"", "mqtt", "New", ":drv.udp.cfg.x", "stored below :drv.mqtt.cfg"},
        {"", "mqtt", "New", ":home.smsg", "needs a name below :home.smsg"},
        {"", "ghost", "New", ":drv.ghost.cfg.x", "no driver ghost"},
        {"lab_esp1", "led", "New", ":home.smsg.user.x", "designer's own engine only, not on the device lab_esp1"},
        {"lab_esp1", "led", "New", ":dev.lab_esp1.drv.adc1.cfg.x", "driver led, not of adc1"},
        {"lab_esp1", "led", "New", ":dev.lab_esp1.drv.led.cfg.a;drv.sys.reset()", "no plain name"},
        {"lab_esp1", "led", "New", ":dev.lab_esp1.drv.led.evt.x", "stored below :dev.lab_esp1.drv.led.cfg"},
        {"lab_esp9", "led", "New", ":dev.lab_esp9.drv.led.cfg.x", "The device lab_esp9 is not known"},
        // The data mode checks its path rule before the device.
        {"", "mqtt", "Data", ":home.sms", "Path wrong! e.g.  :home.smsg"},
        {"lab_esp1", "led", "Data", "", "Path wrong! e.g.  :home.smsg"},
        {"lab_esp1", "led", "Data", ":home.smsg.user.x", "designer's own engine only"},
        // Only the modes the window knows store anything.
        {"", "mqtt", "", ":home.smsg.user.x", ""},
        {"", "mqtt", "Other", ":drv.mqtt.cfg.x", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.path);
        QString const device = *c.device ? QString(c.device) : local();
        window->Init_New(device, c.driver);
        window->messageEditType = c.mode;
        window->fldMessagePath()->Text(c.path);
        std::size_t const shown = shownCount();
        window->Cmd_SaveMessage();
        if (*c.says) {
            EXPECT_EQ(shownCount(), shown + 1);
            EXPECT_TRUE(shownSince(shown).contains(c.says)) << shownSince(shown).toStdString();
        } else {
            EXPECT_EQ(shownCount(), shown);
        }
    }
    EXPECT_EQ(keysAt({"home"}), home);
    EXPECT_EQ(keysAt({"home", "smsg"}), smsg);
    EXPECT_EQ(keysAt({"drv", "mqtt", "cfg"}), mqtt);
    EXPECT_EQ(keysAt({"drv"}), drivers);
    EXPECT_EQ(keysAt({"dev"}), QStringList({"lab_esp1"}));
    EXPECT_EQ(Commands::KeysOf(Commands::TreeValue({"home", "smsg"})).contains("user"), false);

    // The mode is compared without letter case.
    window->Init_New(local(), "mqtt");
    window->messageEditType = "event";
    window->fldMessagePath()->Text(":drv.mqtt.cfg.lower");
    window->Cmd_SaveMessage();
    EXPECT_EQ(storedText({"drv", "mqtt", "cfg", "lower", "cmd"}), "Refused");
}

TEST_F(ComposerTest, AFailedSaveIsShownWithItsReason)
{
    ASSERT_TRUE(started);
    QString const folder = Globals::folderDesigner->NativePath();
    auto window = composer(local(), "mqtt");
    compose(*window, "Stuck", ":drv.mqtt.cfg.evtStuck");
    {
        qvtest::Unchangeable locked(folder + "/mqtt.drv");
        if (!locked.active())
            GTEST_SKIP() << "this system cannot make a folder unchangeable";
        std::size_t const shown = shownCount();
        window->btnSaveMessage()->Press();
        EXPECT_TRUE(shownSince(shown).startsWith("The driver mqtt could not save the message:"))
            << shownSince(shown).toStdString();
    }
    {
        qvtest::Unchangeable locked(folder);
        window->fldMessagePath()->Text(":home.smsg.user.Stuck");
        std::size_t const shown = shownCount();
        window->btnSaveMessage()->Press();
        EXPECT_TRUE(shownSince(shown).startsWith("The home data could not be saved:")) << shownSince(shown).toStdString();
    }
}

TEST_F(ComposerTest, WhatASendCarriesEmptyFieldsIncluded)
{
    ASSERT_TRUE(started);
    auto window = composer(local(), "mqtt");
    auto capture = std::make_shared<CapturingRoot>();
    std::shared_ptr<ROZirira> const running = Globals::qvSys;
    Globals::qvSys = capture;
    window->fldCmd()->Text({});
    window->fldOnReceive()->Text(" x = 1; ");
    window->fldDriver()->Text("ignored");
    window->btnSendMessage()->Press();
    window->fldCmd()->Text("Second");
    window->btnSendMessage()->Press();
    Globals::qvSys = running;

    ASSERT_EQ(capture->sent.size(), 2u);
    RI20::Value& first = *capture->sent[0].copy;
    for (char const* field : {":receiver.user", ":receiver.project", ":receiver.device", ":cmd"}) {
        SCOPED_TRACE(field);
        std::shared_ptr<RI20::Value> const sent = first.Subscript(rvk::Variant(field));
        EXPECT_EQ(sent->Type(), qv2core::V_STRING);
        EXPECT_EQ(sent->toText(), "");
    }
    // Every script is there; the empty ones as the engine makes an empty
    // block, the typed one as code of the text as it stands.
    for (char const* script : {"onSend", "onResponse", "onReceive"})
        EXPECT_TRUE(first.Contains(rvk::Variant(script))) << script;
    EXPECT_TRUE(first.Subscript(rvk::Variant("onReceive"))->IsExecutable());
    EXPECT_FALSE(first.Contains(rvk::Variant("driver")));
    EXPECT_EQ(capture->sent[1].copy->Subscript(rvk::Variant("cmd"))->toText(), "Second");
    // Two messages, two ids, both answered to the window.
    EXPECT_NE(capture->sent[0].id, capture->sent[1].id);
    for (auto const& sent : capture->sent)
        EXPECT_EQ(capture->HandlerDict.at(sent.id).lock(), std::dynamic_pointer_cast<MessageHandler>(window));
}
