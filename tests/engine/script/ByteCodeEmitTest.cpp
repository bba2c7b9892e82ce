#include "engine/script/IExec.h"
#include "engine/script/MacroFormula.h"
#include "engine/value/Error.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ByteCodeListing.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>

using namespace qv2core;
using qvtest::hex;

namespace {

// The unit of a script compiled as a whole program (statement position).
std::string unitOf(PNewValue const& value, bool discard = true)
{
    PNewValue program = value.toExecCode(nullptr, discard);
    EXPECT_EQ(program.Type(), V_BINEXEC) << static_cast<std::string>(program);
    if (program.Type() != V_BINEXEC)
        return {};
    return dynamic_cast<IExec&>(*program.data.exec).getCode();
}

std::string unitOf(char const* script, bool discard = true)
{
    PNewValue value(std::string(":") + script);
    EXPECT_NE(value.Type(), V_ERROR) << script << ": " << static_cast<std::string>(value);
    return unitOf(value, discard);
}

} // namespace

TEST(ByteCodeEmit, AssignmentUnitByteForByte)
{
    EXPECT_EQ(hex(unitOf("x = 5")), "F0 01 00 78 00 01 16 03 00 02 01 05 05 20 FD FF");
}

TEST(ByteCodeEmit, LiteralNumbering)
{
    // Pool strings are numbered from 3 in order of first use; a repeated
    // text reuses its entry; the built-in names are never pooled.
    EXPECT_EQ(hex(unitOf("x = y + x")),
              "F0 02 00 78 00 79 00 01 16 03 00 02 01 16 04 00 02 01 16 03 00 02 2E 20 FD FF");
    EXPECT_EQ(hex(unitOf("me.a = super")), "F0 01 00 61 00 01 16 00 00 02 01 16 03 00 04 01 16 02 00 02 20 FD FF");
    // Escapes are removed when a text enters the pool.
    EXPECT_EQ(hex(unitOf("s = \"a\\\"b\\\\\"")),
              "F0 02 00 73 00 61 22 62 5C 00 01 16 03 00 02 01 16 04 00 20 FD FF");
}

