#include "engine/script/MacroFormula.h"

#include "engine/script/ExecLanguage.h"
#include "engine/script/IString2.h"
#include "engine/script/RegisterOps.h"
#include "engine/value/ByteCode.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/DebugLog.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueCode.h"

#include <climits>
#include <memory>
#include <vector>

namespace qv2core {
namespace {

using bytecode::Op;

bool isPrefix(int id) { return id == ExecLanguage::OpNot || id == ExecLanguage::OpNegate; }

// Whether a term is printed in brackets as an operand: a formula, and a
// statement with a bare child that is (a function, condition, loop or
// critical block whose body or branch is a formula). Bare, such a child
// would be read back as its first term only, and the operators after it as
// the enclosing formula's.
bool printedInBrackets(Register const& term)
{
    Register const& r = resolveRegister(term, true);
    if (typeOfRegister(r) == V_FORMULA)
        return true;
    if (r.kind() != K_EXEC)
        return false;
    auto const* statement = dynamic_cast<MacroStatement const*>(r.data.exec);
    if (!statement)
        return false;
    for (Register const* child : statement->bareChildren())
        if (printedInBrackets(*child))
            return true;
    return false;
}

// Binding level of a two-operand operator: its id, except that "*" shares
// the level of "/". An id outside the table binds loosest.
int levelOf(int id)
{
    if (id == 18)
        return 17;
    return id >= 0 && id < ExecLanguage::OperatorCount ? id : -1;
}

// Operators the machine has a meaning for.
bool emittable(int id)
{
    return id >= 0 && id < ExecLanguage::OperatorCount && id != ExecLanguage::OpOr &&
           id != ExecLanguage::OpXor && id != ExecLanguage::OpNot;
}

int idAt(std::string const& operators, std::size_t k) { return static_cast<unsigned char>(operators[k]); }

// Postfix code of a formula's flat operand and operator lists.
class FormulaEmitter {
public:
    FormulaEmitter(RegList const* operands, std::string const& operators, std::list<std::string>& literals)
        : operators(operators), literals(literals)
    {
        if (operands)
            for (auto const& operand : *operands)
                this->operands.push_back(&operand);
        binaryBefore.push_back(0);
        for (std::size_t k = 0; k < operators.size(); ++k)
            binaryBefore.push_back(binaryBefore.back() + (isPrefix(idAt(operators, k)) ? 0 : 1));
    }

    // Operators [lo, hi) with the operands binaryBefore[lo] to
    // binaryBefore[hi]. The loosest level present splits the range at each
    // of its operators; applying them left to right groups equal levels from
    // the left. Each step goes one level tighter, so the recursion is no
    // deeper than the number of levels.
    void range(std::size_t lo, std::size_t hi)
    {
        int loosest = INT_MAX;
        for (std::size_t k = lo; k < hi; ++k)
            if (!isPrefix(idAt(operators, k)))
                loosest = std::min(loosest, levelOf(idAt(operators, k)));
        if (loosest == INT_MAX) {
            operand(binaryBefore[lo]);
            for (std::size_t k = hi; k-- > lo;)
                apply(idAt(operators, k), 1);
            return;
        }
        std::size_t segment = lo;
        int pending = -1;
        for (std::size_t k = lo; k < hi; ++k) {
            int id = idAt(operators, k);
            if (isPrefix(id) || levelOf(id) != loosest)
                continue;
            range(segment, k);
            if (pending >= 0)
                apply(pending, 2);
            pending = id;
            segment = k + 1;
        }
        range(segment, hi);
        apply(pending, 2);
    }

    std::string code;

private:
    void operand(std::size_t index)
    {
        if (index < operands.size())
            code += MacroStatement::childCode(*operands[index], literals, false);
        else
            code += {static_cast<char>(bytecode::byteOf(Op::PUSH)), static_cast<char>(V_NONE)};
    }

    // An operator without meaning (only from stored elements; the parser
    // refuses them) drops its operands and leaves the empty value.
    void apply(int id, int arity)
    {
        if (emittable(id)) {
            code += static_cast<char>(bytecode::OperatorBase + id);
            return;
        }
        code.append(static_cast<std::size_t>(arity), static_cast<char>(bytecode::byteOf(Op::POP)));
        code += {static_cast<char>(bytecode::byteOf(Op::PUSH)), static_cast<char>(V_NONE)};
    }

