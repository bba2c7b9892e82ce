#include "engine/value/BaseSerialize.h"

#include <cstdlib>
#include <iostream>

namespace qv2core {

long long bufCopy(void* destination, void const* source, long long wanted, long long available)
{
    if (wanted <= 0 || available <= 0)
        return 0;
    long long n = wanted < available ? wanted : available;
    std::memcpy(destination, source, static_cast<std::size_t>(n));
    return n;
}

void abortStringViewRead()
{
    std::cerr << "StringView serialize in abort" << std::endl;
    std::abort();
}

} // namespace qv2core
