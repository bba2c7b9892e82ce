#include "engine/script/MacroVarCall.h"

#include "engine/script/IString2.h"
#include "engine/script/KeptProgram.h"
#include "engine/script/SpareCalls.h"
#include "engine/value/ByteCode.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/CodeRun.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/IOCon.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/ValueCode.h"
#include "engine/value/WholeValue.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <locale>
#include <sstream>

namespace qv2core {
namespace {

using bytecode::Op;

// A whole number's register, as PNewValue(argument) makes it.
Register wholeNumber(long long value)
{
    Register number;
    number.data.i = value;
    number.setKind(K_INT);
    return number;
}

void appendText(RegList& list, std::string_view text)
{
    Register made;
    made.data.text = newTextOf(text.data(), text.size());
    made.setKind(K_TEXT);
    try {
        list.push_back(made);
    } catch (...) {
        dropText(made.data.text);
        throw;
    }
}

void appendText(PNewValue& list, std::string_view text) { appendText(list.List(), text); }

bool joinsPreviousName(PNewValue& chain, PNewValue& index)
{
    if (index.Type() != V_STRING || chain.Size() == 0 || !IString2::isNamePath(static_cast<std::string>(index)))
        return false;
    PNewValue last = chain[static_cast<int>(chain.Size()) - 1];
    return last.Indirect(true).kind() == K_TEXT;
}

void appendToLastName(PNewValue& chain, std::string const& name)
{
    PNewValue last = chain[static_cast<int>(chain.Size()) - 1];
    *last.Indirect(true).data.text += "." + name;
}

// The name the chain so far calls, in small letters; empty when it names
// none.
std::string calledName(PNewValue& chain)
{
    if (chain.Size() == 0)
        return {};
    PNewValue last = chain[static_cast<int>(chain.Size()) - 1];
    Register const& name = last.Indirect(true);
    if (name.kind() != K_TEXT)
        return {};
    std::string lower = *name.data.text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Whether argument i (from 0) of the call is a password: the fourth and
// fifth of a user data call ("setUserData", or a member of that name), the
// second of a driver's connect (a Wi-Fi network's password).
bool isPasswordArgument(std::string const& call, int i)
{
    if (call == "setuserdata" || call.ends_with(".setuserdata"))
        return i == 3 || i == 4;
    if (call.ends_with(".connect"))
        return i == 1;
    return false;
}

// The argument list as the debug log shows it. The log is shown and kept in
// files, so the passwords that calls carry are masked there.
std::string loggedArguments(PNewValue& chain, PNewValue& arguments)
{
    if (arguments.Type() != V_LIST || arguments.Size() < 2)
        return static_cast<std::string>(arguments);
    std::string const call = calledName(chain);
    bool anySecret = false;
    for (int i = 0; i < static_cast<int>(arguments.Size()); ++i)
        anySecret = anySecret || isPasswordArgument(call, i);
    if (!anySecret)
        return static_cast<std::string>(arguments);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << '(';
    for (int i = 0; i < static_cast<int>(arguments.Size()); ++i) {
        if (i > 0)
            out << ',';
        PNewValue element = arguments[i];
        Register const& value = element.Indirect(true);
        // Texts are quoted, as the list prints its elements.
        if (isPasswordArgument(call, i))
            out << "\"****\"";
        else if (value.kind() == K_TEXT)
            out << '"' << *value.data.text << '"';
        else
            element.ostrOpHelper(out, 1);
    }
    out << ')';
    return out.str();
}

} // namespace

MacroVarCall::MacroVarCall() : chain(V_LIST) {}

void MacroVarCall::fromIString2(IString2& node)
{
    forgetKeptPrograms();
    auto& parts = node.Parts();
    bool const fromFirstPart = node.cursor == 0;
    IStringType previous = TNONE;
    // Whether the step before was a bracketed name joined to the name
    // before it: a member name after it joins that name too, so that
    // a["k"].m is the chain a.k.m is, and both read as their printed form.
    bool joinedName = false;
    while (node.cursor >= 0 && static_cast<std::size_t>(node.cursor) < parts.size()) {
        std::size_t const at = static_cast<std::size_t>(node.cursor);
        IString2& part = parts[at];
        IStringType const type = part.getType();
        if (type == TWORD) {
            std::string const word(part.view());
            // Only a func parameter may end in "...".
            if (word.ends_with("...")) {
                node.addErrorPart(". not allowed here", static_cast<unsigned>(at));
                ++node.cursor;
                return;
            }
            // A member needs something before it: ".e" cannot start a chain
            // (as in "if(b).e", where the bracket belongs to the if).
            if (chain.Size() == 0 && !word.empty() && word[0] == '.') {
                node.addErrorPart(". not allowed here", static_cast<unsigned>(at));
                ++node.cursor;
                return;
            }
            if (chain.Size() == 0)
                appendText(chain, word);
            else if (previous != TWORD && !word.empty() && word[0] == '.' && joinedName)
                appendToLastName(chain, word.substr(1));
            else if (previous != TWORD && !word.empty() && word[0] == '.')
                appendText(chain, std::string_view(word).substr(1));
            else
                break;
            joinedName = false;
        } else if (type == TRBRACKET) {
            PNewValue arguments = part.interpret(nullptr);
            if (debugLog)
                debugLine(loggedArguments(chain, arguments));
            chain.push_back(arguments.invalidate());
            joinedName = false;
        } else if (type == TSBRACKET) {
            if (part.Parts().size() != 1) {
                node.addErrorPart("[...] needed", static_cast<unsigned>(at));
                ++node.cursor;
                return;
            }
            PNewValue index = part.Parts().front().interpret(nullptr);
            // a["k"] is the member k, as a.k: it joins the name before it, so
            // both forms (and the printed form, which is a.k) are one chain.
            joinedName = joinsPreviousName(chain, index);
            if (joinedName)
                appendToLastName(chain, static_cast<std::string>(index));
            else
                chain.push_back(index.invalidate());
        } else {
            break;
        }
        previous = type;
        ++node.cursor;
    }
    std::size_t const stop = static_cast<std::size_t>(node.cursor);
    if (fromFirstPart && stop < parts.size() && parts[stop].getType() != TOPERATOR)
        node.addErrorPart("End of call or operator expected", static_cast<unsigned>(stop - 1));
}

void MacroVarCall::fromCall(std::string_view path, PNewValue& arguments)
{
    forgetKeptPrograms();
    RegList& steps = chain.List();
    appendText(steps, path);
    if (debugLog)
        debugLine(loggedArguments(chain, arguments));
    steps.push_back(arguments.invalidate());
}

MacroVarCall* MacroVarCall::plainCall(std::string_view path, std::span<long long const> arguments)
{
    // The debug log shows the arguments as fromCall reads them.
    if (!debugLog) {
        if (MacroVarCall* spare = sparecalls::take()) {
            try {
                spare->retake(path, arguments);
            } catch (...) {
                delete spare;
                throw;
            }
            return spare;
        }
    }
    PNewValue list(V_LIST);
    RegList& places = *list.data.list;
    for (long long const argument : arguments)
        places.push_back(wholeNumber(argument));
    auto* call = new MacroVarCall;
    PNewValue held(static_cast<Value2*>(call));
    call->fromCall(path, list);
    held.invalidate();
    return call;
}

bool MacroVarCall::rewritePlainCall(std::string_view path, std::span<long long const> arguments)
{
    if (debugLog || !name.empty() || chain.tag != K_LIST)
        return false;
    RegList& steps = *chain.data.list;
    if (steps.size() != 2 || steps.front().tag != K_TEXT || steps.back().tag != K_LIST)
        return false;
    forgetKeptPrograms();
    std::string& text = *steps.front().data.text;
    if (!shortbytes::sameText(text, path))
        text.assign(path);
    // The arguments' places are written over in one walk; a place that
    // holds anything but a plain whole number lets it go first.
    RegList& places = *steps.back().data.list;
    auto place = places.begin();
    for (long long const argument : arguments) {
        if (place == places.end()) {
            places.push_back(wholeNumber(argument));
            continue;
        }
        if (place->tag != K_INT)
            CleanReg(*place);
        *place++ = wholeNumber(argument);
    }
    while (place != places.end()) {
        if (place->tag != K_INT)
            CleanReg(*place);
        place = places.erase(place);
    }
    return true;
}

bool MacroVarCall::hasPlainCallShape() const
{
    if (!name.empty() || chain.tag != K_LIST)
        return false;
    RegList const& steps = *chain.data.list;
    if (steps.size() != 2 || steps.front().tag != K_TEXT || steps.back().tag != K_LIST)
        return false;
    for (Register const& argument : *steps.back().data.list)
        if (argument.tag != K_INT)
            return false;
    return true;
}

void MacroVarCall::retake(std::string_view path, std::span<long long const> arguments)
{
    RegList& steps = *chain.data.list;
    std::string& text = *steps.front().data.text;
    if (text != path)
        text.assign(path);
    RegList& places = *steps.back().data.list;
    auto place = places.begin();
    for (long long const argument : arguments) {
        if (place == places.end())
            places.push_back(wholeNumber(argument));
        else
            (place++)->data.i = argument;
    }
    // Whole numbers own nothing.
    places.erase(place, places.end());
}

void MacroVarCall::destroy()
{
    // Deferred releases keep what a running machine may still read; an
    // element let go of then is not taken over by another call.
    if (deferDepth == 0 && hasPlainCallShape()) {
        forgetKeptPrograms();
        if (sparecalls::keep(this))
            return;
    }
    delete this;
}

std::string MacroVarCall::emitCode(std::list<std::string>& literals, bool discard) const
{
    std::string code;
    appendCode(code, literals, discard);
    return code;
}

void MacroVarCall::appendCode(std::string& code, std::list<std::string>& literals, bool discard) const
{
    // A generated call's statement is a dozen pieces of a few bytes: they
    // are gathered and appended together.
    CodeRun run(code);
    appendCode(run, literals, discard);
    run.finish();
}

bool MacroVarCall::appendRepeatedCallCode(CodeRun& run, std::list<std::string> const& literals) const
{
    if (chain.kind() != K_LIST)
        return false;
    RegList const& steps = *chain.data.list;
    if (steps.size() != 2 || steps.front().kind() != K_TEXT || steps.back().kind() != K_LIST)
        return false;
    std::string const* pathCode = repeatedNamePathCode(*steps.front().data.text, false, literals);
    return pathCode && run.discardedCall(*pathCode, *steps.back().data.list);
}

void MacroVarCall::appendCode(CodeRun& run, std::list<std::string>& literals, bool discard) const
{
    bool rooted = false;
    // A stored chain that does not start with a name starts from the empty
    // value, so the code still leaves exactly one value.
    auto root = [&] {
        if (!rooted) {
            run.op(Op::PUSH);
            run.byte(V_NONE);
        }
        rooted = true;
    };
    if (RegList const* entries = listOf(chain)) {
        for (auto const& entry : *entries) {
            if (entry.kind() != K_TEXT && entry.kind() != K_LIST)
                KeptProgram::noteOperand(entry);
            Register const& step = resolveRegister(entry, true);
            if (step.kind() == K_TEXT) {
                appendNamePathCode(run, *step.data.text, rooted, literals);
                rooted = true;
            } else if (step.kind() == K_LIST) {
                root();
                run.op(Op::ARGS);
                RegList const& arguments = *step.data.list;
                for (auto at = run.wholeNumbers(arguments.begin(), arguments.end()); at != arguments.end();
                     at = run.wholeNumbers(std::next(at), arguments.end()))
                    appendChildCode(run.code(), *at, literals, false);
                run.op(Op::CALL);
            } else {
                root();
                appendChildCode(run.code(), step, literals, false);
                run.op(Op::MEMBER);
            }
        }
    }
    root();
    if (discard)
        run.op(Op::POP);
}

void MacroVarCall::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    RegList const* entries = listOf(chain);
    if (!entries)
        return;
    bool first = true;
    for (auto const& entry : *entries) {
        Register const& step = resolveRegister(entry, true);
        if (step.kind() == K_TEXT) {
            std::string const& path = *step.data.text;
            // A key that would not read back as a name path keeps its brackets.
            if (first)
                stream << path;
            else if (IString2::isNamePath(path))
                stream << '.' << path;
            else
                stream << "[\"" << path << "\"]";
        } else if (step.kind() == K_LIST) {
            // The arguments of a call print as a list does.
            printTerm(stream, step, level);
        } else {
            stream << '[';
            printTerm(stream, step, level);
            stream << ']';
        }
        first = false;
    }
}

PNewValue MacroVarCall::execute(PNewValue& args)
{
    PNewValue result(&args);
    RegList const* entries = listOf(chain);
    if (!entries)
        return result;
    for (auto const& entry : *entries) {
        PNewValue step = runChild(entry, args);
        Register const& r = step.Indirect(true);
        if (r.kind() == K_TEXT) {
            std::string const& path = *r.data.text;
            std::size_t from = 0;
            while (true) {
                std::size_t point = path.find('.', from);
                rebind(result, result[path.substr(from, point - from)]);
                if (point == std::string::npos)
                    break;
                from = point + 1;
            }
        } else if (step.Type() <= V_DOUBLE) {
            rebind(result, result[static_cast<long long>(step)]);
        } else if (r.kind() == K_LIST && result.Type() == V_FUNCTION) {
            PNewValue arguments(V_LIST);
            for (auto const& argument : *r.data.list)
                arguments.push_back(runChild(argument, args).invalidate());
            rebind(result, result.execute(false, PNewValue(), arguments));
        }
    }
    return result;
}

Value2* MacroVarCall::clone() const
{
    auto* copy = new MacroVarCall;
    copy->chain = chain.clone();
    copy->name = name;
    shareKeptPrograms(*copy);
    return copy;
}

void MacroVarCall::toIOCon(IOCon& connection) const
{
    chain.toIOCon(connection);
    connection.write(name);
}

void MacroVarCall::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    chain.fromIOCon(connection, flag);
    connection.read(name);
}

BaseSerialize* MacroVarCall::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroVarCall, PNewValue, std::string>(flag, chain, name);
}

std::optional<std::size_t> MacroVarCall::writeWholeBody(char* at, std::size_t room) const
{
    // The serialiser's two fields, the chain as its value serialiser writes
    // it and the name as length and bytes, when both fit the room; the
    // serialiser writes them otherwise.
    char* const after = writeWholeChainAndName(chain, name, at, at + room);
    if (!after)
        return std::nullopt;
    return static_cast<std::size_t>(after - at);
}

} // namespace qv2core
