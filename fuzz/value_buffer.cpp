// Reads arbitrary bytes as an object in the buffer form (class UID, then the
// body) and checks that the readers and writers agree (ObjectRoundTrip.h).
#include "engine/assembly/RegisterLib.h"

#include "fuzz/ObjectRoundTrip.h"

using namespace qv2core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    qvfuzz::roundTrip(data, size);
    return 0;
}
