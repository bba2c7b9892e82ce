// The instruction set through the real machine, with hand-assembled units.
#include "MachineFixture.h"

#include "engine/script/Function2.h"
#include "engine/script/MachineLimits.h"
#include "engine/value/Error.h"
#include "engine/value/ValueSerializer.h"

#include "tests/support/ScriptText.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ValueBuilders.h"

#include <functional>
#include <limits>
#include <vector>

using namespace qv2core;
using namespace qvtest;
using Op = UnitBuilder::Op;

namespace {

using Push = std::function<void(UnitBuilder&)>;

// Each of these helpers gives a function that pushes one constant when it is later handed a
// builder. A table row can so name its operand before any unit exists; the value is captured by
// copy, since the helper has returned by then.
Push integer(long long v) { return [v](UnitBuilder& u) { u.pushInt(v); }; }
Push natural(unsigned long long v) { return [v](UnitBuilder& u) { u.pushUInt(v); }; }
Push real(double v) { return [v](UnitBuilder& u) { u.pushDouble(v); }; }
Push truth(bool v) { return [v](UnitBuilder& u) { u.pushBool(v); }; }
Push text(std::string v) { return [v](UnitBuilder& u) { u.pushName(v); }; }
Push none() { return [](UnitBuilder& u) { u.pushNone(); }; }

using MachineInstructions = MachineTest;

} // namespace

TEST_F(MachineInstructions, GoldenUnitAssignsFiveToX)
{
    // Makes the entry in the globals before the run, so that the unit's assignment has a global to
    // land in and the last check can read it.
    global("x");
    // The unit is written out as bytes instead of assembled by UnitBuilder, so the encoding itself
    // is pinned: a change made alike in the builder and the machine would still fail here.
    PNewValue outcome = run(bytes("F0 01 00 78 00 01 16 03 00 02 01 01 05 20 FD FF"));
    EXPECT_EQ(outcome.Type(), V_NONE);
    // The digit before the colon is the storage kind. It is 1 here, as for the values of `natural`
    // in the operator tests below, where those of `integer` give 2.
    EXPECT_EQ(described(global("x")), "1:5");
}

TEST_F(MachineInstructions, TypedConstants)
{
    struct Case {
        char const* push; // the PUSH operand bytes
        // Kind and text are both stated because either can be wrong alone: the same byte FF must
        // come out as 2:-1 in one row and as 1:255 in another.
        char const* expected;
    } const cases[] = {
        {"09 00 00 C0 3F", "3:1.5"},        // single precision widened
        {"05 FF", "2:-1"},                  // signed byte sign-extended
        {"01 FF", "1:255"},
        {"06 00 80", "2:-32768"},
        {"03 FF FF FF FF", "1:4294967295"},
        {"00 03", "10:true"},               // bit 0 is the value
        {"17", "13:OK"},
        {"18", "13:ErrorCode:1"},
        {"38", "0:NIL"},
        {"0B", "0:NIL"},                    // pointer types push nothing
        {"16 01 00", "4:self"},             // built-in name, not in the pool
    };
    for (auto const& c : cases) {
        // A row is just the operand of one PUSH; the fixed bytes around it make a whole unit that
        // returns what was pushed. An operand read too long or too short would misread the closing
        // bytes, so the rows check its length as well as its value.
        std::string unit = bytes("F0 00 00 01 " + std::string(c.push) + " 40 FF");
        EXPECT_EQ(described(run(unit)), c.expected) << c.push;
    }
}

TEST_F(MachineInstructions, BinaryOperators)
{
    // The smallest integer has no positive counterpart: min / -1 would be 2^63, one more than the
    // type holds, and C++ leaves both that division and its remainder undefined. The machine must
    // answer these without dividing, with min itself and with 0.
    long long const min = std::numeric_limits<long long>::min();
    struct Case {
        char const* what;
        Push left;
        Push right;
        Op op;
        // Some results follow from the 64-bit pattern. 3 - 5 unsigned is 2^64 - 2. -7 read as
        // unsigned is 2^64 - 7, which 3 divides, so the remainder is 0, yet it keeps the signed
        // kind of the left operand. 1 < -1 holds because -1 reads as 2^64 - 1. 7.9 % 0.2 is cut to
        // 7 % 0 and so falls under the rule that a zero divisor keeps the left side.
        char const* expected;
    } const cases[] = {
        {"add", integer(2), integer(3), Op::ADD, "2:5"},
        {"unsigned wraps", natural(3), natural(5), Op::SUB, "1:18446744073709551614"},
        {"mul", integer(-4), integer(3), Op::MUL, "2:-12"},
        {"div by zero keeps left", integer(7), integer(0), Op::DIV, "2:7"},
        {"min / -1", integer(min), integer(-1), Op::DIV, "2:-9223372036854775808"},
        {"mixed add", real(1.5), integer(2), Op::ADD, "3:3.5"},
        {"text + number", text("ab"), integer(1), Op::ADD, "4:ab1"},
        {"signed remainder", integer(-7), integer(3), Op::MOD, "2:-1"},
        {"remainder of the bit pattern", integer(-7), natural(3), Op::MOD, "2:0"},
        {"signed % 0 keeps left", integer(7), integer(0), Op::MOD, "2:7"},
        {"unsigned % 0 keeps left", natural(7), natural(0), Op::MOD, "1:7"},
        {"min % -1", integer(min), integer(-1), Op::MOD, "2:0"},
        {"double % int truncates", real(7.9), integer(2), Op::MOD, "2:1"},
        {"double % 0", real(7.9), real(0.2), Op::MOD, "2:7"},
        {"and of integers", natural(6), integer(3), Op::AND, "1:2"},
        {"and with boolean", integer(5), truth(true), Op::AND, "10:true"},
        {"false and anything", truth(false), integer(1), Op::AND, "10:false"},
        {"equal across kinds", integer(2), real(2.0), Op::EQ, "10:true"},
        {"not equal", text("a"), text("b"), Op::NE, "10:true"},
        {"greater", integer(3), integer(2), Op::GT, "10:true"},
        {"mixed signedness compares bits", natural(1), integer(-1), Op::LT, "10:true"},
        {"greater or equal", real(1.0), real(1.0), Op::GE, "10:true"},
        {"less or equal", integer(2), integer(1), Op::LE, "10:false"},
        {"empty equals empty", none(), none(), Op::EQ, "10:true"},
        {"or keeps left, drops right", integer(1), integer(2), Op::OR, "2:1"},
        {"xor keeps left, drops right", integer(1), integer(2), Op::XOR, "2:1"},
    };
    for (auto const& c : cases) {
        UnitBuilder u;
        // The left operand goes first and so lies below the right one. The order matters for SUB,
        // DIV, MOD and the comparisons: 3 then 5 under SUB means 3 - 5.
        c.left(u);
        c.right(u);
        u.op(c.op).op(Op::RET).op(Op::END);
        EXPECT_EQ(described(run(u.build())), c.expected) << c.what;
    }
}

