#include "engine/drivers/MQTTDriver.h"

#include "engine/drivers/MQTTGate2.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"

namespace qv2core {

void MQTTDriver::init(IOCon* from)
{
    bool first = !initDone;
    Driver::init(from);
    if (first && !from)
        member("cfg")["mqttGate"] = DefaultGate;
}

PNewValue MQTTDriver::enable()
{
    PNewValue cfg = member("cfg");
    std::string name = cfg.contains("mqttGate") ? static_cast<std::string>(cfg["mqttGate"]) : DefaultGate;
    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() != V_MAP || !drivers.contains(name))
        return PNewValue(Error::Create(2, "Gate not found"));
    auto found = static_cast<std::shared_ptr<MQTTGate2>>(drivers[name]);
    if (!found)
        return PNewValue(Error::Create(2, name + " is no MQTTGate"));
    gate = found;
    return Driver::enable();
}

PNewValue MQTTDriver::disable()
{
    return Driver::disable();
}

} // namespace qv2core
