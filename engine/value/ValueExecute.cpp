// Running a value: the one way engine code starts script code.
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ProgramSupport.h"

namespace qv2core {

PNewValue PNewValue::execute(bool const& immediate, PNewValue const& me, PNewValue& args)
{
    // A shared object runs as its class says (a macro runs its program where
    // it stands); a value holding it never takes the object's program away.
    if (SharedPtr object = Type() == V_SHAREDPVAL ? heldObject() : nullptr; object && object.get() != this) {
        debugLine("Executing Shared Object...");
        return object->execute(immediate, me, args);
    }
    bool isReference = kind() == K_REF;
    Register& held = Indirect(true);
    if (held.kind() != K_EXEC)
        return PNewValue();
    Value2* element = held.data.exec;
    switch (element->getvtype()) {
    case V_BINEXEC: {
        ProgramSupport const& programs = ProgramSupport::installed();
        if (!programs.isProgram(*element))
            return PNewValue();
        // Held directly, the program goes with its run and the value is left
        // empty; through a reference it stays where it is.
        if (!isReference)
            held.setKind(K_EMPTY);
        return programs.run(*element, !isReference, immediate, me, args);
    }
    case V_FUNCTION:
        return element->execute(args);
    default: {
        // A statement not compiled yet is compiled for this run; the value
        // keeps the statement.
        debugLine("Convert to binary...");
        PNewValue compiled = toExecCode(nullptr, true);
        if (compiled.Type() != V_BINEXEC)
            return errorValue("Could not convert to Binary");
        return compiled.execute(immediate, me, args);
    }
    }
}

} // namespace qv2core