TEST(ByteCodeEmit, PrecedenceAndChains)
{
    struct Case {
        char const* script;
        char const* code;
    };
    Case const cases[] = {
        {"a + b * c", "'a' VAR 'b' VAR 'c' VAR MUL ADD POP"},
        {"a - b - c", "'a' VAR 'b' VAR SUB 'c' VAR SUB POP"},
        {"a % b * c", "'a' VAR 'b' VAR 'c' VAR MUL MOD POP"},
        {"a - b + c", "'a' VAR 'b' VAR SUB 'c' VAR ADD POP"},
        {"a * b / c", "'a' VAR 'b' VAR MUL 'c' VAR DIV POP"},
        {"a & b == c", "'a' VAR 'b' VAR 'c' VAR EQ AND POP"},
        {"a < b == c < d", "'a' VAR 'b' VAR LT 'c' VAR 'd' VAR LT EQ POP"},
        {"a >= b != c <= d", "'a' VAR 'b' VAR GE 'c' VAR 'd' VAR LE NE POP"},
        {"x = -a * b + c", "'x' VAR 'a' VAR NEG 'b' VAR MUL 'c' VAR ADD SET POP"},
        {"x = -5", "'x' VAR i8:-5 SET POP"},
        {"x = 3 * - 5", "'x' VAR i8:3 i8:-5 MUL SET POP"},
        {"x = 3 * - -5", "'x' VAR i8:3 i8:5 MUL SET POP"},
        {"x = - - 0.5", "'x' VAR f32:0.500000 SET POP"},
        {"x += 1.5", "'x' VAR f32:1.500000 ADDSET POP"},
        {"x -= 2", "'x' VAR i8:2 SUBSET POP"},
        {"x *= y /= 2", "'x' VAR 'y' VAR i8:2 DIVSET MULSET POP"},
        {"5 += 1", "i8:5 i8:1 ADDSET POP"},
        {"x = (a + b) * c", "'x' VAR 'a' VAR 'b' VAR ADD 'c' VAR MUL SET POP"},
        {"x = a * -(b - 1)", "'x' VAR 'a' VAR 'b' VAR i8:1 SUB NEG MUL SET POP"},
        {"ok = 300 > 0.1", "'ok' VAR i16:300 f64:0.100000 GT SET POP"},
        {"b = true == OK", "'b' VAR true OK EQ SET POP"},
        {"n = NIL", "'n' VAR NIL SET POP"},
        {"a.b.c", "'a' VAR 'b' MEMBER 'c' MEMBER POP"},
        {"f(1, x)", "'f' VAR ARGS i8:1 'x' VAR CALL POP"},
        {"f()", "'f' VAR ARGS CALL POP"},
        {"a.b(c)[0].d", "'a' VAR 'b' MEMBER ARGS 'c' VAR CALL i8:0 MEMBER 'd' MEMBER POP"},
        {"x = f(x) + 1", "'x' VAR 'f' VAR ARGS 'x' VAR CALL i8:1 ADD SET POP"},
        {"lib.math.max(a, b * 2)", "'lib' VAR 'math' MEMBER 'max' MEMBER ARGS 'a' VAR 'b' VAR i8:2 MUL CALL POP"},
        {"a[i + 1] = v", "'a' VAR 'i' VAR i8:1 ADD MEMBER 'v' VAR SET POP"},
        {"{a = 1; f(a)}", "SCOPE 'a' VAR i8:1 SET POP 'f' VAR ARGS 'a' VAR CALL POP ENDSCOPE"},
        {"{a = 1; {b = a}}", "SCOPE 'a' VAR i8:1 SET POP SCOPE 'b' VAR 'a' VAR SET POP ENDSCOPE ENDSCOPE"},
    };
    for (auto const& c : cases) {
        std::string unit = unitOf(c.script);
        EXPECT_EQ(qvtest::listing(unit), c.code) << c.script;
        EXPECT_EQ(qvtest::stackProblem(unit, 0), "") << c.script;
    }
}

TEST(ByteCodeEmit, APathNamedAgainGivesTheSameCodeAsAtFirst)
{
    struct Case {
        char const* script;
        char const* code;
        std::size_t poolEntries;
    };
    Case const cases[] = {
        {"{a.b(1); a.b(2)}", "SCOPE 'a' VAR 'b' MEMBER ARGS i8:1 CALL POP 'a' VAR 'b' MEMBER ARGS i8:2 CALL POP ENDSCOPE",
         2},
        // The same path as a member of a value, and as a variable.
        {"{f(1).a.b; a.b}",
         "SCOPE 'f' VAR ARGS i8:1 CALL 'a' MEMBER 'b' MEMBER POP 'a' VAR 'b' MEMBER POP ENDSCOPE", 3},
        {"{a.b; f(1).a.b}",
         "SCOPE 'a' VAR 'b' MEMBER POP 'f' VAR ARGS i8:1 CALL 'a' MEMBER 'b' MEMBER POP ENDSCOPE", 3},
        {"{me.x(1); me.x(2); a.me}",
         "SCOPE 'me' VAR 'x' MEMBER ARGS i8:1 CALL POP 'me' VAR 'x' MEMBER ARGS i8:2 CALL POP 'a' VAR 'me' MEMBER "
         "POP ENDSCOPE",
         2},
        {"{a.b.c(1); a.b(2); a.b.c(3)}",
         "SCOPE 'a' VAR 'b' MEMBER 'c' MEMBER ARGS i8:1 CALL POP 'a' VAR 'b' MEMBER ARGS i8:2 CALL POP 'a' VAR 'b' "
         "MEMBER 'c' MEMBER ARGS i8:3 CALL POP ENDSCOPE",
         3},
        // A name with an escape enters the pool without it, so every use
        // adds it again, also right after itself.
        {"{x[\"k\\\"x\"][\"k\\\"x\"]}", "SCOPE 'x' VAR 'k\"x' MEMBER 'k\"x' MEMBER POP ENDSCOPE", 3},
        {"{a[\"k\\\"x\"](1); a[\"k\\\"x\"](2)}",
         "SCOPE 'a' VAR 'k\"x' MEMBER ARGS i8:1 CALL POP 'a' VAR 'k\"x' MEMBER ARGS i8:2 CALL POP ENDSCOPE", 3},
    };
    for (auto const& c : cases) {
        std::string const unit = unitOf(c.script);
        EXPECT_EQ(qvtest::listing(unit), c.code) << c.script;
        // The built-in names come first in the literal table.
        EXPECT_EQ(qvtest::readUnitHeader(unit).literals.size(), 3 + c.poolEntries) << c.script;
    }
}

