#include "designer/catalogue/AutoDict.h"

#include "ravik/core/Array.h"
#include "ravik/core/Dictionary.h"
#include "ravik/host/QtHost.h"
#include "tests/designer/catalogue/CatalogueTreeFixture.h"

#include <QStringList>

#include <functional>

namespace {

QStringList autoDictKeys(ravik::Dictionary const& dict)
{
    QStringList keys;
    for (ravik::Variant const& key : dict.Keys())
        keys << key.StringValue();
    return keys;
}

QStringList const KeywordKeys = {"for",  "foreach", "while", "dowhile", "if",     "OK",   "NIL",
                                 "true", "false",   "return", "delay",  "wait",   "notify", "func",
                                 "switch", "case",  "default", "continue", "break", "else"};

ravik::Variant functionData(std::string const& params)
{
    auto data = std::make_shared<qv2core::RI20::FunctionData>();
    data->Params = params;
    return ravik::QtHost::fromPlugin(rvk::Variant(std::shared_ptr<rvk::Object>(data)));
}

TEST(AutoDictTest, KeywordTemplatesOnlyAtTheTopAndOnlyWhenAskedFor)
{
    for (auto const& source : {std::shared_ptr<ravik::Dictionary>(), std::make_shared<ravik::Dictionary>()}) {
        auto const with = Globals::CreateAutoDict(source, true);
        EXPECT_EQ(autoDictKeys(*with), KeywordKeys);
        EXPECT_EQ(Globals::CreateAutoDict(source, false)->KeyCount(), 0);
    }
    auto const dict = Globals::CreateAutoDict(nullptr, true);
    struct Case {
        char const* key;
        QString text;
    } const cases[] = {
        {"for", "(i=0,i<1,i+=1)  {\n};"},
        {"foreach", "(d,drv) {\n};"},
        {"if", "(x==0) {\n};"},
        {"OK", ""},
        {"wait", "(\"name\",100);"},
        {"notify", "(\"name\",value);"},
        {"switch", "(x) {\n\tcase (0) x=1;\n\tdefault  x = 2};"},
        {"default", " "},
        {"break", ";"},
        {"else", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(dict->Value(c.key).StringValue(), c.text) << c.key;
    EXPECT_EQ(dict->Value("wait").StringValue().size(), 13);
    EXPECT_EQ(dict->Value("notify").StringValue().size(), 15);
    EXPECT_EQ(dict->Value("else").Type(), ravik::Variant::TypeString);

    auto nested = std::make_shared<ravik::Dictionary>();
    nested->Value("inner", std::make_shared<ravik::Dictionary>());
    auto source = std::make_shared<ravik::Dictionary>();
    source->Value("drv", nested);
    source->Value("return", 5);
    auto const built = Globals::CreateAutoDict(source, true);
    EXPECT_EQ(built->Value("return").StringValue(), "(0);");
    auto const level = built->Value("drv").ObjectValue<ravik::Dictionary>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(autoDictKeys(*level), QStringList({"inner"}));
    EXPECT_EQ(level->Value("inner").ObjectValue<ravik::Dictionary>()->KeyCount(), 0);
    EXPECT_EQ(Globals::CreateAutoDict(source, false)->Value("return").StringValue(), "");
}

TEST(AutoDictTest, CallablesCarryTheirParameterListInTheKey)
{
    qvtest::qtApp();
    struct Case {
        char const* what;
        ravik::Variant value;
        char const* key;
    } const cases[] = {
        {"function", functionData("a,*b"), "k(a,b)"},
        {"function without parameters", functionData(""), "k()"},
        {"mirrored function", functionData("xtern(a,b"), "k(a,b)"},
        {"mirrored without parameters", functionData("XTERN("), "k()"},
        {"mirrored with blank", functionData("xtern (a,b"), "k (a,b)"},
        {"macro text", QStringLiteral("(x)"), "k(x)"},
        {"external macro", QStringLiteral("extern (a,b)"), "k(a,b)"},
        {"external in capitals", QStringLiteral("EXTERN (a,*b)"), "k(a,b)"},
        {"unclosed", QStringLiteral("extern (a"), "k"},
        {"plain text", QStringLiteral("abc"), "k"},
        {"number", 3.5, "k"},
        {"boolean", true, "k"},
        {"nothing", ravik::Variant(), "k"},
        {"array", std::make_shared<ravik::Array>(ravik::Variant::TypeNil), "k"},
        // A list that would put script of its own into the editor.
        {"script in the list", QStringLiteral("(a);sys.reboot(\"x\")"), "k"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = std::make_shared<ravik::Dictionary>();
        source->Value("k", c.value);
        auto const dict = Globals::CreateAutoDict(source, false);
        EXPECT_EQ(autoDictKeys(*dict), QStringList({c.key}));
        EXPECT_EQ(dict->Value(c.key).Type(), ravik::Variant::TypeString);
        EXPECT_EQ(dict->Value(c.key).StringValue(), "");
    }
    auto source = std::make_shared<ravik::Dictionary>();
    source->Value("bad key\");x(", 1);
    source->Value("a.b", 1);
    source->Value("good_1", 1);
    EXPECT_EQ(autoDictKeys(*Globals::CreateAutoDict(source, false)), QStringList({"good_1"}));
}

// The dictionary of a real tree: what the editors build for a driver.
class AutoDictTreeTest : public CatalogueTreeTest {};

TEST_F(AutoDictTreeTest, ADriversTreeGivesItsMembers)
{
    put(":dev.lab_lamp.drv.mqtt.publish", function("topic,*payload"));
    put(":dev.lab_lamp.drv.mqtt.blink", macro("(count)", true));
    put(":dev.lab_lamp.drv.mqtt.subscribe", mirroredFunction("topic"));
    put(":dev.lab_lamp.drv.mqtt.cfg.host", rvk::Variant("broker"));
    auto const copy = ravik::QtHost::fromPlugin(tree->Subscript(rvk::Variant(":dev.lab_lamp.drv.mqtt"))->Val());
    auto const dict = Globals::CreateAutoDict(copy.ObjectValue<ravik::Dictionary>(), false);
    EXPECT_EQ(autoDictKeys(*dict), QStringList({"blink(count)", "cfg", "publish(topic,payload)", "subscribe(topic)"}));
    EXPECT_EQ(autoDictKeys(*dict->Value("cfg").ObjectValue<ravik::Dictionary>()), QStringList({"host"}));

    // Built straight from the tree, the dictionary is the same.
    put(":dev.lab_lamp.drv.mqtt.var.level", rvk::Variant(std::int64_t(3)));
    put(":dev.lab_lamp.drv.mqtt.signature", rvk::Variant("(a,b)"));
    // Names that recur under another driver, one of them no identifier.
    put(":dev.lab_lamp.drv.mqtt.cfg.2nd", rvk::Variant("skipped"));
    put(":dev.lab_lamp.drv.spare.cfg.2nd", rvk::Variant("skipped"));
    put(":dev.lab_lamp.drv.spare.cfg.host", rvk::Variant("other"));
    put(":dev.lab_lamp.drv.spare.publish", function("topic"));
    auto const fromCopy = Globals::CreateAutoDict(
        ravik::QtHost::fromPlugin(tree->Subscript(rvk::Variant(":dev.lab_lamp"))->Val()).ObjectValue<ravik::Dictionary>(), true);
    auto const direct = Globals::CreateAutoDictOf(tree->Subscript(rvk::Variant(":dev.lab_lamp"))->value(), true);
    std::function<void(ravik::Dictionary const&, ravik::Dictionary const&)> same = [&](ravik::Dictionary const& a,
                                                                                       ravik::Dictionary const& b) {
        ASSERT_EQ(autoDictKeys(a), autoDictKeys(b));
        for (ravik::Variant const& key : a.Keys()) {
            ravik::Variant const left = a.Value(key);
            ravik::Variant const right = b.Value(key);
            ASSERT_EQ(left.IsA<ravik::Dictionary>(), right.IsA<ravik::Dictionary>()) << key.StringValue().toStdString();
            if (left.IsA<ravik::Dictionary>())
                same(*left.ObjectValue<ravik::Dictionary>(), *right.ObjectValue<ravik::Dictionary>());
            else
                EXPECT_EQ(left.StringValue(), right.StringValue());
        }
    };
    same(*fromCopy, *direct);
    auto const drivers = direct->Value("drv").ObjectValue<ravik::Dictionary>();
    EXPECT_TRUE(autoDictKeys(*drivers->Value("mqtt").ObjectValue<ravik::Dictionary>()).contains("signature(a,b)"));
    EXPECT_EQ(autoDictKeys(*drivers->Value("spare").ObjectValue<ravik::Dictionary>()), QStringList({"cfg", "publish(topic)"}));
    EXPECT_EQ(autoDictKeys(*drivers->Value("spare").ObjectValue<ravik::Dictionary>()->Value("cfg").ObjectValue<ravik::Dictionary>()),
              QStringList({"host"}));
}

} // namespace
