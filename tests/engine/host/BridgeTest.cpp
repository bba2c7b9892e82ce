#include "engine/script/IExec.h"
#include "engine/system/Message.h"
#include "tests/engine/host/HostFixture.h"

using namespace qv2core;
using namespace qvtest;

namespace {

// A framework object with the kinds of members introspection meets.
class Lamp : public rvk::Object {
public:
    std::string className() const override { return "Lamp"; }
    std::shared_ptr<rvk::TypeDescription const> describe() const override;

    std::int32_t level = 3;
    std::uint32_t color = 0x00FF8000;
    std::int64_t mode = 1;
    std::string label = "hall";
    std::vector<std::string> calls;
};

rvk::PropertyDescription property(char const* name, char const* type, std::function<rvk::Variant(Lamp&)> get,
                                  std::function<void(Lamp&, rvk::Variant const&)> set)
{
    rvk::PropertyDescription p;
    p.name = name;
    p.typeName = type;
    p.get = [get](rvk::Object& o) { return get(static_cast<Lamp&>(o)); };
    p.set = [set](rvk::Object& o, rvk::Variant const& v) { set(static_cast<Lamp&>(o), v); };
    return p;
}

rvk::MethodDescription method(char const* name, std::vector<std::string> params, char const* result)
{
    rvk::MethodDescription m;
    m.name = name;
    m.parameterTypes = std::move(params);
    m.returnType = result;
    std::string const label = name + std::to_string(m.parameterTypes.size());
    m.invoke = [label](rvk::Object* self, std::vector<rvk::Variant> const& args) -> rvk::Variant {
        auto& lamp = static_cast<Lamp&>(*self);
        lamp.calls.push_back(label);
        if (label == "Brighter1")
            return rvk::Variant(std::int64_t(lamp.level + args.at(0).Int64Value()));
        if (label == "State0") {
            auto d = std::make_shared<rvk::PlainDictionary>();
            d->Value(rvk::Variant("level"), rvk::Variant(lamp.level));
            return rvk::Variant(d);
        }
        return rvk::Variant();
    };
    return m;
}

std::shared_ptr<rvk::TypeDescription const> Lamp::describe() const
{
    static auto const type = [] {
        auto t = std::make_shared<rvk::TypeDescription>();
        t->name = "Lamp";
        t->properties.push_back(property(
            "Level", "Int32", [](Lamp& l) { return rvk::Variant(l.level); },
            [](Lamp& l, rvk::Variant const& v) { l.level = v.Int32Value(); }));
        auto hidden = property(
            "Secret", "Int32", [](Lamp&) { return rvk::Variant(std::int32_t(9)); }, [](Lamp&, rvk::Variant const&) {});
        hidden.isPublic = false;
        t->properties.push_back(hidden);
        auto object = property(
            "Parent", "Lamp", [](Lamp&) { return rvk::Variant(); }, [](Lamp&, rvk::Variant const&) {});
        object.isPrimitive = false;
        t->properties.push_back(object);
        t->properties.push_back(property(
            "Tint", "Color", [](Lamp& l) { return rvk::Variant(rvk::Variant::Color{l.color}); },
            [](Lamp& l, rvk::Variant const& v) { l.color = v.ColorValue().value; }));
        auto mode = property(
            "Mode", "Modes", [](Lamp& l) { return rvk::Variant(l.mode); },
            [](Lamp& l, rvk::Variant const& v) { l.mode = v.Int64Value(); });
        mode.isEnum = true;
        t->properties.push_back(mode);
        t->properties.push_back(property(
            "Label", "String", [](Lamp& l) { return rvk::Variant(l.label); },
            [](Lamp& l, rvk::Variant const& v) { l.label = v.StringValue(); }));
        t->methods.push_back(method("Reset", {}, ""));
        t->methods.push_back(method("Reset", {"Int32"}, ""));
        t->methods.push_back(method("Reset", {"Int32", "String"}, ""));
        t->methods.push_back(method("Brighter", {"Int32"}, "Int32"));
        t->methods.push_back(method("State", {}, "Dictionary"));
        t->methods.push_back(method("Label", {}, ""));
        return t;
    }();
    return type;
}

class Bridge : public HostFixture {
public:
    std::shared_ptr<Lamp> publishLamp()
    {
        auto lamp = std::make_shared<Lamp>();
        HostFixture::publish("lamp", rvk::Variant(lamp));
        return lamp;
    }
};

TEST_F(Bridge, ScriptsSeePublicPrimitivePropertiesAndEveryOverload)
{
    publishLamp();
    PNewValue lamp = System::globalVals[":home.lamp"];
    ASSERT_EQ(lamp.Type(), V_SYSOBJECT);
    EXPECT_EQ(keysOf(lamp), (std::set<std::string>{"Level", "Tint", "Mode", "Label", "Reset", "Reset_1", "Reset_2",
                                                   "Brighter", "State", "Label_0"}));
    expectEntryTypes(lamp, {{"Level", V_INT32}, {"Tint", V_UINT32}, {"Mode", V_INT64}, {"Label", V_STRING},
                            {"Reset_2", V_FUNCTION}});
    EXPECT_EQ(printed(*lamp["Reset_2"].heldObject()), "(Int32,String)");
}

TEST_F(Bridge, ScriptsReadAndWriteThePropertiesOfTheObject)
{
    auto lamp = publishLamp();
    lamp->level = 7;
    EXPECT_EQ(static_cast<long long>(run(":out = home.lamp.Level + 1")), 8);
    run(":{home.lamp.Level = 42; home.lamp.Label = \"porch\"; home.lamp.Tint = 255; home.lamp.Mode = 2;}");
    EXPECT_EQ(lamp->level, 42);
    EXPECT_EQ(lamp->label, "porch");
    EXPECT_EQ(lamp->color, 255u);
    EXPECT_EQ(lamp->mode, 2);
    // A value that does not fit the declared width is cut to it.
    run(":home.lamp.Level = 4294967297");
    EXPECT_EQ(lamp->level, 1);
}

TEST_F(Bridge, ScriptsCallMethodsAndOverloadsByTheirEntries)
{
    auto lamp = publishLamp();
    lamp->level = 5;
    EXPECT_EQ(static_cast<long long>(run(":out = home.lamp.Brighter(2)")), 7);
    EXPECT_EQ(run(":out = home.lamp.Reset_1(3)").Type(), V_NONE);
    run(":{home.lamp.Reset(); home.lamp.Reset_2(1, \"x\");}");
    EXPECT_EQ(lamp->calls, (std::vector<std::string>{"Brighter1", "Reset1", "Reset0", "Reset2"}));
    PNewValue state = run(":out = home.lamp.State()");
    ASSERT_EQ(state.Type(), V_MAP);
    EXPECT_EQ(static_cast<long long>(state["level"]), 5);
    // Assigning to a method entry changes nothing.
    run(":home.lamp.Brighter = 3");
    EXPECT_EQ(static_cast<long long>(run(":out = home.lamp.Brighter(1)")), 6);
}

TEST_F(Bridge, WithoutTypeInformationAWrapperStaysEmpty)
{
    RavikObject::tinfo = nullptr;
    auto wrapper = std::make_shared<RI20::RavikObject>();
    wrapper->Constructor(std::make_shared<Lamp>());
    EXPECT_EQ(wrapper->Type(), V_MAP);
    EXPECT_EQ(wrapper->Size(), 0);
    RI20::RavikObject::TypeInfo(reinterpret_cast<void*>(&rvk::Host::currentTypeOf));
    auto filled = std::make_shared<RI20::RavikObject>();
    filled->Constructor(std::make_shared<Lamp>());
    EXPECT_EQ(filled->Size(), 10);
    EXPECT_EQ(filled->UID(), 256u);
}

TEST_F(Bridge, CreateObjectMakesOnlyAllowedClasses)
{
    struct Case {
        char const* name;
        char const* error; // empty: made
    };
    Case const cases[] = {
        {"Timer", ""},
        {"Dictionary", ""},
        {"NoSuchClass", "Could not find class"},
        {"RI20.Value", "Class not allowed"},
        {"RI20.FunctionData", "Class not allowed"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PNewValue out = run(std::string(":out = lib.ravik.createObject(\"") + c.name + "\", 0)");
        if (*c.error)
            EXPECT_NE(printed(out).find(c.error), std::string::npos) << printed(out);
        else
            EXPECT_EQ(out.Type(), V_SYSOBJECT) << printed(out);
    }
    PNewValue period = run(":{t = lib.ravik.createObject(\"Timer\", 0); t.Period = 250; out = t.Period + 0;}");
    EXPECT_EQ(static_cast<long long>(period), 250);
}

TEST_F(Bridge, MessageBoxesAreShownForTheApplicationsOwnCode)
{
    EXPECT_EQ(run(":out = lib.ravik.msgBox(\"hello\")").Type(), V_OK);
    EXPECT_EQ(host.shownBoxes, (std::vector<std::string>{"hello"}));
}

// Code that arrives in a message reaches no framework object, host function
// or modal box: each is refused and logged.
class MessageCode : public Bridge {
public:
    // Delivers a request from another engine whose onReceive is `source` and
    // runs the engine until its script has ended.
    void receive(std::string const& source)
    {
        auto message = std::make_shared<Message>();
        (*message)[":sender.user"] = std::string("mallory");
        (*message)[":sender.project"] = std::string("far");
        (*message)[":sender.device"] = std::string("away");
        (*message)["onReceive"] = PNewValue(source).toExecCode(nullptr, false);
        std::shared_ptr<IOObject> object = message;
        engine->system->acceptObject(object);
        engine->system->getObject(0);
        for (int i = 0; i < 5; ++i)
            engine->system->mainTask();
    }
};

TEST_F(MessageCode, CodeFromAMessageIsRefusedTheHost)
{
    auto lamp = publishLamp();
    auto recorder = [](std::shared_ptr<RI20::Value> const&) { return RI20::Value::OK(); };
    place("hostFn", RI20::Value::StaticFunction(reinterpret_cast<void const*>(+recorder), ""));
    RI20::getLog();
    receive(":{home.made = lib.ravik.createObject(\"Timer\", 0); home.boxed = lib.ravik.msgBox(\"boo\");"
            " home.called = home.hostFn(); home.lamp.Reset(); home.done = true;}");
    ASSERT_TRUE(static_cast<bool>(System::globalVals[":home.done"]));
    EXPECT_EQ(System::globalVals[":home.made"].Type(), V_ERROR);
    EXPECT_EQ(System::globalVals[":home.called"].Type(), V_ERROR);
    EXPECT_EQ(System::globalVals[":home.boxed"].Type(), V_OK);
    EXPECT_TRUE(host.shownBoxes.empty());
    EXPECT_TRUE(lamp->calls.empty());
    std::string const log = RI20::getLog();
    EXPECT_NE(log.find("boo"), std::string::npos) << log;
    EXPECT_NE(log.find("ravik.createObject(Timer)"), std::string::npos) << log;

    // The same code run by the application itself is served.
    run(":{home.made = lib.ravik.createObject(\"Timer\", 0); home.called = home.hostFn(); home.lamp.Reset();}");
    EXPECT_EQ(System::globalVals[":home.made"].Type(), V_SYSOBJECT);
    EXPECT_EQ(System::globalVals[":home.called"].Type(), V_OK);
    EXPECT_EQ(lamp->calls.size(), 1u);
}

// Writing a framework property calls into the host as a method does: code
// from a message is refused, the application's own code is served.
TEST_F(MessageCode, FrameworkPropertyWritesAreRefusedToCodeFromAMessage)
{
    auto lamp = publishLamp();
    RI20::getLog();
    receive(":{home.lamp.Level = 42; home.lamp.Label = \"porch\"; home.done = true;}");
    ASSERT_TRUE(static_cast<bool>(System::globalVals[":home.done"]));
    EXPECT_EQ(lamp->level, 3);
    EXPECT_EQ(lamp->label, "hall");
    std::string const log = RI20::getLog();
    EXPECT_NE(log.find("Refused the property Level"), std::string::npos) << log;

    run(":{home.lamp.Level = 42; home.lamp.Label = \"porch\";}");
    EXPECT_EQ(lamp->level, 42);
    EXPECT_EQ(lamp->label, "porch");
}

// The application's own code, run on behalf of code from a message, is
// refused the host as well: called directly, started as a message's onSend,
// or scheduled to run later.
TEST_F(MessageCode, CodeThatMessageCodeRunsIsRefusedTheHostToo)
{
    place("job", value(rvk::Variant(":{home.made = lib.ravik.createObject(\"Timer\", 0);}"))->Compile());
    struct Case {
        char const* what;
        char const* onReceive;
    };
    Case const cases[] = {
        {"called", ":{f = home.job; f(); home.done = true;}"},
        {"as onSend", ":{m = lib.newMessage(); m.onSend = home.job; m(); home.done = true;}"},
        {"scheduled", ":{drv.sys.schedule(home.job, 0); home.done = true;}"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        System::globalVals["home"].erase("made");
        System::globalVals["home"].erase("done");
        receive(c.onReceive);
        ASSERT_TRUE(static_cast<bool>(System::globalVals[":home.done"]));
        EXPECT_EQ(System::globalVals[":home.made"].Type(), V_ERROR) << printed(System::globalVals[":home.made"]);
    }
    run(":{f = home.job; f();}");
    EXPECT_EQ(System::globalVals[":home.made"].Type(), V_SYSOBJECT);
}

} // namespace