TEST(ByteCodeEmit, EqualChainsGiveEqualCode)
{
    EXPECT_EQ(unitOf("a[\"k\"]"), unitOf("a.k"));
    EXPECT_EQ(unitOf("a[(1, 2)]"), unitOf("a(1, 2)"));
    EXPECT_EQ(unitOf("x = (a)"), unitOf("x = (a,)"));
}

TEST(ByteCodeEmit, ValuePositionLeavesOneValue)
{
    // Compiled for its value, every expression leaves exactly one value; as a
    // statement it leaves none.
    for (char const* script : {"x", "a.b(c)[0]", "x = 1", "a + b * -c", "{a = 1; b}", "x = {y = 1}", "f({a = 1})"}) {
        EXPECT_EQ(qvtest::stackProblem(unitOf(script, false), 1), "") << script;
        EXPECT_EQ(qvtest::stackProblem(unitOf(script, true), 0), "") << script;
    }
    EXPECT_EQ(qvtest::listing(unitOf("x = {y = 1}")), "'x' VAR SCOPE 'y' VAR i8:1 SET POP ENDSCOPE NIL SET POP");
}

TEST(ByteCodeEmit, BareLiteralsAndEmptyStatementsLeaveNothing)
{
    std::string unit = unitOf("{5; \"s\"; NIL;; true; me}");
    EXPECT_EQ(qvtest::listing(unit), "SCOPE i8:5 POP 's' POP NIL POP NIL POP true POP 'me' VAR POP ENDSCOPE");
    EXPECT_EQ(qvtest::stackProblem(unit, 0), "");
    EXPECT_EQ(hex(unitOf("OK")), "F0 00 00 01 17 FD FF");
}

TEST(ByteCodeEmit, AWholeNumberIsPushedInTheNarrowestSignedTypeThatHoldsIt)
{
    struct Case {
        long long value;
        char const* pushed; // type byte and payload, lowest byte first
    };
    Case const cases[] = {
        {0, "05 00"},
        {-1, "05 FF"},
        {127, "05 7F"},
        {-128, "05 80"},
        {128, "06 80 00"},
        {-129, "06 7F FF"},
        {32767, "06 FF 7F"},
        {-32768, "06 00 80"},
        {32768, "07 00 80 00 00"},
        {-32769, "07 FF 7F FF FF"},
        {2147483647LL, "07 FF FF FF 7F"},
        {-2147483648LL, "07 00 00 00 80"},
        {2147483648LL, "08 00 00 00 80 00 00 00 00"},
        {-2147483649LL, "08 FF FF FF 7F FF FF FF FF"},
        {9223372036854775807LL, "08 FF FF FF FF FF FF FF 7F"},
        {-9223372036854775807LL - 1, "08 00 00 00 00 00 00 00 80"},
    };
    for (Case const& c : cases) {
        std::string const pushed = c.pushed;
        EXPECT_EQ(hex(unitOf(PNewValue(c.value), false)), "F0 00 00 01 " + pushed + " FF") << c.value;
        EXPECT_EQ(hex(unitOf(PNewValue(c.value), true)), "F0 00 00 01 " + pushed + " FD FF") << c.value;
        // As a call's argument: in a plain call (whole numbers only) and
        // before a text.
        std::string const number = std::to_string(c.value);
        std::string const plain = "f(1, " + number + ")";
        EXPECT_EQ(hex(unitOf(plain.c_str())), "F0 01 00 66 00 01 16 03 00 02 0A 01 05 01 01 " + pushed + " 06 FD FF")
            << plain;
        std::string const mixed = "f(1, " + number + ", \"t\")";
        EXPECT_EQ(hex(unitOf(mixed.c_str())),
                  "F0 02 00 66 00 74 00 01 16 03 00 02 0A 01 05 01 01 " + pushed + " 01 16 04 00 06 FD FF")
            << mixed;
    }
    // An unsigned number keeps its own types.
    EXPECT_EQ(hex(unitOf(PNewValue(200ULL), false)), "F0 00 00 01 01 C8 FF");
}

