/*
 * Turns values into text and JSON and reads JSON back, comparing exact strings. Two text forms are
 * used side by side: printed takes a value through a stream, optionally at a nesting level, and
 * text takes the string conversion. The JSON tests go through cJSON trees, which the helpers own,
 * print and free, and a flag selects whether texts travel as Base64. Some tests switch the process
 * locale for a while and have to put it back, because that state is shared by the whole program.
 */
#include "engine/script/IExec.h"
#include "engine/script/NativeLibrary.h"
#include "engine/value/Error.h"
#include "engine/value/NumberText.h"
#include "engine/value/PNewValue.h"
#include "engine/value/StringHelpers.h"
#include "tests/support/ScriptText.h"
#include "tests/support/ValueInspect.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>

using namespace qv2core;

namespace {

using qvtest::printed;
using qvtest::text;

// cJSON_Delete frees a node with everything below it, so this pointer may hold only the root of a
// tree; a child would be freed twice.
struct JsonDeleter {
    void operator()(cJSON* node) const { cJSON_Delete(node); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

std::string jsonText(PNewValue const& v, bool base64 = false)
{
    // toJSON hands over a tree that the caller must free. The printed buffer is a separate
    // allocation, so it is copied into the string and then released with cJSON_free.
    Json tree(v.toJSON(base64));
    char* printedJson = cJSON_PrintUnformatted(tree.get());
    std::string out = printedJson;
    cJSON_free(printedJson);
    return out;
}

PNewValue fromJsonText(char const* json, bool base64 = false)
{
    Json tree(cJSON_Parse(json));
    // An EXPECT is used because the ASSERT macros of gtest work only in functions that return
    // void.
    EXPECT_NE(tree, nullptr) << json;
    // The tree is freed as the function returns, so the value built here must not point into it.
    return PNewValue::fromJSON(tree.get(), base64);
}

} // namespace

TEST(ValueText, ScalarForms)
{
    struct Case {
        PNewValue value;
        char const* expected;
    };
    // Doubles print with six significant digits, so 2345678.0 turns into 2.34568e+06, and a whole
    // number has no decimals, except that both zeros give "0.0". An error with number 0 reads
    // "OK", and an empty message drops the parentheses.
    Case const cases[] = {
        {PNewValue(), "NIL"},
        {PNewValue(-12), "-12"},
        {PNewValue(18446744073709551615ull), "18446744073709551615"},
        {PNewValue(0.0), "0.0"},
        {PNewValue(-0.0), "0.0"},
        {PNewValue(3.0), "3"},
        {PNewValue(0.1), "0.1"},
        {PNewValue(2345678.0), "2.34568e+06"},
        {PNewValue(true), "true"},
        {PNewValue("plain"), "plain"},
        {PNewValue(Error::Create(2, "Type not valid")), "ErrorCode:2(Type not valid)"},
        {PNewValue(Error::Create(0, "")), "OK"},
        {PNewValue(Error::Create(5, "")), "ErrorCode:5"},
    };
    // The string conversion gives the printed form, whether or not it
    // sets up a stream for the kind.
    for (auto const& c : cases) {
        EXPECT_EQ(printed(c.value), c.expected);
        EXPECT_EQ(text(c.value), c.expected);
    }
}

// A value of its own kind that prints itself, whatever its register holds.
class SelfPrinting : public PNewValue {
public:
    void ostrOpHelper(std::ostream& stream, unsigned short const&) const override { stream << "own(form)"; }
};

TEST(ValueText, ADerivedValueConvertsToItsOwnPrintedForm)
{
    SelfPrinting empty;
    EXPECT_EQ(text(empty), "own(form)");
    SelfPrinting number;
    // The assignment operator that the derived class gets implicitly hides those of PNewValue, so
    // the cast is needed to store a number. Even with 5 in the register, the override decides the
    // text.
    static_cast<PNewValue&>(number) = 5;
    EXPECT_EQ(text(number), "own(form)");
}

// Each entry stands on its own line and ends in a space and a comma. Texts are quoted but keys are
// not, and a nested map puts one tab before its entries and its closing bracket.
TEST(ValueText, NestedMapLayout)
{
    PNewValue map(V_MAP);
    map["a"] = 1;
    map["b"] = "x";
    map[":c.d"] = 2;
    EXPECT_EQ(printed(map), "[\na:1 ,\nb:\"x\" ,\nc:[\n\td:2 ,\n\t] ,\n]");
    EXPECT_EQ(printed(PNewValue(V_MAP)), "[\n]");
}

TEST(ValueText, SequencesAndReferences)
{
    PNewValue array(V_ARRAY);
    array.push_back(PNewValue(1));
    array.push_back(std::string("t"));
    // Arrays print as vector(...) and lists as bare parentheses. Only the empty array ends in a
    // newline, and that newline belongs to the expected form.
    EXPECT_EQ(printed(array), "vector(1,\"t\")");
    EXPECT_EQ(printed(PNewValue(V_ARRAY)), "vector()\n");
    EXPECT_EQ(printed(PNewValue(V_LIST)), "()");

    PNewValue target(V_MAP);
    target["k"] = 1;
    PNewValue holder(V_LIST);
    holder.List().push_back(PNewValue(&target).invalidate());
    // A reference prints its target at level 0, whatever the current level.
    EXPECT_EQ(printed(holder, 3), "(reg ->[\nk:1 ,\n])");
}

// Quotes are added only where a text sits inside a container. c_str() gives null for a value that
// holds no text, such as a number, so callers have to check it.
TEST(ValueText, StringConversionOfOwnTextHasNoQuotes)
{
    EXPECT_EQ(text(PNewValue("say \"hi\"")), "say \"hi\"");
    EXPECT_EQ(text(PNewValue(2.5)), "2.5");
    PNewValue t("abc");
    EXPECT_STREQ(t.c_str(), "abc");
    EXPECT_EQ(PNewValue(1).c_str(), nullptr);
}

TEST(ValueText, StringConversionFollowsReferencesAndSharedValues)
{
    PNewValue map(V_MAP);
    map["k"] = "kept";
    map["n"] = 7;
    EXPECT_EQ(text(map["k"]), "kept");
    EXPECT_EQ(text(map[":k"]), "kept");
    EXPECT_EQ(text(map[":n"]), "7");
    PNewValue holder;
    holder = std::make_shared<PNewValue>("inner");
    EXPECT_EQ(text(holder), "inner");
    // Two hops are followed here: the reference leads to holder, and holder leads to the shared
    // object with the text.
    EXPECT_EQ(text(PNewValue(&holder)), "inner");
}

// Whole numbers take a shorter way to their text; it must give what the
// six-digit general form gives, up to and past its last whole digits.
TEST(NumberText, GeneralFormOfWholeNumbersMatchesTheFloatForm)
{
    // The expected text comes from std::to_chars itself, which writes no terminator, so the
    // returned end pointer marks the length. This form keeps the sign of zero, giving "-0", unlike
    // the "0.0" that a value prints.
    auto floatForm = [](double value) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
        return std::string(buffer, result.ptr);
    };
    // 999999 is the last whole number that six digits hold; 1000000 must already switch to
    // "1e+06". The fractions and the very large and small numbers cover what the short way cannot
    // take.
    for (double value : {0.0, -0.0, 1.0, -1.0, 7.0, 10.0, 320.0, -240.0, 65535.0, 99999.0, 100000.0, 999999.0,
                         -999999.0, 1000000.0, -1000000.0, 1234567.0, 0.5, -0.5, 999999.5, 1e15, 2.5e-7})
        EXPECT_EQ(numtext::general(value), floatForm(value)) << value;
    // The range reaches past a million on both sides, and since 997 shares no factor with 10, the
    // final digits keep changing from step to step.
    for (double value = -1048576.0; value <= 1048576.0; value += 997.0)
        EXPECT_EQ(numtext::general(value), floatForm(value)) << value;
}

TEST(ValueText, NumbersIgnoreTheProcessLocale)
{
    char const* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the buffer behind the returned pointer, so the name is
    // copied before the locale changes.
    std::string saved = previous ? previous : "C";
    // The second locale is tried only if the first fails. A failed call changes nothing, so the
    // skip needs no restoring.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // In a locale with a decimal comma, the C library would stop reading at the dot and give 2.
    // Joining a number to a text uses six decimals, hence "x2.500000", while the plain text form
    // stays short.
    EXPECT_EQ(static_cast<double>(PNewValue("2.5")), 2.5);
    EXPECT_EQ(text(PNewValue("x") + PNewValue(2.5)), "x2.500000");
    EXPECT_EQ(text(PNewValue(0.1)), "0.1");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The locale comes from the dependency installer; every text form must be
// the same under it as under the C locale.
TEST(ValueText, ErrorNumbersIgnoreTheProcessLocale)
{
    // The constructor throws if the locale is not installed, so this test fails where the one
    // above is skipped.
    std::locale grouping("de_DE.UTF-8");
    // Streams created from here on start with the grouping locale, under which 12345 would come
    // out as 12.345.
    std::locale previous = std::locale::global(grouping);
    PNewValue error(Error::Create(12345, "x"));
    std::string viaValue = text(error);
    std::ostringstream stream; // a caller's stream carries the locale too
    stream.imbue(grouping);
    stream << error;
    PNewValue map(V_MAP);
    map["e"] = error;
    map["n"] = PNewValue(1234567u);
    std::string viaMap = text(map);
    // The old locale is put back before the checks, so the texts are collected first and compared
    // afterwards.
    std::locale::global(previous);

    EXPECT_EQ(viaValue, "ErrorCode:12345(x)");
    EXPECT_EQ(stream.str(), "ErrorCode:12345(x)");
    EXPECT_EQ(viaMap, "[\ne:ErrorCode:12345(x) ,\nn:1234567 ,\n]");
}

TEST(ValueJson, WritesByPublicType)
{
    PNewValue map(V_MAP);
    map["b"] = true;
    map["a"] = 2.5;
    map["n"] = PNewValue();
    map["s"] = "text";
    PNewValue list(V_LIST);
    list.push_back(PNewValue(1u));
    list.push_back(PNewValue(-1));
    map["l"] = list;
    // An error has no JSON type of its own and is written as a text with a colon in front. Keys
    // come out sorted, whatever order they were added in.
    map["e"] = static_cast<Value2*>(Error::Create(2, "bad"));
    EXPECT_EQ(jsonText(map), R"js({"a":2.5,"b":true,"e":":ErrorCode:2(bad)","l":[1,-1],"n":null,"s":"text"})js");
    EXPECT_EQ(jsonText(PNewValue("hi"), true), "\"aGk=\"");
}

// A number becomes an integer only if it is whole and fits in 64 signed bits, so 1e19 stays a
// double. The last case passes through a double on the way in, which cannot hold 9007199254740993
// and rounds it to the neighbour ending in 992.
TEST(ValueJson, NumbersReadAsIntegersOnlyWhenExact)
{
    struct Case {
        char const* json;
        std::uint8_t kind;
        char const* printedForm;
    };
    Case const cases[] = {
        {"2.0", K_INT, "2"},
        {"2.5", K_DOUBLE, "2.5"},
        {"-0.5", K_DOUBLE, "-0.5"},
        {"2.0000001", K_DOUBLE, "2"},
        {"1e19", K_DOUBLE, "1e+19"},
        {"1e300", K_DOUBLE, "1e+300"},
        {"-9007199254740993", K_INT, "-9007199254740992"},
    };
    for (auto const& c : cases) {
        PNewValue v = fromJsonText(c.json);
        EXPECT_EQ(v.kind(), c.kind) << c.json;
        EXPECT_EQ(text(v), c.printedForm) << c.json;
    }
    // Six digits print this number as "2", so only the numeric comparison shows that the fraction
    // was kept.
    EXPECT_EQ(static_cast<double>(fromJsonText("2.0000001")), 2.0000001);
}

TEST(ValueJson, RoundTripOfNestedData)
{
    PNewValue map(V_MAP);
    map[":cfg.port"] = 8080;
    map[":cfg.host"] = "local";
    map[":var.ratio"] = 0.25;
    // Writing index 2 creates elements 0 and 1 as empty values. They travel as null and come back
    // as V_NONE, which keeps the position of the true.
    map[":var.flags[2]"] = true;
    PNewValue back = fromJsonText(jsonText(map).c_str());
    EXPECT_EQ(jsonText(back), jsonText(map));
    EXPECT_EQ(static_cast<int>(back[":cfg.port"]), 8080);
    EXPECT_EQ(back[":var.flags"].Type(), V_ARRAY);
    EXPECT_EQ(back[":var.flags[0]"].Type(), V_NONE);

    // cJSON keeps both entries in its tree, and reading them in order makes the later one win.
    PNewValue duplicate = fromJsonText(R"({"k":1,"k":2})");
    EXPECT_EQ(duplicate.Size(), 1u);
    EXPECT_EQ(static_cast<int>(duplicate["k"]), 2);
}

TEST(ValueJson, Base64TextsRoundTrip)
{
    PNewValue map(V_MAP);
    // The length is given because the bytes are no valid UTF-8 text, and Base64 has to carry each
    // of them through.
    map["bin"] = std::string("a\x01\xff:z", 5);
    map["colon"] = ":not code inside base64 text";
    // The temporary Json lives until the end of the whole expression, so the tree is still there
    // while fromJSON reads it.
    PNewValue back = PNewValue::fromJSON(Json(map.toJSON(true)).get(), true);
    EXPECT_EQ(text(back["bin"]), std::string("a\x01\xff:z", 5));
    // The ":" test applies to the decoded text.
    EXPECT_NE(back["colon"].Type(), V_STRING);
    // Here the Base64 flag is off, so the string is taken as it stands, and it does not begin with
    // a colon.
    EXPECT_EQ(fromJsonText(R"("OjE=")").Type(), V_STRING);
}

std::string programCode(PNewValue const& program)
{
    // Indirect leads past a reference to the register that holds the program. The kind is checked
    // before data.exec is used, and anything other than compiled code gives an empty string.
    Register const& r = program.Indirect(false);
    auto const* exec = r.kind() == K_EXEC ? dynamic_cast<IExec const*>(r.data.exec) : nullptr;
    return exec ? exec->getCode() : std::string();
}

TEST(ValueJson, CompiledCodeTravelsAsBase64OfItsByteCode)
{
    PNewValue program = qvtest::compileScript("x = 1 + 2");
    ASSERT_EQ(program.Type(), V_BINEXEC);
    std::string code = programCode(program);
    // Stopping here matters, because with an empty code the comparisons below would succeed
    // without proving anything.
    ASSERT_FALSE(code.empty());

    EXPECT_EQ(jsonText(program, true), "\"" + StringHelpers::base64_encode(code) + "\"");
    PNewValue back = PNewValue::fromJSON(Json(program.toJSON(true)).get(), true);
    ASSERT_EQ(back.Type(), V_BINEXEC);
    EXPECT_EQ(programCode(back), code);

    // Plain JSON has no room for byte code: the empty text, read as a text.
    EXPECT_EQ(jsonText(program), "\"\"");
    PNewValue plain = fromJsonText(jsonText(program).c_str());
    EXPECT_EQ(plain.Type(), V_STRING);
    EXPECT_EQ(text(plain), "");

    // Only a whole unit that passes verification comes back as code; other
    // bytes, such as a text that starts like a unit, stay text.
    for (std::string const& bytes : {std::string("\xF0\x9F\x98\x80"), std::string("\xF0\xFF"),
                                     code.substr(0, code.size() - 1), std::string("\xF0") + "x" + "\xFF"}) {
        // cJSON_CreateString copies its argument, so the encoded temporary may end with this
        // expression. The bytes tried include the real code cut short by one byte.
        PNewValue read = PNewValue::fromJSON(Json(cJSON_CreateString(StringHelpers::base64_encode(bytes).c_str())).get(), true);
        EXPECT_EQ(read.Type(), V_STRING);
        EXPECT_EQ(text(read), bytes);
    }
}

// A JSON string that begins with ":" is script code in this form, so a text
// that begins with ":" cannot come back as the same text; every other text
// does, in both modes.
TEST(ValueJson, TextsRoundTripUnlessTheyBeginWithAColon)
{
    struct Case {
        char const* text;
        bool survives;
    };
    Case const cases[] = {
        {"plain", true}, {"a:b", true}, {"", true}, {" :x", true}, {":1+2", false}, {":", false},
    };
    for (Case const& c : cases) {
        for (bool base64 : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (base64 ? " in Base64" : ""));
            PNewValue value = plainText(c.text);
            PNewValue back = PNewValue::fromJSON(Json(value.toJSON(base64)).get(), base64);
            // A text can be lost by changing type or by changing content, so both are joined in
            // one condition and compared with the expected outcome.
            EXPECT_EQ(back.Type() == V_STRING && text(back) == c.text, c.survives);
        }
    }
}

// JSON has one kind of sequence, so the difference between list and array does not survive a round
// trip.
TEST(ValueJson, ListBecomesArray)
{
    PNewValue list(V_LIST);
    list.push_back(std::string("x"));
    PNewValue back = fromJsonText(jsonText(list).c_str());
    EXPECT_EQ(back.Type(), V_ARRAY);
    EXPECT_EQ(fromJsonText("null").Type(), V_NONE);
}
