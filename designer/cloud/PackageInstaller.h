#pragma once

#include "designer/cloud/ZipArchive.h"
#include "ravik/core/Dictionary.h"

#include <memory>

namespace Globals {

// Installs the downloaded file of one download entry. Only a device OS
// package (a zip of kind "os") is installed: it is unpacked into a private
// working folder, a new OS folder is built beside the old one from its
// "Devices" and its esptool, the old one is zipped into "OS Archive" under
// the replaced version and the new one takes its place; then the package's
// documents are merged into the user's folders. A failure is shown in a
// message box and leaves the OS folder as it was; false then.
bool Download_FilesSave(std::shared_ptr<ravik::Dictionary> const& entry);

// What an OS package may unpack to; tests lower it.
inline ZipArchive::Limits PackageLimits;

} // namespace Globals
