// Units from outside are checked before any of their code runs.
#include "MachineFixture.h"

#include "engine/script/ByteCodeVerifier.h"

#include "tests/support/SerialBytes.h"

using namespace qv2core;
using namespace qvtest;

namespace {

using ByteCodeVerification = MachineTest;

} // namespace

// The layout marks the instructions the decoding reads: every VAR, a PUSH of
// a name just before one, and the instructions with a literal index or a jump.
TEST_F(ByteCodeVerification, SoundUnitsPassWithTheirMarkedInstructions)
{
    struct Case {
        char const* unit;
        std::vector<std::size_t> marked;
    } const cases[] = {
        {"F0 00 00 FF", {}},                                      // does nothing
        {"F0 00 00 00 03 77 FF", {}},                             // bytes that are no instruction
        {"F0 00 00 11 04 00 00 00 FF", {3}},                      // jump to the next instruction
        {"F0 00 00 43 09 00 00 00 05 00 00 00 44 FF", {3}},       // loop targets on ENDLOOP's neighbours
        {"F0 00 00 16 01 05 04 00 00 00 FF", {3}},                // CASE with a byte constant
        {"F0 00 00 16 19 04 00 00 00 FF", {3}},                   // CASE type without payload
        {"F0 02 00 61 00 62 00 01 16 04 00 FF", {}},              // last pool literal, no VAR after it
        {"F0 01 00 78 00 01 16 03 00 02 FF", {5, 9}},             // a name and its VAR
        {"F0 00 00 02 FF", {3}},                                  // VAR first
        {"F0 00 00 02 02 FF", {3, 4}},                            // two VARs
        {"F0 00 00 01 05 07 02 FF", {6}},                         // VAR after a number
        {"F0 01 00 78 00 01 03 01 16 03 00 02 FF", {11}},         // a number whose bytes look like a name
        {"F0 01 00 78 00 07 03 00 FF", {5}},                      // EACH
        {"F0 01 00 78 00 14 04 00 00 00 01 16 03 00 02 FF", {5, 10, 14}}, // a jump to a name's PUSH
        {"F0 01 00 78 00 16 16 03 00 04 00 00 00 02 FF", {5, 13}}, // CASE of a name, its jump to a VAR
    };
    for (auto const& c : cases) {
        UnitLayout layout;
        EXPECT_EQ(ByteCodeVerifier::verify(bytes(c.unit), layout), "") << c.unit;
        EXPECT_EQ(layout.marked, c.marked) << c.unit;
    }
    UnitLayout layout;
    std::string unit = bytes("F0 02 00 61 00 62 63 00 FF"); // the layout points into it
    ASSERT_EQ(ByteCodeVerifier::verify(unit, layout), "");
    EXPECT_EQ(layout.bodyStart, 8u);
    ASSERT_EQ(layout.literals.size(), 5u);
    EXPECT_EQ(layout.literals[0], "me");
    EXPECT_EQ(layout.literals[4], "bc");
}

