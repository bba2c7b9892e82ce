/*
 * Tests how host Variants turn into engine values and back, and how the host's value objects
 * behave as views, copies and holders of scripts. A value made from a Variant stands alone, while
 * one obtained with Subscript writes through to its container, so many tests write on one side and
 * read on the other. Scripts are compiled, run at once or queued, and checked for who still holds
 * the code afterwards. The later tests replace the engine, or the engine object behind a value,
 * and check what existing host objects then read.
 */
#include "engine/host/HostClasses.h"
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/system/Message.h"
#include "tests/engine/host/HostFixture.h"

#include <cmath>

using namespace qv2core;
using namespace qvtest;

namespace {

using HostValue = HostFixture;

// Fixes the width at 64 bits. The width matters for subscripts: a 64-bit integer selects a
// position, while a 32-bit one is taken as a key.
rvk::Variant integer64(std::int64_t n)
{
    return rvk::Variant(n);
}

TEST_F(HostValue, VariantsBecomeEngineValuesAndComeBack)
{
    struct Case {
        char const* what;
        rvk::Variant in;
        vtype type;
        rvk::Variant out;
    };
    // Integers are stored in a type that fits their size and come back with 64 bits: -5 is held as
    // V_INT8, -70000 as V_INT32. A double is stored as V_FLOAT if that loses nothing, so 0.5 comes
    // back as a single, while 0.1, which a float would round, stays V_DOUBLE.
    Case const cases[] = {
        {"nil", rvk::Variant(), V_NONE, rvk::Variant()},
        {"half", rvk::Variant(0.5), V_FLOAT, rvk::Variant(0.5f)},
        {"tenth", rvk::Variant(0.1), V_DOUBLE, rvk::Variant(0.1)},
        {"single", rvk::Variant(1.25f), V_FLOAT, rvk::Variant(1.25f)},
        {"int32", rvk::Variant(std::int32_t(-5)), V_INT8, integer64(-5)},
        {"int64", integer64(-70000), V_INT32, integer64(-70000)},
        {"unsigned", rvk::Variant(std::uint64_t(5)), V_UINT8, rvk::Variant(std::uint64_t(5))},
        {"huge unsigned", rvk::Variant(std::uint64_t(1) << 63), V_UINT64, rvk::Variant(std::uint64_t(1) << 63)},
        {"boolean", rvk::Variant(true), V_BOOLEAN, rvk::Variant(true)},
        {"text", rvk::Variant("abc"), V_STRING, rvk::Variant("abc")},
        {"empty text", rvk::Variant(""), V_STRING, rvk::Variant("")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = value(c.in);
        EXPECT_EQ(v->Type(), c.type);
        EXPECT_EQ(v->Val(), c.out);
        // Compares the kind separately, so the check does not depend on how Variant equality
        // treats equal numbers of different kinds.
        EXPECT_EQ(v->Val().Type(), c.out.Type());
    }
}

TEST_F(HostValue, TextsAreCompiledOnlyThroughValAndNeverThroughSetText)
{
    // A text with a leading colon becomes a macro element when a new value is made from it.
    auto code = value(rvk::Variant(":drv.sys"));
    EXPECT_TRUE(code->IsMacroElement());
    EXPECT_NE(code->Type(), V_STRING);

    auto text = value(rvk::Variant("already a text"));
    // Here the value already holds a text, so the same characters are stored as they stand and
    // stay a V_STRING.
    text->Val(rvk::Variant(":drv.sys"));
    EXPECT_EQ(text->Type(), V_STRING);
    EXPECT_EQ(text->Val(), rvk::Variant(":drv.sys"));

    // Outside data, also into an empty value or a container element.
    auto outside = std::make_shared<RI20::Value>();
    outside->setText(":{drv.sys.saveData()}");
    EXPECT_EQ(outside->Type(), V_STRING);
    auto map = value(rvk::Variant());
    map->Reset(V_MAP);
    // Subscript creates the missing element, which setText then fills. Had the text been compiled
    // on the way in, IsExecutable would be true and the outside text could run.
    map->Subscript(rvk::Variant("cmd"))->setText(":lib.log(1)");
    EXPECT_EQ(map->Subscript(rvk::Variant("cmd"))->TypeString(), "STRING");
    EXPECT_FALSE(map->Subscript(rvk::Variant("cmd"))->IsExecutable());
}

TEST_F(HostValue, DictionariesBecomeMapsWithTextKeysAndMapsBecomeDictionaries)
{
    auto dictionary = std::make_shared<rvk::PlainDictionary>();
    auto inner = std::make_shared<rvk::PlainDictionary>();
    inner->Value(rvk::Variant("deep"), rvk::Variant(true));
    // The 32-bit key 1 is turned into the text key "1", under which it is looked up below.
    dictionary->Value(rvk::Variant(std::int32_t(1)), rvk::Variant("number key"));
    dictionary->Value(rvk::Variant("nested"), rvk::Variant(inner));
    auto v = value(rvk::Variant(dictionary));
    ASSERT_EQ(v->Type(), V_MAP);
    EXPECT_EQ(v->Size(), 2);
    EXPECT_EQ(printed(v->value()["1"]), "number key");
    EXPECT_TRUE(static_cast<bool>(v->value()[":nested.deep"]));

    // Val converts the map back, nested maps included: "nested" must come out as a dictionary of
    // its own, still holding the boolean.
    auto back = v->Val().ObjectValue<rvk::DictionaryAccess>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->KeyCount(), 2);
    auto innerBack = back->Value(rvk::Variant("nested")).ObjectValue<rvk::DictionaryAccess>();
    ASSERT_NE(innerBack, nullptr);
    EXPECT_EQ(innerBack->Value(rvk::Variant("deep")), rvk::Variant(true));

    // A number key and a text key with the same text: the later entry wins.
    auto twin = std::make_shared<rvk::PlainDictionary>();
    twin->Value(rvk::Variant(std::int32_t(1)), rvk::Variant("number"));
    twin->Value(rvk::Variant("1"), rvk::Variant("text"));
    // The dictionary itself keeps the two keys apart, so it is the conversion that merges them
    // into one entry.
    ASSERT_EQ(twin->KeyCount(), 2);
    auto merged = value(rvk::Variant(twin));
    EXPECT_EQ(merged->Size(), 1);
    EXPECT_EQ(printed(merged->value()["1"]), "text");
}

TEST_F(HostValue, ArraysConvertElementByElement)
{
    auto numbers = std::make_shared<rvk::Array>(rvk::Variant::TypeInt32);
    numbers->Add(rvk::Variant(std::int32_t(3)));
    numbers->Add(rvk::Variant(std::int32_t(-4)));
    auto v = value(rvk::Variant(numbers));
    ASSERT_EQ(v->Type(), V_ARRAY);
    EXPECT_EQ(v->Size(), 2);
    // Position 1 is the second element, -4. It was added with 32 bits and comes back with 64, like
    // a single integer.
    EXPECT_EQ(v->Subscript(integer64(1))->Val(), integer64(-4));

    // Element kinds without a conversion leave their places empty.
    auto odd = std::make_shared<rvk::Array>(7);
    odd->Add(rvk::Variant(1.0));
    odd->Add(rvk::Variant(2.0));
    auto empty = value(rvk::Variant(odd));
    ASSERT_EQ(empty->Type(), V_ARRAY);
    for (long long i = 0; i < empty->Size(); ++i)
        EXPECT_EQ(empty->value()[i].Type(), V_NONE);

    // A list comes back as an array of Variants, each by its own kind.
    auto list = std::make_shared<RI20::Value>();
    // The list is built directly on the engine value, with a number and a text, so its elements
    // have no common kind.
    list->value() = PNewValue(V_LIST);
    list->value().push_back(PNewValue(2.5));
    list->value().push_back(std::string("x"));
    auto array = list->Val().ArrayValue();
    ASSERT_NE(array, nullptr);
    // 2.5 fits a float exactly, so it comes back as a single even though a double was put in.
    EXPECT_EQ(array->At(0), rvk::Variant(2.5f));
    EXPECT_EQ(array->At(1), rvk::Variant("x"));
    auto again = value(rvk::Variant(array));
    // The round trip does not restore the list: what left as V_LIST returns as V_ARRAY with the
    // same elements.
    ASSERT_EQ(again->Type(), V_ARRAY);
    EXPECT_EQ(static_cast<double>(again->value()[0]), 2.5);
    EXPECT_EQ(static_cast<std::string>(again->value()[1]), "x");
}

TEST_F(HostValue, SubscriptsSelectByPositionOnlyForSixtyFourBitIntegers)
{
    auto v = value(rvk::Variant());
    v->Reset(V_MAP);
    v->Subscript(rvk::Variant("2"))->Val(rvk::Variant("by key"));
    // The 32-bit 2 is turned into the key "2" and finds the entry written under that text.
    EXPECT_EQ(v->Subscript(rvk::Variant(std::int32_t(2)))->Val(), rvk::Variant("by key"));

    auto array = value(rvk::Variant());
    array->Reset(V_ARRAY);
    // Writing to position 2 of an empty array makes it grow to three elements. Positions 0 and 1
    // exist but were never written, which is why Contains is true for 1 below.
    array->Subscript(integer64(2))->Val(rvk::Variant("third"));
    EXPECT_EQ(array->Size(), 3);
    EXPECT_EQ(array->Subscript(integer64(2))->Val(), rvk::Variant("third"));
    EXPECT_TRUE(array->Contains(integer64(1)));
    // Erasing the first element closes the gap: "third" moves from position 2 to position 1 and
    // the size falls from 3 to 2.
    array->Erase(integer64(0));
    EXPECT_EQ(array->Size(), 2);
    EXPECT_EQ(array->Subscript(integer64(1))->Val(), rvk::Variant("third"));

    // The empty path of a value that is no container gives no element of
    // it: reading and writing the result leaves the value alone.
    auto number = value(integer64(0));
    auto other = number->Subscript(rvk::Variant(":"));
    ASSERT_NE(other, nullptr);
    // The result is not needed; the read is made because it, too, must leave the number unchanged.
    other->Val();
    other->Val(rvk::Variant("written"));
    EXPECT_EQ(number->Val(), integer64(0));
}

TEST_F(HostValue, ViewsChangeTheirContainerAndClonesDoNot)
{
    auto tree = value(rvk::Variant());
    tree->Reset(V_MAP);
    // A path creates the steps it lacks, so both "a" and its element "b" exist once the view has
    // been written.
    auto view = tree->Subscript(rvk::Variant(":a.b"));
    view->Val(integer64(1));
    // The clone is taken between the two writes. It must keep the 1 it copied, while the tree
    // shows the 2 written later through the view.
    auto clone = tree->Clone();
    view->Val(integer64(2));
    EXPECT_EQ(static_cast<long long>(tree->value()[":a.b"]), 2);
    EXPECT_EQ(static_cast<long long>(clone->value()[":a.b"]), 1);

    // Unlike a clone, the result of RefValue shares the tree's content, so a key added through it
    // appears in the tree.
    auto ref = tree->RefValue();
    ref->Subscript(rvk::Variant("c"))->Val(rvk::Variant("via ref"));
    EXPECT_TRUE(tree->Contains(rvk::Variant("c")));

    // A view keeps its container alive and reads empty once its element is gone.
    auto element = tree->Subscript(rvk::Variant("c"));
    tree->Erase(rvk::Variant("c"));
    EXPECT_EQ(element->Type(), V_NONE);
    auto orphan = tree->Subscript(rvk::Variant("a"))->Subscript(rvk::Variant("b"));
    // Gives up the test's own hold on the tree. The view must now keep the container alive by
    // itself, and it still reads the 2 written last.
    tree.reset();
    EXPECT_EQ(orphan->Val(), integer64(2));

    // A key that the container does not hold, read from an array whose
    // element is an error value, outlives the array.
    auto errors = value(rvk::Variant());
    errors->Reset(V_ARRAY);
    errors->Subscript(integer64(0), RI20::Value::Error(2, "bad"));
    // The key is a text of one zero character. It is built with an explicit length, since a
    // literal would end before that character and give an empty text.
    auto stray = errors->Subscript(rvk::Variant(std::string(1, '\0')));
    errors.reset();
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->Val(), rvk::Variant());
}

