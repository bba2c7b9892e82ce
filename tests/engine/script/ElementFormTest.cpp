#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ByteCodeListing.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ScriptForms.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qv2core;
using qvtest::fromStreamForm;
using qvtest::hex;
using qvtest::streamForm;

namespace {

using qvtest::codeOf;

} // namespace

TEST(ElementForm, FieldsInStoredOrder)
{
    // Formula: type 36, operands (a list of the variable access and the
    // number), then the operator ids as a text.
    PNewValue formula(":x = 5");
    EXPECT_EQ(hex(streamForm(formula)), "24 "
                                        "1B 02 00 00 00 "
                                        "31 1B 01 00 00 00 16 01 00 00 00 78 00 00 00 00 "
                                        "05 05 "
                                        "01 00 00 00 00");
    // Block: type 45 and its statement list.
    PNewValue block(":{a;}");
    EXPECT_EQ(hex(streamForm(block)), "2D 1B 01 00 00 00 31 1B 01 00 00 00 16 01 00 00 00 61 00 00 00 00");
}

TEST(ElementForm, BothFormsReadBackToTheSameCode)
{
    for (char const* script : {"x = -a * b + c", "{a = 1;; f(1, \"s\")[2].z = (1, 2.5); s = \"a\\\"b\"}",
                               "lib.math.max(a, b * 2) >= 0x1F", "ok = OK", "x = (a + b) * -(c - d)"}) {
        PNewValue original(std::string(":") + script);
        std::string stream = streamForm(original);
        std::string buffer = qvtest::bufferForm(original, 3);
        EXPECT_EQ(buffer, stream) << script;
        for (PNewValue const& reread : {fromStreamForm(stream), qvtest::fromBufferForm(buffer, {1, 7, 20})}) {
            EXPECT_EQ(reread.Type(), original.Type()) << script;
            EXPECT_EQ(static_cast<std::string>(reread), static_cast<std::string>(original)) << script;
            EXPECT_EQ(codeOf(reread), codeOf(original)) << script;
        }
    }
}

TEST(ElementForm, ContainerLiteralsTravelInTheValueForm)
{
    std::string unit = codeOf(PNewValue(":x = (1, \"s\", (2.5))"));
    EXPECT_EQ(qvtest::listing(unit), "'x' VAR value:(1,\"s\",(2.5)) SET POP");
    EXPECT_EQ(qvtest::stackProblem(unit, 0), "");
    // The text inside the list is part of the list's value form, not pooled.
    EXPECT_EQ(qvtest::readUnitHeader(unit).literals.size(), 4u);
}

TEST(ElementForm, NativeFunctionIsALiteral)
{
    PNewValue function(Function2::Create(nullptr, "a,b"));
    std::list<std::string> pool;
    PNewValue code = function.toExecCode(&pool, false);
    EXPECT_EQ(hex(static_cast<std::string>(code)), "01 33 03 00 00 00 61 2C 62");
    EXPECT_TRUE(pool.empty());
}

TEST(ElementForm, CallsWrittenInOneGoGiveTheSerialisersBytes)
{
    // A call's chain and name, written in place when they fit, against the
    // stream form and the form of the call's own serialiser (made when the
    // first buffer holds no more than the type byte).
    for (char const* script :
         {"f(1, -1, 200, -200, 70000, -70000, 5000000000, -5000000000, 2.5, 0.1, true)", "f(\"text\", \"\")",
          "drv.strip.setLeds(0, 255, 65535, 4294967295)", "f(g(1)[2].h(\"s\"), (1, (2)))", "a.b[3].c"}) {
        PNewValue call(std::string(":") + script);
        std::string const whole = qvtest::bufferForm(call);
        EXPECT_EQ(whole, streamForm(call)) << script;
        EXPECT_EQ(whole, qvtest::bufferForm(call, 1)) << script;
        // Inside a list, as a handler's statements are.
        PNewValue list(V_LIST);
        list.push_back(call);
        list.push_back(call);
        EXPECT_EQ(qvtest::bufferForm(list), qvtest::bufferForm(list, 1)) << script;
    }
    // One pinned: type 49, the chain (a list of the step "f" and the
    // arguments' list), then the name (empty).
    EXPECT_EQ(hex(qvtest::bufferForm(PNewValue(":f(1)"))), "31 "
                                                            "1B 02 00 00 00 16 01 00 00 00 66 1B 01 00 00 00 05 01 "
                                                            "00 00 00 00");
    // A stored name (none is parsed, but a stored form may carry one) is
    // written back as it was read.
    std::string const named = qvtest::bytes("31 1B 02 00 00 00 16 01 00 00 00 66 1B 01 00 00 00 05 01 "
                                            "03 00 00 00 61 62 63");
    PNewValue reread = qvtest::fromBufferForm(named);
    EXPECT_EQ(hex(qvtest::bufferForm(reread)), hex(named));
    EXPECT_EQ(hex(qvtest::bufferForm(reread, 1)), hex(named));
}

TEST(ElementForm, ACallNearTheNestingLimitIsWrittenAsItsSerialiserWritesIt)
{
    // The call's arguments sit at the nesting the element's serialiser gives
    // them, so the limit cuts the one-go form where it cuts the other; a
    // call of whole numbers alone has its chain written on a path of its own.
    for (char const* script : {":f((1, (2, (3))))", ":f(1, 300)", ":{f(1, 300); x = 2; g(-200)}"})
        for (unsigned depth = MaxSerialDepth - 6; depth <= MaxSerialDepth; ++depth) {
            PNewValue value(script);
            for (unsigned level = 0; level < depth; ++level) {
                PNewValue outer(V_LIST);
                outer.push_back(value);
                value = outer;
            }
            EXPECT_EQ(hex(qvtest::bufferForm(value)), hex(qvtest::bufferForm(value, 1))) << script << " " << depth;
        }
}

