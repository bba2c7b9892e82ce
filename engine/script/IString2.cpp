#include "engine/script/IString2.h"

#include "engine/script/ExecLanguage.h"
#include "engine/script/MacroControl.h"
#include "engine/script/MacroCritical.h"
#include "engine/script/MacroFormula.h"
#include "engine/script/MacroFunc.h"
#include "engine/script/MacroIfElse.h"
#include "engine/script/MacroList.h"
#include "engine/script/MacroLoopDo.h"
#include "engine/script/MacroLoopEach.h"
#include "engine/script/MacroLoopFor.h"
#include "engine/script/MacroLoopWhile.h"
#include "engine/script/MacroSwitch.h"
#include "engine/script/MacroVarCall.h"
#include "engine/value/Error.h"
#include "engine/value/NumberText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv2core {

int IString2::dhelper = 0;

namespace {

// Character classes compare bytes as signed characters: bytes of 0x80 and
// above are negative.
bool numeric(char c) { return c >= '0' && c <= '9'; }
bool alphaNumStart(char c) { return (c >= '?' && c <= 'Z') || (c >= '_' && c <= 'z'); }
bool alphaNum(char c) { return numeric(c) || alphaNumStart(c) || c == '.' || static_cast<signed char>(c) < 0; }
// A set of characters as a table by byte: every character of a script is
// asked whether it is an operator.
constexpr std::array<bool, 256> charSet(std::string_view members)
{
    std::array<bool, 256> set{};
    for (char const c : members)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}
constexpr auto OperatorChars = charSet("!%&*+-/<=>^|");
constexpr auto TokenMarks = charSet("\"([{)]},;:.");
bool isOperator(char c) { return OperatorChars[static_cast<unsigned char>(c)]; }
bool hexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The token a string quote or an opening bracket starts; TNONE for any
// other character.
IStringType openedToken(char c)
{
    switch (c) {
    case '"': return TSTRING;
    case '(': return TRBRACKET;
    case '[': return TSBRACKET;
    case '{': return TBRACE;
    default: return TNONE;
    }
}

// Whether cutting a piece passes over the characters from `pos` to `end`
// without a token or an error: blanks and the like.
bool onlyPassedOver(std::string const& text, std::size_t pos, std::size_t end)
{
    for (; pos < end; ++pos) {
        char const c = text[pos];
        if (c == '\0')
            continue;
        if (isOperator(c) || alphaNumStart(c) || numeric(c) || TokenMarks[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

char closingOf(char open)
{
    switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    default: return '"';
    }
}

// Position after the string literal whose opening quote is at `quote`; a
// backslash takes the character after it in, so an escaped quote does not
// end the literal. `end` when the literal is not closed.
std::size_t stringEnd(std::string const& text, std::size_t quote, std::size_t end, bool& closed)
{
    std::size_t i = quote + 1;
    while (i < end) {
        if (text[i] == '\\') {
            i += 2;
        } else if (text[i] == '"') {
            closed = true;
            return i + 1;
        } else {
            ++i;
        }
    }
    closed = false;
    return end;
}

// Keyword statements being parsed on this thread, one inside the other.
thread_local unsigned statementDepth = 0;

// A new statement element of class E held by a value, parsed from the
// statement sequence. Statements chained in one sequence (if (a) if (b) ...)
// nest without deepening the partition tree, so their nesting has its own
// bound.
template <class E, class... Args>
PNewValue parsed(IString2& keyword, IString2& sequence, Args&&... args)
{
    if (statementDepth >= IString2::MaxDepth) {
        keyword.addError("Nesting too deep", -1, -1);
        sequence.cursor = static_cast<int>(sequence.Parts().size());
        return PNewValue();
    }
    ++statementDepth;
    struct Leave {
        ~Leave() { --statementDepth; }
    } leave;
    auto* element = new E(std::forward<Args>(args)...);
    PNewValue held(static_cast<Value2*>(element));
    element->fromIString2(sequence);
    return held;
}

constexpr std::string_view RestMark = "...";

bool callBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool plainNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool plainNameChar(char c) { return plainNameStart(c) || numeric(c); }

// Where the path of names (letters, digits and "_", no keyword when
// `checkNames`) that begins at `pos` ends; npos when none begins there.
std::size_t plainPathEnd(std::string_view piece, std::size_t pos, bool checkNames)
{
    std::size_t const end = piece.size();
    while (true) {
        std::size_t const nameStart = pos;
        if (pos >= end || !plainNameStart(piece[pos]))
            return std::string_view::npos;
        while (pos < end && plainNameChar(piece[pos]))
            ++pos;
        if (checkNames && IString2::isKeyword(piece.substr(nameStart, pos - nameStart)) != IString2::KNone)
            return std::string_view::npos;
        if (pos < end && piece[pos] == '.') {
            ++pos;
            continue;
        }
        return pos;
    }
}

// Reads `piece` as a plain call: a path of names (letters, digits and "_",
// no keyword) with arguments that are decimal integers of up to 18 digits,
// a "-" right before the digits allowed, blanks around the tokens. Gives
// the path and each argument's value; false for anything else, which the
// general partition then cuts (and reports when it is wrong).
template <class OnArgument>
bool readSimpleCall(std::string_view piece, bool checkNames, std::string_view& path, OnArgument&& argument)
{
    std::size_t const end = piece.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < end && callBlank(piece[pos]))
            ++pos;
    };
    skipBlanks();
    std::size_t const pathStart = pos;
    pos = plainPathEnd(piece, pos, checkNames);
    if (pos == std::string_view::npos)
        return false;
    path = piece.substr(pathStart, pos - pathStart);
    skipBlanks();
    if (pos >= end || piece[pos] != '(')
        return false;
    ++pos;
    skipBlanks();
    if (pos < end && piece[pos] == ')') {
        ++pos;
    } else {
        while (true) {
            skipBlanks();
            bool const negative = pos < end && piece[pos] == '-';
            if (negative)
                ++pos;
            std::size_t const digitsStart = pos;
            long long value = 0;
            while (pos < end && numeric(piece[pos])) {
                if (pos - digitsStart == 18)
                    return false;
                value = value * 10 + (piece[pos] - '0');
                ++pos;
            }
            if (pos == digitsStart)
                return false;
            argument(negative ? -value : value);
            skipBlanks();
            if (pos >= end)
                return false;
            if (piece[pos] == ')') {
                ++pos;
                break;
            }
            if (piece[pos] != ',')
                return false;
            ++pos;
        }
    }
    skipBlanks();
    return pos == end;
}

bool isNumberType(IStringType type) { return type == TINT || type == THEX || type == TFLOAT; }

struct KeywordEntry {
    std::string_view word;
    int code;
};

constexpr KeywordEntry Keywords[] = {
    {"NIL", IString2::KNil},         {"OK", IString2::KOk},
    {"true", IString2::KTrue},       {"false", IString2::KFalse},
    {"wait", IString2::KWait},       {"notify", IString2::KNotify},
    {"for", IString2::KFor},         {"foreach", IString2::KForeach},
    {"if", IString2::KIf},           {"else", IString2::KElse},
    {"while", IString2::KWhile},     {"dowhile", IString2::KDowhile},
    {"func", IString2::KFunc},       {"case", IString2::KCase},
    {"default", IString2::KDefault}, {"critical", IString2::KCritical},
    {"switch", IString2::KSwitch},   {"return", IString2::KReturn},
    {"break", IString2::KBreak},     {"continue", IString2::KContinue},
    {"delay", IString2::KDelay},
};

// The characters that finding a bracket's end and cutting it into its
// pieces look at: quotes, brackets and separators. A script is mostly other
// characters, which both pass over with one look-up each.
constexpr auto PieceMarks = [] {
    std::array<bool, 256> marks{};
    for (char const c : std::string_view("\"()[]{},;"))
        marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();

// The keywords by length, so that a name is compared with the few of its
// length only.
constexpr std::size_t LongestKeyword = 8;
struct KeywordsOfLength {
    KeywordEntry entries[6];
    std::size_t count;
};
constexpr auto KeywordsByLength = [] {
    std::array<KeywordsOfLength, LongestKeyword + 1> table{};
    for (KeywordEntry const& entry : Keywords) {
        KeywordsOfLength& same = table[entry.word.size()];
        same.entries[same.count++] = entry;
    }
    return table;
}();

} // namespace

// ------------------------------------------------------------------ nodes

IString2::IString2(std::string const& source, bool isRoot)
    : type(TNONE), script(std::make_shared<Script>(Script{source, {}})), text(&script->text), start(0),
      length(static_cast<unsigned>(source.size())), errors(&script->errors), isRoot(isRoot)
{
}

IString2::IString2(unsigned start, unsigned length, IStringType type, std::string* text,
                   std::vector<std::string>* errors)
    : type(type), text(text), start(start), length(length), errors(errors)
{
    if (length == 0 && this->text)
        measure(this->text->size());
}

IString2::IString2(IString2 const& other)
    : type(other.type), script(other.script), text(other.text), start(other.start), length(other.length), parts(other.parts),
      errors(other.errors), isRoot(other.isRoot), partitioned(other.partitioned), closed(other.closed),
      depth(other.depth), inBlock(other.inBlock), simpleCall(other.simpleCall), piecesPending(other.piecesPending)
{
}

IString2 IString2::child(unsigned childStart, unsigned childLength, IStringType childType, std::size_t limit) const
{
    IString2 node(childStart, 0, TNONE, text, errors);
    node.type = childType;
    node.length = childLength;
    node.depth = depth + 1;
    if (childLength == 0 && childType != TNONE)
        node.measure(limit);
    return node;
}

IString2& IString2::setType(IStringType newType)
{
    type = newType;
    return *this;
}

std::string_view IString2::view() const
{
    if (!text || std::size_t(start) + length > text->size())
        return {};
    return std::string_view(*text).substr(start, length);
}

IString2::operator std::string() const { return std::string(view()); }

int IString2::isKeyword(std::string_view word)
{
    // Every name of a script is asked: its length and first letter rule out
    // nearly all entries before a text is compared.
    if (word.empty() || word.size() > LongestKeyword)
        return KNone;
    KeywordsOfLength const& same = KeywordsByLength[word.size()];
    for (std::size_t i = 0; i < same.count; ++i)
        if (same.entries[i].word.front() == word.front() && same.entries[i].word == word)
            return same.entries[i].code;
    return KNone;
}

bool IString2::isPlainCallPath(std::string_view path)
{
    return plainPathEnd(path, 0, true) == path.size();
}

bool IString2::isNamePath(std::string_view path)
{
    std::size_t from = 0;
    while (true) {
        std::size_t point = path.find('.', from);
        std::string_view name = path.substr(from, point == std::string_view::npos ? point : point - from);
        if (name.empty() || !alphaNumStart(name.front()) || isKeyword(name) != KNone)
            return false;
        for (char c : name)
            if (!alphaNum(c))
                return false;
        if (point == std::string_view::npos)
            return true;
        from = point + 1;
    }
}

int IString2::getKeyWord() const { return type == TKEYWORD ? isKeyword(view()) : KNone; }

int IString2::getOpID() const
{
    if (type != TOPERATOR)
        return -1;
    // Compared in place: the table's entries are fixed arrays, and a
    // comparison with each as a C string would measure it first.
    std::string_view const token = view();
    for (int id = 0; id < ExecLanguage::OpNegate; ++id) {
        char const* const op = ExecLanguage::ops[id];
        if (token.size() < sizeof ExecLanguage::ops[id] && op[token.size()] == '\0' &&
            std::memcmp(op, token.data(), token.size()) == 0)
            return id;
    }
    return -1;
}

void IString2::addError(std::string const& message, long long position, long long count)
{
    if (!errors) {
        if (!script)
            script = std::make_shared<Script>();
        errors = &script->errors;
    }
    long long first = position < 0 ? start : position;
    long long last = count > 0 ? first + count - 1 : first + static_cast<long long>(length) - 1;
    errors->push_back(std::to_string(first) + "-" + std::to_string(last) + ":" + message);
}

void IString2::addErrorPart(std::string const& message, unsigned index)
{
    if (index < parts.size())
        addError(message, parts[index].start, parts[index].length);
    else
        addError(message, start, -1);
}

void IString2::print(std::ostream& stream) const
{
    for (int i = 0; i < dhelper; ++i)
        stream << '\t';
    stream << view() << "\n";
    ++dhelper;
    // A plain call shows the parts it stands for.
    for (auto const& part : const_cast<IString2*>(this)->Parts())
        part.print(stream);
    --dhelper;
}

// ------------------------------------------------------------------ tokens

void IString2::measure(std::size_t limit)
{
    std::string const& t = *text;
    std::size_t const end = std::min(limit, t.size());
    if (start >= end)
        return;
    std::size_t pos = start;
    switch (type) {
    case TWORD:
        while (pos < end && alphaNum(t[pos]))
            ++pos;
        break;
    case TINT:
    case THEX:
    case TFLOAT:
        while (pos < end) {
            char c = t[pos];
            std::size_t taken = pos - start;
            if (numeric(c)) {
                ++pos;
            } else if (taken == 1 && (c == 'x' || c == 'X') && type == TINT) {
                type = THEX;
                ++pos;
            } else if (c == '.' && type == TINT) {
                type = TFLOAT;
                ++pos;
            } else if (c == '.') {
                length = static_cast<unsigned>(taken);
                addError("Decimal . not allowed here", static_cast<long long>(pos), -1);
                break;
            } else if (type == THEX && hexLetter(c)) {
                ++pos;
            } else {
                break;
            }
        }
        break;
    case TOPERATOR:
        while (pos < end && isOperator(t[pos])) {
            std::size_t taken = pos - start;
            if (taken == 1 && t[pos] == '-')
                break;
            if ((taken == 1 && t[pos] != '=') || taken == 2) {
                length = static_cast<unsigned>(taken);
                addError("Operator not allowed here", static_cast<long long>(pos), -1);
            }
            ++pos;
        }
        break;
    case TRBRACKET:
    case TSBRACKET:
    case TBRACE: {
        char const open = t[start];
        char const close = closingOf(open);
        int level = 0;
        while (pos < end) {
            char c = t[pos];
            if (!PieceMarks[static_cast<unsigned char>(c)]) {
                ++pos;
                continue;
            }
            if (c == '"') {
                // Brackets inside a string literal do not count.
                bool stringClosed = false;
                pos = stringEnd(t, pos, end, stringClosed);
                continue;
            }
            ++pos;
            if (c == open)
                ++level;
            else if (c == close && --level == 0)
                break;
        }
        closed = level == 0;
        break;
    }
    case TSTRING:
        pos = stringEnd(t, start, end, closed);
        break;
    default:
        return;
    }
    length = static_cast<unsigned>(pos - start);
    if (!closed)
        addError(std::string("No closing ") + closingOf(t[start]), start, 1);
}

// ------------------------------------------------------------------ partitioning

void IString2::partition()
{
    if (partitioned)
        return;
    partitioned = true;
    if (depth > MaxDepth) {
        addError("Nesting too deep", start, 1);
        return;
    }
    switch (type) {
    case TNONE:
        if (inBlock && markSimpleCall())
            return;
        partitionTNONE();
        break;
    case TRBRACKET:
    case TSBRACKET:
    case TBRACE:
        partitionTRBRACKET();
        piecesPending = type == TBRACE && isRoot && !hasErrors();
        break;
    case TWORD:
        partitionTWORD();
        break;
    default:
        break;
    }
    // Also in the frame of a root that became its block.
    if (piecesPending)
        return;
    for (auto& part : parts)
        part.partition();
}

void IString2::cutPendingPieces()
{
    piecesPending = false;
    for (auto& part : parts)
        part.partition();
}

IString2* IString2::cutPiece(std::size_t index)
{
    IString2& piece = parts[index];
    // No error was recorded when the block was cut: what is recorded now
    // came from reading the pieces before this one.
    std::size_t const readErrors = errors ? errors->size() : 0;
    piece.partition();
    if ((errors ? errors->size() : 0) == readErrors) {
        if (index + 1 == parts.size())
            piecesPending = false;
        return &piece;
    }
    errors->erase(errors->begin(), errors->begin() + static_cast<std::ptrdiff_t>(readErrors));
    cutPendingPieces();
    return nullptr;
}

void IString2::releasePiece(std::size_t index) { std::vector<IString2>().swap(parts[index].parts); }

void IString2::partitionTNONE()
{
    std::string const& t = *text;
    std::size_t const end = std::min<std::size_t>(std::size_t(start) + length, t.size());
    std::size_t pos = start;
    // A token ends with its piece at the latest: one left open (a bracket or
    // string without its closing character) must not cover the pieces after
    // it, which are cut on their own.
    auto addToken = [&](IStringType tokenType) {
        parts.push_back(child(static_cast<unsigned>(pos), 0, tokenType, end));
        IString2 const& token = parts.back();
        pos = std::size_t(token.start) + std::max(token.length, 1u);
    };
    // A piece that holds one token and nothing else (an argument, a name, a
    // block) is that token; most pieces are, so the token is taken over
    // here, without a part made for it and copied back below. Whether the
    // piece became the token.
    auto firstToken = [&](IStringType tokenType) {
        if (!parts.empty()) {
            addToken(tokenType);
            return false;
        }
        IString2 token = child(static_cast<unsigned>(pos), 0, tokenType, end);
        pos = std::size_t(token.start) + std::max(token.length, 1u);
        if (!onlyPassedOver(t, pos, end)) {
            // More follows: room for it at once. Eight tokens hold a call
            // (a name and its brackets) and most statements' formulas
            // without growing the list, and a list of eight parts is still
            // a small block of the heap's quickest sizes.
            parts.reserve(8);
            parts.push_back(std::move(token));
            return false;
        }
        becomeToken(std::move(token));
        return true;
    };
    auto stop = [&](char const* message) { addError(message, static_cast<long long>(pos), 1); };

    while (pos < end) {
        char c = t[pos];
        if (isOperator(c)) {
            if (parts.empty() && c != '-' && c != '*')
                addError("Illegal operator at begin", static_cast<long long>(pos), 1);
            addToken(TOPERATOR);
            type = TFORMULA;
            continue;
        }
        if (IStringType const opened = openedToken(c); opened != TNONE) {
            if (firstToken(opened))
                return;
            continue;
        }
        switch (c) {
        case ')': return stop("Unopened )");
        case ']': return stop("Unopened ]");
        case '}': return stop("Unopened }");
        case ',': return stop(", not allowed here");
        case ';': return stop("; not allowed here");
        case ':': return stop(" lambda not implemented yet");
        case '.': {
            // A byte of 0x80 or above before the point was skipped: it ends
            // no token, so the point would start a chain without a root.
            char before = pos > 0 ? t[pos - 1] : '\0';
            bool afterResult = pos > 0 && (before == ')' || before == ']' ||
                                           (alphaNum(before) && static_cast<signed char>(before) >= 0));
            bool memberFollows = pos + 1 < end && (alphaNumStart(t[pos + 1]) || t[pos + 1] == '.');
            if (!afterResult || !memberFollows)
                return stop(". not allowed here");
            addToken(TWORD);
            continue;
        }
        default:
            break;
        }
        if (alphaNumStart(c)) {
            if (firstToken(TWORD))
                return;
        } else if (numeric(c)) {
            if (firstToken(TINT))
                return;
        } else {
            ++pos;
        }
    }

    if (type == TNONE && parts.size() >= 2)
        type = TWORD;
    if (type == TFORMULA && parts.size() >= 2)
        foldSigns();
    if (parts.size() == 1) {
        // A piece of one token is that token.
        IString2 only = std::move(parts.front());
        parts.clear();
        becomeToken(std::move(only));
    }
}

bool IString2::markSimpleCall()
{
    // The parts the piece stands for lie two levels below it.
    std::string_view path;
    if (depth + 2 > MaxDepth || !readSimpleCall(view(), true, path, [](long long) {}))
        return false;
    type = TWORD;
    simpleCall = true;
    return true;
}

void IString2::expandSimpleCall()
{
    simpleCall = false;
    inBlock = false;
    type = TNONE;
    partitioned = false;
    partition();
}

PNewValue IString2::interpretSimpleCall()
{
    auto* call = new MacroVarCall;
    PNewValue result(static_cast<Value2*>(call));
    PNewValue arguments(V_LIST);
    std::string_view path;
    // The piece was read when it was marked: its names are no keywords.
    readSimpleCall(view(), false, path, [&](long long value) { arguments.push_back(PNewValue(value).invalidate()); });
    call->fromCall(path, arguments);
    // Read to the end, as the name and the bracket it stands for are.
    cursor = 2;
    return result;
}

void IString2::becomeToken(IString2&& token)
{
    type = token.type;
    start = token.start;
    length = token.length;
    closed = token.closed;
    partitioned = token.partitioned;
    partition();
}

// A minus that stands where an operand is due and directly precedes a number
// becomes the number's sign. The parts are closed up in place: every part
// kept moves to the next free slot, which never lies past it, so a list of
// its own is not made for each formula.
void IString2::foldSigns()
{
    std::size_t kept = 0;
    bool operandDue = true; // at the start or after an operator
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool const isOperatorPart = parts[i].type == TOPERATOR;
        bool const sign = isOperatorPart && operandDue && parts[i].view() == "-" && i + 1 < parts.size() &&
                          isNumberType(parts[i + 1].type);
        operandDue = isOperatorPart;
        if (!sign) {
            if (kept != i)
                parts[kept] = std::move(parts[i]);
            ++kept;
            continue;
        }
        IString2& number = parts[i + 1];
        unsigned const signAt = parts[i].start;
        if (number.start != signAt + 1) {
            // Blanks between sign and number: move the sign next to it.
            (*text)[signAt] = ' ';
            (*text)[number.start - 1] = '-';
        }
        number.start -= 1;
        number.length += 1;
    }
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(kept), parts.end());
}