    std::vector<Register const*> operands;
    std::string const& operators;
    std::list<std::string>& literals;
    std::vector<std::size_t> binaryBefore;
};

} // namespace

MacroFormula::MacroFormula() : operands(V_LIST) {}

// A prefix minus before a number literal (the partitioner has folded the
// number's own sign already, as in "- -5") becomes the literal's sign, so
// that the printed formula reads back the same: no text gives a prefix minus
// directly before a number.
void MacroFormula::foldSign(PNewValue& operand)
{
    forgetKeptPrograms();
    if (operators.empty() || idAt(operators, operators.size() - 1) != ExecLanguage::OpNegate)
        return;
    if (operand.kind() == K_INT) {
        // Negation wraps as multiplying by -1 does.
        operand.data.u = 0 - operand.data.u;
    } else if (operand.kind() == K_DOUBLE) {
        operand.data.d = -operand.data.d;
    } else {
        return;
    }
    operators.pop_back();
}

void MacroFormula::fromIString2(IString2& node)
{
    forgetKeptPrograms();
    enum class Due { Operand, Operator, AfterBinary };
    node.setType(TWORD);
    auto& parts = node.Parts();
    Due due = Due::Operand;
    bool endsWithOperator = false;
    while (true) {
        std::size_t const at = static_cast<std::size_t>(node.cursor);
        if (at >= parts.size()) {
            if (endsWithOperator)
                node.addErrorPart("Operator at end", static_cast<unsigned>(parts.size() - 1));
            return;
        }
        IString2& part = parts[at];
        if (part.getType() == TOPERATOR) {
            std::string const token(part.view());
            bool const prefixToken = token == "-" || token == "!";
            if (due == Due::Operand || (due == Due::AfterBinary && !prefixToken)) {
                node.addErrorPart("Operator not allowed here", static_cast<unsigned>(at));
                return;
            }
            int id = part.getOpID();
            if (due == Due::AfterBinary)
                id = token == "-" ? ExecLanguage::OpNegate : ExecLanguage::OpNot;
            if (id < 0) {
                node.addErrorPart("Unknown operator " + token, static_cast<unsigned>(at));
                return;
            }
            if (id == ExecLanguage::OpOr || id == ExecLanguage::OpXor || id == ExecLanguage::OpNot) {
                node.addErrorPart("Operator " + token + " not supported", static_cast<unsigned>(at));
                return;
            }
            if (id == ExecLanguage::OpAssign) {
                RegList const* list = listOf(operands);
                bool const targetIsVariable = list && list->size() == 1 &&
                                              typeOfRegister(resolveRegister(list->front(), true)) == V_VARCALL;
                if (!operators.empty() || !targetIsVariable) {
                    node.addErrorPart("ASsignment not allowed here", static_cast<unsigned>(at));
                    return;
                }
            }
            operators += static_cast<char>(id);
            ++node.cursor;
            endsWithOperator = true;
            due = due == Due::Operator ? Due::AfterBinary : Due::Operand;
            continue;
        }
        if (due == Due::Operator) {
            // An if-branch written without braces ends at its else.
            if (part.getType() != TKEYWORD || part.getKeyWord() != IString2::KElse)
                node.addErrorPart("missing Operator or ';'", static_cast<unsigned>(at - 1));
            return;
        }
        PNewValue operand;
        auto& inner = part.Parts();
        if (part.getType() == TRBRACKET && inner.size() == 1 && inner.front().getType() == TFORMULA) {
            operand = inner.front().interpret(nullptr);
            ++node.cursor;
        } else {
            // Reads one operand at the cursor and moves the cursor past it.
            operand = node.interpret(nullptr);
        }
        foldSign(operand);
        operands.push_back(operand.invalidate());
        endsWithOperator = false;
        due = Due::Operator;
    }
}

Value2* MacroFormula::isVarCall()
{
    forgetKeptPrograms();
    if (!operators.empty())
        return this;
    Register& r = operands.Indirect(true);
    if (r.kind() != K_LIST || r.data.list->size() != 1)
        return this;
    Register& only = r.data.list->front();
    if (only.kind() != K_EXEC || only.data.exec->getvtype() != V_VARCALL)
        return this;
    Value2* element = only.data.exec;
    only.setKind(K_EMPTY);
    return element;
}

bool MacroFormula::takeLoneOperand(PNewValue& operand)
{
    forgetKeptPrograms();
    Register& r = operands.Indirect(true);
    if (!operators.empty() || r.kind() != K_LIST || r.data.list->size() != 1)
        return false;
    operand = PNewValue(r.data.list->front());
    r.data.list->front().setKind(K_EMPTY);
    return true;
}

PNewValue MacroFormula::splitAt(unsigned k)
{
    std::vector<Register*> regs;
    Register& r = operands.Indirect(true);
    if (r.kind() == K_LIST)
        for (auto& operand : *r.data.list)
            regs.push_back(&operand);
    std::size_t m = 0;
    for (std::size_t i = 0; i < k && i < operators.size(); ++i)
        m += isPrefix(idAt(operators, i)) ? 0 : 1;

    auto side = [&](std::size_t firstOperand, std::size_t lastOperand, std::string ops) {
        auto* formula = new MacroFormula;
        for (std::size_t i = firstOperand; i <= lastOperand && i < regs.size(); ++i)
            formula->operands.push_back(regs[i]);
        formula->operators = std::move(ops);
        return PNewValue(static_cast<Value2*>(formula));
    };
    PNewValue sides(V_LIST);
    if (k == 0 && !regs.empty())
        sides.push_back(regs.front());
    else
        sides.push_back(side(0, m, operators.substr(0, k)).invalidate());
    if (k + 1 >= operators.size() && !regs.empty())
        sides.push_back(regs.back());
    else
        sides.push_back(side(m + 1, regs.size() - 1, k + 1 < operators.size() ? operators.substr(k + 1) : "")
                            .invalidate());
    return sides;
}

std::string MacroFormula::emitCode(std::list<std::string>& literals, bool discard) const
{
    FormulaEmitter emitter(listOf(operands), operators, literals);
    emitter.range(0, operators.size());
    if (discard)
        emitter.code += static_cast<char>(bytecode::byteOf(Op::POP));
    return emitter.code;
}

void MacroFormula::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    std::vector<Register const*> list;
    if (RegList const* all = listOf(operands))
        for (auto const& operand : *all)
            list.push_back(&operand);
    std::size_t next = 0;
    auto printOperand = [&] {
        if (next >= list.size())
            return;
        Register const& operand = resolveRegister(*list[next++], true);
        bool bracketed = printedInBrackets(operand);
        if (bracketed)
            stream << '(';
        printTerm(stream, operand, level);
        if (bracketed)
            stream << ')';
    };
    for (std::size_t k = 0; k < operators.size(); ++k) {
        int id = idAt(operators, k);
        if (isPrefix(id)) {
            stream << ExecLanguage::ops[id];
            continue;
        }
        printOperand();
        stream << ' ' << (id < ExecLanguage::OperatorCount ? ExecLanguage::ops[id] : "") << ' ';
    }
    printOperand();
}