TEST_F(HostValue, AScriptHandedOverMovesInWhileOneStillHeldElsewhereIsCopied)
{
    auto message = value(rvk::Variant());
    message->Reset(V_MAP);
    // The script is a temporary that nothing else holds, so the map may take it over without a
    // copy.
    message->Subscript(rvk::Variant("onReceive"), value(rvk::Variant(":{return(6 * 7);}")));
    EXPECT_EQ(static_cast<long long>(message->Subscript(rvk::Variant("onReceive"))->Execute(true, {})->value()), 42);

    // The caller's own value, given as it stands or handed over while
    // another hold on it remains, keeps its script.
    auto held = value(rvk::Variant(":{return(1 + 1);}"));
    message->Subscript(rvk::Variant("kept"), held);
    std::shared_ptr<RI20::Value> second = held;
    // Moving gives up one of two holds: "held" still points to the same value, so its script has
    // to be copied. Taking it out here would leave "held" empty and fail the checks below.
    message->Subscript(rvk::Variant("again"), std::move(second));
    for (char const* key : {"kept", "again"})
        EXPECT_EQ(static_cast<long long>(message->Subscript(rvk::Variant(key))->Execute(true, {})->value()), 2) << key;
    EXPECT_TRUE(held->IsMacroElement());
    EXPECT_EQ(static_cast<long long>(held->Execute(true, {})->value()), 2);
}

