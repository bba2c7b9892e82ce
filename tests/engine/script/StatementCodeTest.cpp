// Byte code of the loops, conditionals, control statements, critical blocks
// and functions: the jump layout, the stack discipline on every path, and the
// offsets as functions of the lengths of the parts.
#include "engine/script/IExec.h"
#include "engine/script/MacroLoopDo.h"
#include "engine/script/MacroLoopEach.h"
#include "engine/script/MacroLoopFor.h"
#include "engine/script/MacroLoopWhile.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ByteCodeListing.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/UnitBuilder.h"

#include <gtest/gtest.h>

#include <list>

using namespace qv2core;
using qvtest::listing;
using qvtest::stackProblem;

namespace {

std::string unitOf(std::string const& script, bool discard = true)
{
    PNewValue value(":" + script);
    EXPECT_NE(value.Type(), V_ERROR) << script << ": " << static_cast<std::string>(value);
    PNewValue program = value.toExecCode(nullptr, discard);
    if (program.Type() != V_BINEXEC)
        return {};
    return dynamic_cast<IExec&>(*program.data.exec).getCode();
}

// One example of each statement in statement position.
struct Golden {
    char const* script;
    char const* code;
};
Golden const Examples[] = {
    {"while (i < 3) i += 1", "LOOP@9@38 'i' VAR i8:3 LT JF@38 'i' VAR i8:1 ADDSET POP JMP@9 ENDLOOP"},
    {"while (i < 3) {i += 1}", "LOOP@10@39 SCOPE 'i' VAR i8:3 LT JF@39 'i' VAR i8:1 ADDSET POP JMP@10 ENDSCOPE ENDLOOP"},
    {"dowhile (i < 3) i += 1", "LOOP@19@33 'i' VAR i8:1 ADDSET POP 'i' VAR i8:3 LT JT@9 ENDLOOP"},
    {"for (i = 0, i < 3, i += 1) s += i",
     "LOOP@46@61 SCOPE 'i' VAR i8:0 SET POP 'i' VAR i8:3 LT JF@61 's' VAR 'i' VAR ADDSET POP "
     "'i' VAR i8:1 ADDSET POP JMP@20 ENDSCOPE ENDLOOP"},
    {"foreach (x, l) s += x",
     "LOOP@38@46 SCOPE 'l' VAR EACH 'x' MORE 'x' JF@46 's' VAR 'x' VAR ADDSET POP NEXT 'x' JMP@18 ENDSCOPE ENDLOOP"},
    {"while (a) break", "LOOP@9@25 'a' VAR JF@25 BRK JMP@9 ENDLOOP"},
    {"while (a) continue", "LOOP@9@25 'a' VAR JF@25 CONT JMP@9 ENDLOOP"},
    {"if (x > 1) y = 1 else y = 2", "'x' VAR i8:1 GT JF@29 'y' VAR i8:1 SET POP JMP@39 'y' VAR i8:2 SET POP"},
    {"if (x) y = 1", "'x' VAR JF@20 'y' VAR i8:1 SET POP"},
    {"if (x) 5 else y = 1", "'x' VAR JT@20 'y' VAR i8:1 SET POP"},
    {"if (x) 5", "'x' VAR POP"},
    {"switch (n) { case (1, 2) a = 1; case (3) a = 2; default a = 3 }",
     "'n' VAR CASE i8:1@42 CASE i8:2@42 CASE i8:3@57 'a' VAR i8:3 SET POP POP JMP@67 "
     "'a' VAR i8:1 SET POP JMP@37 'a' VAR i8:2 SET POP"},
    {"return(1 + 2)", "i8:1 i8:2 ADD RET"},
    {"delay(5)", "i8:5 DELAY"},
    {"wait(\"x\", 100)", "'x' i8:100 WAIT TAKE POP"},
    {"notify(\"x\", 5)", "'x' i8:5 NOTIFY"},
    {"critical {a = 1}", "CRIT SCOPE 'a' VAR i8:1 SET POP ENDSCOPE ENDCRIT"},
    {"func(a, *b, c...) return(a)", "'a' PARAM 'b' PARAMREF 'c' PARAMS 'a' VAR RET"},
    {"func() x = 1", "'x' VAR i8:1 SET POP"},
};

} // namespace

TEST(StatementCode, GoldenListings)
{
    for (auto const& example : Examples)
        EXPECT_EQ(listing(unitOf(example.script)), example.code) << example.script;
}

