// The Config page over an engine in this process: which trees its editors
// show, the blank page, a save on the desktop's own engine through the
// driver's setConfig, the message a save to a device sends, and a save
// pressed while a cell of the settings is still open.

#include "designer/panes/Ctrl_Config.h"

#include "designer/panes/ConfigTreeEditor.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/designer/panes/SettingsCells.h"
#include "tests/support/qt/RealInput.h"

#include <QTimer>

namespace {

// A local driver that counts the settings it was given and keeps the last.
class SavedLamp : public qvtest::TestDriver {
public:
    qv2core::PNewValue setConfig(qv2core::PNewValue& params) override
    {
        ++saves;
        received = params["cfgMap"].clone();
        return qvtest::TestDriver::setConfig(params);
    }
    int saves = 0;
    qv2core::PNewValue received;
};

} // namespace

class ConfigPageTest : public PaneSideTest {
protected:
    ConfigPageTest()
    {
        pane->EmbedWithin(*window, 0, 0, 684, 691);
        mirror("lab_esp", {"drv", "led", "cfg", "level"}, 3LL);
        // The mirror holds a secret setting as the device shows it.
        mirror("lab_esp", {"drv", "led", "cfg", "password"}, std::string("***"));
    }
    void save() { pane->btnSaveConfig()->Press(); }
    // The top-level keys of a message, in its order.
    static QStringList keysOf(RI20::Value& message)
    {
        QStringList keys;
        std::shared_ptr<rvk::Array> const names = message.Keys();
        for (std::int64_t i = 0; names && i < names->Count(); ++i)
            keys << QString::fromStdString(names->At(i).StringValue());
        return keys;
    }

    RI20ValueEdit& settingsEditor() { return *pane->BoxConfig().control(); }
    ravik::DesktopListBox& settingsRows() { return *settingsEditor().LBEntries(); }
    int settingRow(QString const& key) { return settingscells::rowOf(settingsEditor(), key); }
    QLineEdit* openCell() { return settingscells::openCell(settingsEditor()); }

    std::shared_ptr<Ctrl_Config> pane = std::make_shared<Ctrl_Config>();
};

TEST_F(ConfigPageTest, InitTitlesTheFramesAndShowsTheDriversSettingsAndVariables)
{
    struct Case {
        char const* device;
        char const* driver;
        char const* settings;
        char const* variables;
    };
    Case const cases[] = {
        {"home_desktop", "sys", ":drv.sys.cfg", ":drv.sys.var"},
        {"HOME_Desktop", "sys", ":drv.sys.cfg", ":drv.sys.var"},
        {"lab_esp", "led", ":dev.lab_esp.drv.led.cfg", ":dev.lab_esp.drv.led.var"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.device);
        pane->Init(c.device, c.driver);
        EXPECT_EQ(pane->deviceName(), QString::fromLatin1(c.device));
        EXPECT_EQ(pane->driverName(), QString::fromLatin1(c.driver));
        EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Configuration for driver ") + c.driver
                                                    + QStringLiteral(" on device ") + c.device);
        EXPECT_EQ(pane->GroupBox2()->Caption(), QString::fromLatin1(c.driver) + QStringLiteral(" Variables"));
        EXPECT_EQ(pane->BoxConfig().rootPath(), QString::fromLatin1(c.settings));
        EXPECT_EQ(pane->BoxVars().rootPath(), QString::fromLatin1(c.variables));
    }
    EXPECT_EQ(static_cast<long long>(pane->BoxConfig().edited()->value()["level"]), 3);

    // Names that are no plain names would become tree paths: the page stays blank.
    for (auto const& [device, driver] : {std::pair{"lab.x", "led"}, std::pair{"lab_esp", "bad name"}}) {
        SCOPED_TRACE(device);
        pane->Init(device, driver);
        EXPECT_EQ(pane->deviceName(), QString());
        EXPECT_EQ(pane->BoxConfig().edited(), nullptr);
    }
}

