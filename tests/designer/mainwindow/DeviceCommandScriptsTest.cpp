// The messages the device and driver menus send, as built, over the
// in-process engine with sends captured: their commands, scripts and
// addresses, and what keeps outside text out of the scripts.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/Commands.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSleep.h"
#include "designer/dialogs/winText.h"
#include "designer/mainwindow/ConfigDump.h"
#include "engine/system/Message.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/DeviceSideFixture.h"

#include <functional>

namespace {

QString commandScriptText(RI20::Value& message, char const* key)
{
    if (!message.Contains(rvk::Variant(key)))
        return QStringLiteral("<none>");
    return QString::fromStdString(static_cast<std::string>(message.Subscript(rvk::Variant(key))->value()));
}

} // namespace

// The main window with the devices "lab_esp" and "lab_esp2" scanned and the
// driver "led" mirrored on the first.
class DeviceCommandScriptsTest : public DeviceSideTest {
protected:
    DeviceCommandScriptsTest()
    {
        scanned("lab", "esp", "ESP32");
        scanned("lab", "esp2", "ESP32");
        mirroredDriver("lab_esp", "sys", 1, true, true);
        mirroredDriver("lab_esp", "led", 77, true, true);
        window->Init();
        root->sent.clear();
    }
    ~DeviceCommandScriptsTest() override { window->Close(); }

    std::shared_ptr<ravik::DesktopListBox> list(char const* name)
    {
        std::shared_ptr<ravik::DesktopListBox> found;
        window->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (!found && each.Name() == QLatin1String(name))
                found = std::dynamic_pointer_cast<ravik::DesktopListBox>(each.shared_from_this());
        });
        return found;
    }
    // Selects the device's row (which asks it for its configuration) and
    // lists the drivers "led" and "bad name"; nothing sent is kept.
    void selectRow(QString const& device)
    {
        auto devices = list("BoxDevices");
        devices->SelectedRowIndex(-1);
        devices->RemoveAllRows();
        devices->AddRow(QStringList{QStringLiteral("home_desktop")});
        devices->AddRow(QStringList{device});
        devices->SelectedRowIndex(1);
        auto drivers = list("BoxDriver");
        drivers->RemoveAllRows();
        drivers->AddRow(QStringList{QStringLiteral("led")});
        drivers->AddRow(QStringList{QStringLiteral("bad name")});
        root->sent.clear();
    }
    void chooseDevice(QString const& caption)
    {
        ravik::DesktopMenuItem item(caption);
        window->BoxDevices_ContextualMenuItemSelected(*list("BoxDevices"), item);
    }
    void chooseDriver(QString const& driver, QString const& caption)
    {
        auto drivers = list("BoxDriver");
        for (int row = 0; row < drivers->RowCount(); ++row) {
            if (drivers->CellTextAt(row, 0) == driver)
                drivers->SelectedRowIndex(row);
        }
        root->sent.clear();
        ravik::DesktopMenuItem item(caption);
        window->BoxDriver_ContextualMenuItemSelected(*drivers, item);
    }
    RI20::Value& sent(std::size_t index = 0) { return *root->sent.at(index).copy; }

    std::shared_ptr<winQVDesigner> window = std::make_shared<winQVDesigner>();
};

