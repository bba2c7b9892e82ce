#include "engine/script/Function2.h"

#include "engine/binding/ClassStruct2.h"
#include "engine/binding/ParameterList.h"
#include "engine/script/Error.h"
#include "engine/system/IOCon.h"
#include "engine/value/DeferredRelease.h"

#include <cjson/cJSON.h>

namespace qv2core {

Value2* Function2::Create(Native function, std::string_view text)
{
    auto* element = new Function2;
    element->function = function;
    if (function) {
        element->parameterText = text;
    } else {
        element->ownedText.assign(text);
        element->ownsText = true;
    }
    return element;
}

namespace {

// The parameter map of the last native call on this engine thread, kept
// empty for the next call.
thread_local std::unique_ptr<StrMap> spareParameters;

// Takes the map of a finished call back for the next one; its entries are
// released now, in key order, as the map's own release would do.
void keepParameterMap(PNewValue& params)
{
    if (spareParameters || params.kind() != K_MAP)
        return;
    RegMapClean(params);
    params.data.map->clear();
    spareParameters.reset(params.data.map);
    params.tag = 0;
}

} // namespace

PNewValue Function2::execute(PNewValue& args)
{
    if (!function)
        return PNewValue();
    if (args.Type() != V_LIST)
        return errorValue("Parameter error");
    RegList& arguments = *args.Indirect(true).data.list;
    ParameterList parameters(text());
    if (arguments.size() < parameters.size() || (!parameters.variadic() && arguments.size() > parameters.size()))
        return errorValue("Wrong number of params");
    PNewValue params = parameters.bind(arguments, spareParameters.release());
    Register result = function(params).invalidate();
    // The parameter map goes when this call returns: a result that refers
    // into it is handed back as a value. Nothing else refers into it.
    if (result.kind() == K_REF && ownsRegister(params, &resolveRegister(result, false))) {
        Register value;
        RegisterCopy(value, resolveRegister(result, false));
        result = value;
    }
    {
        DeferredRelease::Pause now;
        keepParameterMap(params);
        CleanReg(params);
    }
    return PNewValue(result);
}

void Function2::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    if (!function)
        stream << "extern";
    stream << '(' << text() << ')';
}

Value2* Function2::clone() const
{
    auto* copy = new Function2;
    copy->function = function;
    copy->parameterText = parameterText;
    copy->ownedText = ownedText;
    copy->ownsText = ownsText;
    return copy;
}

vtype Function2::getvtype() const { return V_FUNCTION; }
bool Function2::isExecutable() const { return function != nullptr; }
bool Function2::getAs(void*, vtype const&) const { return false; }
bool Function2::set(void*, vtype const&) { return true; }
void* Function2::get() { return reinterpret_cast<void*>(function); }

cJSON* Function2::jsonify() const
{
    std::string form = printed() + ":(" + std::string(text()) + ")";
    return cJSON_CreateString(form.c_str());
}

void Function2::valFromJSON(cJSON* node)
{
    char const* form = cJSON_GetStringValue(node);
    if (!form)
        return;
    std::string_view whole(form);
    function = nullptr;
    if (whole.size() > 3) {
        ownedText.assign(whole.substr(2, whole.size() - 3));
        ownsText = true;
    }
}

void Function2::makeTextOwned()
{
    if (ownsText)
        return;
    ownedText.assign(parameterText);
    ownsText = true;
}

void Function2::toIOCon(IOCon& connection) const
{
    connection.write(text());
}

void Function2::fromIOCon(IOCon& connection, bool)
{
    makeTextOwned();
    connection.read(ownedText);
}

BaseSerialize* Function2::getSerializer(bool const& flag)
{
    if (function && !ownsText)
        return new ClassStruct2<Function2, std::string_view>(flag, parameterText);
    makeTextOwned();
    return new ClassStruct2<Function2, std::string>(flag, ownedText);
}

} // namespace qv2core
