#include "engine/script/Function2.h"

#include "engine/binding/ClassStruct2.h"
#include "engine/script/Error.h"
#include "engine/system/IOCon.h"

#include <cjson/cJSON.h>

#include <vector>

namespace qv2core {
namespace {

struct Parameter {
    std::string name;
    bool byReference;
};

// The parameters a parameter-list text names; `rest` tells whether the last
// one collects the remaining arguments.
std::vector<Parameter> parseParameters(std::string_view text, bool& rest)
{
    std::vector<std::string_view> items;
    if (!text.empty()) {
        std::size_t start = 0;
        for (;;) {
            std::size_t comma = text.find(',', start);
            items.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    rest = !items.empty() && items.back().size() > 3 && items.back().find("...") == items.back().size() - 3;
    std::vector<Parameter> parameters;
    parameters.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string_view item = items[i];
        if (rest && i + 1 == items.size())
            item.remove_suffix(3);
        bool byReference = !item.empty() && item[0] == '*';
        if (byReference)
            item.remove_prefix(1);
        parameters.push_back({std::string(item), byReference});
    }
    return parameters;
}

// Passes one argument: by reference to the register it finally stands for,
// or as a deep copy of what it stands for.
void passArgument(Register& slot, Register& argument, bool byReference)
{
    Register& source = resolveRegister(argument, false);
    if (byReference) {
        CleanReg(slot);
        slot.data.ref = &source;
        slot.setKind(K_REF);
    } else {
        RegisterCopy(slot, source);
    }
}

} // namespace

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

PNewValue Function2::execute(PNewValue& args)
{
    if (!function)
        return PNewValue();
    if (args.Type() != V_LIST)
        return errorValue("Parameter error");
    RegList& arguments = *args.Indirect(true).data.list;

    bool rest = false;
    std::vector<Parameter> parameters = parseParameters(text(), rest);
    if (arguments.size() < parameters.size() || (!rest && arguments.size() > parameters.size()))
        return errorValue("Wrong number of params");

    PNewValue params(V_MAP);
    StrMap& named = *params.data.map;
    PNewValue collected(V_ARRAY);
    std::size_t fixed = rest ? parameters.size() - 1 : parameters.size();
    std::size_t index = 0;
    for (Register& argument : arguments) {
        if (index < fixed) {
            Parameter const& parameter = parameters[index];
            passArgument(named[parameter.name], argument, parameter.byReference);
        } else {
            passArgument(collected.data.array->emplace_back(), argument, parameters.back().byReference);
        }
        ++index;
    }
    if (rest) {
        Register& slot = named[parameters.back().name];
        CleanReg(slot);
        slot.adopt(collected.invalidate());
    }
    return function(params);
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