// A key written into a library map belongs to the map: neither the
// application's text nor the script that wrote it need outlive it.
TEST_F(HostValue, NewKeysOfLibraryMapsOutliveTheTextsTheyCameFrom)
{
    auto ravik = RI20::GlobalData()->Subscript(rvk::Variant(":lib.ravik"));
    {
        std::string name = "writtenByTheApplication";
        ravik->Subscript(rvk::Variant(name), value(integer64(42)));
        // Overwrites the characters while the map already holds the key. A key that merely pointed
        // into this text would no longer be found under its name.
        name.assign(name.size(), '#');
    }
    EXPECT_EQ(ravik->Subscript(rvk::Variant("writtenByTheApplication"))->Val(), integer64(42));
    // Reads the key from a script as well, as the lookup must work from both sides.
    EXPECT_EQ(static_cast<long long>(run(":out = lib.ravik.writtenByTheApplication")), 42);

    // The text of this script is a temporary that is gone after this line, yet the key it wrote
    // must remain.
    run(":lib.ravik.writtenByAScriptOnce = 7");
    EXPECT_EQ(ravik->Subscript(rvk::Variant("writtenByAScriptOnce"))->Val(), integer64(7));
    EXPECT_EQ(static_cast<long long>(run(":out = lib.ravik.writtenByAScriptOnce")), 7);
}

