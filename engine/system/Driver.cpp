#include "engine/system/Driver.h"

namespace qv2core {

Driver::Driver()
{
    ConstMap& members = CMap();
    members["cfg"] = PNewValue(V_MAP).invalidate();
    members["var"] = PNewValue(V_MAP).invalidate();
}

} // namespace qv2core