TEST_F(MachineInstructions, UnaryOperators)
{
    // The kind survives the sign change: 5 unsigned becomes 2^64 - 5, still of kind 1. NOT on an
    // integer is expected to leave it as it is, neither inverting its bits nor making it a
    // boolean.
    struct Case {
        Push operand;
        Op op;
        char const* expected;
    } const cases[] = {
        {integer(5), Op::NEG, "2:-5"},
        {natural(5), Op::NEG, "1:18446744073709551611"},
        {real(0.5), Op::NEG, "3:-0.5"},
        {integer(5), Op::NOT, "2:5"},
    };
    for (auto const& c : cases) {
        UnitBuilder u;
        c.operand(u);
        u.op(c.op).op(Op::RET).op(Op::END);
        EXPECT_EQ(described(run(u.build())), c.expected);
    }
}

TEST_F(MachineInstructions, OperatorsWorkOnCopiesOfVariables)
{
    // x = 4; y = x + 1; y is 5 and x still 4.
    UnitBuilder u;
    u.assign("x", integer(4));
    // The target `y` is pushed before the value, so SET finds the variable below the sum. SET
    // leaves a result on the stack, which POP drops.
    u.var("y").var("x").pushInt(1).op(Op::ADD).op(Op::SET).op(Op::POP);
    // 4 * 10 + 5 is 45. Had the ADD above written its sum into `x`, this would be 5 * 10 + 5, or
    // 55.
    u.var("x").pushInt(10).op(Op::MUL).var("y").op(Op::ADD).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:45");
}

TEST_F(MachineInstructions, CompoundAssignmentsChangeTheVariable)
{
    UnitBuilder u;
    u.assign("x", integer(10));
    // SUBSET is the subtracting assignment here, a sibling of ADDSET. The steps give 10 + 5 = 15,
    // 15 * 3 = 45, 45 - 6 = 39 and 39 / 4 = 9, the fraction being dropped because both sides are
    // integers.
    u.var("x").pushInt(5).op(Op::ADDSET).op(Op::POP);
    u.var("x").pushInt(3).op(Op::MULSET).op(Op::POP);
    u.var("x").pushInt(6).op(Op::SUBSET).op(Op::POP);
    // The last assignment is not popped, so RET returns what the assignment leaves on the stack,
    // with no new push of `x`.
    u.var("x").pushInt(4).op(Op::DIVSET).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:9");
}

TEST_F(MachineInstructions, ConditionalJumpsTestTruth)
{
    struct Case {
        char const* what;
        Push condition;
        // States what JT does; JF must do the opposite on the same value. Texts do not follow the
        // numbers: "true" counts as true, but "1" does not, although the integer 1 does.
        bool taken;
    } const cases[] = {
        {"true", truth(true), true},
        {"false", truth(false), false},
        {"signed 1", integer(1), true},
        {"signed 0", integer(0), false},
        {"unsigned 7", natural(7), true},
        {"double 0.5", real(0.5), true},
        {"double 0", real(0.0), false},
        {"text true", text("true"), true},
        {"text 1", text("1"), false},
        {"empty", none(), false},
    };
    for (auto const& c : cases) {
        for (Op jump : {Op::JT, Op::JF}) {
            UnitBuilder u;
            c.condition(u);
            // Falling through returns 0 and the jump target returns 1, so the result tells which
            // way the run went.
            u.jump(jump, "taken").pushInt(0).op(Op::RET);
            u.label("taken").pushInt(1).op(Op::RET).op(Op::END);
            bool expected = jump == Op::JT ? c.taken : !c.taken;
            EXPECT_EQ(static_cast<long long>(run(u.build())), expected ? 1 : 0) << c.what;
        }
    }
}

TEST_F(MachineInstructions, JumpOffsetCountsFromItsOperand)
{
    // JMP with offset 4 goes on right after itself.
    EXPECT_EQ(described(run(bytes("F0 00 00 11 04 00 00 00 01 01 07 40 FF"))), "1:7");
    // A backward jump: the loop below counts to 3.
    UnitBuilder u;
    u.assign("i", integer(0));
    // The body stands before the test, so it runs at least once. `i` is 1, 2 and then 3, where 3 <
    // 3 fails and JT lets the run go on to the return.
    u.label("again").var("i").pushInt(1).op(Op::ADDSET).op(Op::POP);
    u.var("i").pushInt(3).op(Op::LT).jump(Op::JT, "again");
    u.var("i").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:3");
}