void IString2::partitionTRBRACKET()
{
    std::string const& t = *text;
    std::size_t const end = std::min<std::size_t>(std::size_t(start) + length, t.size());
    std::size_t const innerEnd = closed && end > start + 1u ? end - 1 : end;
    std::size_t pieceStart = std::size_t(start) + 1;
    int round = 0, square = 0, curly = 0;
    for (std::size_t pos = pieceStart; pos < innerEnd;) {
        char c = t[pos];
        if (!PieceMarks[static_cast<unsigned char>(c)]) {
            ++pos;
            continue;
        }
        if (c == '"') {
            // Separators and brackets inside a string literal do not count.
            bool stringClosed = false;
            pos = stringEnd(t, pos, innerEnd, stringClosed);
            continue;
        }
        switch (c) {
        case '(': ++round; break;
        case ')': --round; break;
        case '[': ++square; break;
        case ']': --square; break;
        case '{': ++curly; break;
        case '}': --curly; break;
        default: break;
        }
        if ((c == ',' || c == ';') && round == 0 && square == 0 && curly == 0) {
            if (type == TBRACE && c == ',')
                addError("Wrong ',' seperator, did you mean ';' or '.'?", static_cast<long long>(pos), 1);
            if (type != TBRACE && c == ';')
                addError("Wrong ';' seperator, did you mean ',' or '.'?", static_cast<long long>(pos), 1);
            // Room for the few arguments most calls have.
            if (parts.empty())
                parts.reserve(8);
            parts.push_back(child(static_cast<unsigned>(pieceStart), static_cast<unsigned>(pos - pieceStart), TNONE, innerEnd));
            parts.back().inBlock = type == TBRACE;
            pieceStart = pos + 1;
        }
        ++pos;
    }
    if (pieceStart < innerEnd) {
        IString2 last = child(static_cast<unsigned>(pieceStart), static_cast<unsigned>(innerEnd - pieceStart), TNONE, innerEnd);
        last.inBlock = type == TBRACE;
        last.partition();
        if (last.type != TNONE)
            parts.push_back(std::move(last));
    }
}

