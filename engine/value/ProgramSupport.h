#pragma once

#include <list>
#include <string>

namespace qv2core {

class PNewValue;
class Value2;

// Compiled programs are values (V_BINEXEC) whose class, IExec, belongs to the
// script machine above this layer. Values make, read and run programs
// through this; the machine implements it and the engine's assembly installs
// it when the library loads.
class ProgramSupport {
public:
    virtual ~ProgramSupport() = default;

    // Whether the element is a compiled program.
    virtual bool isProgram(Value2 const& element) const = 0;
    // A new program over a whole unit (UNIT, pool, body, END), not yet
    // verified; owned by the caller.
    virtual Value2* makeProgram(std::string code) const = 0;
    // Whether a program's code passed verification.
    virtual bool isSound(Value2 const& program) const = 0;
    // A program's unit.
    virtual std::string const& codeOf(Value2 const& program) const = 0;
    // The pool part of a unit holding `literals` (none for null).
    virtual std::string poolPart(std::list<std::string> const* literals) const = 0;
    // Runs a program held by a value: `detach` when the value gave the
    // program up. Immediate: runs at once with `args` moved in and returns
    // the result; otherwise queues the run with `me` and returns its handle.
    virtual PNewValue run(Value2& program, bool detach, bool immediate, PNewValue const& me,
                          PNewValue& args) const = 0;

    static void install(ProgramSupport const& support);
    // The installed support; the library installs it as it loads, before
    // any value can hold a program.
    static ProgramSupport const& installed();
};

} // namespace qv2core
