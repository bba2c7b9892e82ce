#include "engine/host/RavikFunc.h"
#include "engine/host/ValueConversion.h"
#include "tests/support/SerialBytes.h"
#include "tests/engine/host/HostFixture.h"


using namespace qv2core;
using namespace qvtest;

namespace {

// What the last host-function call was given, and how often it was called.
PNewValue lastParams;
int calls = 0;

std::shared_ptr<RI20::Value> recorder(std::shared_ptr<RI20::Value> const& params)
{
    ++calls;
    lastParams = params->value().clone();
    return RI20::Value::OK();
}

std::shared_ptr<RI20::Value> setsBoth(std::shared_ptr<RI20::Value> const& params)
{
    params->Subscript(rvk::Variant("a"))->Val(rvk::Variant(std::int64_t(10)));
    params->Subscript(rvk::Variant("b"))->Val(rvk::Variant(std::int64_t(20)));
    return nullptr;
}

std::shared_ptr<RI20::Value> doubles(std::shared_ptr<RI20::Value> const& params)
{
    auto result = std::make_shared<RI20::Value>();
    result->value() = static_cast<long long>(params->value()["x"]) * 2;
    return result;
}

void const* entry(RavikFunc::HostFunction f)
{
    return reinterpret_cast<void const*>(f);
}

// A framework object with a method that scripts reach as a host method.
class Commands : public rvk::Object {
public:
    std::string className() const override { return "Commands"; }
    std::shared_ptr<rvk::TypeDescription const> describe() const override
    {
        static auto const type = [] {
            auto t = std::make_shared<rvk::TypeDescription>();
            t->name = "Commands";
            rvk::MethodDescription launch;
            launch.name = "Cmd_Launch";
            launch.parameterTypes = {"RI20.Value"};
            launch.returnType = "RI20.Value";
            launch.invoke = [](rvk::Object* self, std::vector<rvk::Variant> const& args) {
                auto* commands = static_cast<Commands*>(self);
                auto params = args.at(0).ObjectValue<RI20::Value>();
                commands->received = params->value().clone();
                return rvk::Variant(RI20::Value::OK());
            };
            t->methods.push_back(launch);
            return t;
        }();
        return type;
    }
    PNewValue received;
};

class HostFunctions : public HostFixture {
public:
    HostFunctions()
    {
        calls = 0;
        lastParams = PNewValue();
    }
};

TEST_F(HostFunctions, ArgumentsAreMappedToTheNamesOfTheParameterText)
{
    struct Case {
        char const* params;
        char const* call;
        char const* error; // empty: the call reaches the host
        std::set<std::string> names;
    };
    Case const cases[] = {
        {"cmd,values...", "home.f(\"a\")", "Wrong number of params", {}},
        {"cmd,values...", "home.f(\"a\", 1, 2)", "", {"cmd", "values"}},
        {"a, b", "home.f(1, 2)", "", {"a", " b"}},
        {"", "home.f(1)", "Wrong number of params", {}},
        {"", "home.f()", "", {}},
        {"x", "home.f(1, 2)", "Wrong number of params", {}},
        {"*rest...", "home.f(1, 2, 3)", "", {"rest"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.params) + " " + c.call);
        calls = 0;
        place("f", RI20::Value::StaticFunction(entry(&recorder), c.params));
        PNewValue out = run(std::string(":out = ") + c.call);
        if (*c.error) {
            EXPECT_EQ(calls, 0);
            EXPECT_NE(printed(out).find(c.error), std::string::npos) << printed(out);
        } else {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(out.Type(), V_OK);
            EXPECT_EQ(keysOf(lastParams), c.names);
        }
    }
    place("f", RI20::Value::StaticFunction(entry(&recorder), "cmd,values..."));
    run(":out = home.f(\"a\", 1, 2)");
    EXPECT_EQ(printed(lastParams["cmd"]), "a");
    EXPECT_EQ(lastParams["values"].Size(), 2u);
    EXPECT_EQ(static_cast<long long>(lastParams["values"][1]), 2);
}

TEST_F(HostFunctions, StarredParametersLetTheHostChangeTheCallersVariable)
{
    place("g", RI20::Value::StaticFunction(entry(&setsBoth), "a,*b"));
    PNewValue out = run(":{x = 1; y = 2; home.g(x, y); out = y * 100 + x;}");
    EXPECT_EQ(static_cast<long long>(out), 2001);
}

TEST_F(HostFunctions, TheHostAnswerIsTheResultAndAnEmptyEntryCallsNothing)
{
    place("d", RI20::Value::StaticFunction(entry(&doubles), "x"));
    EXPECT_EQ(static_cast<long long>(run(":out = home.d(21)")), 42);

    auto none = std::make_shared<RI20::Value>();
    none->Func(nullptr);
    place("n", none);
    EXPECT_EQ(run(":out = home.n()").Type(), V_NONE);
    // Func with an address has an empty parameter list.
    auto bare = std::make_shared<RI20::Value>();
    bare->Func(entry(&recorder));
    place("b", bare);
    EXPECT_NE(printed(run(":out = home.b(1)")).find("Wrong number of params"), std::string::npos);
    EXPECT_EQ(run(":out = home.b()").Type(), V_OK);
    EXPECT_EQ(calls, 1);
}

TEST_F(HostFunctions, AMethodOfAFrameworkObjectIsCalledWithItsCaller)
{
    auto commands = std::make_shared<Commands>();
    place("launch", RI20::Value::ObjFunction(commands, "Cmd_Launch", "avalue"));
    EXPECT_EQ(run(":out = home.launch(\"go\")").Type(), V_OK);
    EXPECT_EQ(keysOf(commands->received), (std::set<std::string>{"avalue"}));
    EXPECT_EQ(printed(commands->received["avalue"]), "go");

    // A method that the caller's class lacks leaves a function that yields nothing.
    place("missing", RI20::Value::ObjFunction(commands, "Cmd_Missing", "avalue"));
    EXPECT_EQ(run(":out = home.missing(1)").Type(), V_NONE);

    rvk::Variant data = RI20::GlobalData()->Subscript(rvk::Variant(":home.launch"))->Val();
    auto description = data.ObjectValue<RI20::FunctionData>();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->Caller, commands);
    EXPECT_EQ(description->Params, "avalue");
}