TEST(StatementCode, WhileUnitByteForByte)
{
    EXPECT_EQ(qvtest::hex(unitOf("while (a) a -= 1")),
              "F0 01 00 61 00 "
              "43 08 00 00 00 1D 00 00 00 "         // LOOP continue +8, break +29
              "01 16 03 00 02 "                     // a
              "15 13 00 00 00 "                     // JF +19
              "01 16 03 00 02 01 05 01 22 FD "      // a -= 1
              "11 EB FF FF FF "                     // JMP -21
              "44 FF");                             // ENDLOOP END
}

// Every statement keeps the stack: none left in statement position, one in
// value position, on every path, with break and continue in every loop kind.
TEST(StatementCode, StackStaysBalancedOnEveryPath)
{
    std::vector<std::string> scripts;
    for (auto const& example : Examples)
        scripts.emplace_back(example.script);
    for (char const* more : {
             "{i = 0; while (i < 5) { i += 1; if (i == 2) continue; if (i == 4) break; x = i }}",
             "dowhile (i < 5) { i += 1; if (i == 2) continue; if (i == 4) break }",
             "dowhile (i < 5) if (i) break else continue",
             "for (i = 0, i < 5, i += 1) { if (i == 2) continue; if (i == 4) break; t = i }",
             "for (, i < 5, i += 1) if (i) continue",
             "foreach (x, l) { if (x == 2) continue; if (x == 4) break; t = x }",
             "foreach (x, l) foreach (y, m) { if (y) break; if (x) continue }",
             "while (a) { foreach (x, l) { if (x) continue }; for (i = 0, i < 2, i += 1) break; break }",
             "while (true) { wait(\"w\", -1); notify(\"v\", 1); delay(0) }",
             "while (a) switch (n) { case (1) break; case (2) continue; default a = 0 }",
             "while (a) critical { if (b) break; continue }",
             "for (i = 0, i < 3, i += 1) return(i)",
             "x = if (a) 1 else 2",
             "x = while (a) {a -= 1}",
             "x = wait(\"k\", 5)",
             "x = break",
             "f(switch (n) { case (1) a = 1 }, for (,a,a) a)",
             "switch (n) { case (\"on\") a = 1; case (NIL) a = 2; case (true, 1.5) a = 3 }",
             "func(a, b...) { foreach (x, b) a += x; return(a) }",
         })
        scripts.emplace_back(more);
    for (auto const& script : scripts) {
        EXPECT_EQ(stackProblem(unitOf(script, true), 0), "") << script;
        EXPECT_EQ(stackProblem(unitOf(script, false), 1), "") << script << " (as a value)";
    }
}

// The check itself sees a loop that leaves a value behind on each round, and
// paths that meet with different stacks.
TEST(StatementCode, StackCheckFindsUnevenPaths)
{
    using Op = qvtest::UnitBuilder::Op;
    qvtest::UnitBuilder growing;
    growing.label("top").pushInt(1).jump(Op::JMP, "top").op(Op::END);
    EXPECT_NE(stackProblem(growing.build(), 0), "");

    qvtest::UnitBuilder uneven;
    uneven.pushBool(true).jump(Op::JT, "join").pushInt(1).label("join").op(Op::END);
    EXPECT_NE(stackProblem(uneven.build(), 0), "");

    qvtest::UnitBuilder leakyBreak; // a break that leaves the loop with a value above its base
    leakyBreak.loop("c", "b").label("c").pushInt(1).jump(Op::JMP, "b").label("b").op(Op::ENDLOOP).op(Op::END);
    EXPECT_NE(stackProblem(leakyBreak.build(), 0), "");
}

namespace {

// The loop code in a pool of its own, with the lengths of its parts.
struct LoopCode {
    std::string code;
    std::int32_t field(std::size_t at) const
    {
        std::int32_t value;
        std::memcpy(&value, code.data() + at, 4);
        return value;
    }
};

template <class Loop>
Loop const& loopOf(PNewValue const& value)
{
    return dynamic_cast<Loop const&>(*value.Indirect(true).data.exec);
}

long long lengthOf(PNewValue const& part, bool discard, bool stripBlock = false)
{
    std::list<std::string> pool;
    std::string code = static_cast<std::string>(part.toExecCode(&pool, discard));
    return static_cast<long long>(code.size()) - (stripBlock && part.Type() == V_BLOCK ? 2 : 0);
}

LoopCode loopCodeOf(PNewValue const& loop)
{
    std::list<std::string> pool;
    return {static_cast<std::string>(loop.toExecCode(&pool, true))};
}

// Finds the first byte `op` at or after `from` (the caller knows the code).
std::size_t find(std::string const& code, bytecode::Op op, std::size_t from)
{
    return code.find(static_cast<char>(bytecode::byteOf(op)), from);
}

} // namespace