TEST_F(HostValue, SharedObjectsComeOutSharedAndGoInByKindOfIndex)
{
    auto map = value(rvk::Variant());
    map->Reset(V_MAP);
    auto message = std::make_shared<RI20::Message>();
    message->Subscript(rvk::Variant("cmd"))->setText("ping");
    // Under a text key the message itself goes into the map. What comes out wraps the same engine
    // object, so "pong" written to it shows in the original message.
    map->Subscript(rvk::Variant("m"), message);
    auto out = map->Subscript(rvk::Variant("m"));
    ASSERT_EQ(out->className(), "RI20.Message");
    EXPECT_EQ(out->classData, message->classData);
    out->Subscript(rvk::Variant("cmd"))->setText("pong");
    EXPECT_EQ(message->Subscript(rvk::Variant("cmd"))->Val(), rvk::Variant("pong"));

    auto list = value(rvk::Variant());
    list->Reset(V_ARRAY);
    // Under a position the message goes in as a plain copy of its content. The list therefore
    // keeps "pong" when the message is changed to "later" below, and its element is an RI20.Value
    // rather than an RI20.Message.
    list->Subscript(integer64(0), message);
    EXPECT_EQ(list->Subscript(integer64(0))->className(), "RI20.Value");
    EXPECT_EQ(list->Subscript(integer64(0))->Subscript(rvk::Variant("cmd"))->Val(), rvk::Variant("pong"));
    message->Subscript(rvk::Variant("cmd"))->setText("later");
    EXPECT_EQ(list->Subscript(integer64(0))->Subscript(rvk::Variant("cmd"))->Val(), rvk::Variant("pong"));
}

