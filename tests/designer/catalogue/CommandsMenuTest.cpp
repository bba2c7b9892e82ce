#include "designer/catalogue/CommandsMenu.h"

#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "tests/designer/catalogue/CatalogueTreeFixture.h"

#include <QStringList>

namespace {

QString const LocalKey = QStringLiteral("me_designer");

class CommandsMenuTest : public CatalogueTreeTest {
protected:
    // The members of a driver node: functions and macros mixed with a
    // map, a text, a number and a script function element.
    void fillDriver(std::string const& node)
    {
        put(node + ".cfg.inner", function("x"));
        put(node + ".publish", function("topic,payload,qos"));
        put(node + ".ping", function(""));
        put(node + ".blink", macro("(count,delay)"));
        put(node + ".state", rvk::Variant("(looks,callable)"));
        put(node + ".level", rvk::Variant(std::int64_t(3)));
        put(node + ".Zoom", macro("()"));
        put(node + "._reset", function(""));
        put(node + ".alarm", function("when"));
    }
};

TEST_F(CommandsMenuTest, FunctionsAndMacrosInTheNodesOrderAfterTheItemsTheMenuHeld)
{
    fillDriver(":dev.lab_lamp.drv.mqtt");
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>("Read"));
    auto const result = Globals::Menu_CommandsAvailable(menu, tree, LocalKey, "lab_lamp", "mqtt");
    EXPECT_EQ(result, menu);
    // The node's own order: bytewise, so capitals before "_" before small
    // letters; functions and macros mixed.
    EXPECT_EQ(catalogueMenuTexts(menu), QStringList({"Read", "Zoom()", "_reset()", "alarm(when)", "blink(count,delay)",
                                               "ping()", "publish(topic,payload,qos)"}));
    for (int i = 1; i < menu->Count(); ++i)
        EXPECT_TRUE(menu->MenuAt(i)->Tag().IsNull()) << i;
}

TEST_F(CommandsMenuTest, TheLocalDeviceIsReadUnderItsOwnDriversInAnyLetterCase)
{
    fillDriver(":drv.mqtt");
    put(":dev.me_designer.drv.mqtt.mirrorOnly", function(""));
    for (QString const& device : {QStringLiteral("me_designer"), QStringLiteral("ME_Designer")}) {
        auto menu = Globals::Menu_CommandsAvailable(std::make_shared<ravik::DesktopMenuItem>(), tree, LocalKey, device,
                                                    "mqtt");
        EXPECT_TRUE(catalogueMenuTexts(menu).contains("publish(topic,payload,qos)")) << device.toStdString();
        EXPECT_FALSE(catalogueMenuTexts(menu).contains("mirrorOnly()")) << device.toStdString();
    }
}

TEST_F(CommandsMenuTest, MirroredMembersLoseTheirExternMark)
{
    put(":dev.lab_lamp.drv.mqtt.subscribe", mirroredFunction("topic,qos"));
    put(":dev.lab_lamp.drv.mqtt.blink", macro("(count)", true));
    auto menu =
        Globals::Menu_CommandsAvailable(std::make_shared<ravik::DesktopMenuItem>(), tree, LocalKey, "lab_lamp", "mqtt");
    EXPECT_EQ(catalogueMenuTexts(menu), QStringList({"blink(count)", "subscribe(topic,qos)"}));
}

TEST_F(CommandsMenuTest, NoDriverMissingNodesAndUnsafeMembers)
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    Globals::Menu_CommandsAvailable(menu, tree, LocalKey, "lab_ghost", "");
    EXPECT_EQ(catalogueMenuTexts(menu), QStringList({"Please select a driver"}));
    Globals::Menu_CommandsAvailable(menu, tree, LocalKey, "lab_ghost", "mqtt");
    Globals::Menu_CommandsAvailable(menu, tree, LocalKey, ":drv", "mqtt");
    EXPECT_EQ(menu->Count(), 1);
    EXPECT_THROW(Globals::Menu_CommandsAvailable(nullptr, tree, LocalKey, "x", ""), ravik::NilObjectException);

    // The command sender calls the text before "(" and asks for the names
    // inside the brackets: a member name or list that could carry script of
    // its own is not offered.
    put(":dev.lab_lamp.drv.mqtt.fine", function("a,*b"));
    put(":dev.lab_lamp.drv.mqtt.bad", function("a);sys.reboot(\"x"));
    qv2core::PNewValue node = globals()["dev"]["lab_lamp"]["drv"]["mqtt"];
    qv2core::RegisterCopy(node.SMap()["run);reboot("],
                          const_cast<qv2core::PNewValue&>(function("")->value()));
    auto listed =
        Globals::Menu_CommandsAvailable(std::make_shared<ravik::DesktopMenuItem>(), tree, LocalKey, "lab_lamp", "mqtt");
    EXPECT_EQ(catalogueMenuTexts(listed), QStringList({"fine(a,*b)"}));
}

} // namespace
