#include "designer/catalogue/ValuePickers.h"

#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "tests/designer/catalogue/CatalogueTreeFixture.h"

#include <QStringList>

namespace {

QStringList pickerRows(ravik::DesktopComboBox const& box)
{
    QStringList rows;
    for (int i = 0; i < box.RowCount(); ++i)
        rows << box.RowTextAt(i);
    return rows;
}

QString const Local = QStringLiteral("me_designer");

// Two mirrored devices, inserted out of alphabetical order, and the local
// engine's own drivers. The tree keeps a map's keys in bytewise order and
// its copies insert them in that order, which the pickers keep.
class ValuePickersTest : public CatalogueTreeTest {
protected:
    void SetUp() override
    {
        put(":dev.lab_lamp.drv.sys.cfg.user", rvk::Variant("ann"));
        put(":dev.lab_lamp.drv.sys.cfg.project", rvk::Variant("lab"));
        put(":dev.lab_lamp.drv.sys.cfg.device", rvk::Variant("lamp"));
        put(":dev.lab_lamp.drv.sys.driverID", rvk::Variant(std::int64_t(8192)));
        put(":dev.lab_lamp.drv.screen.driverID", rvk::Variant(std::int64_t(8255)));
        put(":dev.lab_lamp.drv.screen.var.width", rvk::Variant(std::int64_t(320)));
        put(":dev.lab_lamp.drv.screen.var.height", rvk::Variant(std::int64_t(240)));
        put(":dev.lab_lamp.drv.touch.driverID", rvk::Variant(std::int64_t(8228)));
        put(":dev.lab_lamp.drv.touch.var.x", rvk::Variant(std::int64_t(0)));
        put(":dev.lab_lamp.drv.bare.var.x", rvk::Variant(std::int64_t(1)));
        put(":dev.lab_gate.drv.sys.driverID", rvk::Variant(std::int64_t(8192)));
        put(":drv.sys.cfg.user", rvk::Variant("me"));
        put(":drv.sys.cfg.project", rvk::Variant("home"));
        put(":drv.sys.cfg.device", rvk::Variant("designer"));
        put(":drv.mqtt.LogTo", rvk::Variant("(target)"));
    }
};

TEST_F(ValuePickersTest, MenusListTheKeysOfTheirLevelInTreeOrderThenSeparatorAndCustom)
{
    QStringList const closing = {QStringLiteral("-"), QStringLiteral("Custom")};
    EXPECT_EQ(catalogueMenuTexts(Globals::Menu_Devices(tree)), QStringList({"lab_gate", "lab_lamp"}) + closing);
    EXPECT_EQ(catalogueMenuTexts(Globals::Menu_Drivers(tree, "lab_lamp")), QStringList({"bare", "screen", "sys", "touch"}) + closing);
    auto values = Globals::Menu_DriverValues(tree, "lab_lamp", "screen");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(catalogueMenuTexts(values), QStringList({"height", "width"}) + closing);
    EXPECT_TRUE(values->Text().isEmpty());
    EXPECT_TRUE(values->MenuAt(0)->Tag().IsNull());
}

TEST_F(ValuePickersTest, MissingEntriesFailOrGiveNilAndAreLeftInTheTree)
{
    EXPECT_EQ(Globals::Menu_DriverValues(tree, "lab_gate", "sys"), nullptr);
    EXPECT_THROW(Globals::Menu_Drivers(tree, "lab_ghost"), ravik::NilObjectException);
    // The look-up left the device behind, as every look-up of the tree does.
    EXPECT_TRUE(catalogueMenuTexts(Globals::Menu_Devices(tree)).contains("lab_ghost"));
    EXPECT_THROW(Globals::Menu_Devices(nullptr), ravik::NilObjectException);
    put(":dev.lab_lamp.drv.screen.var", rvk::Variant("not a map"));
    EXPECT_THROW(Globals::Menu_DriverValues(tree, "lab_lamp", "screen"), ravik::IllegalCastException);
}

TEST_F(ValuePickersTest, ThePickersReadTheMirrorAlsoForTheLocalKeyAndTheCopiesReadTheLocalDrivers)
{
    put(":dev.me_designer.drv.mirrored.driverID", rvk::Variant(std::int64_t(1)));
    EXPECT_EQ(catalogueMenuTexts(Globals::Menu_Drivers(tree, Local)).first(), "mirrored");

    auto const receiver = Globals::GetDict_DeviceReceiver(tree, Local, "ME_DESIGNER");
    EXPECT_EQ(receiver->Keys(), std::vector<ravik::Variant>({"user", "project", "device"}));
    EXPECT_EQ(receiver->Value("user").StringValue(), "me");
    EXPECT_EQ(receiver->Value("device").StringValue(), "designer");
    auto const remote = Globals::GetDict_DeviceReceiver(tree, Local, "lab_lamp");
    EXPECT_EQ(remote->Value("project").StringValue(), "lab");
    EXPECT_EQ(Globals::GetDict_DeviceReceiver(tree, Local, "lab_gate")->Value("user").StringValue(), "NIL");

    auto const local = Globals::GetDict_Drivers(tree, Local, "Me_Designer", "mqtt");
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->HasKey("LogTo"));
    auto const mirrored = Globals::GetDict_Drivers(tree, Local, "lab_lamp", "screen");
    ASSERT_NE(mirrored, nullptr);
    auto const var = mirrored->Value("var").ObjectValue<ravik::Dictionary>();
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->Value("width").Int64Value(), 320);
    EXPECT_EQ(Globals::GetDict_Drivers(tree, Local, "lab_lamp", "absent"), nullptr);
}

