#include "engine/system/TransferMemory.h"

#include "engine/value/GateWire.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv2core {

void keepFreedTransferMemory()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // Buffers up to twice the largest object come from the heap, not
        // from mappings of their own (32 MiB is the most the library
        // allows), and the heap keeps up to twice that unused before it
        // shrinks.
        constexpr int HeapBufferLimit = static_cast<int>(2 * MaxWireObjectBytes);
        mallopt(M_MMAP_THRESHOLD, HeapBufferLimit);
        mallopt(M_TRIM_THRESHOLD, 2 * HeapBufferLimit);
    });
#endif
}

} // namespace qv2core