TEST_F(MachineInstructions, ScopesHoldTheirNames)
{
    // x = 1; { y = 2; x = x + y }; return x, then return y (gone: a new, empty y).
    auto body = [](UnitBuilder& u) {
        u.assign("x", integer(1));
        u.op(Op::SCOPE);
        u.assign("y", integer(2));
        // `x` belongs to the outer scope and `y` to the inner one. The sum 1 + 2 is written from
        // inside, and must still be in `x` when ENDSCOPE has taken `y` away.
        u.var("x").var("x").var("y").op(Op::ADD).op(Op::SET).op(Op::POP);
        u.op(Op::ENDSCOPE);
    };
    UnitBuilder x;
    body(x);
    x.var("x").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(x.build())), "2:3");
    // A unit returns just one value, so the second question needs a second unit with the same
    // body.
    UnitBuilder y;
    body(y);
    y.var("y").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(y.build())), "0:NIL");
}

TEST_F(MachineInstructions, AssigningToABorrowedTextLeavesThePoolAlone)
{
    // "abc" = "Z" assigns into the pushed literal; the next push of the same
    // literal still reads "abc".
    UnitBuilder u;
    u.pushName("abc").pushName("Z").op(Op::SET).op(Op::POP);
    u.pushName("abc").op(Op::RET).op(Op::END);
    std::string unit = u.build();
    // The program is kept in a variable and run through a reference to it, so that the unit it
    // holds can be examined once the run is over.
    PNewValue program(new IExec(unit));
    PNewValue args(V_LIST);
    EXPECT_EQ(described(PNewValue(&program).execute(true, PNewValue(), args)), "4:abc");
    auto const* held = dynamic_cast<IExec const*>(program.Indirect(false).data.exec);
    ASSERT_NE(held, nullptr);
    // Comparing the whole unit catches a write anywhere in its bytes, not just one that changes
    // the text pushed a second time.
    EXPECT_EQ(held->getCode(), unit);
}

TEST_F(MachineInstructions, MembersOfGlobals)
{
    global("cfg") = mapOf({{"port", PNewValue(5)}});
    UnitBuilder u;
    // `cfg` has no `speed` yet: the member look-up makes the entry and SET fills it. As `cfg` is a
    // global, the new entry can be seen from outside the run.
    u.var("cfg").member("speed").pushInt(7).op(Op::SET).op(Op::POP);
    u.var("cfg").member("port").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:5");
    EXPECT_EQ(described(global("cfg")["speed"]), "2:7");
}

TEST_F(MachineInstructions, MembersOfComputedValues)
{
    // A member of a value that is no variable (a literal here, a call's
    // result in scripts) is that member's value.
    UnitBuilder u;
    u.pushForm(bufferForm(mapOf({{"k", PNewValue(3)}, {"t", PNewValue("text")}}))).member("t");
    // The index counts from 0, so 1 selects the 'e' of "text", whose code is 101. A number as
    // member of a text gives that code, not a text of one character.
    u.pushInt(1).op(Op::MEMBER).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "1:101") << "the second byte of \"text\"";
}

TEST_F(MachineInstructions, FailedMemberLookupNeverWritesTheContainer)
{
    // `lib` is a reference to the global, so the assignment on the next line fills the global's
    // own entry, not a local value.
    PNewValue lib = global("lib");
    lib = mapOf({{"x", PNewValue(1)}});
    // The map is closed after it has been filled, as a closed map takes no new names.
    lib.Indirect(true).setClosed(true);
    // lib.nothing = 5 must not overwrite lib itself.
    UnitBuilder u;
    // The result of SET is returned here: the 5 has gone into a value of its own, standing in for
    // the missing member. The checks on type and size then show that the map still has its single
    // entry.
    u.var("lib").member("nothing").pushInt(5).op(Op::SET).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:5");
    EXPECT_EQ(global("lib").Type(), V_MAP);
    EXPECT_EQ(global("lib").Size(), 1u);
    // Reading the missing name gives the error as an ordinary value. The run goes on to its RET
    // and returns it.
    UnitBuilder read;
    read.var("lib").member("nothing").op(Op::RET).op(Op::END);
    EXPECT_EQ(static_cast<std::string>(run(read.build())), "ErrorCode:2(cannot add to const map)");
}

TEST_F(MachineInstructions, MemberOfAMapByNameFindsOrMakesItsEntry)
{
    struct Case {
        char const* what;
        bool closed;
        char const* key;
        bool write;
        char const* result;
        // The number of entries after the run. It rises to 2 in the row with a new name and must
        // stay 1 in the others, which catches a look-up that adds an entry when the name is
        // already there.
        std::size_t entries;
    };
    Case const cases[] = {
        {"reads an entry of an open map", false, "x", false, "2:1", 1},
        {"writes an entry of an open map", false, "x", true, "2:5", 1},
        {"a new name enters an open map", false, "y", true, "2:5", 2},
        {"reads an entry of a closed map", true, "x", false, "2:1", 1},
        {"writes an entry of a closed map", true, "x", true, "2:5", 1},
    };
    for (auto const& c : cases) {
        PNewValue m = global("m");
        m = mapOf({{"x", PNewValue(1)}});
        m.Indirect(true).setClosed(c.closed);
        UnitBuilder u;
        u.var("m").member(c.key);
        // With the write, RET returns what SET leaves; without it, the entry just looked up.
        if (c.write)
            u.pushInt(5).op(Op::SET);
        u.op(Op::RET).op(Op::END);
        EXPECT_EQ(described(run(u.build())), c.result) << c.what;
        // The map is read directly, not by another run, so a look-up that gave the right value
        // from a wrong place would still be found out.
        StrMap& entries = global("m").SMap();
        ASSERT_EQ(entries.size(), c.entries) << c.what;
        auto const entry = entries.find(std::string_view(c.key));
        // Ends the test here when the name is absent, because the next line goes through the
        // iterator, which is not allowed at the end position.
        ASSERT_NE(entry, entries.end()) << c.what;
        EXPECT_EQ(described(PNewValue(&entry->second)), c.write ? "2:5" : "2:1") << c.what;
    }
}

