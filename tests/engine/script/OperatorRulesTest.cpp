// The machine computes numbers of one kind on shortcuts of its own; every
// operator must still give what the register operations give, for every pair
// of operand kinds, with operands written as literals and held by variables.
#include "engine/script/RegisterOps.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"
#include "engine/value/RegisterArith.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace qv2core;
using namespace qvtest;

namespace {

struct Operand {
    char const* name;
    Register value;
    // The same value as a script literal, where one exists.
    std::optional<std::string> literal;
};

Register numberRegister(std::uint8_t kind, std::uint64_t bits)
{
    Register r;
    r.data.u = bits;
    r.tag = kind;
    return r;
}

Register doubleRegister(double value)
{
    Register r;
    r.data.d = value;
    r.tag = K_DOUBLE;
    return r;
}

Register textRegister(char const* value)
{
    Register r;
    r.data.text = new std::string(value);
    r.tag = K_TEXT;
    return r;
}

std::uint64_t bitsOf(std::int64_t value) { return static_cast<std::uint64_t>(value); }

std::vector<Operand> operands()
{
    return {
        {"uint 0", numberRegister(K_UINT, 0), std::nullopt},
        {"uint 7", numberRegister(K_UINT, 7), std::nullopt},
        {"uint max", numberRegister(K_UINT, std::numeric_limits<std::uint64_t>::max()), std::nullopt},
        {"int 7", numberRegister(K_INT, 7), "7"},
        {"int -7", numberRegister(K_INT, bitsOf(-7)), std::nullopt},
        {"int -1", numberRegister(K_INT, bitsOf(-1)), std::nullopt},
        {"int 0", numberRegister(K_INT, 0), "0"},
        {"int min", numberRegister(K_INT, bitsOf(std::numeric_limits<std::int64_t>::min())), std::nullopt},
        {"double 2.5", doubleRegister(2.5), "2.5"},
        {"double 0", doubleRegister(0.0), "0.0"},
        {"double -3.75", doubleRegister(-3.75), std::nullopt},
        {"bool true", numberRegister(K_BOOL, 1), "true"},
        {"text 12", textRegister("12"), "\"12\""},
        {"empty", Register(), std::nullopt},
    };
}

struct Operator {
    char const* written;
    // The register operation and, for comparisons, whether its boolean is
    // negated.
    void (*apply)(Register&, Register&);
    bool negated;
    bool comparison;
    bool compound;
};

Operator const operators[] = {
    {"+", RegisterAdd, false, false, false},      {"-", RegisterSub, false, false, false},
    {"*", RegisterMul, false, false, false},      {"/", RegisterDiv, false, false, false},
    {"%", RegisterMod, false, false, false},      {"&", RegisterAnd, false, false, false},
    {"==", RegisterEqual, false, true, false},    {"!=", RegisterEqual, true, true, false},
    {">", RegisterGreater, false, true, false},   {"<", RegisterLess, false, true, false},
    {">=", RegisterLess, true, true, false},      {"<=", RegisterGreater, true, true, false},
    {"+=", RegisterAdd, false, false, true},      {"-=", RegisterSub, false, false, true},
    {"*=", RegisterMul, false, false, true},      {"/=", RegisterDiv, false, false, true},
};

std::string described(Register const& r)
{
    Register copy;
    RegisterCopy(copy, const_cast<Register&>(r));
    PNewValue value(copy);
    return std::to_string(value.Indirect(true).kind()) + ":" + static_cast<std::string>(value);
}

// What the register operations make of `left op right`.
std::string expected(Operator const& op, Register const& left, Register const& right)
{
    Register l;
    Register r;
    RegisterCopy(l, const_cast<Register&>(left));
    RegisterCopy(r, const_cast<Register&>(right));
    // A comparison overwrites its left operand with the boolean without
    // releasing it, as the machine's scratch register relies on.
    Register scratch = l;
    op.apply(op.comparison ? scratch : l, r);
    if (op.comparison && op.negated)
        scratch.data.b = !scratch.data.b;
    std::string outcome = described(op.comparison ? scratch : l);
    CleanReg(l);
    CleanReg(r);
    return outcome;
}

// What `left op= right`, made `times` times over, leaves in `left`.
std::string expectedRepeated(Operator const& op, Register const& left, Register const& right, int times)
{
    Register l;
    Register r;
    RegisterCopy(l, const_cast<Register&>(left));
    RegisterCopy(r, const_cast<Register&>(right));
    for (int i = 0; i < times; ++i)
        op.apply(l, r);
    std::string outcome = described(l);
    CleanReg(l);
    CleanReg(r);
    return outcome;
}

class OperatorRules : public ::testing::Test {
protected:
    void setGlobal(char const* name, Register const& value)
    {
        Register& slot = System::globalVals.SMap()[name];
        CleanReg(slot);
        RegisterCopy(slot, const_cast<Register&>(value));
    }