TEST_F(HostValue, AnEmptySharedObjectIsLoggedAndReadAsNilWithoutAMessageBox)
{
    auto map = value(rvk::Variant());
    map->Reset(V_MAP);
    Register broken;
    // Builds a register that is tagged as shared but whose pointer holds no object, and puts it
    // straight into the map's own storage.
    broken.data.shared = new SharedPtr();
    broken.tag = K_SHARED;
    map->value().SMap()["gone"] = broken;
    // Empties the log first, so the text found below must come from the read that follows.
    RI20::getLog();
    // The read gives a null pointer, not a value of type V_NONE, so callers have to test for it
    // before using the result.
    EXPECT_EQ(map->Subscript(rvk::Variant("gone")), nullptr);
    EXPECT_TRUE(host.shownBoxes.empty());
    EXPECT_NE(RI20::getLog().find("A 0 Pointer"), std::string::npos);
}

TEST_F(HostValue, ComparisonsArithmeticAndDescriptions)
{
    auto two = value(integer64(2));
    auto three = value(integer64(3));
    // A value ranks above null, so comparing with a null pointer is allowed and gives 1.
    EXPECT_EQ(two->Compare(nullptr), 1);
    EXPECT_EQ(two->Compare(value(integer64(2)).get()), 0);
    EXPECT_EQ(two->Compare(three.get()), -1);
    EXPECT_EQ(three->Compare(two.get()), 1);
    EXPECT_EQ(static_cast<long long>(two->Add(*three)->value()), 5);
    EXPECT_EQ(static_cast<long long>(three->Subtract(*two)->value()), 1);
    EXPECT_EQ(static_cast<long long>(three->Multiply(*two)->value()), 6);
    // Add and Multiply return new values; the operand still holds 2.
    EXPECT_EQ(static_cast<long long>(two->value()), 2);

    EXPECT_EQ(value(rvk::Variant())->TypeString(), "NONE");
    EXPECT_EQ(value(rvk::Variant("t"))->TypeString(), "STRING");
    // A value that is no container has no key array at all, while the empty map below gives an
    // array with no entries.
    EXPECT_EQ(value(integer64(1))->Keys(), nullptr);
    auto map = value(rvk::Variant());
    map->Reset(V_MAP);
    ASSERT_NE(map->Keys(), nullptr);
    EXPECT_EQ(map->Keys()->Count(), 0);
    // Subscript alone creates the entries, without any write. They are made in the order b, a, but
    // Keys lists "a" first.
    map->Subscript(rvk::Variant("b"));
    map->Subscript(rvk::Variant("a"));
    EXPECT_EQ(map->Keys()->At(0), rvk::Variant("a"));
    EXPECT_TRUE(map->IsContainer());
    EXPECT_FALSE(map->IsConst());
    EXPECT_TRUE(RI20::GlobalData()->Subscript(rvk::Variant("lib"))->IsConst());

    // Compiling a number does not give null: the result is a value of type V_ERROR whose text
    // names the reason.
    auto notCode = value(integer64(4))->Compile();
    EXPECT_EQ(notCode->Type(), V_ERROR);
    EXPECT_EQ(notCode->toText().find("Not compilable") != std::string::npos, true);
    EXPECT_EQ(RI20::Value::OK()->Type(), V_OK);
    EXPECT_NE(RI20::Value::Error(5, "five")->toText().find("five"), std::string::npos);
}

