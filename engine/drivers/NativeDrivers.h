#pragma once

// Stand-ins for the engine's native driver and gate classes, so that their
// class UIDs are registered and their objects read and write their bodies
// (the value form of their map, like every driver). Each is replaced by the
// real class when its driver is built.

#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/MobileApp.h"
#include "engine/drivers/devices/NukiWifi.h"
#include "engine/drivers/devices/Onvif.h"
#include "engine/drivers/devices/ShellyBulb.h"
#include "engine/drivers/devices/Tasmota.h"
#include "engine/system/Driver.h"

namespace qv2core {

class QVCloud : public Driver {
public:
    std::string Idf() const override { return "cloud"; }
};

class Whatsapp : public Driver {
public:
    std::string Idf() const override { return "whatsapp"; }
};

class SMTPClient : public Driver {
public:
    std::string Idf() const override { return "smtpclient"; }
};

} // namespace qv2core
