#include "designer/leddesign/SetLedsTree.h"

#include "engine/script/CallBlock.h"
#include "ravik/core/Dictionary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LedScripts {
namespace {

// The LED numbers of `leds` ("3,17,200") after the colour and flag already
// in `arguments`; false for anything but decimal numbers joined by ",".
bool appendLeds(QString const& leds, std::vector<long long>& arguments)
{
    qsizetype const end = leds.size();
    QChar const* const text = leds.constData();
    qsizetype at = 0;
    while (true) {
        bool const negative = at < end && text[at] == QLatin1Char('-');
        if (negative)
            ++at;
        qsizetype const digitsStart = at;
        long long value = 0;
        while (at < end && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9')) {
            // More digits than a plain call's argument takes: the text says
            // what such a number is.
            if (at - digitsStart == 18)
                return false;
            value = value * 10 + (text[at].unicode() - '0');
            ++at;
        }
        if (at == digitsStart)
            return false;
        arguments.push_back(negative ? -value : value);
        if (at == end)
            return true;
        if (text[at] != QLatin1Char(','))
            return false;
        ++at;
    }
}

std::string firstStatement(std::string const& path, std::vector<long long> const& arguments)
{
    std::string text = "me.result = " + path + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(arguments[i]);
    }
    text += ')';
    return text;
}

} // namespace

qv2core::PNewValue SetLedsTree(QString const& driver, ravik::Dictionary const& changes)
{
    if (changes.KeyCount() == 0)
        return {};
    std::vector<ravik::Variant> const keys = changes.Keys();
    std::vector<ravik::Variant> const values = changes.Values();
    std::string const path = "drv." + driver.toStdString() + ".setLeds";
    if (!qv2core::CallBlock::isPlainCallPath(path))
        return {};
    qv2core::CallBlock block;
    std::vector<long long> arguments;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::uint32_t const c = keys[i].ColorValue().Value();
        // The colour's channels and the flag, written in place.
        arguments.resize(4);
        arguments[0] = (c >> 16) & 255;
        arguments[1] = (c >> 8) & 255;
        arguments[2] = c & 255;
        arguments[3] = i + 1 == keys.size() ? 1 : 0;
        if (!appendLeds(values[i].StringValue(), arguments))
            return {};
        // The first call gives the handler's result.
        bool const added = i == 0 ? block.statement(firstStatement(path, arguments)) : block.call(path, arguments);
        if (!added)
            return {};
    }
    return block.take();
}

} // namespace LedScripts
