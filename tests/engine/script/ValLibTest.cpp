/*
 * Runs the script value library on values, objects and files and compares the outcome by type and
 * printed form. Where a test hands over the address of a variable, it can see whether the caller's
 * own value changed. The file tests add a temporary save folder and point the engine-wide
 * System::savePath at it, and toFile and fromFile then work in its "user" folder. A failed store
 * there must report an error and leave the previous content in place.
 */
#include "engine/script/Function2.h"
#include "engine/script/Macro2.h"
#include "engine/script/MathLib.h"
#include "engine/script/NativeLibrary.h"
#include "engine/script/ValLib.h"
#include "engine/system/Event.h"
#include "engine/system/Gate.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/Error.h"
#include "tests/engine/script/LibraryCall.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

class ValLibTest : public ::testing::Test {
protected:
    PNewValue unused;
    PNewValue val = ValLib::initValLib(unused);
};

std::string fileContent(std::string const& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

TEST_F(ValLibTest, LibraryIsAClosedMapOfNativeFunctions)
{
    // The whole map is compared, so an extra function or a changed parameter text fails as well as
    // a missing one. The parameter texts matter beyond display, because funcParams takes its names
    // from them.
    EXPECT_EQ(libraryFunctions(val), (std::map<std::string, std::string>{
                             {"reset", "(*val)"},
                             {"erase", "(*val,name)"},
                             {"contains", "(*val,name)"},
                             {"size", "(val)"},
                             {"type", "(val)"},
                             {"toFile", "(val,name)"},
                             {"fromFile", "(name)"},
                             {"funcParams", "(func)"},
                             {"toExec", "(strVal)"},
                             {"toJSON", "(*val,format,base64)"},
                             {"fromJSON", "(*json,base64)"},
                             {"clone", "(*val)"},
                             {"isMacro", "(*val)"},
                             {"isMessage", "(*val)"},
                             {"isEvent", "(*val)"},
                             {"isDriver", "(*val)"},
                             {"isGate", "(*val)"},
                             {"isError", "(*val)"},
                         }));
}

TEST_F(ValLibTest, ResetEmptiesTheCallersVariableKeepingItsType)
{
    struct Case {
        PNewValue value;
        vtype type;
        std::string printed;
    };
    // What stays is the kind of value, not the width of a number. 70000u needs more than 16 bits,
    // yet after the reset its 0 is reported as V_UINT8, still unsigned but in the narrowest type.
    std::vector<Case> const cases = {
        {mapOf({{"a", 1}}), V_MAP, "[\n]"}, {arrayOf({1, 2}), V_ARRAY, "vector()\n"},
        {listOf({1}), V_LIST, "()"},        {"text", V_STRING, ""},
        {7, V_INT8, "0"},                   {70000u, V_UINT8, "0"},
        {2.5, V_FLOAT, "0.0"},              {true, V_BOOLEAN, "false"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(printed(c.value));
        PNewValue variable = c.value;
        EXPECT_EQ(callLibrary(val, "reset", &variable).Type(), V_OK);
        EXPECT_EQ(variable.Type(), c.type);
        EXPECT_EQ(printed(variable), c.printed);
    }
}

// The variable holds a share of the driver. The reset drops that share and leaves an empty
// V_SHAREDPVAL instead of emptying the object behind it, while the local pointer keeps the driver
// alive for the last check.
TEST_F(ValLibTest, ResetOfAnObjectVariableLeavesTheObjectIntact)
{
    auto driver = std::make_shared<TestDriver>();
    (*driver)["cfg"]["port"] = 80;
    PNewValue variable(driver);
    EXPECT_EQ(callLibrary(val, "reset", &variable).Type(), V_OK);
    EXPECT_EQ(variable.Type(), V_SHAREDPVAL);
    EXPECT_EQ(variable.heldObject(), nullptr);
    EXPECT_EQ(static_cast<int>((*driver)["cfg"]["port"]), 80);
}

TEST_F(ValLibTest, EraseContainsSizeAndType)
{
    PNewValue tree = mapOf({{"a", 1}, {"b", mapOf({{"c", 2}})}, {"d", arrayOf({1, 2, 3})}});
    struct Found {
        PNewValue name;
        bool contained;
    };
    // A name that begins with a colon is a path into nested values: ":b.c" goes through the map
    // under b, and ":d[2]" is the last of three elements, so ":d[3]" is not contained.
    std::vector<Found> const found = {
        {"a", true},  {"x", false}, {plainText(":b.c"), true}, {plainText(":b.x"), false},
        {"b", true},  {"", false},  {plainText(":d[2]"), true}, {plainText(":d[3]"), false},
    };
    for (Found const& f : found) {
        PNewValue result = callLibrary(val, "contains", &tree, f.name);
        EXPECT_EQ(result.Type(), V_BOOLEAN);
        EXPECT_EQ(static_cast<bool>(result), f.contained) << printed(f.name);
    }

    // Erasing ":b.c" takes out the leaf and leaves b itself in the tree. A missing name also gives
    // V_OK, so a caller need not ask contains first.
    EXPECT_EQ(callLibrary(val, "erase", &tree, plainText(":b.c")).Type(), V_OK);
    EXPECT_EQ(callLibrary(val, "erase", &tree, "a").Type(), V_OK);
    EXPECT_EQ(callLibrary(val, "erase", &tree, "missing").Type(), V_OK);
    EXPECT_FALSE(tree.contains("a"));
    EXPECT_FALSE(tree.contains(":b.c"));
    EXPECT_TRUE(tree.contains("b"));

    struct Sized {
        PNewValue value;
        unsigned size;
        vtype type;
    };
    // Containers give their entry count, the text its length and the other values 0. Numbers are
    // typed by the narrowest form that holds them: 300 needs 16 bits, and 0.5 is exact as a float
    // while 0.1 is not and stays a double.
    std::vector<Sized> const sized = {
        {mapOf({{"a", 1}, {"b", 2}, {"c", 3}}), 3, V_MAP},
        {arrayOf({1, 2}), 2, V_ARRAY},
        {listOf({1}), 1, V_LIST},
        {"hello", 5, V_STRING},
        {5, 0, V_INT8},
        {300, 0, V_INT16},
        {-70000, 0, V_INT32},
        {300u, 0, V_UINT16},
        {0.5, 0, V_FLOAT},
        {0.1, 0, V_DOUBLE},
        {PNewValue(), 0, V_NONE},
        {errorValue("x"), 0, V_ERROR},
    };
    for (Sized const& s : sized) {
        SCOPED_TRACE(printed(s.value));
        PNewValue size = callLibrary(val, "size", s.value);
        PNewValue type = callLibrary(val, "type", s.value);
        EXPECT_EQ(size.Indirect(false).kind(), K_UINT);
        EXPECT_EQ(type.Indirect(false).kind(), K_UINT);
        EXPECT_EQ(static_cast<unsigned>(size), s.size);
        EXPECT_EQ(static_cast<unsigned>(type), static_cast<unsigned>(s.type));
    }
}

TEST_F(ValLibTest, FuncParamsListsParameterNames)
{
    PNewValue math = MathLib::initMathLib(unused);
    struct Case {
        PNewValue function;
        std::string names; // the array's print form
    };
    // The names come from the parameter text alone, so a null function pointer will do. The text
    // is split at commas and a leading star is dropped: "a,*b" gives "a" and "b". A leading colon
    // or trailing dots stay in the name, and an empty text gives an empty array.
    std::vector<Case> const cases = {
        {math["pow"], "vector(\"base\",\"exponent\")"},
        {val["erase"], "vector(\"val\",\"name\")"},
        {math["max"], "vector(\"values...\")"},
        {PNewValue(Function2::Create(nullptr, "a,*b")), "vector(\"a\",\"b\")"},
        {PNewValue(Function2::Create(nullptr, ":x")), "vector(\":x\")"},
        {PNewValue(Function2::Create(&MathLib::sqrt, "")), "vector()\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(printed(c.function));
        PNewValue names = callLibrary(val, "funcParams", c.function);
        EXPECT_EQ(names.Type(), V_ARRAY);
        EXPECT_EQ(printed(names), c.names);
    }
    for (PNewValue notFunction : {PNewValue(5), PNewValue("(a,b)"), mapOf({})})
        EXPECT_EQ(printed(callLibrary(val, "funcParams", notFunction)), "ErrorCode:2(Not a function)");
}

TEST_F(ValLibTest, ToExecCompilesTextIntoCode)
{
    // The text is compiled but not run: the result is a formula and not 3. It prints with spaces
    // that the source lacks, so the print form comes from the parsed code.
    PNewValue formula = callLibrary(val, "toExec", "1+2");
    EXPECT_EQ(formula.Type(), V_FORMULA);
    EXPECT_TRUE(formula.isExecutable());
    EXPECT_EQ(printed(formula), "1 + 2");
    EXPECT_EQ(callLibrary(val, "toExec", "lib.math.max(1,2)").Type(), V_VARCALL);

    // A syntax error, and a literal, which compiles to a value and not code.
    for (char const* source : {"1 +* (", "5", "\"x\""})
        EXPECT_EQ(printed(callLibrary(val, "toExec", source)), "ErrorCode:2(Not executable)") << source;
}

TEST_F(ValLibTest, ToJSONWritesOneLineOrIndented)
{
    PNewValue value = mapOf({{"a", 1}, {"b", arrayOf({2.5, "x", true})}, {"c", PNewValue()}});
    PNewValue line = callLibrary(val, "toJSON", &value, false, false);
    EXPECT_EQ(line.Type(), V_STRING);
    EXPECT_EQ(printed(line), R"({"a":1,"b":[2.5,"x",true],"c":null})");
    EXPECT_EQ(printed(callLibrary(val, "toJSON", &value, true, false)),
              "{\n\t\"a\":\t1,\n\t\"b\":\t[2.5, \"x\", true],\n\t\"c\":\tnull\n}");

    PNewValue texts = mapOf({{"s", "hi"}});
    // The flags may be numbers too, here format off and base64 on. The encoding applies to the
    // text value and not to the key: "hi" becomes "aGk=" while "s" stays readable.
    EXPECT_EQ(printed(callLibrary(val, "toJSON", &texts, 0, 1)), R"({"s":"aGk="})");
    EXPECT_EQ(printed(callLibrary(val, "toJSON", 5, false, false)), "5");
    EXPECT_EQ(printed(value["a"]), "1");
}

TEST_F(ValLibTest, FromJSONReadsValuesOrFails)
{
    PNewValue read = callLibrary(val, "fromJSON", R"({"a":1,"b":[2.5,"x",true],"c":null})", false);
    ASSERT_EQ(read.Type(), V_MAP);
    EXPECT_EQ(static_cast<int>(read["a"]), 1);
    EXPECT_EQ(read["b"].Type(), V_ARRAY);
    EXPECT_EQ(static_cast<double>(read["b"][0LL]), 2.5);
    EXPECT_EQ(printed(read["b"][1LL]), "x");
    EXPECT_EQ(read["c"].Type(), V_NONE);

    // Nothing in the JSON marks a text as base64, so the reader's flag must match the writer's:
    // without it "aGk=" comes back as it stands.
    EXPECT_EQ(printed(callLibrary(val, "fromJSON", R"({"s":"aGk="})", true)["s"]), "hi");
    EXPECT_EQ(printed(callLibrary(val, "fromJSON", R"({"s":"aGk="})", false)["s"]), "aGk=");

    PNewValue original = mapOf({{"k", arrayOf({1, "two", mapOf({{"x", 3.25}})})}});
    PNewValue json = callLibrary(val, "toJSON", &original, true, true);
    PNewValue back = callLibrary(val, "fromJSON", &json, true);
    EXPECT_EQ(printed(back), printed(original));

    for (PNewValue bad : {PNewValue("{not json"), PNewValue(""), PNewValue(5), mapOf({})})
        EXPECT_EQ(printed(callLibrary(val, "fromJSON", bad, false)), "ErrorCode:2(Parse JSON failed)") << printed(bad);
}

TEST_F(ValLibTest, CloneIsADeepCopy)
{
    PNewValue original = mapOf({{"inner", mapOf({{"n", 1}})}});
    PNewValue copy = callLibrary(val, "clone", &original);
    copy["inner"]["n"] = 2;
    EXPECT_EQ(static_cast<int>(original["inner"]["n"]), 1);
    EXPECT_EQ(static_cast<int>(copy["inner"]["n"]), 2);

    auto driver = std::make_shared<TestDriver>();
    PNewValue holder(driver);
    // The deep copy ends at a shared object: the clone holds the same driver, so a change through
    // one handle shows through the other.
    EXPECT_EQ(callLibrary(val, "clone", &holder).heldObject(), driver);
}

TEST_F(ValLibTest, ObjectKindTests)
{
    struct Case {
        std::string what;
        PNewValue value;
        bool macro, message, event, driver, gate, error;
    };
    // A gate counts as a driver too, so code that must tell them apart has to ask isGate. An empty
    // share has no object to test and answers false throughout, and Error::OK is not an error.
    std::vector<Case> const cases = {
        {"macro", PNewValue(std::make_shared<Macro2>()), true, false, false, false, false, false},
        {"message", PNewValue(std::make_shared<Message>()), false, true, false, false, false, false},
        {"event", PNewValue(std::make_shared<Event>()), false, false, true, false, false, false},
        {"driver", PNewValue(std::make_shared<TestDriver>()), false, false, false, true, false, false},
        {"gate", PNewValue(std::make_shared<MemoryGate>()), false, false, false, true, true, false},
        {"map", mapOf({{"a", 1}}), false, false, false, false, false, false},
        {"empty share", PNewValue(V_SHAREDPVAL), false, false, false, false, false, false},
        {"error", errorValue("x"), false, false, false, false, false, true},
        {"ok", Error::OK, false, false, false, false, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PNewValue variable = c.value;
        EXPECT_EQ(static_cast<bool>(callLibrary(val, "isMacro", &variable)), c.macro);
        EXPECT_EQ(static_cast<bool>(callLibrary(val, "isMessage", &variable)), c.message);
        EXPECT_EQ(static_cast<bool>(callLibrary(val, "isEvent", &variable)), c.event);
        EXPECT_EQ(static_cast<bool>(callLibrary(val, "isDriver", &variable)), c.driver);
        EXPECT_EQ(static_cast<bool>(callLibrary(val, "isGate", &variable)), c.gate);
        EXPECT_EQ(static_cast<bool>(callLibrary(val, "isError", &variable)), c.error);
    }
}

// A save folder with its "user" folder, made the engine's for one test.
class ValLibFileTest : public ValLibTest {
protected:
    TempDir save;
    std::string user = save.file("user");

    void SetUp() override
    {
        std::filesystem::create_directory(user);
        System::savePath = save.path();
    }
    // savePath is static and outlives the fixture. Left set, it would point later tests at the
    // folder of this one.
    void TearDown() override { System::savePath.clear(); }
};

TEST_F(ValLibFileTest, ValuesRoundTripThroughFiles)
{
    // The values are stored under one name in turn, each replacing the last. The empty value must
    // stay at the end, because the size check after the loop reads the file it leaves behind.
    std::vector<PNewValue> const values = {
        mapOf({{"a", 1}, {"b", arrayOf({2.5, "x", listOf({true})})}, {"c", mapOf({{"d", -7}})}}),
        PNewValue("text"),
        PNewValue(1234567890123ull),
        PNewValue(),
    };
    for (PNewValue const& value : values) {
        SCOPED_TRACE(printed(value));
        EXPECT_EQ(callLibrary(val, "toFile", value, "stored").Type(), V_OK);
        PNewValue back = callLibrary(val, "fromFile", "stored");
        EXPECT_EQ(back.Type(), value.Type());
        EXPECT_EQ(printed(back), printed(value));
    }
    EXPECT_EQ(std::filesystem::directory_entry(user + "/stored").file_size(), 1u); // the empty value: a type byte
    EXPECT_EQ(callLibrary(val, "toFile", 5, 17).Type(), V_OK);                   // names by their text form
    EXPECT_EQ(static_cast<int>(callLibrary(val, "fromFile", "17")), 5);
    // The mask keeps the nine permission bits, so the file must be readable and writable for its
    // owner and closed to group and others.
    EXPECT_EQ(std::filesystem::directory_entry(user + "/17").status().permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ValLibFileTest, RefusesMissingFilesAndNamesOutsideTheUserFolder)
{
    EXPECT_EQ(printed(callLibrary(val, "fromFile", "missing")), "ErrorCode:2(Could not open file)");
    // A name has to be a single entry directly in the user folder. The last one is given with its
    // length of 3, because a string built from the bare literal would stop at the zero byte and
    // lose the y.
    std::vector<PNewValue> const names = {
        "", ".", "..", "a/b", "../escaped", "/tmp/absolute", plainText(std::string("x\0y", 3)),
    };
    for (PNewValue const& name : names) {
        SCOPED_TRACE(printed(name));
        EXPECT_EQ(printed(callLibrary(val, "toFile", 1, name)), "ErrorCode:2(Could not open file)");
        EXPECT_EQ(printed(callLibrary(val, "fromFile", name)), "ErrorCode:2(Could not open file)");
    }
    // Seen from the user folder, "../escaped" would land in the save folder, so that place is
    // checked as well.
    EXPECT_FALSE(std::filesystem::exists(save.file("escaped")));
    EXPECT_TRUE(std::filesystem::is_empty(user));

    // This call removes a folder only if it is empty, as the check above requires. toFile must
    // then fail and not create the folder anew.
    std::filesystem::remove(user);
    EXPECT_EQ(printed(callLibrary(val, "toFile", 1, "n")), "ErrorCode:2(Could not open file)");
    EXPECT_EQ(printed(callLibrary(val, "fromFile", "n")), "ErrorCode:2(Could not open file)");
}

TEST_F(ValLibFileTest, WithoutASaveFolderNothingIsTouched)
{
    System::savePath.clear();
    EXPECT_EQ(printed(callLibrary(val, "toFile", 1, "n")), "ErrorCode:2(No sys savepath)");
    EXPECT_EQ(printed(callLibrary(val, "fromFile", "n")), "ErrorCode:2(No sys savepath)");
    // With an empty save path, plain joining would give "/user/n" at the root of the file system.
    EXPECT_FALSE(std::filesystem::exists("/user/n"));
}

TEST_F(ValLibFileTest, AFailedWriteKeepsTheOldFileAndIsAnError)
{
    EXPECT_EQ(callLibrary(val, "toFile", "old", "n").Type(), V_OK);
    std::string before = fileContent(user + "/n");

    // Files may grow to 1 KiB only; a write beyond fails instead of raising
    // a signal.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // Lowering just the soft limit leaves the hard one as it was, so the process may raise the
    // soft limit again afterwards.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    PNewValue result = callLibrary(val, "toFile", std::string(64 * 1024, 'x'), "n");
    // Limit and handler are put back before the checks, so that they cannot affect a failure
    // report or a later test.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(printed(result), "ErrorCode:2(Could not write file)");
    EXPECT_EQ(fileContent(user + "/n"), before);
    // One entry means that the failed store left no partial or temporary file beside "n".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user), std::filesystem::directory_iterator()), 1);
}

TEST_F(ValLibFileTest, ValuesBeyondTheReadersLimitsAreErrorsBothWays)
{
    EXPECT_EQ(callLibrary(val, "toFile", "old", "n").Type(), V_OK);
    std::string before = fileContent(user + "/n");
    PNewValue deep;
    // The loop includes the limit itself, so it wraps the empty value one level too deep: a limit
    // of 3 would give 4 nested arrays.
    for (unsigned level = 0; level <= MaxSerialDepth; ++level)
        deep = arrayOf({deep});
    EXPECT_EQ(printed(callLibrary(val, "toFile", deep, "n")), "ErrorCode:2(Could not write file)");
    EXPECT_EQ(fileContent(user + "/n"), before);

    std::string nested;
    // The bytes are built by hand because toFile refuses such depth. The length of 5 is needed, as
    // the literal contains zero bytes that would otherwise end the string early.
    for (unsigned level = 0; level <= MaxSerialDepth; ++level)
        nested += std::string("\x1A\x01\x00\x00\x00", 5);
    // The unnamed stream is destroyed at the end of this statement, which closes the file and
    // writes out its content before fromFile opens it.
    std::ofstream(user + "/deep", std::ios::binary) << nested + "\x38";
    EXPECT_EQ(printed(callLibrary(val, "fromFile", "deep")), "ErrorCode:2(Could not read file)");
}

} // namespace
