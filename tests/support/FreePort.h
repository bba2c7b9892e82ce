#pragma once

namespace qvtest {

// A TCP port on 127.0.0.1 that nothing is bound to and that no other test
// process of this machine is handed while this process lives, for a server
// that a test starts and binds later.
//
// The port comes from below the kernel's range of ephemeral ports, so that
// no connecting socket is given it meanwhile, and a lock file held until the
// process ends keeps the other test processes (ctest runs many at once) from
// choosing it too. Throws std::runtime_error when no port is left.
unsigned freeLoopbackPort();

} // namespace qvtest