TEST_F(HostFunctions, AMethodHeldWeaklyLeavesItsObjectFreeAndThenFails)
{
    auto commands = std::make_shared<Commands>();
    std::weak_ptr<Commands> watch = commands;
    auto function = RI20::Value::ObjFunction(commands, "Cmd_Launch", "avalue");
    auto* method = dynamic_cast<RavikFunc*>(function->value().Indirect(false).data.exec);
    ASSERT_NE(method, nullptr);
    method->holdCallerWeakly();
    place("weak", function);
    function.reset();

    EXPECT_EQ(run(":out = home.weak(\"go\")").Type(), V_OK);
    EXPECT_EQ(printed(commands->received["avalue"]), "go");
    commands.reset();
    EXPECT_TRUE(watch.expired()) << "the stored method keeps its object";
    EXPECT_NE(printed(run(":out = home.weak(\"again\")")).find("The object of this method is gone"), std::string::npos);
}

TEST_F(HostFunctions, FunctionDataDescribesAFunctionBothWays)
{
    auto function = RI20::Value::StaticFunction(entry(&doubles), "x,y");
    auto data = function->Val().ObjectValue<RI20::FunctionData>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Params, "x,y");
    EXPECT_EQ(data->Address, entry(&doubles));
    EXPECT_EQ(data->Caller, nullptr);

    data->Params = "x";
    auto rebuilt = std::make_shared<RI20::Value>(rvk::Variant(data));
    EXPECT_EQ(rebuilt->Type(), V_FUNCTION);
    place("r", rebuilt);
    EXPECT_EQ(static_cast<long long>(run(":out = home.r(4)")), 8);
}

TEST_F(HostFunctions, AHostFunctionTravelsAsItsTextAndArrivesExtern)
{
    auto function = RI20::Value::StaticFunction(entry(&doubles), "x,y");
    std::string const sent = bufferForm(function->value());
    EXPECT_NE(sent.find("x,y"), std::string::npos);
    PNewValue read = fromBufferForm(sent);
    EXPECT_EQ(printed(read), "extern(x,y)");
    EXPECT_FALSE(read.isExecutable());
    // Its description names the parameters and no entry.
    auto received = std::make_shared<RI20::Value>();
    received->value() = std::move(read);
    auto data = received->Val().ObjectValue<RI20::FunctionData>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Params, "x,y");
    EXPECT_EQ(data->Address, nullptr);
}

TEST_F(HostFunctions, ScriptFunctionsAreCalledFromTheHost)
{
    auto sum = std::make_shared<RI20::Value>(rvk::Variant(":func(a, b) return(a + b)"));
    auto result = sum->Execute(true, {std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(2))),
                                      std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(3)))});
    EXPECT_EQ(static_cast<long long>(result->value()), 5) << printed(result->value());
}

} // namespace
