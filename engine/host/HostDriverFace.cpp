#include "engine/host/HostDriverFace.h"

#include "engine/system/Driver.h"
#include "engine/value/Error.h"

namespace qv2core::RI20 {

std::shared_ptr<qv2core::Driver> HostDriverFace::engineDriver() const
{
    if (auto owned = std::dynamic_pointer_cast<qv2core::Driver>(classData))
        return owned;
    return driverRef.lock();
}

void HostDriverFace::attachTo(std::shared_ptr<qv2core::Driver> const& driver)
{
    classData.reset();
    driverRef = driver;
}

std::shared_ptr<Driver> HostDriverFace::getDriver()
{
    std::shared_ptr<qv2core::Driver> driver = engineDriver();
    return driver ? std::make_shared<Driver>(std::static_pointer_cast<IOObject>(driver)) : nullptr;
}

void HostDriverFace::Init(std::shared_ptr<Driver> const&) {}

namespace {

std::shared_ptr<Value> resultValue(PNewValue const& result)
{
    auto value = std::make_shared<Value>();
    value->value() = result;
    return value;
}

} // namespace

std::shared_ptr<Value> HostDriverFace::Enable(bool fromPlugin)
{
    if (fromPlugin)
        return resultValue(Error::OK);
    std::shared_ptr<qv2core::Driver> driver = engineDriver();
    return resultValue(driver ? driver->enable() : errorValue("No driver"));
}

std::shared_ptr<Value> HostDriverFace::Disable(bool fromPlugin)
{
    if (fromPlugin)
        return resultValue(Error::OK);
    std::shared_ptr<qv2core::Driver> driver = engineDriver();
    return resultValue(driver ? driver->disable() : errorValue("No driver"));
}

std::shared_ptr<Value> HostDriverFace::Update(bool fromPlugin)
{
    if (fromPlugin)
        return resultValue(Error::OK);
    auto result = std::make_shared<Value>();
    std::shared_ptr<qv2core::Driver> driver = engineDriver();
    // The name becomes script text: only a plain driver name may.
    if (!driver || !driver->getEnabled() || !qv2core::Driver::isItemName(driver->getName()))
        return result;
    PNewValue code(":drv." + driver->getName() + ".update()");
    code = code.toExecCode(nullptr, false);
    PNewValue arguments(V_LIST);
    arguments.push_back(PNewValue(driver));
    code.execute(false, PNewValue(), arguments);
    return result;
}

} // namespace qv2core::RI20