TEST_F(ByteCodeVerification, FaultyUnitsRunAsErrors)
{
    struct Case {
        char const* unit;
        char const* fault;
    } const cases[] = {
        {"", "not a unit"},
        {"F0 00", "not a unit"},
        {"F1 00 00 FF", "not a unit"},
        {"F0 01 00 78 FF", "literal pool runs past the unit"},
        {"F0 01 00 78 00", "unit has no body"},
        {"F0 00 00 01 01 05", "unit does not end with END"},
        {"F0 00 00 01 04 01 02 FF", "truncated constant"},
        {"F0 00 00 01 16 03 00 FF", "literal index out of range at 5"},
        {"F0 00 00 07 03 00 FF", "literal index out of range at 4"},
        {"F0 00 00 11 01 00 00 00 FF", "jump at 4 leaves the instruction stream"},
        {"F0 00 00 11 00 00 00 00 FF", "jump at 4 leaves the instruction stream"},
        {"F0 00 00 11 F0 FF FF FF FF", "jump at 4 leaves the instruction stream"},
        {"F0 00 00 43 08 00 00 00 00 00 00 00 FF", "jump at 8 leaves the instruction stream"},
        {"F0 00 00 16 01 05 07 00 00 00 FF", "jump at 6 leaves the instruction stream"},
        {"F0 00 00 11 04 00 FF", "truncated jump"},
        {"F0 00 00 F0 00 00 FF", "UNIT inside the body at 3"},
        {"F0 00 00 01 19 FF FF FF FF FF", "malformed value literal at 4"},
        // Each operand cut short, before and after a PUSH of a name and its VAR.
        {"F0 01 00 78 00 01 16", "truncated literal index"},
        {"F0 01 00 78 00 01 16 03", "truncated literal index"},
        {"F0 01 00 78 00 01 16 04 00 02 FF", "literal index out of range at 7"},
        {"F0 01 00 78 00 01 16 03 00 02 07 04 00 FF", "literal index out of range at 11"},
        {"F0 01 00 78 00 01 16 03 00 02 01 19 FF FF FF FF FF", "malformed value literal at 11"},
        {"F0 01 00 78 00 01 16 03 00 02 01 03 01 02", "truncated constant"},
        {"F0 01 00 78 00 01 16 03 00 02 F0 00 00 FF", "UNIT inside the body at 10"},
        {"F0 00 00 01", "truncated constant"},
        {"F0 00 00 07 03", "truncated literal index"},
        {"F0 00 00 16 01", "truncated constant"},
        {"F0 00 00 16 01 05", "truncated jump"},
        {"F0 00 00 16 16 05 00 00 00 00 00 FF", "literal index out of range at 5"},
        {"F0 00 00 43 05 00 00 00 01 00", "truncated jump"},
        {"F0 00 00 02", "unit does not end with END"},
        // A jump into a PUSH of a name, to its VAR's neighbour inside the
        // pool, and past the end.
        {"F0 01 00 78 00 01 16 03 00 02 11 FB FF FF FF FF", "jump at 11 leaves the instruction stream"},
        {"F0 01 00 78 00 01 16 03 00 02 11 F9 FF FF FF FF", "jump at 11 leaves the instruction stream"},
        {"F0 01 00 78 00 01 16 03 00 02 11 05 00 00 00 FF", "jump at 11 leaves the instruction stream"},
        // The first fault in the order of the checks: the walk, END, then the
        // jumps in their order.
        {"F0 00 00 11 01 00 00 00 07 09 00 FF", "literal index out of range at 9"},
        {"F0 00 00 11 01 00 00 00 00", "unit does not end with END"},
        {"F0 00 00 11 01 00 00 00 11 01 00 00 00 FF", "jump at 4 leaves the instruction stream"},
    };
    for (auto const& c : cases) {
        UnitLayout layout;
        EXPECT_EQ(ByteCodeVerifier::verify(bytes(c.unit), layout), c.fault) << c.unit;
        EXPECT_TRUE(layout.marked.empty()) << c.unit;
        EXPECT_EQ(static_cast<std::string>(run(bytes(c.unit))), "ErrorCode:2(Invalid byte code)") << c.unit;
    }
}

// The walk checks the room of fixed operands only near the unit's end: an
// instruction gives the same verdict and marks wherever it lies, whatever
// follows it before the END.
TEST_F(ByteCodeVerification, VerdictAndMarksDoNotDependOnTheDistanceToTheEnd)
{
    struct Case {
        char const* body; // after a pool of one literal, from byte 5
        char const* fault;
        std::vector<std::size_t> marked;
    } const cases[] = {
        {"01 16 03 00 02", "", {5, 9}},                                   // a name and its VAR
        {"01 16 03 00 04 01 16 03 00 02", "", {10, 14}},                  // a name for a MEMBER, then one for a VAR
        {"01 05 07 02", "", {8}},                                         // VAR after a number
        {"02 01 16 03 00 02 02", "", {5, 6, 10, 11}},                     // VAR first, a name's VAR, a VAR after it
        {"01 03 01 16 03 00 02", "", {11}},                               // a number whose bytes look like a name
        {"01 0A 00 00 00 00 00 00 F0 3F 02", "", {15}},                   // an eight-byte number
        {"16 0A 00 00 00 00 00 00 F0 3F 04 00 00 00", "", {5}},           // CASE with an eight-byte number
        {"16 16 03 00 04 00 00 00 02", "", {5, 13}},                      // CASE of a name, its jump to a VAR
        {"43 09 00 00 00 05 00 00 00 44", "", {5}},                       // a loop
        {"07 03 00", "", {5}},                                            // EACH
        {"01 16 04 00 02", "literal index out of range at 7", {}},
        {"01 16 03 00 02 07 04 00", "literal index out of range at 11", {}},
        {"01 19 FF FF FF FF FF", "malformed value literal at 6", {}},
        {"01 16 03 00 02 F0 00 00", "UNIT inside the body at 10", {}},
        {"01 16 03 00 02 11 FB FF FF FF", "jump at 11 leaves the instruction stream", {}},
        {"11 01 00 00 00", "jump at 6 leaves the instruction stream", {}},
    };
    for (auto const& c : cases) {
        for (int filler = 0; filler <= 24; ++filler) {
            std::string unit = std::string("F0 01 00 78 00 ") + c.body;
            for (int i = 0; i < filler; ++i)
                unit += " 00";
            unit += " FF";
            UnitLayout layout;
            EXPECT_EQ(ByteCodeVerifier::verify(bytes(unit), layout), c.fault) << unit;
            EXPECT_EQ(layout.marked, c.marked) << unit;
        }
    }
}

