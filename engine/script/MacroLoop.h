#pragma once

#include "engine/script/CodeWriter.h"
#include "engine/script/MacroStatement.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/IOCon.h"

namespace qv2core {

// What the four loops share. Every loop opens a loop frame (LOOP, ENDLOOP)
// whose break and continue targets the innermost break and continue jump to;
// they unwind the stack to the frame's base, so a loop keeps the stack as it
// found it on every way out.
class MacroLoop : public MacroStatement {
protected:
    // A loop frame being written: LOOP with its two target fields, then
    // the loop's own scope when it has one.
    struct Frame {
        std::size_t continueField;
        std::size_t breakField;
        bool scoped;
    };
    static Frame openFrame(CodeWriter& code, bool scoped);
    // The break target is here: the loop's scope closes, then its frame.
    static void closeFrame(CodeWriter& code, Frame const& frame);

    static bool isBlock(PNewValue const& body);
    // The body's code for the loop's own scope: a block body gives its
    // statements without its own SCOPE and ENDSCOPE.
    static std::string bodyCode(PNewValue const& body, std::list<std::string>& literals);

    // Direct running of the body: false when the loop ends here, on a break
    // or a return (the return value is then left in `result`).
    static bool runBody(PNewValue const& body, PNewValue& args, PNewValue& result);
    // Direct running of a condition.
    static bool holds(PNewValue const& condition, PNewValue& args);
};

// The loops made of a condition and a body (while, dowhile): the same
// fields, stored in this order, and the same print form after the keyword.
template <class Self>
class MacroConditionLoop : public MacroLoop {
public:
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override
    {
        stream << Self::Keyword << " (";
        printTerm(stream, condition, 0);
        stream << ") ";
        printTerm(stream, body, level);
    }
    std::vector<Register const*> bareChildren() const override { return {&body}; }

    Value2* clone() const override
    {
        auto* copy = new Self;
        copy->condition = condition.clone();
        copy->body = body.clone();
        shareKeptPrograms(*copy);
        return copy;
    }

    void toIOCon(IOCon& connection) const override
    {
        condition.toIOCon(connection);
        body.toIOCon(connection);
    }

    void fromIOCon(IOCon& connection, bool flag) override
    {
        this->forgetKeptPrograms();
        condition.fromIOCon(connection, flag);
        body.fromIOCon(connection, flag);
    }

    BaseSerialize* getSerializer(bool const& flag) override
    {
        return new ClassStruct2<Self, PNewValue, PNewValue>(flag, condition, body);
    }

    PNewValue condition;
    PNewValue body;
};

} // namespace qv2core
