/*
 * Turns script text into a packed byte form, and picks a numeric type from the shape of a number's
 * text. Packing cuts the text at its quotes, codes the operators of each stretch outside them,
 * puts a three-byte reference where a string stood, then rereads the joined code to tell signs
 * from subtraction. The string pool goes on last. An operator's index in the table is the byte
 * written for it, so reordering the table changes the output.
 */
#include "engine/script/ExecLanguage.h"

#include <cstring>
#include <vector>

namespace qv2core {

char const ExecLanguage::ops[OperatorCount][20] = {
    "=", "+=", "-=", "*=", "/=", "|", "&", "^", "==", "!=", ">",
    "<", ">=", "<=", "+", "-", "%", "/", "*", "!", "-",
};

// Within the integer limits up to 32 bits any digits fit, so the type can be wider than needed:
// "99" gives V_UINT8, "200" already V_UINT16. The sign counts as a character.
vtype ExecLanguage::numericvtypeString(std::string const& text)
{
    std::size_t length = text.size();
    if (text.find('.') != std::string::npos)
        return length <= 8 ? V_FLOAT : V_DOUBLE;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        if (length <= 3)
            return V_INT8;
        if (length <= 5)
            return V_INT16;
        if (length <= 10)
            return V_INT32;
        return V_INT64;
    }
    if (length <= 2)
        return V_UINT8;
    if (length <= 4)
        return V_UINT16;
    if (length <= 9)
        return V_UINT32;
    return V_UINT64;
}

namespace {

constexpr char OperatorMark = '\xFF';
constexpr char LiteralMark = '\xFE';
constexpr char PoolMark = '\xFD';

void replaceOperator(std::string& code, int id)
{
    std::string const from = ExecLanguage::ops[id];
    std::string const to{OperatorMark, static_cast<char>(id)};
    for (std::size_t at = code.find(from); at != std::string::npos; at = code.find(from, at + to.size()))
        code.replace(at, from.size(), to);
}

std::string packCode(std::string piece)
{
    std::string code;
    // Blanks must go before operators are coded: ids 9, 10 and 13 are the bytes of tab, newline
    // and carriage return.
    for (char c : piece)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t')
            code += c;
    // Two-character operators go before the one-character operators that
    // are their prefixes.
    for (int id : {9, 4, 3, 2, 1})
        replaceOperator(code, id);
    // Id 20 is left out because it shares the text "-" with id 15. Counting down codes ">=" (12)
    // before ">" (10).
    for (int id = ExecLanguage::OperatorCount - 2; id >= 0; --id)
        replaceOperator(code, id);
    return code;
}

// A minus is a sign where no operand stands before it: at the start, after
// another operator, or after an opening bracket or a separator.
std::string foldSigns(std::string const& code)
{
    std::string out;
    bool afterOperator = false;
    std::size_t i = 0;
    while (i < code.size()) {
        char c = code[i];
        if (c == LiteralMark) {
            out.append(code, i, 3);
            i += 3;
            afterOperator = false;
            continue;
        }
        if (c != OperatorMark || i + 1 >= code.size()) {
            out += c;
            ++i;
            afterOperator = false;
            continue;
        }
        int id = static_cast<unsigned char>(code[i + 1]);
        if (id == ExecLanguage::OpMinus) {
            // strchr also matches the terminator, hence the zero test: the first literal's
            // reference ends in a zero byte, and the minus after it is a subtraction.
            bool signPlace = out.empty() || afterOperator || (out.back() != '\0' && std::strchr("(,[;:", out.back()));
            if (signPlace) {
                // In "a*-3" the minus stays a plain "-" of the number; in "a*-b" it becomes id 20.
                bool digitFollows = i + 2 < code.size() && code[i + 2] >= '0' && code[i + 2] <= '9';
                if (digitFollows) {
                    out += '-';
                    i += 2;
                    afterOperator = false;
                    continue;
                }
                id = ExecLanguage::OpNegate;
            }
        }
        out += OperatorMark;
        out += static_cast<char>(id);
        i += 2;
        afterOperator = true;
    }
    return out;
}

} // namespace

std::string ExecLanguage::prepareString(std::string const& text, FormulaStyle const&)
{
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            escaped += '\0';
            ++i;
        } else {
            escaped += text[i];
        }
    }
    std::vector<std::string> pieces(1);
    for (char c : escaped) {
        if (c == '"')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    // Each quote adds one piece, so an even count means an unpaired quote.
    if (text.empty() || pieces.size() % 2 == 0)
        return {};

    std::string code;
    std::string pool;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k % 2 == 0) {
            code += packCode(pieces[k]);
            continue;
        }
        std::size_t n = k / 2;
        pool += PoolMark;
        pool += pieces[k];
        code += LiteralMark;
        code += static_cast<char>((n / 16) & 0xFF);
        code += static_cast<char>(n % 16);
    }
    // Signs are folded in the joined code because a minus that starts a piece may follow a
    // literal.
    return foldSigns(code) + pool;
}

} // namespace qv2core
