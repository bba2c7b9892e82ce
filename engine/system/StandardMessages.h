#pragma once

#include "engine/value/PNewValue.h"

namespace qv2core {

// The standard system messages: nine request templates with which an engine
// asks another to report itself ("ScanDevices"), hand over a driver's
// configuration ("GetConfig"), driver values ("Read", "ReadAll") or its
// stored messages ("GetHomeMsg"), back up or restore its file-system image
// ("BackUp", "Restore"), or remove or rename a driver ("DriverRemove",
// "DriverRename"). Each carries the scripts that do the work on both ends;
// their texts are a contract with every device engine.
//
// A new map on every call, each entry a share of its message, so that
// changes made through the map reach the message.
PNewValue createSMSG();

} // namespace qv2core