void IString2::partitionTWORD()
{
    std::string const& t = *text;
    std::size_t const end = std::min<std::size_t>(std::size_t(start) + length, t.size());
    std::size_t pos = start;
    bool const leadingPoint = pos < end && t[pos] == '.';
    if (leadingPoint)
        ++pos;
    std::size_t nameStart = pos;
    bool complete = true;
    parts.reserve(std::size_t(std::count(t.begin() + std::ptrdiff_t(pos), t.begin() + std::ptrdiff_t(end), '.')) + 1);
    for (; pos < end; ++pos) {
        if (t[pos] != '.')
            continue;
        // A name that ends the word with "..." is a rest parameter of a func
        // header; the points stay with it (elsewhere it is refused when read).
        if (pos > nameStart && end - pos == RestMark.size() && std::string_view(t).substr(pos, RestMark.size()) == RestMark) {
            pos = end;
            break;
        }
        if (pos > nameStart)
            parts.push_back(child(static_cast<unsigned>(nameStart), static_cast<unsigned>(pos - nameStart), TNAME, end));
        bool memberFollows = pos + 1 < end && (alphaNumStart(t[pos + 1]) || t[pos + 1] == '.');
        if (!memberFollows) {
            addError(". not allowed here", static_cast<long long>(pos), 1);
            complete = false;
            break;
        }
        nameStart = pos + 1;
    }
    if (complete && end > nameStart)
        parts.push_back(child(static_cast<unsigned>(nameStart), static_cast<unsigned>(end - nameStart), TNAME, end));

    auto keywordError = [](IString2& name) {
        name.addError("Keyword " + std::string(name.view()) + " not allowed here", name.start, -1);
    };
    if (parts.size() == 1 && isKeyword(parts.front().view()) != KNone) {
        if (leadingPoint) {
            keywordError(parts.front());
        } else {
            type = TKEYWORD;
            parts.clear();
        }
    } else if (parts.size() > 1) {
        for (auto& name : parts)
            if (isKeyword(name.view()) != KNone)
                keywordError(name);
    }
}

