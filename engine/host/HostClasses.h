#pragma once

// The engine classes of the host binding, registered under their class UIDs
// with the engine's own classes (registerLib): RavikObject 256, RavikProperty
// 257, RavikMethod 258 (HostObjects.h), the host system RavikSystem 4096
// (RavikSystem.h), the USB gate RavikUSBGate 4097 (RavikUSBGate.h), the
// host HTTP client RavikHTTPClient 8190 (RavikHTTPClient.h) and the driver
// written in host code RavikDriver 8191 (RavikDriver.h).

#include "engine/host/HostObjects.h"
#include "engine/host/RavikDriver.h"
#include "engine/host/RavikHTTPClient.h"
#include "engine/host/RavikSystem.h"
#include "engine/host/RavikUSBGate.h"
#include "engine/system/Driver.h"
