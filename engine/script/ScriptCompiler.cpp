#include "engine/script/IString2.h"
#include "engine/value/PNewValue.h"

namespace qv2core {

PNewValue interpretScript(std::string const& source)
{
    IString2 root(source, true);
    return root.interpret(nullptr);
}

} // namespace qv2core