    // Runs `script` at once and describes the global `out` it leaves.
    std::string outAfter(std::string const& script)
    {
        System::globalVals.SMap()["out"];
        PNewValue code(":" + script);
        PNewValue args(V_LIST);
        PNewValue outcome = code.execute(true, PNewValue(), args);
        EXPECT_NE(outcome.Type(), V_ERROR) << script << ": " << static_cast<std::string>(outcome);
        std::string result = described(System::globalVals.SMap()["out"]);
        System::globalVals.erase("out");
        return result;
    }

    TestEngine engine;
};

TEST_F(OperatorRules, LiteralsHaveTheKindsTheTableGivesThem)
{
    for (Operand const& operand : operands()) {
        if (operand.literal) {
            EXPECT_EQ(outAfter("out = " + *operand.literal), described(operand.value)) << operand.name;
        }
        Register owned = operand.value;
        CleanReg(owned);
    }
}

TEST_F(OperatorRules, EveryOperatorAgreesWithTheRegisterOperations)
{
    std::vector<Operand> const table = operands();
    PNewValue same(":func(v) { return(v) }");
    ASSERT_NE(same.Type(), V_ERROR) << static_cast<std::string>(same);
    PNewValue(&System::globalVals.SMap()["same"]) = same.toExecCode(nullptr, true);
    for (Operator const& op : operators) {
        for (Operand const& left : table) {
            for (Operand const& right : table) {
                SCOPED_TRACE(std::string(left.name) + " " + op.written + " " + right.name);
                std::string want = expected(op, left.value, right.value);
                setGlobal("a", left.value);
                setGlobal("b", right.value);
                std::string written = op.compound ? std::string("{out = a; out ") + op.written + " b}"
                                                  : std::string("out = a ") + op.written + " b";
                EXPECT_EQ(outAfter(written), want) << "through variables";
                if (right.literal) {
                    std::string mixed = op.compound ? std::string("{out = a; out ") + op.written + " " + *right.literal + "}"
                                                    : std::string("out = a ") + op.written + " " + *right.literal;
                    EXPECT_EQ(outAfter(mixed), want) << "variable and literal";
                }
                if (op.comparison) {
                    // A test that decides a branch.
                    std::string branch = std::string("{if (a ") + op.written + " b) out = true else out = false}";
                    EXPECT_EQ(outAfter(branch), want) << "as a condition";
                    // The same inside a loop, where it follows the loop's own
                    // test and step.
                    std::string looped = std::string("{out = false; for (n = 0, n < 1, n += 1) if (a ") + op.written +
                                         " b) out = true}";
                    EXPECT_EQ(outAfter(looped), want) << "as a condition in a loop";
                    // The test of a loop that runs its body first, which
                    // jumps back when it holds.
                    std::string backwards = std::string("{out = false; k = 0; dowhile (a ") + op.written +
                                            " b) { k += 1; if (k == 2) { out = true; break } }}";
                    EXPECT_EQ(outAfter(backwards), want) << "as the condition of a loop tested last";
                }
                if (op.compound) {
                    // A statement between a loop's test and its step.
                    std::string looped = std::string("{out = a; for (n = 0, n < 1, n += 1) out ") + op.written + " b}";
                    EXPECT_EQ(outAfter(looped), want) << "in a loop";
                    // Three steps of one loop, made on the operands found in
                    // the first.
                    std::string thrice = std::string("{out = a; for (n = 0, n < 3, n += 1) out ") + op.written + " b}";
                    EXPECT_EQ(outAfter(thrice), expectedRepeated(op, left.value, right.value, 3))
                        << "three times in a loop";
                }
                if (!op.compound) {
                    // Values of their own on the stack, as the results of two
                    // calls are.
                    std::string called = std::string("out = same(a) ") + op.written + " same(b)";
                    EXPECT_EQ(outAfter(called), want) << "as results of calls";
                }
                if (left.literal && right.literal) {
                    std::string literal = op.compound ? "{out = " + *left.literal + "; out " + op.written + " " +
                                                            *right.literal + "}"
                                                      : "out = " + *left.literal + " " + op.written + " " +
                                                            *right.literal;
                    EXPECT_EQ(outAfter(literal), want) << "as literals";
                }
            }
        }
    }
    for (Operand const& operand : table) {
        Register owned = operand.value;
        CleanReg(owned);
    }
}

} // namespace
