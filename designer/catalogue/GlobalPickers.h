#pragma once

#include "designer/app/AppGlobals.h"
#include "designer/catalogue/CommandsMenu.h"
#include "designer/catalogue/MapAddress.h"
#include "designer/catalogue/ValuePickers.h"
#include "designer/core/Globals.h"

// The pickers as the windows call them: on the application's global value
// tree and with the local device's key as it reads at the moment of the
// call (both change with a user switch).
namespace Globals {

inline std::shared_ptr<ravik::DesktopMenuItem> Menu_Devices()
{
    return Menu_Devices(qvGlobals);
}

inline std::shared_ptr<ravik::DesktopMenuItem> Menu_Drivers(QString const& device)
{
    return Menu_Drivers(qvGlobals, device);
}

inline std::shared_ptr<ravik::DesktopMenuItem> Menu_DriverValues(QString const& device, QString const& driver)
{
    return Menu_DriverValues(qvGlobals, device, driver);
}

inline void Combo_Devices(ravik::DesktopComboBox& box)
{
    Combo_Devices(box, qvGlobals);
}

inline void Combo_Drivers(ravik::DesktopComboBox& box, QString const& device, QString const& typeFilter)
{
    Combo_Drivers(box, qvGlobals, device, typeFilter);
}

inline std::shared_ptr<ravik::Dictionary> GetDict_Drivers(QString const& device, QString const& driver)
{
    return GetDict_Drivers(qvGlobals, deviceDefault(), device, driver);
}

inline std::shared_ptr<ravik::Dictionary> GetDict_DeviceReceiver(QString const& device)
{
    return GetDict_DeviceReceiver(qvGlobals, deviceDefault(), device);
}

inline std::shared_ptr<ravik::DesktopMenuItem> Menu_CommandsAvailable(std::shared_ptr<ravik::DesktopMenuItem> const& menu,
                                                                      QString const& device, QString const& driver)
{
    return Menu_CommandsAvailable(menu, qvGlobals, deviceDefault(), device, driver);
}

inline QString Get_MapURL(QString const& device, QString const& driver, int width, int height)
{
    return Get_MapURL(qvGlobals, device, driver, width, height);
}

} // namespace Globals