TEST_F(HostValue, CompiledCodeRunsAndIsGivenUpOnlyByItsOwnValue)
{
    auto element = value(rvk::Variant(":{return(6 * 7);}"));
    auto code = element->Compile();
    ASSERT_EQ(code->Type(), V_BINEXEC);
    // Running compiled code through the value that owns it uses the code up, so the value reads
    // V_NONE afterwards and cannot be run a second time.
    EXPECT_EQ(static_cast<long long>(code->Execute(true, {})->value()), 42);
    EXPECT_EQ(code->Type(), V_NONE);
    // An element is compiled afresh for every run and stays.
    EXPECT_EQ(static_cast<long long>(element->Execute(true, {})->value()), 42);
    EXPECT_TRUE(element->IsMacroElement());

    // Code in the global tree runs through its view and stays there.
    auto home = RI20::GlobalData()->Subscript(rvk::Variant("home"));
    // Here the compiled code belongs to the global tree, and the value used to run it is a view.
    // The run must not take the code out of the tree.
    home->Subscript(rvk::Variant("job"), value(rvk::Variant(":{return(1 + 1);}"))->Compile());
    auto job = home->Subscript(rvk::Variant("job"));
    EXPECT_EQ(static_cast<long long>(job->Execute(true, {})->value()), 2);
    EXPECT_EQ(System::globalVals[":home.job"].Type(), V_BINEXEC);
}

TEST_F(HostValue, ScriptsChangeTheArgumentsTheApplicationPasses)
{
    // The function sets count to 5 in its first argument and adds the second: 5 + 1 gives 6.
    auto code = value(rvk::Variant(":func(a, n) {a.count = 5; return(a.count + n)}"));
    auto arg = value(rvk::Variant());
    arg->Reset(V_MAP);
    auto result = code->Execute(true, {arg, value(integer64(1))});
    EXPECT_EQ(static_cast<long long>(result->value()), 6) << printed(result->value());
    // The change reaches the application's own map, so the argument was not passed as a copy.
    EXPECT_EQ(static_cast<long long>(arg->value()["count"]), 5);
}

TEST_F(HostValue, QueuedRunsAreReportedOnlyForExecute)
{
    // The set is static and may still hold earlier handles, which could equal the ones looked up
    // below.
    RavikSystem::resultsPending.clear();
    // With false the code is queued instead of run, and the value returned holds the number of the
    // run, by which its result is fetched later.
    auto handle = value(rvk::Variant(":{return(3);}"))->Compile()->Execute(false, {});
    ASSERT_TRUE(handle->value().isNumeric());
    auto run = static_cast<std::uint16_t>(static_cast<unsigned long long>(handle->value()));
    EXPECT_EQ(RavikSystem::resultsPending.count(run), 1u);

    auto vars = value(rvk::Variant());
    vars->Reset(V_LIST);
    auto other = value(rvk::Variant(":{return(4);}"))->Compile()->ExecuteWith(false, *vars);
    ASSERT_TRUE(other->value().isNumeric());
    // ExecuteWith queues its run and returns a number as well, but does not enter it in
    // resultsPending.
    EXPECT_EQ(RavikSystem::resultsPending.count(static_cast<std::uint16_t>(static_cast<unsigned long long>(other->value()))), 0u);
    // Gives the engine a turn to carry out the queued code; the result of the first run is fetched
    // after it.
    engine->system->mainTask();
    PNewValue result;
    unsigned short h = run;
    EXPECT_TRUE(IExec::getResult(h, result));
    EXPECT_EQ(static_cast<long long>(result), 3);
}

