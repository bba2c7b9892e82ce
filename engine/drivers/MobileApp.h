#pragma once

#include "engine/drivers/MQTTDriver.h"

#include <mutex>
#include <string>

namespace qv2core {

// Connects the engine to the user's mobile app through the MQTT gate.
// Scripts publish sensor data, notifications and actions as JSON documents
// on "<user>.mobileApp"; the app sends control data on
// "<user>.mobileApp/control": a JSON object whose text members become var
// entries of the driver. Control data is never compiled: a member whose text
// is ":<name>" also starts the driver's macro of that name, when it has one.
class MobileApp : public MQTTDriver {
public:
    std::string Idf() const override { return "mobileapp"; }
    void init(IOCon* from) override;
    // Error 2 "MQTTGate not found" without a gate.
    PNewValue enable() override;
    PNewValue disable() override;
    // Keeps the payload for the next update (gate thread).
    void dataIncoming(std::string const& topic, std::string const& payload) override;
    // Applies the control data that came since the last update.
    PNewValue update(PNewValue& params) override;

    virtual PNewValue sendSensorData(PNewValue& params);
    virtual PNewValue sendNotification(PNewValue& params);
    virtual PNewValue sendActionToPhone(PNewValue& params);

    std::string const& getPublishTopic() const { return publishTopic; }
    std::string const& getControlTopic() const { return controlTopic; }

    // The three documents (member order as the app reads them).
    static std::string sensorDocument(std::string const& classification1, std::string const& classification2,
                                      std::string const& value, std::string const& user);
    static std::string notificationDocument(std::string const& appName, std::string const& title,
                                            std::string const& message, std::string const& user);
    static std::string actionDocument(std::string const& action, std::string const& parameters,
                                      std::string const& appTitle);

private:
    PNewValue publishDocument(std::string const& document);
    void applyControl(std::string const& text);

    std::string userID;
    std::string publishTopic;
    std::string controlTopic;
    std::mutex pendingLock;
    std::string pendingData;
};

} // namespace qv2core
