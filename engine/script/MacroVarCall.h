#pragma once

#include "engine/script/MacroStatement.h"
#include "engine/value/WholeValue.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv2core {

class CodeRun;
class IString2;

// Everything that starts with a name: a variable or member path, calls and
// indexes, chained (f(x).y[0]). `chain` holds one entry per step: a text is
// a name path (the first one looked up as a variable, later ones as
// members), a list the arguments of a call, any other value an index.
class MacroVarCall : public MacroStatement {
public:
    MacroVarCall();

    // Reads the chain from the sequence's parts, starting at its cursor.
    void fromIString2(IString2& node);
    // The call of `path` with `arguments` (a list, taken over), as read
    // from a plain call statement.
    void fromCall(std::string_view path, PNewValue& arguments);
    // A new element of the plain call of `path` with whole-number
    // `arguments`, as fromCall makes it from a list of them; an element of
    // such a call let go of before on this thread is taken over (SpareCalls).
    static MacroVarCall* plainCall(std::string_view path, std::span<long long const> arguments);
    // Makes an element of a plain call's shape the call of `path` with
    // whole-number `arguments`, in place, as plainCall would make it; false
    // (and nothing changed) for an element of another shape, or with the
    // debug log on, where a call is built anew so its arguments are logged.
    bool rewritePlainCall(std::string_view path, std::span<long long const> arguments);

    vtype getvtype() const override { return V_VARCALL; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    Value2* clone() const override;
    // A plain call's element is kept for the next plainCall on the thread.
    void destroy() override;
    // Walks the chain from the arguments value: names select members,
    // numbers index, a call entry calls a native function found there.
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: chain, name.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;
    std::optional<std::size_t> writeWholeBody(char* at, std::size_t room) const override;
    bool hasWholeBody() const override { return true; }
    // The element as the whole-value writer writes it (its type, then its
    // body) into [at, end), when its chain is a path and whole numbers held
    // signed and its name is empty: where the bytes end, or null (nothing
    // claimed) for any other call or when the room lacks the widest numbers.
    // A block of generated calls writes them so, one after the other; the
    // caller keeps the element's nesting under the depth limit.
    [[gnu::always_inline]] char* writeWholePlainCall(char* at, char* end) const
    {
        // The type byte before the chain, the name's length (0) after it.
        if (!name.empty() || chain.kind() != K_LIST || end - at < 5)
            return nullptr;
        RegList const& steps = *chain.data.list;
        if (steps.size() != 2 || steps.front().kind() != K_TEXT || steps.back().kind() != K_LIST)
            return nullptr;
        char* const after =
            writeWholePathAndNumbers(*steps.front().data.text, *steps.back().data.list, at + 1, end - 4);
        if (!after)
            return nullptr;
        *at = static_cast<char>(V_VARCALL);
        std::memset(after, 0, 4);
        return after + 4;
    }

    // The code of appendCode added to a run: a block of many calls gathers
    // their code in one run.
    void appendCode(CodeRun& run, std::list<std::string>& literals, bool discard) const;
    // The code of a plain call whose value is let go of and whose path
    // was written last, added to the run in one piece; false, with nothing
    // added, for any other call. Apart from appendCode, so that the calls
    // of a generated block save no registers for the general way.
    bool appendRepeatedCallCode(CodeRun& run, std::list<std::string> const& literals) const;
    // The path and the arguments' list of a chain of those two steps, as a
    // plain call has; false for any other chain.
    [[gnu::always_inline]] bool plainCallSteps(std::string const*& path, RegList const*& arguments) const
    {
        if (chain.kind() != K_LIST)
            return false;
        RegList const& steps = *chain.data.list;
        if (steps.size() != 2 || steps.front().kind() != K_TEXT || steps.back().kind() != K_LIST)
            return false;
        path = steps.front().data.text;
        arguments = steps.back().data.list;
        return true;
    }

    PNewValue chain;
    // Always empty; part of the stored form.
    std::string name;

private:
    // Whether the element is a plain call's, as plainCall makes it: a path
    // text and a list of whole numbers, every register plain.
    bool hasPlainCallShape() const;
    // A kept element made the call of `path` with `arguments`.
    void retake(std::string_view path, std::span<long long const> arguments);

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
    void appendCode(std::string& code, std::list<std::string>& literals, bool discard) const override;
};

} // namespace qv2core
