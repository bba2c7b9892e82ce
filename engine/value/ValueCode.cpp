// The byte-code form of values: literals, literal pool references and the
// framing of a whole program.
#include "engine/value/ValueCode.h"

#include "engine/value/ByteCode.h"
#include "engine/value/CodeRun.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ProgramSupport.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/Value2.h"
#include "engine/value/ValueSerializer.h"

#include <ostream>
#include <streambuf>
#include <unordered_map>

namespace qv2core {
namespace {

using bytecode::Op;

char opByte(Op op) { return static_cast<char>(bytecode::byteOf(op)); }

// Pool entries a unit can address with its 16-bit literal operands.
constexpr std::size_t MaxPoolStrings = 0x10000 - bytecode::FirstPoolLiteral;

// Each backslash is dropped and the character after it taken as it is.
std::string withoutEscapes(std::string const& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (++i == text.size())
                break;
        }
        out += text[i];
    }
    return out;
}

// Where each pool entry of the program being built on this thread stands,
// so that finding a literal does not scan the whole pool. It belongs to one
// pool list; any other list is scanned.
struct PoolIndex {
    std::list<std::string> const* pool = nullptr;
    std::unordered_map<std::string, std::size_t> positions;
    // The name path whose code was written last, and that code: a program
    // of generated calls names the same path in call after call. Once its
    // names are in the pool every one is found at the same place again, so
    // the same path writes the same bytes.
    std::string lastPath;
    bool lastRooted = false;
    std::string lastPathCode;
};
// Initial-exec, as the node pool's caches: every literal and name path of a
// compile reads it.
thread_local PoolIndex* currentIndex __attribute__((tls_model("initial-exec"))) = nullptr;

class PoolIndexScope {
public:
    explicit PoolIndexScope(std::list<std::string> const& pool) : saved(currentIndex)
    {
        index.pool = &pool;
        currentIndex = &index;
    }
    ~PoolIndexScope() { currentIndex = saved; }
    PoolIndexScope(PoolIndexScope const&) = delete;
    PoolIndexScope& operator=(PoolIndexScope const&) = delete;

private:
    PoolIndex index;
    PoolIndex* saved;
};

std::uint16_t literalIndex(std::string const& text, std::list<std::string>& literals)
{
    // The built-in names begin with "m" or "s"; most names go past here
    // after one comparison.
    if (!text.empty() && (text.front() == 'm' || text.front() == 's')) {
        if (text == "me")
            return bytecode::LiteralMe;
        if (text == "self")
            return bytecode::LiteralSelf;
        if (text == "super")
            return bytecode::LiteralSuper;
    }
    // The text is compared as the value holds it with the pool entries, which
    // are stored without escapes; the first equal entry counts.
    std::size_t position = 0;
    PoolIndex* index = currentIndex && currentIndex->pool == &literals ? currentIndex : nullptr;
    if (index) {
        auto found = index->positions.find(text);
        if (found != index->positions.end())
            return static_cast<std::uint16_t>(bytecode::FirstPoolLiteral + found->second);
        position = literals.size();
    } else {
        for (auto const& entry : literals) {
            if (entry == text)
                return static_cast<std::uint16_t>(bytecode::FirstPoolLiteral + position);
            ++position;
        }
    }
    literals.push_back(withoutEscapes(text));
    if (index)
        index->positions.emplace(literals.back(), position);
    // Past the addressable range the index wraps; the whole-program emitter
    // refuses such a pool.
    return static_cast<std::uint16_t>(bytecode::FirstPoolLiteral + position);
}

// Appends what is written to a text: a connection writes into it without
// the string stream's own buffer and the copy out of it.
class TextSink final : public std::streambuf {
public:
    explicit TextSink(std::string& text) : text_(text) {}

protected:
    std::streamsize xsputn(char const* bytes, std::streamsize count) override
    {
        text_.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            text_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    std::string& text_;
};

template <class Write>
std::string streamBytes(Write write)
{
    std::string bytes;
    TextSink sink(bytes);
    std::ostream stream(&sink);
    {
        IOCon connection(stream);
        write(connection);
    }
    return bytes;
}

// The binary value form of a register, its type byte and payload, appended
// to `code`.
void appendBinaryForm(std::string& code, Register const& value)
{
    // Numbers, by far the most common literals, are written here directly:
    // a connection and its stream cost far more than their few bytes.
    Register const& r = resolveRegister(value, false);
    std::uint8_t const type = binaryTypeOf(r);
    if (std::uint8_t const width = numberWidth(type)) {
        unsigned char bytes[9] = {type};
        numberPayload(r, type, bytes + 1);
        code.append(reinterpret_cast<char const*>(bytes), std::size_t(width) + 1);
        return;
    }
    if (type == V_NONE) {
        code += static_cast<char>(type);
        return;
    }
    PNewValue reference(const_cast<Register*>(&value));
    code += streamBytes([&](IOCon& connection) { reference.toIOCon(connection); });
}

PNewValue textValue(std::string bytes)
{
    PNewValue value(V_STRING);
    *value.data.text = std::move(bytes);
    return value;
}

bool poolIsAddressable(std::list<std::string> const& literals, std::string& why)
{
    if (literals.size() > MaxPoolStrings) {
        why = "Too many string literals";
        return false;
    }
    for (auto const& entry : literals) {
        if (entry.find('\0') != std::string::npos) {
            why = "String literal holds a zero byte";
            return false;
        }
    }
    return true;
}

} // namespace