TEST(ElementForm, ACallOfWholeNumbersIsWrittenInAnyRoomAsItsStreamFormIs)
{
    // A chain of a path and whole numbers is written with one check of the
    // room for the widest numbers: in every first buffer from the type byte
    // alone to more than the whole, the bytes are those of the stream form,
    // whichever writer took them.
    for (char const* script :
         {"f()", "drv.strip.setLeds(0, 255, 65535, 1, 1023)",
          "f(0, -1, 127, -128, 128, -129, 32767, -32768, 32768, -32769, 2147483647, -2147483648, 2147483648, "
          "-2147483649, 999999999999999999, -999999999999999999)",
          "a.very_long_name_of_a_driver_that_runs_on.and_on_and_on_and_on_and_on.setTheLedsOfTheStrip(7)",
          "f(1, 2.5)", "f(3, \"t\")"}) {
        PNewValue call(std::string(":") + script);
        std::string const stream = streamForm(call);
        for (std::size_t chunk = 1; chunk <= stream.size() + 16; ++chunk)
            ASSERT_EQ(hex(qvtest::bufferForm(call, chunk)), hex(stream)) << script << " in " << chunk;
    }
}

TEST(ElementForm, ABlockOfCallsIsWrittenAsItsSerialisersWriteIt)
{
    // A handler's block of calls, written whole, against its stream form and
    // the serialisers' form (one byte of room at a time), and read back.
    std::string ledFrame;
    for (int led = 0; led < 64; ++led)
        ledFrame += "drv.strip.setLeds(" + std::to_string(led * 4 % 256) + ", " + std::to_string(led * 37 % 256) +
                    ", 31000, 70000, " + std::to_string(led) + ");";
    std::string const blocks[] = {
        ledFrame,
        "a.b(1); a.b(2); c.d(3); c.d(4); a.b(5)",
        "f(0, -1, 127, -128, 128, -129, 255, 256, 32767, -32768, 32768, 65535, 65536, -32769); "
        "f(2147483647, -2147483648, 2147483648, 4294967295, 4294967296, -2147483649, 999999999999999999)",
        "f(2.5, 0.1, -0.0, 1e300); f(1, 2); f(true, false)",
        "f(\"text\", \"\"); f(1, \"t\", 2); g()",
        "f(g(1)[2].h(\"s\"), (1, (2))); f(1, 2); a.b[3].c; f(3)",
        "f(1); x = 5; f(2); {f(3); f(4)}; f(5)",
        // A number of another kind among whole ones, one path with several
        // counts of arguments.
        "a.b(1, 2); a.b(1, 2.5, 3); a.b(); a.b(4, 5, 6); a.b(7)",
        // Paths at the edges of the lengths copied in place.
        "a(1); abc(1); abcd(1); abcdefg(1); abcdefgh(1); abcdefghijklmno(1); abcdefghijklmnop(1); "
        "a.cdefghijklmnopq(1); a.cdefghijklmnopqrstuvwxyz01234(1); a.cdefghijklmnopqrstuvwxyz012345(1); "
        "a.cdefghijklmnopqrstuvwxyz0123456(1); a.cdefghijklmnopqrstuvwxyz0123456789abcdefghijkl(1); a(2)",
    };
    for (std::string const& statements : blocks) {
        PNewValue block(":{" + statements + "}");
        std::string const stream = streamForm(block);
        std::string const whole = qvtest::bufferForm(block);
        EXPECT_EQ(hex(whole), hex(stream)) << statements;
        EXPECT_EQ(hex(whole), hex(qvtest::bufferForm(block, 1))) << statements;
        // Rooms that end inside a call, the chain's numbers or the name.
        for (std::size_t chunk : {7u, 19u, 64u, 333u})
            EXPECT_EQ(hex(qvtest::bufferForm(block, chunk)), hex(stream)) << statements << " in " << chunk;
        PNewValue const reread = qvtest::fromBufferForm(whole);
        EXPECT_EQ(static_cast<std::string>(reread), static_cast<std::string>(block)) << statements;
        EXPECT_EQ(codeOf(reread), codeOf(block)) << statements;
    }
}

TEST(ElementForm, ABlockWithAStoredCallNameIsWrittenBackAsItWasRead)
{
    // A block of two calls of "f", the first with the stored name "abc"
    // (none is parsed, but a stored form may carry one), then a call
    // without: each is written back as it was read.
    std::string const block = qvtest::bytes("2D 1B 02 00 00 00 "
                                            "31 1B 02 00 00 00 16 01 00 00 00 66 1B 01 00 00 00 05 01 "
                                            "03 00 00 00 61 62 63 "
                                            "31 1B 02 00 00 00 16 01 00 00 00 66 1B 01 00 00 00 05 02 "
                                            "00 00 00 00");
    PNewValue const reread = qvtest::fromBufferForm(block);
    EXPECT_EQ(hex(qvtest::bufferForm(reread)), hex(block));
    EXPECT_EQ(hex(qvtest::bufferForm(reread, 1)), hex(block));
    EXPECT_EQ(hex(streamForm(reread)), hex(block));
}