TEST(ByteCodeEmit, AManyArgumentCallKeepsEveryArgumentInItsPlace)
{
    // Numbers of every width, more of them than fit one gathered run of
    // bytes, with texts, a nested call and a bracket between them.
    long long const numbers[] = {0, -1, 127, -128, 128, -129, 32767, -32768, 32768, -32769, 2147483647LL,
                                 -2147483648LL, 2147483648LL, -2147483649LL, 9223372036854775807LL,
                                 -9223372036854775807LL - 1};
    auto listed = [](long long n) {
        char const* width = n >= -128 && n <= 127       ? "i8:"
                            : n >= -32768 && n <= 32767 ? "i16:"
                            : n >= INT32_MIN && n <= INT32_MAX ? "i32:"
                                                             : "i64:";
        return width + std::to_string(n);
    };
    struct Case {
        char const* what;
        int between; // after this many numbers of each round, another argument
        char const* other;
        char const* otherListed;
    };
    Case const cases[] = {
        {"numbers only", -1, "", ""},
        {"a text among them", 5, "\"t\"", "'t'"},
        {"a call among them", 15, "g(7)", "'g' VAR ARGS i8:7 CALL"},
        {"an index first", 0, "x[2]", "'x' VAR i8:2 MEMBER"},
    };
    for (Case const& c : cases) {
        std::string script = "f(";
        std::string code = "'f' VAR ARGS";
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 16; ++i) {
                if (i == c.between) {
                    script += std::string(c.other) + ",";
                    code += std::string(" ") + c.otherListed;
                }
                long long const n = numbers[(i + round * 5) % 16];
                script += std::to_string(n) + ",";
                code += " " + listed(n);
            }
        }
        script.back() = ')';
        EXPECT_EQ(qvtest::listing(unitOf(script.c_str())), code + " CALL POP") << c.what;
        EXPECT_EQ(qvtest::listing(unitOf(script.c_str(), false)), code + " CALL") << c.what;
        std::string const block = "{" + script + ";" + script + "}";
        EXPECT_EQ(qvtest::listing(unitOf(block.c_str())), "SCOPE " + code + " CALL POP " + code + " CALL POP ENDSCOPE")
            << c.what;
    }
}

TEST(ByteCodeEmit, EveryTopLevelCompileIsAProgram)
{
    EXPECT_EQ(hex(unitOf(PNewValue(5))), "F0 00 00 01 05 05 FD FF");
    EXPECT_EQ(hex(unitOf(PNewValue(5), false)), "F0 00 00 01 05 05 FF");
    // Also a built-in name or a known text compiles to a whole unit.
    EXPECT_EQ(hex(unitOf(PNewValue("me"), false)), "F0 00 00 01 16 00 00 FF");
    EXPECT_EQ(hex(unitOf(PNewValue("super"), false)), "F0 00 00 01 16 02 00 FF");
}