TEST(StatementCode, LoopOffsetsFollowTheLengthsOfTheParts)
{
    using bytecode::Op;
    for (char const* body : {"x = f(1, \"s\")", "{x = 1; y = x * 2}", "g()"}) {
        std::string const tail = std::string(" ") + body;
        {
            PNewValue loop(":while (a < lib.math.max(1, 2))" + tail);
            auto const& w = loopOf<MacroLoopWhile>(loop);
            bool const block = w.body.Type() == V_BLOCK;
            long long c = lengthOf(w.condition, false), b = lengthOf(w.body, true, true);
            LoopCode code = loopCodeOf(loop);
            EXPECT_EQ(code.field(1), block ? 9 : 8) << tail;
            EXPECT_EQ(code.field(5), c + b + (block ? 15 : 14)) << tail;
            std::size_t jf = 9 + (block ? 1 : 0) + static_cast<std::size_t>(c);
            EXPECT_EQ(static_cast<unsigned char>(code.code[jf]), bytecode::byteOf(Op::JF)) << tail;
            EXPECT_EQ(code.field(jf + 1), b + 9) << tail;
            EXPECT_EQ(code.field(jf + 5 + static_cast<std::size_t>(b) + 1), -(c + b + 6)) << tail;
        }
        {
            PNewValue loop(":dowhile (a < b)" + tail);
            auto const& d = loopOf<MacroLoopDo>(loop);
            bool const block = d.body.Type() == V_BLOCK;
            long long c = lengthOf(d.condition, false), b = lengthOf(d.body, true, true);
            LoopCode code = loopCodeOf(loop);
            EXPECT_EQ(code.field(1), b + (block ? 9 : 8)) << tail;
            EXPECT_EQ(code.field(5), b + c + (block ? 10 : 9)) << tail;
            std::size_t jt = 9 + (block ? 1 : 0) + static_cast<std::size_t>(b + c);
            EXPECT_EQ(static_cast<unsigned char>(code.code[jt]), bytecode::byteOf(Op::JT)) << tail;
            EXPECT_EQ(code.field(jt + 1), -(b + c + 1)) << tail;
        }
        {
            PNewValue loop(":for (i = 0, i < n, i += 2)" + tail);
            auto const& f = loopOf<MacroLoopFor>(loop);
            long long i = lengthOf(f.init, true), c = lengthOf(f.condition, false);
            long long s = lengthOf(f.step, true), b = lengthOf(f.body, true, true);
            LoopCode code = loopCodeOf(loop);
            EXPECT_EQ(code.field(1), i + c + b + 14) << tail;
            EXPECT_EQ(code.field(5), i + c + b + s + 15) << tail;
            auto jf = static_cast<std::size_t>(10 + i + c);
            EXPECT_EQ(code.field(jf + 1), b + s + 9) << tail;
            EXPECT_EQ(code.field(jf + 5 + static_cast<std::size_t>(b + s) + 1), -(c + b + s + 6)) << tail;
        }
        {
            PNewValue loop(":foreach (x, a.list)" + tail);
            auto const& e = loopOf<MacroLoopEach>(loop);
            long long x = lengthOf(e.container, false), b = lengthOf(e.body, true, true);
            LoopCode code = loopCodeOf(loop);
            EXPECT_EQ(code.field(1), x + b + 20) << tail;
            EXPECT_EQ(code.field(5), x + b + 24) << tail;
            std::size_t jf = find(code.code, Op::JF, static_cast<std::size_t>(10 + x + 6));
            EXPECT_EQ(code.field(jf + 1), b + 12) << tail;
            EXPECT_EQ(code.field(jf + 5 + static_cast<std::size_t>(b) + 3 + 1), -(b + 12)) << tail;
        }
    }
}

TEST(StatementCode, InValuePositionAStatementLeavesTheEmptyValue)
{
    for (auto const& example : Examples) {
        std::string const asValue = listing(unitOf(example.script, false));
        std::string const statement = example.code;
        // wait keeps its value instead of dropping it; the others add one.
        std::string const expected = statement.ends_with("TAKE POP") ? statement.substr(0, statement.size() - 4)
                                                                      : statement + " NIL";
        EXPECT_EQ(asValue, expected) << example.script;
    }
}
