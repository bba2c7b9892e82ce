#include "engine/script/MacroFunc.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/DebugLog.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueCode.h"

#include <algorithm>
#include <cstdint>

namespace qv2core {
namespace {

using bytecode::Op;

constexpr std::string_view MacroRestMark = "...";

bool byReference(std::string const& parameter) { return !parameter.empty() && parameter.front() == '*'; }
bool isRest(std::string const& parameter) { return parameter.find(MacroRestMark) != std::string::npos; }

// The name a parameter binds: without its marks.
std::string bareName(std::string const& parameter)
{
    std::string name = parameter;
    if (isRest(name))
        name.resize(name.size() - MacroRestMark.size());
    if (byReference(name))
        name.erase(0, 1);
    return name;
}

// Blanks around a parameter belong to the list, not to the name.
std::string trimmed(std::string_view text)
{
    auto const first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    auto const last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A parameter is a name a variable can have, with its marks: a point is
// allowed only as the "..." that ends the last parameter, a "*" only in
// front. Anything else (an empty part as in "func(,)", a control character)
// would print back as other code and bind nothing a script can name.
bool acceptable(std::string const& parameter, bool last)
{
    if (!IString2::isNamePath(bareName(parameter)))
        return false;
    auto const point = parameter.find('.');
    if (point != std::string::npos &&
        !(last && parameter.size() >= MacroRestMark.size() && point == parameter.size() - MacroRestMark.size()))
        return false;
    return parameter.find('*', 1) == std::string::npos;
}

} // namespace

void MacroFunc::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    ++sequence.cursor;
    if (syntax::partsLeft(sequence) == 0 ||
        sequence.Parts()[static_cast<std::size_t>(sequence.cursor)].getType() != TRBRACKET) {
        sequence.addErrorPart("(...) expected", static_cast<unsigned>(sequence.cursor));
        return;
    }
    IString2& bracket = sequence.Parts()[static_cast<std::size_t>(sequence.cursor)];
    auto& parts = bracket.Parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string parameter = trimmed(parts[i].view());
        debugLine("Param:" + parameter);
        if (!acceptable(parameter, i + 1 == parts.size())) {
            bracket.addErrorPart("Illegale Paramter", static_cast<unsigned>(i));
            return;
        }
        parameters.push_back(std::move(parameter));
    }
    ++sequence.cursor;
    body = syntax::readStatement(sequence);
}

// The parameter prologue: per parameter its name and the binding
// instruction; then the body. Nothing jumps around it: wherever a func
// stands, it binds the arguments of the current run there.
std::string MacroFunc::emitCode(std::list<std::string>& literals, bool discard) const
{
    CodeWriter w;
    for (auto const& parameter : parameters) {
        bool const rest = isRest(parameter);
        w.append(literalCode(bareName(parameter), literals));
        if (rest)
            w.op(byReference(parameter) ? Op::PARAMSREF : Op::PARAMS);
        else
            w.op(byReference(parameter) ? Op::PARAMREF : Op::PARAM);
        if (rest)
            break;
    }
    w.append(childCode(body, literals, true));
    return w.valueIfUsed(discard).code;
}

void MacroFunc::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    for (unsigned short i = 0; i < level; ++i)
        stream << '\t';
    stream << "func(";
    bool first = true;
    for (auto const& parameter : parameters) {
        if (!first)
            stream << ',';
        first = false;
        stream << parameter;
    }
    stream << ") ";
    printTerm(stream, body, 0);
}

PNewValue MacroFunc::execute(PNewValue& args)
{
    PNewValue named(V_MAP);
    Register& list = args.Indirect(true);
    if (list.kind() == K_LIST) {
        auto argument = list.data.list->begin();
        auto const end = list.data.list->end();
        for (auto const& parameter : parameters) {
            bool const reference = byReference(parameter);
            auto bind = [&](Register& slot, Register& from) {
                if (reference) {
                    slot.data.ref = &resolveRegister(from, false);
                    slot.tag = K_REF;
                } else {
                    RegisterCopy(slot, resolveRegister(from, false));
                }
            };
            if (isRest(parameter)) {
                PNewValue rest(V_LIST);
                for (; argument != end; ++argument)
                    bind(rest.List().emplace_back(), *argument);
                Register& slot = named.SMap()[bareName(parameter)];
                slot.adopt(rest.invalidate());
                break;
            }
            if (argument == end)
                break;
            bind(named.SMap()[bareName(parameter)], *argument++);
        }
    }
    return PNewValue(const_cast<PNewValue*>(&body))(false, named);
}

Value2* MacroFunc::clone() const
{
    auto* copy = new MacroFunc;
    copy->parameters = parameters;
    copy->body = body.clone();
    shareKeptPrograms(*copy);
    return copy;
}

void MacroFunc::toIOCon(IOCon& connection) const
{
    // The count is 16 bits wide: names past what it can count are not kept.
    auto const count = static_cast<std::uint16_t>(std::min<std::size_t>(parameters.size(), UINT16_MAX));
    connection.write(count);
    auto parameter = parameters.begin();
    for (std::uint16_t i = 0; i < count; ++i)
        connection.write(*parameter++);
    body.toIOCon(connection);
}

void MacroFunc::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    std::uint16_t count = 0;
    connection.read(count);
    parameters.clear();
    for (std::uint16_t i = 0; i < count && !connection.readAborted; ++i)
        connection.read(parameters.emplace_back());
    body.fromIOCon(connection, flag);
}

BaseSerialize* MacroFunc::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroFunc, std::list<std::string>, PNewValue>(flag, parameters, body);
}

} // namespace qv2core
