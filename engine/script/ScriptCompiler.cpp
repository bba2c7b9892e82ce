#include "engine/script/Error.h"
#include "engine/value/PNewValue.h"

namespace qv2core {

// Script texts compile only once the compiler is part of the engine; until
// then a ":" text yields an error value instead of code.
PNewValue interpretScript(std::string const&)
{
    return errorValue("script compiler not available");
}

} // namespace qv2core