TEST_F(MachineInstructions, SelfCannotBeOverwritten)
{
    UnitBuilder u;
    u.var("self").pushInt(1).op(Op::SET).op(Op::POP);
    // A member of `self` is tried as well as `self` itself. The 3 below is returned only if
    // neither assignment ends the run with an error.
    u.var("self").member("x").pushInt(2).op(Op::SET).op(Op::POP);
    u.pushInt(3).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:3");
}

TEST_F(MachineInstructions, LoopsBreakAndContinue)
{
    // i = 0; sum = 0; loop { i += 1; if (i > 9) break; if (i is even) continue; sum += i }
    UnitBuilder u;
    u.assign("i", integer(0)).assign("sum", integer(0));
    // The first label is where CONT goes on, the second where BRK does. This loop has no step of
    // its own, so continue goes straight back to the top, where `i` is raised.
    u.loop("top", "out");
    u.label("top").var("i").pushInt(1).op(Op::ADDSET).op(Op::POP);
    u.var("i").pushInt(9).op(Op::GT).jump(Op::JF, "keep").op(Op::BRK);
    // 2, 4, 6 and 8 leave by CONT before the sum; 10 has already left by BRK. What remains is 1 +
    // 3 + 5 + 7 + 9 = 25.
    u.label("keep").var("i").pushInt(2).op(Op::MOD).pushInt(0).op(Op::EQ).jump(Op::JF, "odd").op(Op::CONT);
    u.label("odd").var("sum").var("i").op(Op::ADDSET).op(Op::POP);
    u.jump(Op::JMP, "top");
    // The break target stands before ENDLOOP, so a loop left by break still passes the instruction
    // that closes it.
    u.label("out").op(Op::ENDLOOP);
    u.var("sum").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:25");
}

TEST_F(MachineInstructions, BreakOutOfALoopWithoutScopeLeavesNoSlotBehind)
{
    // 70000 times a loop that is left by break at once; a slot left behind
    // per break would overflow the register stack long before the end.
    UnitBuilder u;
    u.assign("n", integer(0));
    u.label("outer").var("n").pushInt(1).op(Op::ADDSET).op(Op::POP);
    // The 1 pushed before BRK is the slot in question: no POP follows it, so the break itself has
    // to bring the stack back to its height at the loop's start.
    u.loop("inner", "innerOut").label("inner").pushInt(1).op(Op::BRK).label("innerOut").op(Op::ENDLOOP);
    u.var("n").pushInt(70000).op(Op::LT).jump(Op::JT, "outer");
    u.var("n").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:70000");
}

TEST_F(MachineInstructions, BreakClosesTheLoopScopeAndItsNames)
{
    // loop { scope; z = 1; inner scope { break } } then z is gone.
    UnitBuilder u;
    u.loop("body", "out").op(Op::SCOPE).label("body");
    // The break happens two scopes deep with a 9 still on the stack, while a single ENDSCOPE
    // stands at the target. The jump must therefore close the inner scope and drop the 9 itself,
    // leaving the outer scope, which holds `z`, to that ENDSCOPE.
    u.assign("z", integer(1)).op(Op::SCOPE).pushInt(9).op(Op::BRK);
    u.label("out").op(Op::ENDSCOPE).op(Op::ENDLOOP);
    u.var("z").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "0:NIL");
}

TEST_F(MachineInstructions, BreakAndContinueOutsideLoopsDoNothing)
{
    UnitBuilder u;
    // With no loop open, each of the three goes on to the next instruction, so the 4 is reached
    // and returned.
    u.op(Op::BRK).op(Op::CONT).op(Op::ENDLOOP).pushInt(4).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:4");
}

TEST_F(MachineInstructions, ForeachWalksContainers)
{
    struct Case {
        char const* what;
        PNewValue container;
        char const* sum;
    } const cases[] = {
        {"array", arrayOf({PNewValue(1), PNewValue(2), PNewValue(3)}), "2:6"},
        {"list", listOf({PNewValue(1), PNewValue(2), PNewValue(3)}), "2:6"},
        {"map values", mapOf({{"a", PNewValue(1)}, {"b", PNewValue(2)}, {"c", PNewValue(3)}}), "2:6"},
        {"empty list", listOf({}), "2:0"},
        {"number", PNewValue(5), "2:0"},
    };
    for (auto const& c : cases) {
        global("c") = c.container;
        UnitBuilder u;
        // The sum is set before the loop, so a container that gives no pass at all, such as the
        // empty list or the plain number 5, yields 0 and not an empty value.
        u.assign("sum", integer(0));
        // The shape of a foreach: EACH takes the container and starts the walk under the name `x`,
        // MORE pushes whether an element is left, and NEXT moves on. Continue must go to NEXT:
        // going to MORE would meet the same element again for ever.
        u.loop("next", "out").op(Op::SCOPE).var("c").named(Op::EACH, "x");
        u.label("more").named(Op::MORE, "x").jump(Op::JF, "out");
        u.var("sum").var("x").op(Op::ADDSET).op(Op::POP);
        u.label("next").named(Op::NEXT, "x").jump(Op::JMP, "more");
        u.label("out").op(Op::ENDSCOPE).op(Op::ENDLOOP);
        u.var("sum").op(Op::RET).op(Op::END);
        EXPECT_EQ(described(run(u.build())), c.sum) << c.what;
    }
}

