#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Variant.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace ravik {
class DesktopListBox;
class Picture;
} // namespace ravik

// The device list: the local device, then one row per device of the
// engine's device mirror "dev". Device keys come from the network: they are
// shown as text and read back only as plain keys of the mirror.
namespace DeviceList {

// One column headed "Devices".
void Init(ravik::DesktopListBox& list);

// Adds the local device's row. Every row's tooltip holds its whole device
// key, which a narrow list cuts when it draws it.
void AddLocalRow(ravik::DesktopListBox& list);

// Rebuilds the rows from the mirror, keeping the selected device (by its
// key). `isSetControl` is raised for the whole refill, so the selection
// handlers ignore it. A failure is shown in a message box and ends the
// refill with the rows made so far. True when the refill went through to
// the end (the status line is then refreshed by the caller).
bool Fill(ravik::DesktopListBox& list, bool& isSetControl);

// Whether a device of that OS version is older than the firmware image:
// only the third dotted field counts; no image version marks nothing.
bool IsOutdated(QString const& deviceVersion, QString const& imageVersion);

// The row picture of a remote device by its environment, with the
// outdated mark and, when given, the restart count drawn on ESP32-class
// rows.
std::shared_ptr<ravik::Picture> RowImage(QString const& env, bool outdated, std::optional<long long> starts);

// The text colour of a row by its tag: red for a device started in
// protected mode, black for one started normally, none (the list's own
// colour) for the local device and devices that report no level.
std::optional<ravik::Color> TextColour(ravik::Variant const& rowTag);

// The OTA progress bar of a cell whose tag is a percentage: red below 99,
// white from 99 on; none for a cell without a tag.
struct ProgressBar {
    QRectF rect;
    ravik::Color colour;
};
std::optional<ProgressBar> Progress(ravik::Variant const& cellTag, int listWidth, int rowHeight);

// The device key of a row tag (":dev.<key>"); empty for the local row.
QString KeyOfTag(ravik::Variant const& rowTag);

// What the list says while it holds the local device alone: devices join
// when they share the desktop's user name, which it names.
QString NoDevicesHint(QString const& user);

} // namespace DeviceList