// The layout's table of steps holds InstructionStart exactly where an
// instruction of the body begins, wherever it lies from the end, and
// NoInstruction at every other byte, the pool's included; a refused unit
// leaves no table.
TEST_F(ByteCodeVerification, TheTableOfStepsMarksWhereEachInstructionBegins)
{
    struct Case {
        char const* body;                // after a pool of one literal, from byte 5
        std::vector<std::size_t> starts; // of the body's instructions
    } const cases[] = {
        {"01 16 03 00 02", {5, 9}},                          // a name and its VAR
        {"01 16 03 00 04 01 16 03 00 02", {5, 9, 10, 14}},   // a name for a MEMBER, then one for a VAR
        {"02 01 05 07 02", {5, 6, 9}},                       // VARs first and after a number
        {"01 03 01 16 03 00 02", {5, 11}},                   // a number whose bytes look like a name
        {"01 0A 00 00 00 00 00 00 F0 3F 02", {5, 15}},       // an eight-byte number
        {"16 16 03 00 04 00 00 00 02", {5, 13}},             // CASE of a name, its jump to a VAR
        {"43 09 00 00 00 05 00 00 00 44", {5, 14}},          // a loop
        {"07 03 00 02", {5, 8}},                             // EACH, a VAR after it
    };
    for (auto const& c : cases) {
        for (int filler = 0; filler <= 24; ++filler) {
            std::string text = std::string("F0 01 00 78 00 ") + c.body;
            for (int i = 0; i < filler; ++i)
                text += " 00";
            text += " FF";
            std::string const unit = bytes(text);
            std::vector<bool> begins(unit.size(), false);
            for (std::size_t start : c.starts)
                begins[start] = true;
            // The filler's instructions and the END.
            for (std::size_t at = unit.size() - 1 - static_cast<std::size_t>(filler); at < unit.size(); ++at)
                begins[at] = true;
            UnitLayout layout;
            ASSERT_EQ(ByteCodeVerifier::verify(unit, layout), "") << text;
            ASSERT_EQ(layout.steps.size(), unit.size()) << text;
            for (std::size_t at = 0; at < unit.size(); ++at)
                EXPECT_EQ(layout.steps[at], begins[at] ? UnitLayout::InstructionStart : UnitLayout::NoInstruction)
                    << text << " at " << at;
        }
    }
    for (char const* refused : {"F0 01 00 78 00 01 16 04 00 02 FF", "F0 00 00 11 01 00 00 00 FF", "F0 00 00 01 16"}) {
        UnitLayout layout;
        EXPECT_NE(ByteCodeVerifier::verify(bytes(refused), layout), "") << refused;
        EXPECT_TRUE(layout.steps.empty()) << refused;
    }
}

TEST_F(ByteCodeVerification, CallOfAFaultyProgramReturnsTheError)
{
    global("broken") = PNewValue(new IExec(bytes("F0 00 00 11 01 00 00 00 FF")));
    UnitBuilder u;
    u.var("broken").op(UnitBuilder::Op::ARGS).op(UnitBuilder::Op::CALL).op(UnitBuilder::Op::RET);
    u.op(UnitBuilder::Op::END);
    EXPECT_EQ(static_cast<std::string>(run(u.build())), "ErrorCode:2(Invalid byte code)");
    EXPECT_EQ(global("broken").Type(), V_BINEXEC);
}
