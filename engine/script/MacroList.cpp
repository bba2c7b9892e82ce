#include "engine/script/MacroList.h"

#include "engine/script/IString2.h"
#include "engine/script/KeptProgram.h"
#include "engine/script/MacroVarCall.h"
#include "engine/script/SpareCalls.h"
#include "engine/value/ByteCode.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/CodeRun.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/IOCon.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/ValueCode.h"
#include "engine/value/WholeValue.h"

#include <cstring>

namespace qv2core {
namespace {

using bytecode::Op;

// Bytes of code reserved for each statement of a block before it is written.
constexpr std::size_t ReservedPerStatement = 40;

void indent(std::ostream& stream, unsigned level)
{
    for (unsigned i = 0; i < level; ++i)
        stream << '\t';
}

} // namespace

MacroList::MacroList() : statements(V_LIST) {}

void MacroList::destroy()
{
    // Deferred releases keep what a running machine may still read; a block
    // let go of then is not rewritten by the next build.
    if (madeByCallBlock && deferDepth == 0 && statements.kind() == K_LIST &&
        statements.data.list->size() <= sparecalls::MaxKept) {
        forgetKeptPrograms();
        if (sparecalls::keepBlock(this))
            return;
    }
    delete this;
}

void MacroList::fromIString2(IString2& node)
{
    forgetKeptPrograms();
    if (node.cutsPiecesWhenRead()) {
        std::size_t const count = node.pieceCount();
        for (std::size_t i = 0; i < count; ++i) {
            IString2* piece = node.cutPiece(i);
            if (!piece)
                return;
            PNewValue statement = piece->interpret(nullptr);
            if (statement.Type() != V_ERROR)
                statements.push_back(statement.invalidate());
            node.releasePiece(i);
        }
        return;
    }
    for (auto& part : node.Parts()) {
        PNewValue statement = part.interpret(nullptr);
        if (statement.Type() != V_ERROR)
            statements.push_back(statement.invalidate());
    }
}

std::string MacroList::emitCode(std::list<std::string>& literals, bool discard) const
{
    std::string code;
    appendCode(code, literals, discard);
    return code;
}

void MacroList::appendCode(std::string& code, std::list<std::string>& literals, bool discard) const
{
    // A generated block is mostly calls, a dozen small pieces of code each:
    // theirs and the block's own bytes are gathered in one run.
    CodeRun run(code);
    run.op(Op::SCOPE);
    if (RegList const* list = listOf(statements)) {
        // Sized once for a generated block's calls, some 36 bytes each (a
        // dozen-byte path's code and five small numbers), rather than grown
        // and copied a dozen times.
        code.reserve(code.size() + list->size() * ReservedPerStatement);
        // A block of generated calls repeats one path: a call of the path
        // written last is written in one piece. That path and its code are
        // asked for once after a call written otherwise, and stay the last
        // written while only such calls follow.
        std::string const* lastPath = nullptr;
        std::string const* lastPathCode = nullptr;
        for (auto const& statement : *list) {
            if (statement.kind() == K_EXEC && statement.data.exec->getvtype() == V_VARCALL) {
                auto const* call = static_cast<MacroVarCall const*>(statement.data.exec);
                std::string const* path = nullptr;
                RegList const* arguments = nullptr;
                bool const plain = call->plainCallSteps(path, arguments);
                if (plain && lastPathCode && shortbytes::sameText(*path, *lastPath) &&
                    run.discardedCall(*lastPathCode, *arguments))
                    continue;
                if (!call->appendRepeatedCallCode(run, literals))
                    call->appendCode(run, literals, true);
                lastPath = path;
                lastPathCode = plain ? repeatedNamePathCode(*path, false, literals) : nullptr;
            } else {
                appendChildCode(run.code(), statement, literals, true);
                lastPathCode = nullptr;
            }
        }
    }
    run.op(Op::ENDSCOPE);
    // A block used as a value stands for the empty value.
    if (!discard) {
        run.op(Op::PUSH);
        run.byte(V_NONE);
    }
    run.finish();
}

void MacroList::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    unsigned short const inner = static_cast<unsigned short>(level + 1);
    stream << "{\n";
    if (RegList const* list = listOf(statements)) {
        for (auto const& statement : *list) {
            indent(stream, inner);
            printTerm(stream, statement, inner);
            stream << ";\n";
        }
    }
    indent(stream, level);
    stream << '}';
}

PNewValue MacroList::execute(PNewValue& args)
{
    PNewValue result;
    if (RegList const* list = listOf(statements)) {
        for (auto const& statement : *list) {
            rebind(result, runChild(statement, args));
            vtype type = result.Type();
            if (type == V_RETURN || type == V_BREAK || type == V_CONTINUE)
                break;
        }
    }
    return result;
}

Value2* MacroList::clone() const
{
    auto* copy = new MacroList;
    copy->statements = statements.clone();
    shareKeptPrograms(*copy);
    return copy;
}

void MacroList::toIOCon(IOCon& connection) const
{
    statements.toIOCon(connection);
}

void MacroList::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    statements.fromIOCon(connection, flag);
}

BaseSerialize* MacroList::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroList, PNewValue>(flag, statements);
}

std::optional<std::size_t> MacroList::writeWholeBody(char* at, std::size_t room) const
{
    // A message's handler is written again for every row and send of the
    // message (a transfer's request, sent once a piece): its bytes, kept
    // with its compiled programs, are copied.
    unsigned const depth = wholeValueNesting();
    KeptProgram* const kept = keptProgramsIfMade();
    if (kept) {
        if (std::string const* body = kept->wholeBody(depth)) {
            if (body->size() > room)
                return std::nullopt;
            std::memcpy(at, body->data(), body->size());
            return body->size();
        }
    }
    std::optional<std::size_t> const written = writeStatements(at, room, depth);
    if (written && kept)
        kept->noteWholeBody(std::string_view(at, *written), depth);
    return written;
}

std::optional<std::size_t> MacroList::writeStatements(char* at, std::size_t room, unsigned depth) const
{
    char* const end = at + room;
    // The statements' list is a value at this nesting, its elements one
    // deeper and a call's chain one deeper again: near the depth limit, or
    // for anything but a list, the value writer decides it all.
    RegList const* list = statements.kind() == K_LIST ? statements.data.list : nullptr;
    if (!list || depth + 3 >= MaxSerialDepth || list->size() > MaxSerialCount || room < 5) {
        char* const after = writeWholeValue(statements, at, end);
        if (!after)
            return std::nullopt;
        return static_cast<std::size_t>(after - at);
    }
    // A generated block is mostly plain calls, written here in one piece
    // each; any other statement as the value writer writes a list's element.
    char* p = at;
    *p = static_cast<char>(V_LIST);
    auto const count = static_cast<std::uint32_t>(list->size());
    std::memcpy(p + 1, &count, 4);
    p += 5;
    for (Register const& statement : *list) {
        if (statement.kind() == K_EXEC && statement.data.exec->getvtype() == V_VARCALL) {
            auto const* call = static_cast<MacroVarCall const*>(statement.data.exec);
            if (char* const after = call->writeWholePlainCall(p, end)) {
                p = after;
                continue;
            }
        }
        p = writeWholeValueAt(statement, depth + 1, p, end);
        if (!p)
            return std::nullopt;
    }
    return static_cast<std::size_t>(p - at);
}

} // namespace qv2core
