#pragma once

// The engine's native driver and gate classes, gathered for the registration
// of their class UIDs.

#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/MobileApp.h"
#include "engine/drivers/devices/NukiWifi.h"
#include "engine/drivers/devices/Onvif.h"
#include "engine/drivers/devices/ShellyBulb.h"
#include "engine/drivers/devices/Tasmota.h"
#include "engine/drivers/services/QVCloud.h"
#include "engine/drivers/services/SMTPClient.h"
#include "engine/drivers/services/Whatsapp.h"
#include "engine/system/Driver.h"