std::string literalCode(std::string const& text, std::list<std::string>& literals)
{
    std::string code;
    appendLiteralCode(code, text, literals);
    return code;
}

void appendLiteralCode(std::string& code, std::string const& text, std::list<std::string>& literals)
{
    std::uint16_t index = literalIndex(text, literals);
    char const bytes[] = {opByte(Op::PUSH), static_cast<char>(V_STRING), static_cast<char>(index & 0xFF),
                          static_cast<char>(index >> 8)};
    code.append(bytes, sizeof bytes);
}

std::string const* repeatedNamePathCode(std::string const& path, bool rooted, std::list<std::string> const& literals)
{
    PoolIndex const* index = currentIndex;
    if (index && index->pool == &literals && index->lastRooted == rooted && !index->lastPathCode.empty() &&
        shortbytes::sameText(index->lastPath, path))
        return &index->lastPathCode;
    return nullptr;
}

void appendNamePathCode(CodeRun& run, std::string const& path, bool rooted, std::list<std::string>& literals)
{
    if (std::string const* repeated = repeatedNamePathCode(path, rooted, literals))
        run.append(*repeated);
    else
        appendNamePathCode(run.code(), path, rooted, literals);
}

void appendNamePathCode(std::string& code, std::string const& path, bool rooted, std::list<std::string>& literals)
{
    if (std::string const* repeated = repeatedNamePathCode(path, rooted, literals)) {
        code += *repeated;
        return;
    }
    PoolIndex* index = currentIndex && currentIndex->pool == &literals ? currentIndex : nullptr;
    bool const rootedBefore = rooted;
    std::size_t const begin = code.size();
    std::size_t from = 0;
    while (true) {
        std::size_t point = path.find('.', from);
        appendLiteralCode(code, path.substr(from, point - from), literals);
        code += rooted ? opByte(Op::MEMBER) : opByte(Op::VAR);
        rooted = true;
        if (point == std::string::npos)
            break;
        from = point + 1;
    }
    // A name with a backslash is pooled without it and so never found
    // again as it stands: each use adds it anew, and its code differs.
    if (index && path.find('\\') == std::string::npos) {
        index->lastPath = path;
        index->lastRooted = rootedBefore;
        index->lastPathCode.assign(code, begin, std::string::npos);
    }
}

std::string valueCode(Register const& value, std::list<std::string>& literals, bool discard)
{
    Register const& r = resolveRegister(value, true);
    if (r.kind() == K_EXEC)
        return r.data.exec->toExecCode(&literals, discard);
    std::string code;
    appendValueCode(code, r, literals, discard);
    return code;
}

namespace {

// appendValueCode of any value but a whole number held signed; apart, so that
// the numbers' path saves no registers for it.
[[gnu::noinline]] void appendOtherValueCode(std::string& code, Register const& value, std::list<std::string>& literals,
                                            bool discard)
{
    Register const& r = resolveRegister(value, true);
    if (r.kind() == K_EXEC) {
        r.data.exec->appendExecCode(code, literals, discard);
        return;
    }
    if (r.kind() == K_TEXT) {
        appendLiteralCode(code, *r.data.text, literals);
    } else {
        code += opByte(Op::PUSH);
        appendBinaryForm(code, r);
    }
    if (discard)
        code += opByte(Op::POP);
}

} // namespace

void appendValueCode(std::string& code, Register const& value, std::list<std::string>& literals, bool discard)
{
    // Whole numbers, the most common operands of generated scripts, are
    // written in one piece: PUSH, the type byte and payload that
    // appendBinaryForm gives them, and the POP.
    if (value.kind() == K_INT) {
        unsigned char bytes[WholeNumberCodeRoom + 1];
        std::size_t length = writeWholeNumberCode(bytes, value.data.i);
        if (discard)
            bytes[length++] = bytecode::byteOf(Op::POP);
        code.append(reinterpret_cast<char const*>(bytes), length);
        return;
    }
    appendOtherValueCode(code, value, literals, discard);
}

PNewValue PNewValue::toExecCode(std::list<std::string>* literals, bool const& discard) const
{
    if (literals)
        return textValue(valueCode(*this, *literals, discard));
    std::list<std::string> pool;
    PoolIndexScope indexed(pool);
    std::string body = valueCode(*this, pool, discard);
    std::string why;
    if (!poolIsAddressable(pool, why))
        return errorValue(why);
    ProgramSupport const& programs = ProgramSupport::installed();
    std::string const poolPart = programs.poolPart(&pool);
    // Sized once: a generated program's body is tens of kilobytes.
    std::string unit;
    unit.reserve(poolPart.size() + body.size() + 2);
    unit += opByte(Op::UNIT);
    unit += poolPart;
    unit += body;
    unit += opByte(Op::END);
    return PNewValue(programs.makeProgram(std::move(unit)));
}

std::string Value2::toExecCode(std::list<std::string>*, bool const& discard) const
{
    std::string code{opByte(Op::PUSH), static_cast<char>(getvtype())};
    code += streamBytes([&](IOCon& connection) { toIOCon(connection); });
    if (discard)
        code += opByte(Op::POP);
    return code;
}

} // namespace qv2core