TEST_F(MachineInstructions, ForeachOverAComputedContainerSurvivesContinue)
{
    // continue unwinds the register stack to the loop's scope; the list the
    // loop walks was on that stack and must outlive it.
    UnitBuilder u;
    u.assign("sum", integer(0));
    u.loop("next", "out").op(Op::SCOPE);
    // The list is pushed as a literal, so no variable holds it; the walk has to keep it alive by
    // itself.
    u.pushForm(bufferForm(listOf({PNewValue(1), PNewValue(2), PNewValue(3)}))).named(Op::EACH, "x");
    u.label("more").named(Op::MORE, "x").jump(Op::JF, "out");
    // CONT ends each pass, although NEXT comes directly after it, so that each step to the next
    // element goes through the unwinding.
    u.var("sum").var("x").op(Op::ADDSET).op(Op::POP).op(Op::CONT);
    u.label("next").named(Op::NEXT, "x").jump(Op::JMP, "more");
    u.label("out").op(Op::ENDSCOPE).op(Op::ENDLOOP);
    u.var("sum").op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:6");
}

TEST_F(MachineInstructions, ForeachVariableChangesTheElements)
{
    global("c") = arrayOf({PNewValue(1), PNewValue(2)});
    UnitBuilder u;
    u.loop("next", "out").op(Op::SCOPE).var("c").named(Op::EACH, "x");
    u.label("more").named(Op::MORE, "x").jump(Op::JF, "out");
    // `x` stands for the element itself, not for a copy: multiplying it changes 1 and 2 inside the
    // global to 10 and 20.
    u.var("x").pushInt(10).op(Op::MULSET).op(Op::POP);
    u.label("next").named(Op::NEXT, "x").jump(Op::JMP, "more");
    u.label("out").op(Op::ENDSCOPE).op(Op::ENDLOOP).op(Op::END);
    run(u.build());
    EXPECT_EQ(static_cast<std::string>(global("c")), static_cast<std::string>(arrayOf({PNewValue(10), PNewValue(20)})));
}

TEST_F(MachineInstructions, SwitchTakesTheFirstMatchingCase)
{
    // switch (n) { case (1) r = 10; case (2, 3) r = 20; case ("on") r = 40; default r = 30 }
    auto unit = [] {
        // The unit is built once, by a lambda called on the spot. It reads `n` from the globals,
        // so the same bytes serve each row.
        UnitBuilder u;
        // Two values of one case are two entries with the same target. They are tried in order,
        // and a text may stand beside numbers.
        u.var("n").caseInt(1, "one").caseInt(2, "twoThree").caseInt(3, "twoThree").caseName("on", "on");
        // When no case matches, the value of `n` is still on the stack, so the default path needs
        // a POP that the matched paths do without.
        u.assign("r", integer(30)).op(Op::POP).jump(Op::JMP, "end");
        u.label("one").assign("r", integer(10)).jump(Op::JMP, "end");
        u.label("twoThree").assign("r", integer(20)).jump(Op::JMP, "end");
        u.label("on").assign("r", integer(40));
        u.label("end").var("r").op(Op::RET).op(Op::END);
        return u.build();
    }();
    struct Case {
        PNewValue n;
        char const* r;
    } const cases[] = {{PNewValue(1), "2:10"}, {PNewValue(3), "2:20"}, {PNewValue("on"), "2:40"}, {PNewValue(9), "2:30"}};
    for (auto const& c : cases) {
        global("n") = c.n;
        EXPECT_EQ(described(run(unit)), c.r) << static_cast<std::string>(c.n);
    }
}

namespace {

// The arguments arrive under the names given when the function was created, not by position.
PNewValue twice(PNewValue& params)
{
    return PNewValue(static_cast<long long>(params["a"]) * 2);
}

PNewValue setToNine(PNewValue& params)
{
    // Writing to the parameter reaches the caller's variable because the function is registered
    // with "*v"; the star marks a parameter taken by reference.
    params["v"] = 9;
    return PNewValue();
}

} // namespace

