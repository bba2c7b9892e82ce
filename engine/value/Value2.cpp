#include "engine/value/Value2.h"

#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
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
#include "engine/value/PNewValue.h"

#include <cjson/cJSON.h>
#include <locale>
#include <sstream>

namespace qv2core {

void Value2::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    stream << "NIL";
}

void Value2::toIOCon(IOCon&) const {}
void Value2::fromIOCon(IOCon&, bool) {}

bool Value2::set(void*, vtype const&) { return false; }
vtype Value2::getvtype() const { return V_NONE; }
bool Value2::isNumeric() const { return false; }
bool Value2::isExecutable() const { return false; }
bool Value2::isContainer() const { return false; }
bool Value2::isPointer() const { return false; }

cJSON* Value2::jsonify() const
{
    if (getvtype() == V_NONE)
        return cJSON_CreateNull();
    return cJSON_CreateString(printed().c_str());
}

void Value2::valFromJSON(cJSON*) {}
std::size_t Value2::size() const { return 0; }
void* Value2::get() { return nullptr; }
bool Value2::getAs(void*, vtype const&) const { return false; }
Value2* Value2::clone() const { return new Value2; }
void Value2::destroy() { delete this; }
PNewValue Value2::execute(PNewValue&) { return PNewValue(); }

PNewValue Value2::operator-=(PNewValue const&) { return PNewValue(); }
PNewValue Value2::operator+=(PNewValue const& other) { return PNewValue(other); }
PNewValue Value2::operator*=(PNewValue const&) { return PNewValue(); }
PNewValue Value2::operator/=(PNewValue const&) { return PNewValue(); }
PNewValue Value2::operator-() { return PNewValue(); }

Value2::operator bool() const { return getvtype() != V_NONE; }

bool Value2::operator<(Value2 const& other) const
{
    if (getvtype() != other.getvtype())
        return getvtype() < other.getvtype();
    return printed() < other.printed();
}

PNewValue Value2::operator[](std::string const&) { return PNewValue(); }
PNewValue Value2::operator[](long long const&) { return PNewValue(); }

Value2* Value2::createByvtype(vtype const& type)
{
    switch (type) {
    case V_OK:
        return new Error(0);
    case V_ERROR:
        return new Error(1);
    case V_FUNC:
        return new MacroFunc;
    case V_FORMULA:
        return new MacroFormula;
    case V_RETURN:
    case V_BREAK:
    case V_CONTINUE:
    case V_DELAY:
    case V_WAIT:
    case V_NOTIFY:
        return new MacroControl(type);
    case V_WHILE:
        return new MacroLoopWhile;
    case V_FOR:
        return new MacroLoopFor;
    case V_EACH:
        return new MacroLoopEach;
    case V_DO:
        return new MacroLoopDo;
    case V_IF:
        return new MacroIfElse;
    case V_BLOCK:
        return new MacroList;
    case V_VARCALL:
        return new MacroVarCall;
    case V_SWITCH:
        return new MacroSwitch;
    case V_CRITICAL:
        return new MacroCritical;
    case V_FUNCTION:
        return new Function2;
    case V_BINEXEC:
        return new IExec;
    default:
        return nullptr;
    }
}

Value2* Value2::createExecutable(std::string const&)
{
    return nullptr;
}

std::string Value2::printed() const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    ostrOpHelper(out, 0);
    return out.str();
}

} // namespace qv2core