namespace {

// One two-operand operator of a direct evaluation; the result is left in
// `left`. "=" and the compound assignments write through a left operand
// that refers to a variable; the others make a new value.
void applyDirect(int id, PNewValue& left, PNewValue& right)
{
    auto replace = [&](PNewValue value) {
        Register taken = value.invalidate();
        CleanReg(left);
        left.adopt(taken);
    };
    switch (id) {
    case 0: left = right; break;
    case 1: left += right; break;
    case 2: left -= right; break;
    case 3: left *= right; break;
    case 4: left /= right; break;
    case 5: replace(PNewValue(static_cast<bool>(left) || static_cast<bool>(right))); break;
    case 6: replace(PNewValue(static_cast<bool>(left) && static_cast<bool>(right))); break;
    case 7: replace(PNewValue(static_cast<bool>(left) != static_cast<bool>(right))); break;
    case 8: replace(PNewValue(left == right)); break;
    case 9: replace(PNewValue(left != right)); break;
    case 10: replace(PNewValue(left > right)); break;
    case 11: replace(PNewValue(left < right)); break;
    case 12: replace(PNewValue(left >= right)); break;
    case 13: replace(PNewValue(left <= right)); break;
    case 14: replace(left + right); break;
    case 15: replace(left - right); break;
    case 16: {
        PNewValue remainder = left.clone();
        RegisterMod(remainder, right);
        replace(std::move(remainder));
        break;
    }
    case 17: replace(left / right); break;
    case 18: replace(left * right); break;
    default: break;
    }
}

} // namespace

PNewValue MacroFormula::execute(PNewValue& args)
{
    // Held by pointer: moving a value that refers to a variable would write
    // through the reference.
    std::vector<std::unique_ptr<PNewValue>> values;
    if (RegList const* list = listOf(operands))
        for (auto const& operand : *list)
            values.push_back(std::make_unique<PNewValue>(runChild(operand, args)));
    std::vector<int> ops;
    for (std::size_t k = 0; k < operators.size(); ++k)
        ops.push_back(idAt(operators, k));

    for (int level = ExecLanguage::OpNegate; level >= 0; --level) {
        std::size_t k = 0;
        while (k < ops.size()) {
            int const id = ops[k];
            if ((isPrefix(id) ? id : levelOf(id)) != level) {
                ++k;
                continue;
            }
            std::size_t m = 0;
            for (std::size_t i = 0; i < k; ++i)
                m += isPrefix(ops[i]) ? 0 : 1;
            ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(k));
            if (id == ExecLanguage::OpNegate && m < values.size())
                rebind(*values[m], *values[m] * PNewValue(-1));
            if (isPrefix(id) || m + 1 >= values.size())
                continue;
            applyDirect(id, *values[m], *values[m + 1]);
            values.erase(values.begin() + static_cast<std::ptrdiff_t>(m + 1));
        }
    }
    if (values.size() == 1)
        return std::move(*values.front());
    debugLine("OUTCH");
    return PNewValue();
}

Value2* MacroFormula::clone() const
{
    auto* copy = new MacroFormula;
    copy->operands = operands.clone();
    copy->operators = operators;
    shareKeptPrograms(*copy);
    return copy;
}

void MacroFormula::toIOCon(IOCon& connection) const
{
    operands.toIOCon(connection);
    connection.write(operators);
}

void MacroFormula::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    operands.fromIOCon(connection, flag);
    connection.read(operators);
}

BaseSerialize* MacroFormula::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroFormula, PNewValue, std::string>(flag, operands, operators);
}

} // namespace qv2core
