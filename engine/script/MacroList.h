#pragma once

#include "engine/script/MacroStatement.h"

namespace qv2core {

class IString2;

// A block { s1; s2; ... }: its statements run in a scope of their own.
class MacroList : public MacroStatement {
public:
    MacroList();

    // Reads every ";"-separated part of a brace node as one statement.
    void fromIString2(IString2& node);

    vtype getvtype() const override { return V_BLOCK; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    Value2* clone() const override;
    // A block the call builder made is kept whole for the next one it
    // builds on the thread (SpareCalls).
    void destroy() override;
    // Runs the statements in order: the result of the last one, or the
    // first return, break or continue value met.
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: statements.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;
    // The statements as the whole-value writer writes them, a plain call
    // (a path and whole numbers) in one piece without its own hook; the
    // bytes of a tree written before copied where it keeps them
    // (KeptProgram::wholeBody).
    std::optional<std::size_t> writeWholeBody(char* at, std::size_t room) const override;
    bool hasWholeBody() const override { return true; }

    // One entry per statement: an element, or a plain value for a bare
    // literal.
    PNewValue statements;
    // Set by the call builder for the blocks it makes; copies are not.
    bool madeByCallBlock = false;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
    void appendCode(std::string& code, std::list<std::string>& literals, bool discard) const override;

private:
    // writeWholeBody's bytes written anew, the statements at `depth`.
    std::optional<std::size_t> writeStatements(char* at, std::size_t room, unsigned depth) const;
};

} // namespace qv2core
