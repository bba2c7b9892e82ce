/*
 * Holds a native function with its parameter text and calls it on a list of script arguments. A
 * call takes the number form when there is one and exactly one argument came; otherwise the
 * arguments are bound by the text first. That text is either a borrowed view or the element's own
 * string, and ownsText says which one counts.
 */
#include "engine/script/Function2.h"

#include "engine/binding/BoundParameters.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

#include <cjson/cJSON.h>

#include <algorithm>

namespace qv2core {

Value2* Function2::Create(Native function, std::string_view text, NumberFunction direct)
{
    auto* element = new Function2;
    element->function = function;
    // Without a function the number form is dropped, so numberForm() and execute() agree that
    // there is nothing to call.
    element->numberFunction = function ? direct : nullptr;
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
    // The one parameter would be bound to a copy of the argument and read
    // as a number: the argument is read as that number where it stands.
    if (numberFunction && arguments.size() == 1)
        return PNewValue(numberFunction(static_cast<double>(PNewValue(&arguments.front()))));
    BoundParameters parameters(text(), arguments);
    if (!parameters.bound())
        return errorValue("Wrong number of params");
    return parameters.call(function);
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
    // The copied view points at the same characters as the source's, so they must outlive the copy
    // too; an owned text is duplicated.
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
    // numberFunction can stay set, since execute() and numberForm() test function first.
    function = nullptr;
    if (whole.size() > 3) {
        ownedText.assign(whole.substr(2, whole.size() - 3));
        ownsText = true;
    }
}

void Function2::makeTextOwned()
{
    // The early return keeps a repeated call from overwriting ownedText with the old view.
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
    // Without this switch text() would go on returning the old view after the read.
    makeTextOwned();
    connection.read(ownedText);
}

BaseSerialize* Function2::getSerializer(bool const& flag)
{
    // A borrowed text of a native function is handed over as the view; in every other case the
    // text is first brought into ownedText, and that string is handed over.
    if (function && !ownsText)
        return new ClassStruct2<Function2, std::string_view>(flag, parameterText);
    makeTextOwned();
    return new ClassStruct2<Function2, std::string>(flag, ownedText);
}

} // namespace qv2core
