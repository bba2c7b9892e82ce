/*
 * Gives scripts their functions on values as such: clearing and testing them, keeping one in a
 * file, turning it into JSON and back, and asking what it holds. initValLib ties script names to
 * the methods and names the parameters, and a method finds its arguments in params under those
 * names. Failures come back to the script as error values. toFile and fromFile share the checks of
 * userFolderRefusal and the folder from userFolder; the tests for engine objects go through the
 * two holds helpers, one by C++ type and one by asking the script host.
 */
#include "engine/script/ValLib.h"

#include "engine/script/Macro2.h"
#include "engine/script/NativeLibrary.h"
#include "engine/script/ScriptGlobals.h"
#include "engine/script/ScriptHost.h"
#include "engine/value/AtomicFile.h"
#include "engine/value/DirHelper.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "engine/value/StringHelpers.h"

#include <cjson/cJSON.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace qv2core {
namespace {

// A name from a script may only name a file directly inside the user folder.
bool isPlainFileName(std::string const& name)
{
    // A slash would lead into another folder, and a path handed to the system as a C string ends
    // at a zero byte, so the file opened would not be the one named.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The error for a file name that cannot be used now, or none.
std::optional<PNewValue> userFolderRefusal(std::string const& name)
{
    // Tested first, because userFolder adds "/user" to this path: with an empty one the folder
    // would be "/user" at the root of the file system.
    if (ScriptGlobals::savePath.empty())
        return errorValue("No sys savepath");
    if (!isPlainFileName(name))
        return errorValue("Could not open file");
    return std::nullopt;
}

DirHelper userFolder()
{
    return DirHelper(ScriptGlobals::savePath + "/user");
}

template <class T>
PNewValue holds(PNewValue& params)
{
    // True when the conversion to a shared_ptr of T yields a pointer that is not null.
    return PNewValue(static_cast<bool>(static_cast<std::shared_ptr<T>>(params["val"])));
}

// The system's classes live above this library: the script host tells them.
PNewValue holds(PNewValue& params, ScriptHost::Kind kind)
{
    // Without an installed host the answer is false, not an error.
    ScriptHost const* host = ScriptHost::installed();
    return PNewValue(host && host->holds(params["val"], kind));
}

} // namespace

PNewValue ValLib::initValLib(PNewValue&)
{
    return makeNativeLibrary({
        {"reset", &ValLib::reset, "*val"},
        {"erase", &ValLib::erase, "*val,name"},
        {"contains", &ValLib::contains, "*val,name"},
        {"size", &ValLib::size, "val"},
        {"type", &ValLib::type, "val"},
        {"toFile", &ValLib::toFile, "val,name"},
        {"fromFile", &ValLib::fromFile, "name"},
        {"funcParams", &ValLib::funcParams, "func"},
        {"toExec", &ValLib::toExec, "strVal"},
        {"toJSON", &ValLib::toJSON, "*val,format,base64"},
        {"fromJSON", &ValLib::fromJSON, "*json,base64"},
        {"clone", &ValLib::clone, "*val"},
        {"isMacro", &ValLib::isMacro, "*val"},
        {"isMessage", &ValLib::isMessage, "*val"},
        {"isEvent", &ValLib::isEvent, "*val"},
        {"isDriver", &ValLib::isDriver, "*val"},
        {"isGate", &ValLib::isGate, "*val"},
        {"isError", &ValLib::isError, "*val"},
    });
}

PNewValue ValLib::reset(PNewValue& params)
{
    // The variable itself, not the register of an object it holds: other
    // holders of the object keep it intact.
    Register& variable = params["val"].Indirect(false);
    // Tested before the variable is touched, so a refused reset leaves the library as it was.
    if (inLibrary(variable))
        return errorValue("lib is read-only");
    // The type has to be read while the variable still holds its value; after CleanReg there is
    // nothing left to tell it from.
    Register empty = PNewValue(PNewValue(&variable).Type()).invalidate();
    CleanReg(variable);
    // Data and kind belong together, since the kind says which field of data counts; both are
    // taken over from the empty value.
    variable.data = empty.data;
    variable.setKind(empty.kind());
    return Error::OK;
}

PNewValue ValLib::erase(PNewValue& params)
{
    if (inLibrary(params["val"].Indirect(false)))
        return errorValue("lib is read-only");
    params["val"].erase(static_cast<std::string>(params["name"]));
    return Error::OK;
}

PNewValue ValLib::contains(PNewValue& params)
{
    return PNewValue(params["val"].contains(static_cast<std::string>(params["name"])));
}

PNewValue ValLib::size(PNewValue& params)
{
    return PNewValue(static_cast<unsigned long long>(params["val"].Size()));
}

PNewValue ValLib::type(PNewValue& params)
{
    return PNewValue(static_cast<unsigned long long>(params["val"].Type()));
}

PNewValue ValLib::toFile(PNewValue& params)
{
    std::string name = static_cast<std::string>(params["name"]);
    if (auto refusal = userFolderRefusal(name))
        return *refusal;
    AtomicFile file;
    if (!userFolder().createFile(name, file, true))
        return errorValue("Could not open file");
    {
        // The inner block ends the connection before the file is committed. A failed write
        // discards the file, so a value written in part does not replace an earlier file of that
        // name.
        IOCon connection(file.stream());
        params["val"].toIOCon(connection);
        if (connection.writeFailed()) {
            file.discard();
            return errorValue("Could not write file");
        }
    }
    if (!file.commit())
        return errorValue("Could not write file");
    return Error::OK;
}

PNewValue ValLib::fromFile(PNewValue& params)
{
    std::string name = static_cast<std::string>(params["name"]);
    if (auto refusal = userFolderRefusal(name))
        return *refusal;
    std::ifstream stream;
    if (!userFolder().readFile(name, stream, true))
        return errorValue("Could not open file");
    PNewValue value;
    IOCon connection(stream);
    value.fromIOCon(connection, false);
    // What was read up to the refusal goes away with value; the script gets the error in place of
    // a partial result.
    if (connection.readRefused)
        return errorValue("Could not read file");
    return value;
}

PNewValue ValLib::funcParams(PNewValue& params)
{
    PNewValue function = params["func"];
    if (function.Type() != V_FUNCTION)
        return errorValue("Not a function");
    // The names are taken from the function's text form: what stands between the first "(" and the
    // first ")" is split at the commas and loses a leading "*". From "(*val,name)" come val and
    // name.
    std::string printed = static_cast<std::string>(function);
    std::size_t open = printed.find('(');
    std::size_t close = printed.find(')');
    PNewValue names(V_ARRAY);
    // No usable pair of brackets counts as no parameters: an empty array, not an error.
    if (open == std::string::npos || close == std::string::npos || close < open)
        return names;
    for (std::string& item : StringHelpers::toArray(printed.substr(open + 1, close - open - 1), ",")) {
        if (!item.empty() && item[0] == '*')
            item.erase(0, 1);
        names.push_back(plainText(std::move(item)));
    }
    return names;
}

PNewValue ValLib::toExec(PNewValue& params)
{
    // The leading ":" marks the text as code to be compiled; whether that worked shows in
    // isExecutable.
    PNewValue code(":" + static_cast<std::string>(params["strVal"]));
    if (!code.isExecutable())
        return errorValue("Not executable");
    return code;
}

PNewValue ValLib::toJSON(PNewValue& params)
{
    bool format = static_cast<bool>(params["format"]);
    cJSON* tree = params["val"].toJSON(static_cast<bool>(params["base64"]));
    // cJSON hands the printed text over to the caller and gives null when it cannot print, which
    // becomes an empty text here. The text is copied into a value before the buffer and then the
    // tree are released.
    char* printed = format ? cJSON_Print(tree) : cJSON_PrintUnformatted(tree);
    PNewValue text = plainText(printed ? printed : "");
    cJSON_free(printed);
    cJSON_Delete(tree);
    return text;
}

PNewValue ValLib::fromJSON(PNewValue& params)
{
    char const* json = params["json"].c_str();
    if (!json)
        return errorValue("Parse JSON failed");
    bool base64 = static_cast<bool>(params["base64"]);
    // cJSON_Parse gives null for text that is not JSON. A tree it does return is owned here and is
    // deleted once the value has been built from it.
    cJSON* tree = cJSON_Parse(json);
    if (!tree)
        return errorValue("Parse JSON failed");
    PNewValue value = PNewValue::fromJSON(tree, base64);
    cJSON_Delete(tree);
    return value;
}

PNewValue ValLib::clone(PNewValue& params) { return params["val"].clone(); }
PNewValue ValLib::isMacro(PNewValue& params) { return holds<Macro2>(params); }
PNewValue ValLib::isMessage(PNewValue& params) { return holds(params, ScriptHost::Kind::Message); }
PNewValue ValLib::isEvent(PNewValue& params) { return holds(params, ScriptHost::Kind::Event); }
PNewValue ValLib::isDriver(PNewValue& params) { return holds(params, ScriptHost::Kind::Driver); }
PNewValue ValLib::isGate(PNewValue& params) { return holds(params, ScriptHost::Kind::Gate); }

PNewValue ValLib::isError(PNewValue& params)
{
    return PNewValue(params["val"].Type() == V_ERROR);
}

} // namespace qv2core