TEST_F(DeviceCommandScriptsTest, DeviceMenuCommandsSendTheirScriptsToTheRowsDevice)
{
    struct Case {
        char const* caption;
        std::function<void()> dialog; // acts the user's part, when the entry asks
        QString cmd;
        QString onReceive;  // contained in the script
        QString onResponse; // contained in the script; empty: none
    };
    auto sleepOneDay = [] {
        ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& dialog) {
            auto& sleep = dynamic_cast<winSleep&>(dialog);
            sleep.fldDay()->Text(QStringLiteral("1"));
            sleep.btnOK()->Press();
        });
    };
    for (Case const& c :
         {Case{"Deep Sleep", sleepOneDay, "DeepSleep", "drv.sys.deepSleep(86400000)", {}},
          Case{"160MHz", {}, "Speed", "drv.sys.setSpeed(160)", "lib.val.isError(me.result)"},
          Case{"Driver Config", {}, "DriverConfig", "lib.val.toJSON(helper,true,false)", {}},
          // Last: a restart forgets the device's mirror.
          Case{"Reset", {}, "Reset", "me.result = drv.sys.reset()", {}}}) {
        SCOPED_TRACE(c.caption);
        selectRow(QStringLiteral("lab_esp"));
        if (c.dialog)
            c.dialog();
        chooseDevice(QString::fromLatin1(c.caption));
        ASSERT_EQ(root->sent.size(), 1u);
        EXPECT_EQ(commandScriptText(sent(), "cmd"), c.cmd);
        if (c.cmd == QLatin1String("DriverConfig")) {
            EXPECT_EQ(commandScriptText(sent(), "device"), QStringLiteral("lab_esp"));
        }
        EXPECT_EQ(commandScriptText(sent(), ":receiver.device"), QStringLiteral("esp"));
        EXPECT_EQ(commandScriptText(sent(), ":receiver.user"), QStringLiteral("anna"));
        EXPECT_TRUE(commandScriptText(sent(), "onReceive").contains(c.onReceive))
            << commandScriptText(sent(), "onReceive").toStdString();
        if (!c.onResponse.isEmpty()) {
            EXPECT_TRUE(commandScriptText(sent(), "onResponse").contains(c.onResponse))
                << commandScriptText(sent(), "onResponse").toStdString();
        }
    }
    EXPECT_EQ(Commands::MirrorValue(QStringLiteral("lab_esp"), {}).Type(), qv2core::V_NONE);
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(DeviceCommandScriptsTest, ASleepTimeThatIsNoNumberSendsNothing)
{
    selectRow(QStringLiteral("lab_esp"));
    for (QString const& answer : {QString(), QStringLiteral("1);drv.sys.reset("), QStringLiteral("-5")}) {
        SCOPED_TRACE(answer.toStdString());
        ravik::Dialogs::QueueWindowAnswer([answer](ravik::DesktopWindow& dialog) {
            dialog.Close();
            Globals_lib::dState = answer;
        });
        chooseDevice(QStringLiteral("Deep Sleep"));
        EXPECT_TRUE(root->sent.empty());
    }
}

TEST_F(DeviceCommandScriptsTest, TheLogSwitchNamesTheDesignersOwnTargetAsALiteral)
{
    struct Case {
        char const* name;
        std::string user;
        QString driver;
        QString caption;
        QString script; // empty: nothing sent
    };
    for (Case const& c :
         {Case{"on", "anna", "led", "On", "drv.led.logTo(\"anna.home.designer\",1000)"},
          Case{"off", "anna", "led", "Off", "drv.led.logTo(\"anna.home.off\",0)"},
          Case{"a quote in the user", "an\"na", "led", "On", "drv.led.logTo(\"an\\\"na.home.designer\",1000)"},
          Case{"a driver name that is no name", "anna", "bad name", "On", {}}}) {
        SCOPED_TRACE(c.name);
        (*qv2core::System::sys)["cfg"]["user"] = c.user;
        selectRow(QStringLiteral("lab_esp"));
        chooseDriver(c.driver, c.caption);
        if (c.script.isEmpty()) {
            EXPECT_TRUE(root->sent.empty());
            continue;
        }
        ASSERT_EQ(root->sent.size(), 1u);
        EXPECT_EQ(commandScriptText(sent(), "cmd"), QStringLiteral("LogOn"));
        EXPECT_EQ(commandScriptText(sent(), ":receiver.device"), QStringLiteral("esp"));
        EXPECT_TRUE(commandScriptText(sent(), "onReceive").contains(c.script))
            << commandScriptText(sent(), "onReceive").toStdString();
    }
}