TEST(ByteCodeEmit, NestedCompileGivesBytesAndSharesThePool)
{
    std::list<std::string> pool;
    PNewValue first = PNewValue("alpha").toExecCode(&pool, false);
    PNewValue second = PNewValue("beta").toExecCode(&pool, false);
    PNewValue again = PNewValue("alpha").toExecCode(&pool, false);
    PNewValue me = PNewValue("me").toExecCode(&pool, false);
    ASSERT_EQ(first.Type(), V_STRING);
    EXPECT_EQ(hex(static_cast<std::string>(first)), "01 16 03 00");
    EXPECT_EQ(hex(static_cast<std::string>(second)), "01 16 04 00");
    EXPECT_EQ(hex(static_cast<std::string>(again)), "01 16 03 00");
    EXPECT_EQ(hex(static_cast<std::string>(me)), "01 16 00 00");
    EXPECT_EQ(pool, (std::list<std::string>{"alpha", "beta"}));
}

TEST(ByteCodeEmit, ElementWithoutPoolPutsItsOwnPoolInFront)
{
    PNewValue value(":{a = b}");
    std::string code = value.data.exec->toExecCode(nullptr, true);
    EXPECT_EQ(hex(code), "02 00 61 00 62 00 F1 01 16 03 00 02 01 16 04 00 02 20 FD FE");
}

TEST(ByteCodeEmit, PoolBeyondTheLiteralRangeIsRefused)
{
    std::string fits = "{";
    for (int i = 0; i < 65533; ++i)
        fits += "v" + std::to_string(i) + ";";
    fits += "}";
    EXPECT_EQ(PNewValue(":" + fits).toExecCode(nullptr, true).Type(), V_BINEXEC);

    std::string tooMany = fits.substr(0, fits.size() - 1) + "one_more}";
    PNewValue refused = PNewValue(":" + tooMany).toExecCode(nullptr, true);
    ASSERT_EQ(refused.Type(), V_ERROR);
    EXPECT_EQ(dynamic_cast<Error&>(*refused.data.exec).description, "Too many string literals");

    PNewValue zeroByte = PNewValue(std::string("a\0b", 3)).toExecCode(nullptr, false);
    ASSERT_EQ(zeroByte.Type(), V_ERROR);
    EXPECT_EQ(dynamic_cast<Error&>(*zeroByte.data.exec).description, "String literal holds a zero byte");
}

// The emitter gives what splitting at the loosest, rightmost operator gives.
TEST(ByteCodeEmit, AgreesWithSplittingAtTheLoosestOperator)
{
    struct Split {
        static std::string code(PNewValue& side, std::list<std::string>& pool)
        {
            PNewValue resolved = *side;
            if (resolved.Type() != V_FORMULA)
                return static_cast<std::string>(side.toExecCode(&pool, false));
            auto& formula = dynamic_cast<MacroFormula&>(*resolved.Indirect(true).data.exec);
            std::string const& ops = formula.operators;
            if (ops.empty())
                return static_cast<std::string>(formula.operands[0].toExecCode(&pool, false));
            auto level = [](int id) { return id == 18 ? 17 : id; };
            std::size_t chosen = ops.size();
            for (int wanted = 0; wanted <= 20 && chosen == ops.size(); ++wanted)
                for (std::size_t k = ops.size(); k-- > 0;)
                    if (level(ops[k]) == wanted) {
                        chosen = k;
                        break;
                    }
            int id = ops[chosen];
            if (id >= 19)
                return static_cast<std::string>(formula.operands[0].toExecCode(&pool, false)) + char(id + 32);
            PNewValue sides = formula.splitAt(static_cast<unsigned>(chosen));
            PNewValue left = sides[0];
            PNewValue right = sides[1];
            std::string out = code(left, pool);
            out += code(right, pool);
            return out + char(id + 32);
        }
    };
    for (char const* script : {"a + b * c - d / e % f", "x = -a * b + c", "a < b == c < d & e", "a - b - c + d",
                               "x = a * -b - -c / 2", "y += a * b * c", "a >= -b", "q = (a + b) * -(c - d)"}) {
        PNewValue value(std::string(":") + script);
        std::list<std::string> splitPool;
        std::string expected = Split::code(value, splitPool);
        std::list<std::string> pool;
        EXPECT_EQ(static_cast<std::string>(value.toExecCode(&pool, false)), expected) << script;
        EXPECT_EQ(pool, splitPool) << script;
    }
}