TEST_F(HostValue, AViewOfTheGlobalTreeReadsEmptyAfterTheEngineRestarts)
{
    auto flag = RI20::GlobalData()->Subscript(rvk::Variant("home"))->Subscript(rvk::Variant("flag"));
    flag->setText("kept while the engine runs");
    auto deep = RI20::GlobalData()->Subscript(rvk::Variant(":home.list"));
    deep->Reset(V_ARRAY);
    deep->Subscript(integer64(3))->Val(rvk::Variant("x"));
    auto element = deep->Subscript(integer64(3));
    EXPECT_EQ(flag->Val(), rvk::Variant("kept while the engine runs"));

    // Destroys the engine while the two views are still held. They must read as empty from here on
    // instead of reaching into the old tree.
    engine.reset();
    EXPECT_EQ(flag->Type(), V_NONE);
    EXPECT_EQ(element->Val(), rvk::Variant());
    startEngine();
    // Puts a value at the same path in the new engine. The old view must not attach itself to it
    // by name.
    System::globalVals["home"]["flag"] = std::string("new engine");
    EXPECT_EQ(flag->Val(), rvk::Variant());
    EXPECT_EQ(element->Size(), 0);
    // Writing through a view whose tree is gone has no effect and must not touch the new tree.
    element->Val(rvk::Variant("written into nothing"));
    EXPECT_EQ(printed(System::globalVals[":home.flag"]), "new engine");
    // The whole tree stays reachable through GlobalData.
    EXPECT_EQ(RI20::GlobalData()->Subscript(rvk::Variant(":home.flag"))->Val(), rvk::Variant("new engine"));
}

TEST_F(HostValue, AValueWhoseEngineObjectIsReplacedReadsTheNewOne)
{
    auto holder = std::make_shared<RI20::Message>();
    // Makes a message on the engine side, to be swapped in behind the host object.
    auto messageWith = [](char const* cmd) {
        auto message = std::make_shared<Message>();
        (*message)["cmd"] = std::string(cmd);
        return message;
    };
    holder->classData = messageWith("first");
    EXPECT_EQ(holder->Subscript(rvk::Variant("cmd"))->toText(), "first");
    // Each replacement is read at once, also after one that was never read
    // and once the earlier objects are gone.
    holder->classData = messageWith("second");
    // "second" is replaced before anything has read it, so the holder must not stop at the first
    // change it missed.
    holder->classData = messageWith("third");
    EXPECT_EQ(holder->Subscript(rvk::Variant("cmd"))->toText(), "third");
    // The replacement need not be a Message: the holder reads a plain engine map just as well.
    auto plain = std::make_shared<PNewValue>(V_MAP);
    (*plain)["cmd"] = std::string("plain");
    holder->classData = plain;
    EXPECT_EQ(holder->Subscript(rvk::Variant("cmd"))->toText(), "plain");
    // Without an engine object the holder reads as V_NONE, and it can be given a new object
    // afterwards.
    holder->classData = nullptr;
    EXPECT_EQ(holder->Type(), V_NONE);
    holder->classData = messageWith("last");
    EXPECT_EQ(holder->Subscript(rvk::Variant("cmd"))->toText(), "last");
}

// The class data is found as its own class and as any of its bases, through
// the host object's own type or through the plug-in's object type, and never
// as a class it is not.
TEST_F(HostValue, ClassDataIsFoundAsItsClassAndItsBasesOnly)
{
    auto message = std::make_shared<Message>();
    // Hides the fixture's value function inside this test, so the name stands for this pointer
    // from here on.
    auto value = std::make_shared<PNewValue>(V_MAP);
    struct Case {
        char const* what;
        std::shared_ptr<RI20::Value> wrapper;
        // The object expected when asking for a Message, or null where the class data is not one.
        Message const* asMessage;
        // The object expected when asking for the base class. A Message is also a PNewValue, so
        // the first row expects the same object in both columns.
        PNewValue const* asValue;
    };
    Case const cases[] = {
        {"message", std::make_shared<RI20::Message>(std::static_pointer_cast<IOObject>(message)), message.get(),
         message.get()},
        {"value", std::make_shared<RI20::Value>(std::static_pointer_cast<IOObject>(value)), nullptr, value.get()},
        {"nothing", std::make_shared<RI20::Value>(std::shared_ptr<IOObject>()), nullptr, nullptr},
    };
    for (Case const& c : cases) {
        // The same wrapper seen through the plug-in's object type. It must give the same answers
        // as the host's own type does.
        rvk::Object const* plugInObject = c.wrapper.get();
        EXPECT_EQ(RI20::gClassData<Message>(c.wrapper.get()).get(), c.asMessage) << c.what;
        EXPECT_EQ(RI20::gClassData<Message>(plugInObject).get(), c.asMessage) << c.what;
        EXPECT_EQ(RI20::gClassData<PNewValue>(c.wrapper.get()).get(), c.asValue) << c.what;
        EXPECT_EQ(RI20::gClassData<PNewValue>(plugInObject).get(), c.asValue) << c.what;
    }
    // An object of a foreign class has no class data, and a null pointer is accepted too; both
    // give null.
    EXPECT_EQ(RI20::gClassData<Message>(std::make_shared<rvk::PlainDictionary>().get()), nullptr);
    EXPECT_EQ(RI20::gClassData<Message>(static_cast<RI20::Obj const*>(nullptr)), nullptr);
    // What is found shares the object with the host object.
    long const shares = message.use_count();
    std::shared_ptr<Message> const held = RI20::gClassData<Message>(cases[0].wrapper.get());
    // The count rises by exactly one: the result shares ownership of the existing message instead
    // of holding a copy.
    EXPECT_EQ(message.use_count(), shares + 1);
}