TEST_F(ConfigPageTest, ResetBlanksThePageAndSaveOnTheBlankPageDoesNothing)
{
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Config"));
    EXPECT_EQ(pane->GroupBox2()->Caption(), QStringLiteral("Variables"));
    save();
    pane->Init("lab_esp", "led");
    pane->Reset();
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Configuration"));
    EXPECT_EQ(pane->GroupBox2()->Caption(), QStringLiteral("Variables"));
    EXPECT_EQ(pane->deviceName(), QString());
    EXPECT_EQ(pane->driverName(), QString());
    EXPECT_EQ(pane->BoxConfig().rootPath(), QString());
    EXPECT_EQ(pane->BoxVars().edited(), nullptr);
    save();
    EXPECT_TRUE(root->sent.empty());
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(ConfigPageTest, ALocalSaveGoesThroughSetConfigAndShowsOnlyAnError)
{
    auto lamp = engine.addDriver<SavedLamp>("lamp");
    lamp->member("cfg")["level"] = 1LL;
    pane->Init("home_desktop", "lamp");
    // The editor changes the driver's live settings in place.
    pane->BoxConfig().edited()->Subscript(rvk::Variant("level"), value(7));
    save();
    EXPECT_EQ(lamp->saves, 1);
    EXPECT_EQ(static_cast<long long>(lamp->member("cfg")["level"]), 7);
    EXPECT_TRUE(root->sent.empty());
    for (auto const& request : ravik::Dialogs::Requests())
        ADD_FAILURE() << request.text.toStdString();

    lamp->member("cfg") = 5LL;
    save();
    EXPECT_EQ(lamp->saves, 2);
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_EQ(ravik::Dialogs::Requests()[0].text,
              QStringLiteral("Saving the settings of driver lamp failed on device home_desktop:\rcfgMap is not a map"));
    EXPECT_TRUE(root->sent.empty());
}

TEST_F(ConfigPageTest, ARemoteSaveSetsExactlySixKeysWithTheSettingsAsTheyWereAtThePress)
{
    pane->Init("lab_esp", "led");
    save();
    ASSERT_EQ(root->sent.size(), 1u);
    CapturingRoot::Sent const& sent = root->sent[0];
    RI20::Value& copy = *sent.copy;
    // The six keys the pane sets, beside the empty send and response
    // scripts every new message has (the empty "onResponse" asks for the
    // reply).
    EXPECT_EQ(keysOf(copy), (QStringList{"cfg", "cmd", "onReceive", "onResponse", "onSend", "receiver"}));
    EXPECT_EQ(copy.Subscript(rvk::Variant("onSend"))->Type(), qv2core::V_NONE);
    EXPECT_EQ(copy.Subscript(rvk::Variant("onResponse"))->Type(), qv2core::V_NONE);
    EXPECT_EQ(keysOf(*copy.Subscript(rvk::Variant("receiver"))), (QStringList{"device", "project", "user"}));
    EXPECT_EQ(sentText(copy, ":receiver.user"), QStringLiteral("anna"));
    EXPECT_EQ(sentText(copy, ":receiver.project"), QStringLiteral("lab"));
    EXPECT_EQ(sentText(copy, ":receiver.device"), QStringLiteral("esp"));
    EXPECT_EQ(sentText(copy, "cmd"), QStringLiteral("SaveConfig"));
    EXPECT_NE(copy.Subscript(rvk::Variant("onReceive"))->toText().find("me.result = drv.led.setConfig(me.cfg)"),
              std::string::npos);
    EXPECT_EQ(sentText(copy, ":cfg.level"), QStringLiteral("3"));
    EXPECT_EQ(sentText(copy, ":cfg.password"), QStringLiteral("***"));
    EXPECT_EQ(root->HandlerDict.at(sent.id).lock().get(), static_cast<MessageHandler*>(pane.get()));

    // An edit after the press does not reach the message on its way.
    pane->BoxConfig().edited()->Subscript(rvk::Variant("level"), value(4));
    EXPECT_EQ(sentText(*sent.message, ":cfg.level"), QStringLiteral("3"));
}

TEST_F(ConfigPageTest, EachSaveIsItsOwnRequestAndEachReplyGoesToTheOwnerByItself)
{
    pane->Init("lab_esp", "led");
    save();
    save();
    ASSERT_EQ(root->sent.size(), 2u);
    ASSERT_NE(root->sent[0].id, root->sent[1].id);
    std::vector<std::uint32_t> replies;
    pane->MessageReceivedEvent.AddHandler([&](Ctrl_Config& from, std::shared_ptr<RI20::Message> reply) {
        EXPECT_EQ(&from, pane.get());
        replies.push_back(reply->ID());
        return true;
    });
    for (auto const& sent : {root->sent[1], root->sent[0]})
        root->Event_MessageReceived(reply(sent.id, "SaveConfig", {{"result", RI20::Value::OK()}}));
    EXPECT_EQ(replies, (std::vector<std::uint32_t>{root->sent[1].id, root->sent[0].id}));

    // A device that refuses: its text is shown, the owner hears nothing.
    root->Event_MessageReceived(reply(root->sent[0].id, "SaveConfig", {{"result", RI20::Value::Error(2, "cfgMap is not a map")}}));
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_EQ(ravik::Dialogs::Requests()[0].text,
              QStringLiteral("Device lab_esp answered SaveConfig with an error:\rcfgMap is not a map"));
    EXPECT_EQ(replies.size(), 2u);
}

TEST_F(ConfigPageTest, ACellStillOpenAtSaveIsWhatTheDriverGetsAndSecretsShowOnlyAsStars)
{
    auto lamp = engine.addDriver<SavedLamp>("lamp");
    lamp->member("cfg")["level"] = 1LL;
    lamp->member("cfg")["password"] = std::string("hunter2");
    // As on a running engine, the live settings hold the secret's mark only.
    lamp->sweepSecrets();
    ASSERT_TRUE(qvtest::activate(window->widget()));

    // What the last save handed over: on the desktop's engine the settings
    // setConfig got, to a device the settings of the message.
    auto const sent = [&](bool local, char const* key) {
        if (local)
            return QString::fromStdString(static_cast<std::string>(lamp->received[key]));
        return root->sent.empty() ? QStringLiteral("<nothing sent>")
                                  : sentText(*root->sent.back().copy, (std::string(":cfg.") + key).c_str());
    };
    for (bool const local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "remote");
        pane->Init(local ? "home_desktop" : "lab_esp", local ? "lamp" : "led");
        // The secret never shows, neither the live driver's nor the mirror's.
        ASSERT_GE(settingRow("password"), 0);
        EXPECT_EQ(settingsRows().CellTextAt(settingRow("password"), 1), QStringLiteral("***"));

        // A secret's cell opens empty; left empty at the save, the secret
        // goes as its mark, which the driver keeps its own secret for.
        ASSERT_TRUE(settingscells::typeInto(settingsEditor(), "password", QString()));
        save();
        EXPECT_EQ(openCell(), nullptr) << "the cell closed for the save";
        EXPECT_EQ(sent(local, "password"), QStringLiteral("***"));
        EXPECT_EQ(settingsRows().CellTextAt(settingRow("password"), 1), QStringLiteral("***"));
        if (local) {
            EXPECT_EQ(lamp->secretSetting("password"), "hunter2");
        }

        ASSERT_TRUE(settingscells::typeInto(settingsEditor(), "level", "42"));
        ASSERT_TRUE(settingscells::typeInto(settingsEditor(), "password", "n3w"));
        ASSERT_NE(openCell(), nullptr);
        save();
        EXPECT_EQ(openCell(), nullptr);
        EXPECT_EQ(sent(local, "level"), QStringLiteral("42"));
        EXPECT_EQ(sent(local, "password"), QStringLiteral("n3w"));
        EXPECT_EQ(settingsRows().CellTextAt(settingRow("password"), 1), QStringLiteral("***"));
        if (local) {
            EXPECT_EQ(lamp->saves, 2);
            EXPECT_EQ(lamp->secretSetting("password"), "n3w");
        }
    }
    EXPECT_EQ(root->sent.size(), 2u);
    for (auto const& request : ravik::Dialogs::Requests())
        ADD_FAILURE() << request.text.toStdString();
}

