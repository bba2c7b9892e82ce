#include "engine/script/Function2.h"

#include "engine/binding/ParameterList.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <array>

namespace qv2core {

Value2* Function2::Create(Native function, std::string_view text, NumberFunction direct)
{
    auto* element = new Function2;
    element->function = function;
    element->numberFunction = function ? direct : nullptr;
    if (function) {
        element->parameterText = text;
    } else {
        element->ownedText.assign(text);
        element->ownsText = true;
    }
    return element;
}

namespace {

// Parameter maps of finished native calls on this engine thread, kept for the
// next calls: one with its entries for each of the last few lists without
// rest item (a call of the same list binds into them again), or emptied.
struct SpareParameters {
    std::unique_ptr<StrMap> map;
    // The list the entries were made for; empty when the map is kept empty.
    std::string list;
    ParameterList::Layout layout;
};
constexpr std::size_t KeptParameterMaps = 4;
thread_local std::array<SpareParameters, KeptParameterMaps> spareParameters
    __attribute__((tls_model("initial-exec")));

// Takes the map of a finished call back for later calls, into `from` when
// it came from there; its entries are released now, in key order, as the
// map's own release would do. Entries the function left as they were bound
// (`layout`, taken when the arguments were bound; empty for a list with rest
// item) stay for a call of the same list.
void keepParameterMap(PNewValue& params, std::string_view list, ParameterList::Layout& layout,
                      SpareParameters* from)
{
    if (params.kind() != K_MAP)
        return;
    SpareParameters* into = from && !from->map ? from : nullptr;
    if (!into)
        for (SpareParameters& spare : spareParameters)
            if (!spare.map)
                into = &spare;
    if (!into)
        return;
    StrMap& named = *params.data.map;
    RegMapClean(params);
    if (!layout.items.empty() && ParameterList::unchanged(named, layout)) {
        for (auto& entry : named)
            entry.second = Register(); // flag bits too: as a new entry
        if (into != from)
            into->list.assign(list);
        into->layout = std::move(layout);
    } else {
        named.clear();
        into->list.clear();
        into->layout = {};
    }
    into->map.reset(params.data.map);
    params.tag = 0;
}

// A map to bind a list into that none is kept for: an empty kept one, else
// the first kept one emptied, else a new one.
StrMap* mapForBinding()
{
    SpareParameters* taken = nullptr;
    for (SpareParameters& spare : spareParameters)
        if (spare.map && (!taken || spare.layout.items.empty()))
            taken = &spare;
    if (!taken)
        return nullptr;
    taken->map->clear();
    taken->list.clear();
    taken->layout = {};
    return taken->map.release();
}

} // namespace

PNewValue Function2::execute(PNewValue& args)
{
    if (!function)
        return PNewValue();
    if (args.Type() != V_LIST)
        return errorValue("Parameter error");
    RegList& arguments = *args.Indirect(true).data.list;
    // The one parameter would be bound to a copy of the argument and read
    // as a number: the argument is read as that number where it stands.
    if (numberFunction && arguments.size() == 1)
        return PNewValue(numberFunction(static_cast<double>(PNewValue(&arguments.front()))));
    std::string_view const list = text();
    SpareParameters* from = nullptr;
    for (SpareParameters& spare : spareParameters) {
        if (spare.map && !spare.layout.items.empty() && spare.list == list) {
            from = &spare;
            break;
        }
    }
    PNewValue params;
    ParameterList::Layout layout;
    if (from) {
        // A call of the same list (which has no rest item): its entries are
        // there, empty.
        if (arguments.size() != from->layout.items.size())
            return errorValue("Wrong number of params");
        layout = std::move(from->layout);
        params.data.map = from->map.release();
        params.setKind(K_MAP);
        ParameterList::rebind(arguments, layout);
    } else {
        ParameterList parameters(list);
        if (arguments.size() < parameters.size() || (!parameters.variadic() && arguments.size() > parameters.size()))
            return errorValue("Wrong number of params");
        params = parameters.bind(arguments, mapForBinding());
        if (!parameters.variadic())
            layout = parameters.layout(*params.data.map);
    }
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
        keepParameterMap(params, list, layout, from);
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
    copy->numberFunction = numberFunction;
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