TEST_F(HostValue, MessageMacroAndEventProperties)
{
    auto message = std::make_shared<RI20::Message>();
    EXPECT_FALSE(message->isResponse());
    EXPECT_EQ(message->CombinedReceiver(), "_newDevice");
    // The local name joins the project and device from the system's configuration with an
    // underscore, the form in which combined names are given.
    std::string const local = printed((*engine->system)[":cfg.project"]) + "_" + printed((*engine->system)[":cfg.device"]);
    auto plain = std::make_shared<RI20::Message>();
    // Without a receiver entry the message falls back to the local name, as does the sender here.
    // The untouched message above gives "_newDevice" instead.
    plain->Erase(rvk::Variant("receiver"));
    EXPECT_EQ(plain->CombinedReceiver(), local);
    EXPECT_EQ(plain->CombinedSender(), local);
    auto engineMessage = RI20::gClassData<Message>(message.get());
    ASSERT_NE(engineMessage, nullptr);
    // Sets two flag bits together with the number; ID must give back 12345 without them.
    engineMessage->setId(Message::ResponseBit | Message::NeedResponseBit | 12345);
    EXPECT_EQ(message->ID(), 12345u);
    (*engineMessage)[":sender.project"] = std::string("lab");
    (*engineMessage)[":sender.device"] = std::string("lamp");
    EXPECT_EQ(message->CombinedSender(), "lab_lamp");
    // Both kinds count as a response, while the new message above, whose kind was not set here,
    // does not.
    for (unsigned char kind : {1, 2}) {
        engineMessage->kind = kind;
        EXPECT_TRUE(message->isResponse());
    }
    EXPECT_EQ(message->UID(), 16u);
    EXPECT_EQ(RI20::Value().UID(), 0u);

    auto macro = std::make_shared<RI20::Macro>();
    // Switches the flag on, off and on again, so a setter that could only set or only clear it
    // would fail.
    for (bool keep : {true, false, true}) {
        macro->keepInMem(keep);
        EXPECT_EQ(macro->keepInMem(), keep);
    }
    struct Descriptor {
        char const* text;
        char const* parameters;
    };
    // Parameters gives the text between the parentheses: "(a,b)" becomes "a,b". Descriptors too
    // short to hold a pair, "(" and the empty text, give an empty result.
    for (Descriptor d : {Descriptor{"()", ""}, Descriptor{"(x)", "x"}, Descriptor{"(a,b)", "a,b"},
                         Descriptor{"(", ""}, Descriptor{"", ""}}) {
        RI20::gClassData<Macro2>(macro.get())->descriptor = d.text;
        EXPECT_EQ(macro->Parameters(), d.parameters) << d.text;
    }
    EXPECT_EQ(RI20::QVEvent::EQUAL, 0);
    EXPECT_EQ(RI20::QVEvent::TIMER, 11);
    EXPECT_EQ(std::make_shared<RI20::QVEvent>()->UID(), 33u);
    // A clone keeps the class of its original and does not become a plain RI20.Value.
    EXPECT_EQ(message->Clone()->className(), "RI20.Message");
    EXPECT_EQ(macro->Clone()->className(), "RI20.Macro");
}

} // namespace