TEST_F(ConfigPageTest, AShowOrResetThatArrivesWhileTheEditorsListRowsIsTakenUpAfterwards)
{
    // The editors let the event loop run at every row they list: a reply
    // handled then may show another driver or blank the page.
    for (char const* key : {"a", "b", "c"})
        mirror("lab_esp", {"drv", "led", "cfg", key}, 1LL);
    struct Case {
        char const* name;
        std::function<void()> meanwhile;
        QString device;
        QString settings;
    } const cases[] = {
        {"reset", [&] { pane->Reset(); }, QString(), QString()},
        {"another driver", [&] { pane->Init("home_desktop", "sys"); }, "home_desktop", ":drv.sys.cfg"},
        {"reset, then another driver",
         [&] {
             pane->Reset();
             pane->Init("home_desktop", "sys");
         },
         "home_desktop", ":drv.sys.cfg"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pane->Reset();
        bool ran = false;
        QObject const arrival;
        QTimer::singleShot(0, &arrival, [&] {
            ran = true;
            c.meanwhile();
        });
        pane->Init("lab_esp", "led");
        ASSERT_TRUE(ran) << "nothing arrived while the rows were listed";
        EXPECT_EQ(pane->deviceName(), c.device);
        EXPECT_EQ(pane->BoxConfig().rootPath(), c.settings);
        // Exactly the rows of what is shown, none left from the listing
        // that was under way.
        QStringList names;
        for (int row = 0; row < settingsRows().RowCount(); ++row)
            names << settingsRows().CellTextAt(row, 0);
        QStringList keys;
        if (std::shared_ptr<RI20::Value> const shown = pane->BoxConfig().edited()) {
            std::shared_ptr<rvk::Array> const each = shown->Keys();
            for (std::int64_t i = 0; each && i < each->Count(); ++i)
                keys << QString::fromStdString(each->At(i).StringValue());
        }
        EXPECT_EQ(names, keys);
    }
}
