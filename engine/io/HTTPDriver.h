#pragma once

#include "engine/io/HTTPClientT.h"
#include "engine/system/Driver.h"

#include <memory>

namespace qv2core {

// Base of drivers that reach web services through an HTTP client driver of
// the same engine, named by ":cfg.httpClient". Enabling finds the client
// (and enables it when it is off); subclasses lock `client` anew for every
// request, since the client driver may be removed at any time.
//
// Driver is a virtual base so that a class that also uses the MQTT gate
// holds one driver part.
class HTTPDriver : public virtual Driver {
public:
    void init(IOCon* config) override;
    PNewValue enable() override;
    PNewValue disable() override;

protected:
    std::weak_ptr<HTTPClientT> client;
};

} // namespace qv2core
