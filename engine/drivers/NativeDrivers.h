#pragma once

// Stand-ins for the engine's native driver and gate classes, so that their
// class UIDs are registered and their objects read and write their bodies
// (the value form of their map, like every driver). Each is replaced by the
// real class when its driver is built.

#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/MobileApp.h"
#include "engine/drivers/services/QVCloud.h"
#include "engine/drivers/services/SMTPClient.h"
#include "engine/drivers/services/Whatsapp.h"
#include "engine/system/Driver.h"

namespace qv2core {

class Tasmota : public Driver {
public:
    std::string Idf() const override { return "tasmota"; }
};

class ShellyBulb : public Driver {
public:
    std::string Idf() const override { return "shellybulb"; }
};

class Onvif : public Driver {
public:
    std::string Idf() const override { return "onvif"; }
};

class NukiWifi : public Driver {
public:
    std::string Idf() const override { return "nukiweb"; }
};

} // namespace qv2core
