#include "engine/script/StringLib.h"

#include "engine/script/NativeLibrary.h"

#include <string>

namespace qv2core {
namespace {

std::string textOf(PNewValue& params, char const* name)
{
    return static_cast<std::string>(params[name]);
}

unsigned int positionOf(PNewValue& params, char const* name)
{
    return static_cast<unsigned int>(params[name]);
}

} // namespace

PNewValue StringLib::initStringLib(PNewValue&)
{
    return makeNativeLibrary({
        {"substring", &StringLib::substring, "*str,begin,end"},
        {"find", &StringLib::find, "*str,toFind,index"},
        {"length", &StringLib::length, "*str"},
        {"fillWith", &StringLib::fillWith, "*str,values..."},
    });
}

PNewValue StringLib::substring(PNewValue& params)
{
    std::string text = textOf(params, "str");
    std::size_t begin = positionOf(params, "begin");
    std::size_t end = positionOf(params, "end");
    if (begin >= text.size() || end >= text.size() || end < begin)
        return plainText(std::move(text));
    return plainText(text.substr(begin, end - begin));
}

PNewValue StringLib::find(PNewValue& params)
{
    std::string text = textOf(params, "str");
    std::size_t index = positionOf(params, "index");
    if (index >= text.size())
        return PNewValue(-1);
    std::size_t found = text.find(textOf(params, "toFind"), index);
    if (found == std::string::npos)
        return PNewValue(-1);
    return PNewValue(static_cast<unsigned long long>(found));
}

PNewValue StringLib::length(PNewValue& params)
{
    return PNewValue(static_cast<unsigned long long>(textOf(params, "str").size()));
}

PNewValue StringLib::fillWith(PNewValue& params)
{
    std::string text = textOf(params, "str");
    // Everything before the last filled place is free of "?", so each search
    // can start there and still finds the first "?" of the whole text.
    std::size_t from = 0;
    for (Register& value : params["values"].Vector()) {
        std::size_t mark = text.find('?', from);
        if (mark == std::string::npos)
            break;
        text.replace(mark, 1, static_cast<std::string>(PNewValue(&value)));
        from = mark;
    }
    return plainText(std::move(text));
}

} // namespace qv2core
