#pragma once

#include <QString>

#include <memory>

namespace ravik {
class DesktopListBox;
class Dictionary;
} // namespace ravik

// The driver list of the selected device and the source of the driver
// palette. Driver names are keys of the device's driver map; they are read
// back only as plain keys, never joined into paths or script.
namespace DriverList {

// Two columns: "Driver installed" (144 pixels) and the check box "En".
void Init(ravik::DesktopListBox& list);

// Rebuilds the rows for the device selected in `devices` from its driver
// map. With `keepSelection` the row index selected before is selected again
// (raising `isSetControl` around it). No selected device, or a driver map
// that is missing or no map, leaves the rows as they are; an entry without
// "driverID" or "cfg" ends the rows there.
void Fill(ravik::DesktopListBox& devices, ravik::DesktopListBox& drivers, bool keepSelection, bool& isSetControl);

// Shows the row's driver of the device as its entry holds it now: the red
// mark of a driver not set to start enabled (else its type's icon) and the
// check box of its running state. NoEntry leaves a row whose entry is no
// map as it is; Incomplete is an entry without "driverID" or "cfg".
enum class RowShown { Shown, NoEntry, Incomplete };
RowShown ShowRow(ravik::DesktopListBox& drivers, int row, QString const& device);

// The driver types the device offers, type name to type id: the local
// engine's driverList(), or the device's mirrored "drvList". True when the
// palette is to be rebuilt from `dictDriverList`; false leaves the palette
// (a local error keeps `dictDriverList`, a missing remote list clears it).
bool Available(QString const& device, std::shared_ptr<ravik::Dictionary>& dictDriverList);

// The driver name the drop dialog offers and passes on: at most ten
// characters.
QString ShortName(QString const& name);

} // namespace DriverList
