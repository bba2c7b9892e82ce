#pragma once

namespace qv2core {

// Makes the C library keep the memory of large freed buffers for the next
// ones. Each object that crosses a gate leaves buffers of its own size
// behind (its texts and their copies, up to MaxWireObjectBytes each); by
// default the library returns buffers that large to the system as soon as
// they are freed, so the next object's buffers are fresh pages again, each
// one faulted in and cleared by the kernel. With 1 MiB payloads that took
// more time than the rest of the transfer. Takes effect once per process.
void keepFreedTransferMemory();

} // namespace qv2core