TEST_F(MachineInstructions, CallsOfNativeFunctions)
{
    global("twice") = PNewValue(Function2::Create(twice, "a"));
    global("setToNine") = PNewValue(Function2::Create(setToNine, "*v"));
    struct Case {
        char const* what;
        // Each body pushes the callee first, then ARGS, which marks where the arguments begin,
        // then the arguments. CALL replaces all of it by one result, so a RET or POP after it
        // deals with a single value, be it a number, an error or nothing.
        std::function<void(UnitBuilder&)> body;
        char const* expected;
    } const cases[] = {
        {"value argument",
         [](UnitBuilder& u) { u.var("twice").op(Op::ARGS).pushInt(21).op(Op::CALL).op(Op::RET); },
         "2:42"},
        {"argument count checked",
         [](UnitBuilder& u) { u.var("twice").op(Op::ARGS).op(Op::CALL).op(Op::RET); },
         "13:ErrorCode:2(Wrong number of params)"},
        {"by reference",
         [](UnitBuilder& u) {
             // `v` is set within the run, so it is also read there. The call's own empty result is
             // popped first, and the 9 can only have come through the reference.
             u.assign("v", integer(1));
             u.var("setToNine").op(Op::ARGS).var("v").op(Op::CALL).op(Op::POP);
             u.var("v").op(Op::RET);
         },
         "2:9"},
        {"not executable gives nothing",
         [](UnitBuilder& u) { u.pushInt(3).op(Op::ARGS).pushInt(1).op(Op::CALL).op(Op::RET); },
         "0:NIL"},
    };
    for (auto const& c : cases) {
        UnitBuilder u;
        c.body(u);
        u.op(Op::END);
        EXPECT_EQ(described(run(u.build())), c.expected) << c.what;
    }
}

TEST_F(MachineInstructions, CallsOfCompiledFunctions)
{
    // f = func(a, *b, c...) { b = a + 1; return c }
    UnitBuilder f;
    // Each parameter is a name pushed and then an instruction that binds it to the next argument:
    // PARAM by value, PARAMREF by reference, PARAMS to all that are left, as an array.
    f.pushName("a").op(Op::PARAM).pushName("b").op(Op::PARAMREF).pushName("c").op(Op::PARAMS);
    f.var("b").var("a").pushInt(1).op(Op::ADD).op(Op::SET).op(Op::POP);
    f.var("c").op(Op::RET).op(Op::END);
    global("f") = PNewValue(new IExec(f.build()));
    // `y` and `out` are globals so that they can be read when the run is over.
    global("y") = 0;
    global("out");

    // out = f(5, y, 7, 8); then y and out tell what happened.
    UnitBuilder caller;
    // `out` is pushed before the call and waits below it as the target of the SET that follows.
    // With a = 5, `b` becomes 6 and changes `y`; 7 and 8 are left for `c`.
    caller.var("out").var("f").op(Op::ARGS).pushInt(5).var("y").pushInt(7).pushInt(8).op(Op::CALL);
    caller.op(Op::SET).op(Op::POP).op(Op::END);
    run(caller.build());
    EXPECT_EQ(described(global("y")), "2:6");
    EXPECT_EQ(static_cast<std::string>(global("out")), static_cast<std::string>(arrayOf({PNewValue(7), PNewValue(8)})));
    EXPECT_EQ(global("f").Type(), V_BINEXEC) << "a stored program stays after its call";

    // A function that ends without return leaves the call's slot empty, and
    // missing arguments are empty parameters.
    UnitBuilder g;
    // `b` is read although the caller passes one argument, which must give an empty value and not
    // end the call. The POP leaves nothing behind that could be taken for a result.
    g.pushName("a").op(Op::PARAM).pushName("b").op(Op::PARAM).var("b").op(Op::POP).op(Op::END);
    global("g") = PNewValue(new IExec(g.build()));
    UnitBuilder callG;
    callG.var("g").op(Op::ARGS).pushInt(1).op(Op::CALL).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(callG.build())), "0:NIL");
}

TEST_F(MachineInstructions, ParametersTakeTheCallersArguments)
{
    // More than a copy may take (in units of 16 bytes).
    global("big") = PNewValue(std::string(16 * limits::MaxCopySize + 64, 'x'));
    // Twenty parameters at two instructions each, the name and PARAM, make 40, more than the 32 of
    // a check window. The last one, p19, must still get its own argument.
    std::vector<std::string> many;
    std::vector<Push> manyArguments;
    for (int i = 0; i < 20; ++i) {
        many.push_back("p" + std::to_string(i));
        manyArguments.push_back(integer(i));
    }
    struct Case {
        char const* what;
        std::vector<std::string> parameters;
        std::vector<Push> arguments;
        // The parameter the function returns. In the row with the oversized text it is `b`, whose
        // 2 would be returned if the failure at `a` did not end the call first.
        std::string returned;
        char const* expected;
    } const cases[] = {
        {"each its own", {"a", "b"}, {integer(1), integer(2)}, "b", "2:2"},
        {"a name twice holds the later one", {"a", "a"}, {integer(1), integer(2)}, "a", "2:2"},
        {"a missing one is empty", {"a", "b"}, {integer(1)}, "b", "0:NIL"},
        {"a text", {"a"}, {text("hi")}, "a", "4:hi"},
        {"one too large to copy ends the call", {"a", "b"}, {[](UnitBuilder& u) { u.var("big"); }, integer(2)}, "b",
         "13:ErrorCode:2(Value too large)"},
        {"more than one check window", many, manyArguments, "p19", "2:19"},
    };
    for (auto const& c : cases) {
        UnitBuilder f;
        for (auto const& name : c.parameters)
            f.pushName(name).op(Op::PARAM);
        f.var(c.returned).op(Op::RET).op(Op::END);
        // A new `f` replaces that of the row before, and the caller finds it by name when it runs.
        global("f") = PNewValue(new IExec(f.build()));
        UnitBuilder caller;
        caller.var("f").op(Op::ARGS);
        for (auto const& argument : c.arguments)
            argument(caller);
        caller.op(Op::CALL).op(Op::RET).op(Op::END);
        EXPECT_EQ(described(run(caller.build())), c.expected) << c.what;
    }
}