// ------------------------------------------------------------------ interpreting

PNewValue IString2::errorValue() const
{
    std::string lines;
    for (auto const& line : *errors) {
        if (!lines.empty())
            lines += '\n';
        lines += line;
    }
    return qv2core::errorValue(lines);
}

PNewValue IString2::interpret(IString2* context)
{
    // A sequence read from its middle belongs to a statement parser (a
    // switch entry after its case), which checks its own end.
    if (context || reading || cursor != 0)
        return interpretNode(context);
    reading = true;
    std::size_t const errorsBefore = errors ? errors->size() : 0;
    PNewValue result = interpretNode(nullptr);
    reading = false;
    bool const sequence = type == TWORD || type == TFORMULA;
    bool const newErrors = (errors ? errors->size() : 0) != errorsBefore;
    if (!sequence || newErrors || cursor < 0 || static_cast<std::size_t>(cursor) >= parts.size())
        return result;
    // The statement ended before the sequence did: a missing ";".
    auto const next = static_cast<unsigned>(cursor);
    if (parts[next].getKeyWord() == KElse)
        addErrorPart("else not allowed here(remove ';'?)", next);
    else
        addErrorPart("missing ';' or ','", next);
    return isRoot ? errorValue() : result;
}

PNewValue IString2::interpretNode(IString2* context)
{
    if (simpleCall) {
        if (!context && cursor == 0)
            return interpretSimpleCall();
        expandSimpleCall();
    }
    if (!partitioned) {
        partition();
        if (hasErrors())
            return errorValue();
    }
    PNewValue result;
    switch (type) {
    case TKEYWORD:
        ++cursor;
        result = interpretKeyword(context);
        break;
    case TINT:
    case THEX:
    case TFLOAT:
    case TSTRING:
        if (context)
            ++context->cursor;
        result = interpretLiteral();
        break;
    case TNAME: {
        auto* call = new MacroVarCall;
        result = PNewValue(static_cast<Value2*>(call));
        cursor = 0;
        call->fromIString2(*this);
        break;
    }
    case TRBRACKET:
        if (context)
            ++context->cursor;
        result = PNewValue(V_LIST);
        for (auto& part : parts)
            result.push_back(part.interpret(nullptr).invalidate());
        break;
    default:
        break;
    }

    if (cursor >= 0 && static_cast<std::size_t>(cursor) < parts.size()) {
        switch (type) {
        case TBRACE: {
            auto* block = new MacroList;
            result = PNewValue(static_cast<Value2*>(block));
            block->fromIString2(*this);
            if (context)
                ++context->cursor;
            break;
        }
        case TFORMULA: {
            // A value keyword (true, NIL, ...) is an operand: the formula
            // goes on after it.
            int const keyword = parts[static_cast<std::size_t>(cursor)].getKeyWord();
            if (keyword != KNone && keyword != KNil && keyword != KOk && keyword != KTrue && keyword != KFalse) {
                result = parts[static_cast<std::size_t>(cursor)].interpret(this);
                break;
            }
            auto* formula = new MacroFormula;
            PNewValue held(static_cast<Value2*>(formula));
            formula->fromIString2(*this);
            // A formula that read no operator stands for its one operand,
            // whatever it is, so that its printed form reads back the same.
            Value2* chosen = formula->isVarCall();
            if (chosen != formula)
                result = PNewValue(chosen);
            else if (!formula->takeLoneOperand(result))
                result = std::move(held);
            break;
        }
        case TWORD: {
            if (parts[static_cast<std::size_t>(cursor)].type == TNAME) {
                IString2 whole(*this);
                parts.clear();
                parts.push_back(std::move(whole));
            }
            IString2& part = parts[static_cast<std::size_t>(cursor)];
            if (part.type == TWORD) {
                auto* call = new MacroVarCall;
                result = PNewValue(static_cast<Value2*>(call));
                call->fromIString2(*this);
            } else {
                result = part.interpret(this);
            }
            break;
        }
        default:
            break;
        }
        // Nothing more to read; the root still reports recorded errors.
        if (result.Type() == V_NONE && !(isRoot && hasErrors()))
            return result;
    }

    if (isRoot && hasErrors())
        return errorValue();
    return result;
}

