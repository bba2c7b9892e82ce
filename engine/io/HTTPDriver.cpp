/*
 * Ties a driver to the HTTP client named in its configuration: enabling looks the client up among
 * the engine's drivers, holds it weakly, switches it on if needed and only then enables the driver
 * itself.
 */
#include "engine/io/HTTPDriver.h"

#include "engine/system/System.h"
#include "engine/value/Error.h"

namespace qv2core {

void HTTPDriver::init(IOCon* config)
{
    if (initDone)
        return;
    Driver::init(config);
    if (!config)
        member("cfg")["httpClient"] = "httpclient";
}

PNewValue HTTPDriver::enable()
{
    std::string wanted = static_cast<std::string>(member("cfg")["httpClient"]);
    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() == V_MAP) {
        Register& map = drivers.Indirect(true);
        for (auto& [key, entry] : *map.data.map) {
            if (key != wanted)
                continue;
            PNewValue found(&entry);
            client = std::dynamic_pointer_cast<HTTPClientT>(found.heldObject());
            break;
        }
    }
    // A failed cast and a client destroyed since both show up here as null; the strong reference
    // keeps the client alive through its enable().
    std::shared_ptr<HTTPClientT> found = client.lock();
    if (!found)
        return errorValue("No HTTP Client found");
    if (!found->getEnabled() && found->enable() != Error::OK)
        return errorValue("Failed to enable http client");
    return Driver::enable();
}

PNewValue HTTPDriver::disable()
{
    return Driver::disable();
}

} // namespace qv2core