TEST_F(MachineInstructions, CalledProgramsRunWithTheCallersMe)
{
    UnitBuilder whoAmI;
    whoAmI.var("me").op(Op::RET).op(Op::END);
    global("who") = PNewValue(new IExec(whoAmI.build()));
    UnitBuilder caller;
    caller.var("who").op(Op::ARGS).op(Op::CALL).op(Op::RET).op(Op::END);
    PNewValue program(new IExec(caller.build()));
    // `run` passes an empty `me`, so the caller is queued instead, with "owner" as its own. The
    // called program is given none and must see that of its caller.
    unsigned short handle = queue(program, PNewValue("owner"));
    // Queuing does not run anything by itself: this gives the queued run its turn, and before it
    // there is no result to fetch.
    IExec::executeCode(nullptr);
    PNewValue outcome;
    ASSERT_TRUE(result(handle, outcome));
    EXPECT_EQ(described(outcome), "4:owner");
}

TEST_F(MachineInstructions, RecursionDepthIsBounded)
{
    UnitBuilder f;
    // The function calls itself with no condition, so only the depth limit can end it. The error
    // must then come up through all the returns as the result of the first call.
    f.var("f").op(Op::ARGS).op(Op::CALL).op(Op::RET).op(Op::END);
    global("f") = PNewValue(new IExec(f.build()));
    EXPECT_EQ(static_cast<std::string>(run(f.build())), "ErrorCode:2(Call depth exceeded)");
}

// A recursion deeper than the threads a caller keeps and their pool gives
// the threads beyond them back for new programs: each program made on such
// an object stays with its value through its runs, recursions of its own
// included.
TEST_F(MachineInstructions, ProgramsOnTheThreadsOfADeepRecursionOutliveTheirRuns)
{
    UnitBuilder f;
    f.var("f").op(Op::ARGS).op(Op::CALL).op(Op::RET).op(Op::END);
    global("f") = PNewValue(new IExec(f.build()));
    // Reaching the limit is what the rest builds on, as it uses up more threads than are kept; had
    // the recursion ended otherwise, the programs below would prove nothing.
    ASSERT_EQ(static_cast<std::string>(run(f.build())), "ErrorCode:2(Call depth exceeded)");
    global("f") = PNewValue();

    // Each call of `down` a thread of its own.
    global("down") = compileScript("func(n) { y = n; if (n == 0) return(0); return(down(n - 1) + 2) }");
    // All programs are made before the first one runs and stay in the vector for both rounds. The
    // vector does not grow after that, so the references taken to its elements stay valid.
    std::vector<PNewValue> programs;
    for (int i = 0; i < 200; ++i)
        programs.push_back(compileScript(i % 2 ? "return(down(100))" : "return(7)"));
    // The second round runs the same objects again: a program that was given up together with its
    // first run would fail here, not in the first round.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            PNewValue args(V_LIST);
            PNewValue const out = PNewValue(&programs[i]).execute(true, PNewValue(), args);
            // down(0) gives 0 and each of the 100 levels above it adds 2, hence 200 for the odd
            // programs. The even ones return 7 without any recursion.
            ASSERT_EQ(static_cast<int>(out), i % 2 ? 200 : 7) << "program " << i << ", round " << round;
        }
    }
}

TEST_F(MachineInstructions, GrowthIsBounded)
{
    struct Case {
        char const* what;
        std::function<void(UnitBuilder&)> body;
        char const* expected;
    } const cases[] = {
        {"register stack",
         [](UnitBuilder& u) { u.label("l").pushInt(1).jump(Op::JMP, "l"); },
         "ErrorCode:2(Stack overflow)"},
        {"text doubling",
         [](UnitBuilder& u) {
             // Each pass sets `s` to `s` + `s`, so 4 characters become 8, 16, 32 and so on, and
             // the limit is met after few passes.
             u.assign("s", text("abcd"));
             u.label("l").var("s").var("s").var("s").op(Op::ADD).op(Op::SET).op(Op::POP).jump(Op::JMP, "l");
         },
         "ErrorCode:2(Value too large)"},
        {"text appended",
         [](UnitBuilder& u) {
             // This text grows by 4096 characters a pass, changed in place by ADDSET, so the limit
             // has to hold for appending as well as for a newly made sum.
             u.assign("s", text("abcd"));
             u.label("l").var("s").pushName(std::string(4096, 'x')).op(Op::ADDSET).op(Op::POP).jump(Op::JMP, "l");
         },
         "ErrorCode:2(Value too large)"},
        {"container doubling",
         [](UnitBuilder& u) {
             // The first assignment makes `a` a map. After that the whole of `a` is put into its
             // own `k` and then into its own `j`, so that what it holds about doubles each time.
             u.var("a").member("k").pushInt(1).op(Op::SET).op(Op::POP);
             u.label("l").var("a").member("k").var("a").op(Op::SET).op(Op::POP);
             u.var("a").member("j").var("a").op(Op::SET).op(Op::POP).jump(Op::JMP, "l");
         },
         "ErrorCode:2(Value too large)"},
    };
    for (auto const& c : cases) {
        UnitBuilder u;
        c.body(u);
        // None of the bodies has a way out of its loop, so this END is not reached: without the
        // limit the run would go on growing.
        u.op(Op::END);
        EXPECT_EQ(static_cast<std::string>(run(u.build())), c.expected) << c.what;
    }
}

