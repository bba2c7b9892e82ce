#pragma once

#include "engine/value/PNewValue.h"

namespace qv2core {

// lib.math: number functions for scripts. Every member takes the map of
// named arguments a native call builds and converts each argument to a
// double (random: to a signed integer).
class MathLib {
public:
    // The library map; the argument is not used.
    static PNewValue initMathLib(PNewValue& unused);

    // A uniform integer from min to max, both included, drawn from the
    // engine's generator; bounds given the wrong way round are swapped.
    static PNewValue random(PNewValue& params);
    static PNewValue sqrt(PNewValue& params);
    static PNewValue absolute(PNewValue& params);
    static PNewValue cosine(PNewValue& params);
    static PNewValue invCosine(PNewValue& params);
    static PNewValue sine(PNewValue& params);
    static PNewValue invSine(PNewValue& params);
    static PNewValue tan(PNewValue& params);
    static PNewValue invTan(PNewValue& params);
    // {index, value} of the largest (smallest) argument, or, for a single
    // container argument, of its largest (smallest) element; the first of
    // equal ones. The empty value for one argument that is no container or
    // an empty one.
    static PNewValue maxValue(PNewValue& params);
    static PNewValue minValue(PNewValue& params);
    static PNewValue power(PNewValue& params);
    // radicant to the power 1/degree.
    static PNewValue root(PNewValue& params);
    // ln(value) / ln(base); an error for a negative value.
    static PNewValue logarithm(PNewValue& params);
};

} // namespace qv2core
