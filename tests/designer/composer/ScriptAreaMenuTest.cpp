// The script areas' context menu: the drivers of the window's device, the
// commands of the receiver's device under each, a call appended at the end
// of the area, and "Get Config" last.

#include "tests/designer/composer/ComposerFixture.h"

#include "ravik/ui/DesktopMenuItem.h"

namespace {

QStringList textsOf(ravik::DesktopMenuItem const& menu)
{
    QStringList texts;
    for (int i = 0; i < menu.Count(); ++i)
        texts << menu.MenuAt(i)->Text();
    return texts;
}

QStringList commandsOf(ravik::DesktopMenuItem const& menu, QString const& driver)
{
    for (int i = 0; i < menu.Count(); ++i) {
        if (menu.MenuAt(i)->Text() == driver)
            return textsOf(*menu.MenuAt(i));
    }
    return {QStringLiteral("<no driver %1>").arg(driver)};
}

} // namespace

TEST_F(ComposerTest, TheMenuListsTheWindowDevicesDriversWithTheReceiversCommands)
{
    ASSERT_TRUE(started);
    seedMirror();
    auto window = composer("lab_esp1", "led");
    QStringList const devices = keysAt({"dev"});

    // The receiver names the window's device.
    window->popDeviceOnline()->SelectedRowIndex(2);
    ASSERT_EQ(window->fldDevice()->Text(), "esp1");
    ravik::DesktopMenuItem menu;
    window->PopContextual_Show(menu);
    // Only plain driver names; "Get Config" last.
    EXPECT_EQ(textsOf(menu), QStringList({"adc1", "led", "sys", "-", "Get Config"}));
    EXPECT_EQ(commandsOf(menu, "led"), QStringList({"blink(count,delay)", "toggle()"}));
    EXPECT_EQ(commandsOf(menu, "adc1"), QStringList({"sample(channel)"}));
    EXPECT_EQ(commandsOf(menu, "sys"), QStringList());

    // The receiver names another device: the same drivers, that device's
    // commands; a device the mirror does not know gives none and is not
    // added to the mirror.
    window->fldProject()->Text("lab");
    window->fldDevice()->Text("esp2");
    ravik::DesktopMenuItem other;
    window->PopContextual_Show(other);
    EXPECT_EQ(textsOf(other), QStringList({"adc1", "led", "sys", "-", "Get Config"}));
    EXPECT_EQ(commandsOf(other, "led"), QStringList());
    window->fldDevice()->Text("ghost");
    ravik::DesktopMenuItem unknown;
    window->PopContextual_Show(unknown);
    EXPECT_EQ(commandsOf(unknown, "led"), QStringList());
    EXPECT_EQ(keysAt({"dev"}), devices);
    EXPECT_EQ(keysAt({"dev", "lab_esp2", "drv"}), QStringList({"relay", "sys"}));

    // The local device: the local engine's drivers and their functions.
    window->Init_New(local(), "mqtt");
    window->popDeviceOnline()->SelectedRowIndex(0);
    ravik::DesktopMenuItem localMenu;
    window->PopContextual_Show(localMenu);
    EXPECT_EQ(textsOf(localMenu), QStringList({"mqtt", "sys", "udp", "usb", "-", "Get Config"}));
    EXPECT_TRUE(commandsOf(localMenu, "mqtt").contains("saveConfig()")) << commandsOf(localMenu, "mqtt").join(' ').toStdString();

    // A device whose driver map is empty: an empty menu, nothing pops up.
    mirroredDevice("anna", "lab", "bare");
    qv2core::System::globalVals["dev"]["lab_bare"]["drv"] = qv2core::PNewValue(qv2core::V_MAP);
    window->Init_New("lab_bare", "led");
    ravik::DesktopMenuItem empty;
    window->PopContextual_Show(empty);
    EXPECT_EQ(empty.Count(), 0);
    std::size_t const asked = shownCount();
    EXPECT_FALSE(window->fldOnSend()->ShowContextualMenu(0, 0));
    EXPECT_EQ(shownCount(), asked);
}

TEST_F(ComposerTest, AChosenCommandIsAppendedAtTheEndWithTheDriverNameField)
{
    ASSERT_TRUE(started);
    seedMirror();
    auto window = composer("lab_esp1", "led");
    window->popDeviceOnline()->SelectedRowIndex(2);
    auto const& area = window->fldOnReceive();
    area->Text("first line\n");
    area->SelectionStart(0);
    area->SelectionLength(5);

    struct Case {
        char const* driverField;
        char const* choice;
        char const* appended;
    } const cases[] = {
        {"led", "blink(count,delay)", "drv.led.blink(count,delay);\n"},
        // The driver part is the field's, not the submenu's.
        {"relay", "sample(channel)", "drv.relay.sample(channel);\n"},
        {"", "toggle()", "drv..toggle();\n"},
        // A driver without commands is itself a choice.
        {"led", "sys", "drv.led.sys;\n"},
    };
    QString expected = area->Text();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.choice);
        window->fldDriver()->Text(c.driverField);
        ravik::Dialogs::QueueChoice(c.choice);
        // The choice counts as not handled, as the window leaves it.
        EXPECT_FALSE(area->ShowContextualMenu(10, 10));
        expected += c.appended;
        EXPECT_EQ(area->Text(), expected);
        // The insertion point follows the call.
        EXPECT_EQ(area->SelectionStart(), expected.size());
        EXPECT_EQ(area->SelectionLength(), 0);
    }
    // The other areas are left alone.
    EXPECT_TRUE(window->fldOnSend()->Text().isEmpty());
    EXPECT_TRUE(window->fldOnResponse()->Text().isEmpty());
}

TEST_F(ComposerTest, GetConfigForTheOwnDeviceSendsNothing)
{
    ASSERT_TRUE(started);
    auto window = composer(local(), "mqtt");
    window->popDeviceOnline()->SelectedRowIndex(0);
    QString const before = QString::fromStdString(Globals::qvGlobals->Subscript(rvk::Variant(":home.smsg.GetConfig"))->toText());
    ravik::Dialogs::QueueChoice("Get Config");
    window->fldOnSend()->ShowContextualMenu(0, 0);
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    // The stored request was not addressed, and the designer did not enter
    // its own mirror.
    EXPECT_EQ(QString::fromStdString(Globals::qvGlobals->Subscript(rvk::Variant(":home.smsg.GetConfig"))->toText()), before);
    EXPECT_TRUE(keysAt({"dev"}).isEmpty());
    EXPECT_TRUE(window->fldOnSend()->Text().isEmpty());
}