TEST_F(MachineInstructions, ALongNumericLoopLeavesRoomForThePushesAfterIt)
{
    // i = 0; while (i < 3000) i += 1; then 600 numbers pushed before they
    // are added up: the loop runs without returning to the instruction
    // loop, which must still check the room on the stack for what follows.
    constexpr int pushes = 600;
    UnitBuilder u;
    u.assignInt("i", 0);
    u.label("l").var("i").pushInt(3000).op(Op::LT).jump(Op::JF, "e");
    u.var("i").pushInt(1).op(Op::ADDSET).op(Op::POP).jump(Op::JMP, "l");
    u.label("e");
    for (int n = 1; n <= pushes; ++n)
        u.pushInt(n);
    // Adding up 600 numbers takes 599 additions, one fewer than the pushes. All 600 lie on the
    // stack together before the first ADD.
    for (int n = 1; n < pushes; ++n)
        u.op(Op::ADD);
    u.var("i").op(Op::ADD).op(Op::RET).op(Op::END);
    // 600 * 601 / 2 is 180300, and the 3000 that `i` has reached makes 183300. The loop's count is
    // part of the result, so it must have run to its end too.
    EXPECT_EQ(described(run(u.build())), "2:" + std::to_string(pushes * (pushes + 1) / 2 + 3000));
}

TEST_F(MachineInstructions, NotificationsInOneRun)
{
    // WAIT takes the name and the time limit, and TAKE then puts the notified value on the stack,
    // or an empty one when there is none.
    auto waitFor = [](UnitBuilder& u, long long timeout) {
        u.pushName("n").pushInt(timeout).op(Op::WAIT).op(Op::TAKE);
    };
    auto notify = [](UnitBuilder& u, long long value) { u.pushName("n").pushInt(value).op(Op::NOTIFY); };
    UnitBuilder latest;
    notify(latest, 1);
    notify(latest, 2);
    waitFor(latest, -1);
    latest.op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(latest.build())), "2:2") << "a second notify replaces the pending value";

    UnitBuilder nothing;
    // The same name is waited for with a limit of 0, which gives up at once. The run before has
    // taken the 2, so an empty result also shows that TAKE leaves nothing pending.
    waitFor(nothing, 0);
    nothing.op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(nothing.build())), "0:NIL");
}

TEST_F(MachineInstructions, NotifyingAVariableLeavesNoReferenceForTheNextPush)
{
    // x = 7; notify("n", x); then a constant that pushes nothing lands in the
    // slot where the reference to x was: it stays empty.
    UnitBuilder u;
    u.assignInt("x", 7);
    u.pushName("n").var("x").op(Op::NOTIFY);
    // The 1 fills the slot where the name "n" was, and the empty push the one where `x` was. A
    // reference left behind there would make the run return 7.
    u.pushInt(1).pushNone().op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "0:NIL");
}

TEST_F(MachineInstructions, NotifiedValueOwnsItsText)
{
    // The notified text outlives the unit it came from.
    UnitBuilder sender;
    sender.pushName("n").pushName("payload").op(Op::NOTIFY).op(Op::END);
    // `run` holds the sender's program in a local variable, so the unit and its texts are gone
    // when it returns; the notification stays pending for the next run.
    run(sender.build());
    UnitBuilder receiver;
    receiver.pushName("n").pushInt(-1).op(Op::WAIT).op(Op::TAKE).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(receiver.build())), "4:payload");
}

TEST_F(MachineInstructions, DelayInADirectRunSleeps)
{
    UnitBuilder u;
    u.pushInt(30).op(Op::DELAY).pushInt(1).op(Op::RET).op(Op::END);
    // Timing starts when the unit is about to be built and run. Only a lower bound is checked,
    // since a busy system may make the sleep longer but must not make it shorter.
    auto start = IExec::Clock::now();
    EXPECT_EQ(described(run(u.build())), "2:1");
    EXPECT_GE(IExec::Clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(MachineInstructions, ProgramLiteralsRunWhenCalled)
{
    UnitBuilder callee;
    callee.pushInt(11).op(Op::RET).op(Op::END);
    PNewValue program(new IExec(callee.build()));
    UnitBuilder u;
    // The program is put into the outer unit in its serialized form, as a constant like any other.
    // Pushing it does not run it; CALL does, and its 11 becomes the result.
    u.pushForm(bufferForm(program)).op(Op::ARGS).op(Op::CALL).op(Op::RET).op(Op::END);
    EXPECT_EQ(described(run(u.build())), "2:11");
}

TEST_F(MachineInstructions, ArgumentListBindsParametersOfAQueuedRun)
{
    UnitBuilder u;
    u.pushName("a").op(Op::PARAM).pushName("b").op(Op::PARAMREF).pushName("rest").op(Op::PARAMS);
    // `a` and `b` take 1 and 2, and `rest` the remaining [3, 4]. The arguments come from the list
    // given to the run itself, not from a calling unit.
    u.var("a").var("b").op(Op::ADD).var("rest").op(Op::ADD).op(Op::RET).op(Op::END);
    PNewValue args = listOf({PNewValue(1), PNewValue(2), PNewValue(3), PNewValue(4)});
    // a + b + rest appends the list to the number: the number stays.
    EXPECT_EQ(described(run(u.build(), args)), "2:3");
    // The sum above does not show what `rest` held, so a second unit returns it: after `a` has
    // taken the 1, the list [2, 3] is left.
    UnitBuilder rest;
    rest.pushName("a").op(Op::PARAM).pushName("rest").op(Op::PARAMS).var("rest").op(Op::RET).op(Op::END);
    PNewValue more = listOf({PNewValue(1), PNewValue(2), PNewValue(3)});
    EXPECT_EQ(static_cast<std::string>(run(rest.build(), more)),
              static_cast<std::string>(listOf({PNewValue(2), PNewValue(3)})));
}