TEST_F(DeviceCommandScriptsTest, RemoveAndRenameReuseTheStoredMessageForEachDevice)
{
    auto confirm = [] {
        ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& dialog) {
            dynamic_cast<winMsg&>(dialog).btnOk()->Press();
        });
    };
    auto rename = [] {
        ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& dialog) {
            auto& ask = dynamic_cast<winAsk&>(dialog);
            ask.fldAnswer()->Text(QStringLiteral("lamp"));
            ask.btnOK()->Press();
        });
    };
    struct Case {
        char const* caption;
        std::function<void()> dialog;
        QString cmd;
        char const* field;
        QString value;
    };
    for (Case const& c : {Case{"Remove", confirm, "DriverRemove", "driver", "led"},
                          Case{"Change Name", rename, "DriverRename", "newName", "lamp"}}) {
        SCOPED_TRACE(c.caption);
        std::vector<CapturingRoot::Sent> both;
        for (char const* device : {"lab_esp", "lab_esp2"}) {
            selectRow(QString::fromLatin1(device));
            c.dialog();
            chooseDriver(QStringLiteral("led"), QString::fromLatin1(c.caption));
            ASSERT_EQ(root->sent.size(), 1u);
            both.push_back(root->sent.back());
        }
        EXPECT_EQ(RI20::gClassData<qv2core::Message>(both[0].message.get()),
                  RI20::gClassData<qv2core::Message>(both[1].message.get()));
        EXPECT_EQ(commandScriptText(*both[0].copy, ":receiver.device"), QStringLiteral("esp"));
        EXPECT_EQ(commandScriptText(*both[1].copy, ":receiver.device"), QStringLiteral("esp2"));
        for (auto const& each : both) {
            EXPECT_EQ(commandScriptText(*each.copy, "cmd"), c.cmd);
            EXPECT_EQ(commandScriptText(*each.copy, c.field), c.value);
        }
    }
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(DeviceCommandScriptsTest, DriverCommandsWithoutASelectedDeviceDoNothing)
{
    list("BoxDevices")->SelectedRowIndex(-1);
    auto drivers = list("BoxDriver");
    drivers->AddRow(QStringList{QStringLiteral("led")});
    drivers->SelectedRowIndex(0);
    for (char const* caption : {"Change Name", "Remove", "On", "Off", "Get Config", "Messenger"}) {
        SCOPED_TRACE(caption);
        ravik::DesktopMenuItem item(QString::fromLatin1(caption));
        window->BoxDriver_ContextualMenuItemSelected(*drivers, item);
        ravik::DesktopMenuItem base;
        window->BoxDriver_ConstructContextualMenu(*drivers, base, 0, 0);
        EXPECT_EQ(base.Count(), 0);
    }
    EXPECT_TRUE(root->sent.empty());
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

TEST_F(DeviceCommandScriptsTest, TheConfigurationDumpHidesSecretsAtAnyDepthAndRefusesWhatIsNoJson)
{
    std::optional<QString> const dump = ConfigDump::Redacted(QStringLiteral(
        R"({"wifi":{"ssid":"home","password":"Hunter-2","nested":{"apiKey":"k-77"}},"led":{"pin":2}})"));
    ASSERT_TRUE(dump);
    EXPECT_TRUE(dump->contains(QStringLiteral("\"ssid\"")));
    EXPECT_TRUE(dump->contains(QStringLiteral("\"home\"")));
    EXPECT_TRUE(dump->contains(QStringLiteral("\"pin\"")));
    EXPECT_EQ(dump->count(QStringLiteral("\"***\"")), 2);
    EXPECT_FALSE(dump->contains(QStringLiteral("Hunter-2")));
    EXPECT_FALSE(dump->contains(QStringLiteral("k-77")));
    // Indented over several lines, as the device prints it.
    EXPECT_GT(dump->count(QLatin1Char('\n')), 3);
    EXPECT_FALSE(ConfigDump::Redacted(QStringLiteral("{\"password\":\"Hunter-2\"")));

    // A reply that is no JSON opens no window and shows why.
    auto reply = std::make_shared<RI20::Message>();
    auto engineMessage = RI20::gClassData<qv2core::Message>(reply.get());
    engineMessage->setResponseFlag();
    engineMessage->kind = 1;
    auto text = [](char const* value) {
        auto v = std::make_shared<RI20::Value>();
        v->setText(value);
        return v;
    };
    reply->Subscript(rvk::Variant("cmd"), text("DriverConfig"));
    reply->Subscript(rvk::Variant("device"), text("lab_esp"));
    reply->Subscript(rvk::Variant("result"), text("password=Hunter-2"));
    window->MessageReceived(reply);
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_TRUE(ravik::Dialogs::Requests()[0].text.contains(QStringLiteral("no JSON"))) << ravik::Dialogs::Requests()[0].text.toStdString();
    EXPECT_FALSE(ravik::Dialogs::Requests()[0].text.contains(QStringLiteral("Hunter-2")));
}

TEST_F(DeviceCommandScriptsTest, ARestartForgetsTheDeviceByItsKeyNeverByAPathMadeOfIt)
{
    // A key with a dot, beside an entry that a path made of it would reach.
    mirror("odd", {"key_esp", "kept"}, 1LL);
    mirror("odd.key_esp", {"drv", "sys", "cfg", "device"}, std::string("esp"));
    selectRow(QStringLiteral("odd.key_esp"));
    chooseDevice(QStringLiteral("Reset"));
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(commandScriptText(sent(), ":receiver.device"), QStringLiteral("esp"));
    EXPECT_EQ(Commands::MirrorValue(QStringLiteral("odd.key_esp"), {}).Type(), qv2core::V_NONE);
    EXPECT_EQ(Commands::TextOf(Commands::MirrorValue(QStringLiteral("odd"), {"key_esp", "kept"})), QStringLiteral("1"));
    EXPECT_EQ(Commands::MirrorValue(QStringLiteral("lab_esp"), {}).Type(), qv2core::V_MAP);
}