PNewValue IString2::interpretKeyword(IString2* context)
{
    int const code = getKeyWord();
    switch (code) {
    case KNil:
        if (context)
            ++context->cursor;
        return PNewValue();
    case KOk:
        if (context)
            ++context->cursor;
        return Error::OK;
    case KTrue:
    case KFalse:
        if (context)
            ++context->cursor;
        return PNewValue(code == KTrue);
    case KElse:
        addError("else not allowed here(remove ';'?)", -1, -1);
        return PNewValue();
    case KCase:
        addError("case not allowed here(remove ';'?)", -1, -1);
        return PNewValue();
    case KDefault:
        addError("default not allowed here(remove ';'?)", -1, -1);
        return PNewValue();
    case KBreak:
    case KContinue:
        if (context)
            ++context->cursor;
        return PNewValue(static_cast<Value2*>(new MacroControl(code == KBreak ? V_BREAK : V_CONTINUE)));
    default:
        break;
    }
    // The statement reads from the sequence that holds the keyword, or from
    // the keyword node itself.
    IString2& sequence = context ? *context : *this;
    switch (code) {
    case KWait:
    case KNotify:
    case KReturn:
    case KDelay: {
        vtype const kind = code == KWait ? V_WAIT : code == KNotify ? V_NOTIFY : code == KReturn ? V_RETURN : V_DELAY;
        return parsed<MacroControl>(*this, sequence, kind);
    }
    case KFor:
    case KForeach:
        return code == KFor ? parsed<MacroLoopFor>(*this, sequence) : parsed<MacroLoopEach>(*this, sequence);
    case KIf:
        return parsed<MacroIfElse>(*this, sequence);
    case KWhile:
        return parsed<MacroLoopWhile>(*this, sequence);
    case KDowhile:
        return parsed<MacroLoopDo>(*this, sequence);
    case KFunc:
        return parsed<MacroFunc>(*this, sequence);
    case KCritical:
        return parsed<MacroCritical>(*this, sequence);
    case KSwitch:
        return parsed<MacroSwitch>(*this, sequence);
    default:
        return PNewValue();
    }
}

