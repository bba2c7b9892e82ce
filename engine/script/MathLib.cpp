#include "engine/script/MathLib.h"

#include "engine/script/NativeLibrary.h"
#include "engine/script/ScriptGlobals.h"
#include "engine/value/Error.h"

#include <cmath>
#include <iterator>
#include <random>
#include <utility>

namespace qv2core {
namespace {

double number(PNewValue& params, char const* name)
{
    // The parameter map of a native call: the entry is read where it stands.
    if (params.kind() == K_MAP) {
        auto found = params.data.map->find(std::string_view(name));
        if (found != params.data.map->end())
            return static_cast<double>(PNewValue(&found->second));
    }
    return static_cast<double>(params[name]);
}

// The ordering of values in scripts: references followed and shared objects
// entered on both sides.
bool valueLess(Register& left, Register& right)
{
    return PNewValue(&left) < PNewValue(&right);
}

Register& elementOf(Register& element) { return element; }
template <class Key>
Register& elementOf(std::pair<Key const, Register>& entry)
{
    return entry.second;
}

// Where an element stands: its key as a text in a map, its position counted
// from 0 in an array or list.
template <class Sequence>
PNewValue indexOf(Sequence& elements, typename Sequence::iterator found)
{
    return PNewValue(static_cast<long long>(std::distance(elements.begin(), found)));
}
PNewValue indexOf(StrMap&, StrMap::iterator found) { return plainText(found->first); }
PNewValue indexOf(ConstMap&, ConstMap::iterator found) { return plainText(std::string(found->first)); }

// {index, value} of the first largest (smallest) element; the empty value
// for an empty container.
template <class Container>
PNewValue extremeOf(Container& elements, bool largest)
{
    if (elements.empty())
        return PNewValue();
    auto best = elements.begin();
    for (auto it = std::next(best); it != elements.end(); ++it) {
        Register& candidate = elementOf(*it);
        Register& current = elementOf(*best);
        if (largest ? valueLess(current, candidate) : valueLess(candidate, current))
            best = it;
    }
    PNewValue result(V_MAP);
    StrMap& entries = result.SMap();
    entries["index"] = indexOf(elements, best).invalidate();
    entries["value"] = PNewValue(&elementOf(*best)).clone().invalidate();
    return result;
}

PNewValue extremeValue(PNewValue& params, bool largest)
{
    Register& values = params["values"].Indirect(false);
    if (values.kind() != K_ARRAY)
        return PNewValue();
    RegVector& arguments = *values.data.array;
    if (arguments.size() != 1)
        return extremeOf(arguments, largest);
    Register& only = resolveRegister(arguments.front(), false);
    switch (only.kind()) {
    case K_MAP: return extremeOf(*only.data.map, largest);
    case K_CMAP: return extremeOf(*only.data.cmap, largest);
    case K_ARRAY: return extremeOf(*only.data.array, largest);
    case K_LIST: return extremeOf(*only.data.list, largest);
    default: return PNewValue();
    }
}

} // namespace

PNewValue MathLib::initMathLib(PNewValue&)
{
    return makeNativeLibrary({
        {"random", &MathLib::random, "min,max"},
        {"sqrt", &MathLib::sqrt, "number", [](double v) { return std::sqrt(v); }},
        {"abs", &MathLib::absolute, "number", [](double v) { return std::fabs(v); }},
        {"cos", &MathLib::cosine, "number", [](double v) { return std::cos(v); }},
        {"acos", &MathLib::invCosine, "number", [](double v) { return std::acos(v); }},
        {"sin", &MathLib::sine, "number", [](double v) { return std::sin(v); }},
        {"asin", &MathLib::invSine, "number", [](double v) { return std::asin(v); }},
        {"tan", &MathLib::tan, "number", [](double v) { return std::tan(v); }},
        {"atan", &MathLib::invTan, "number", [](double v) { return std::atan(v); }},
        {"max", &MathLib::maxValue, "values..."},
        {"min", &MathLib::minValue, "values..."},
        {"pow", &MathLib::power, "base,exponent"},
        {"root", &MathLib::root, "radicant,degree"},
        {"log", &MathLib::logarithm, "value,base"},
    });
}

PNewValue MathLib::random(PNewValue& params)
{
    long long low = static_cast<long long>(params["min"]);
    long long high = static_cast<long long>(params["max"]);
    if (low > high)
        std::swap(low, high);
    return PNewValue(std::uniform_int_distribution<long long>(low, high)(ScriptGlobals::generator));
}

PNewValue MathLib::sqrt(PNewValue& params) { return PNewValue(std::sqrt(number(params, "number"))); }
PNewValue MathLib::absolute(PNewValue& params) { return PNewValue(std::fabs(number(params, "number"))); }
PNewValue MathLib::cosine(PNewValue& params) { return PNewValue(std::cos(number(params, "number"))); }
PNewValue MathLib::invCosine(PNewValue& params) { return PNewValue(std::acos(number(params, "number"))); }
PNewValue MathLib::sine(PNewValue& params) { return PNewValue(std::sin(number(params, "number"))); }
PNewValue MathLib::invSine(PNewValue& params) { return PNewValue(std::asin(number(params, "number"))); }
PNewValue MathLib::tan(PNewValue& params) { return PNewValue(std::tan(number(params, "number"))); }
PNewValue MathLib::invTan(PNewValue& params) { return PNewValue(std::atan(number(params, "number"))); }
PNewValue MathLib::maxValue(PNewValue& params) { return extremeValue(params, true); }
PNewValue MathLib::minValue(PNewValue& params) { return extremeValue(params, false); }

PNewValue MathLib::power(PNewValue& params)
{
    return PNewValue(std::pow(number(params, "base"), number(params, "exponent")));
}

PNewValue MathLib::root(PNewValue& params)
{
    return PNewValue(std::pow(number(params, "radicant"), 1.0 / number(params, "degree")));
}

PNewValue MathLib::logarithm(PNewValue& params)
{
    double value = number(params, "value");
    if (value < 0)
        return errorValue("only supported for positive numbers");
    return PNewValue(std::log(value) / std::log(number(params, "base")));
}

} // namespace qv2core