TEST_F(ValuePickersTest, ComboBoxesAreRefilledAndTheTypeFilterIsASubstringTest)
{
    ravik::DesktopComboBox box;
    box.AddRow("stale");
    Globals::Combo_Devices(box, tree);
    EXPECT_EQ(pickerRows(box), QStringList({"lab_gate", "lab_lamp"}));

    struct Case {
        char const* filter;
        QStringList rows;
    } const cases[] = {
        {"", {"bare", "screen", "sys", "touch"}},
        {"8221, 8255", {"screen"}},
        {"8228", {"touch"}},
        {"81928228", {"sys", "touch"}},
        {"4097", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.filter);
        Globals::Combo_Drivers(box, tree, "lab_lamp", c.filter);
        EXPECT_EQ(pickerRows(box), c.rows);
    }
    EXPECT_THROW(Globals::Combo_Drivers(box, tree, "lab_ghost", ""), ravik::NilObjectException);
    EXPECT_EQ(box.RowCount(), 0);
}

TEST_F(ValuePickersTest, NamesFromOutsideNeverBecomePathsOrMenuEntries)
{
    // A name with dots is one child, not a way into the driver's values.
    EXPECT_EQ(Globals::GetDict_Drivers(tree, Local, "lab_lamp", "screen.var"), nullptr);
    ASSERT_NE(Globals::GetDict_Drivers(tree, Local, "lab_lamp", "screen"), nullptr);
    // A name that the tree would read as a path is not looked up at all, so
    // it leaves nothing behind in the mirror either.
    EXPECT_THROW(Globals::Menu_Drivers(tree, ":x.y"), ravik::NilObjectException);
    EXPECT_EQ(Globals::GetDict_Drivers(tree, Local, ":z", "sys"), nullptr);
    EXPECT_EQ(catalogueMenuTexts(Globals::Menu_Devices(tree)), QStringList({"lab_gate", "lab_lamp", "-", "Custom"}));
    // Keys a device reports are offered only as identifiers: no separator,
    // no script and no path among them.
    put(":dev.lab_lamp.drv.screen.var", std::make_shared<qv2core::RI20::Value>());
    qv2core::PNewValue var = globals()["dev"]["lab_lamp"]["drv"]["screen"]["var"];
    var = qv2core::V_MAP;
    var["ok_name"] = 1;
    var["-"] = 2;
    var["x\");sys.reboot(\""] = 3;
    var["a.b"] = 4;
    EXPECT_EQ(catalogueMenuTexts(Globals::Menu_DriverValues(tree, "lab_lamp", "screen")),
              QStringList({"ok_name", "-", "Custom"}));
}

class EmptyMirrorTest : public CatalogueTreeTest {};

TEST_F(EmptyMirrorTest, AnEmptyDeviceMirrorGivesOnlyTheClosingEntriesAndNoRows)
{
    globals()["dev"] = qv2core::V_MAP;
    EXPECT_EQ(catalogueMenuTexts(Globals::Menu_Devices(tree)), QStringList({"-", "Custom"}));
    ravik::DesktopComboBox box;
    box.AddRow("stale");
    Globals::Combo_Devices(box, tree);
    EXPECT_EQ(box.RowCount(), 0);
}

TEST(DictionaryToContextualTest, NestedTreesBecomeSubmenusTaggedWithTheirParent)
{
    qvtest::qtApp();
    auto inner = std::make_shared<ravik::Dictionary>();
    inner->Value("publish(topic)", QString());
    auto tree = std::make_shared<ravik::Dictionary>();
    tree->Value("delay", QStringLiteral("(1000);"));
    tree->Value("me", inner);
    tree->Value("empty", std::make_shared<ravik::Dictionary>());
    tree->Value("plain", QString());
    tree->Value("nil", ravik::Variant());

    auto root = std::make_shared<ravik::DesktopMenuItem>();
    Globals::DictionaryToContextual(root, tree);
    EXPECT_EQ(catalogueMenuTexts(root), QStringList({"delay(1000);", "me", "empty", "plain", "nil"}));
    auto const me = root->MenuAt(1);
    EXPECT_EQ(catalogueMenuTexts(me), QStringList({"publish(topic)"}));
    EXPECT_EQ(root->MenuAt(2)->Count(), 0);
    // The editors rebuild "me.publish(topic)" by following the tags up.
    EXPECT_EQ(me->MenuAt(0)->Tag().ObjectValue<ravik::DesktopMenuItem>(), me);
    EXPECT_EQ(me->Tag().ObjectValue<ravik::DesktopMenuItem>(), root);
    EXPECT_TRUE(root->Tag().IsNull());
    EXPECT_THROW(Globals::DictionaryToContextual(root, nullptr), ravik::NilObjectException);
}

} // namespace