PNewValue IString2::interpretLiteral()
{
    if (type == TINT) {
        // Most literals are short decimal integers: read in place. Longer
        // ones, which may not fit, are read as below.
        std::string_view const digits = view();
        bool const negative = !digits.empty() && digits.front() == '-';
        std::string_view const magnitude = digits.substr(negative ? 1 : 0);
        if (!magnitude.empty() && magnitude.size() <= 18 &&
            std::all_of(magnitude.begin(), magnitude.end(), [](char c) { return numeric(c); })) {
            long long value = 0;
            for (char const c : magnitude)
                value = value * 10 + (c - '0');
            return PNewValue(negative ? -value : value);
        }
    }
    std::string const token(view());
    switch (type) {
    case TINT:
        // Integer literals are decimal: a leading zero does not make them octal.
        return PNewValue(numtext::toLongLong(token.c_str(), 10));
    case THEX:
        return PNewValue(numtext::toLongLong(token.c_str(), 16));
    case TFLOAT:
        return PNewValue(numtext::toDouble(token.c_str()));
    default: {
        // A string keeps its characters between the quotes, escapes included.
        std::size_t inner = token.size() >= 2 && closed ? token.size() - 2 : token.size() - 1;
        PNewValue value(V_STRING);
        *value.data.text = token.substr(1, inner);
        return value;
    }
    }
}

} // namespace qv2core
