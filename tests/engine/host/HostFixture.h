#pragma once

#include "ravik/rvk/PlainHost.h"
#include "tests/support/HostEngine.h"

namespace qvtest {

using HostFixture = HostEngineFixture<rvk::PlainHost>;

} // namespace qvtest
