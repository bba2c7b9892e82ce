#pragma once

#include "engine/io/HTTPDriver.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

// Smart locks of an account of the lock maker's web service, over HTTPS
// with the user's API token (cfg.token, empty until the user sets it;
// nothing is sent without it). The lock list is read and published as
// var.<name>.nukiId/state/batteryChargeState/batteryCritical; lock and
// unlock act on a lock by its published name.
//
// List reads that update starts run on a thread of their own, so the pump
// never waits for the service; after enable that thread tries again every
// retry interval until a list has been read. Its result is taken over by
// the next update, which it asks for.
class NukiWifi : public HTTPDriver {
public:
    static constexpr char const* DefaultHost = "api.nuki.io";

    struct Devices {
        std::string name;
        std::string nukiId;
        bool batteryCritical = false;
        std::uint8_t batteryChargeState = 0;
        std::uint8_t state = 0;
    };

    ~NukiWifi() override;

    std::string Idf() const override { return "nukiweb"; }
    void init(IOCon* config) override;
    PNewValue enable() override;
    PNewValue disable() override;
    PNewValue update(PNewValue& params) override;

    // Script methods.
    virtual PNewValue getLockState(PNewValue& params);
    virtual PNewValue LockDoor(PNewValue& params);
    virtual PNewValue UnlockDoor(PNewValue& params);

    // The locks of a list answer (a JSON array of lock objects), in order;
    // nothing when the text is no such array. Locks without a usable
    // identifier or name are left out.
    static std::optional<std::vector<Devices>> parseLockList(std::string_view text);
    // Letters and digits of `name`, nothing else.
    static std::string filteredName(std::string_view name);

    static constexpr std::size_t MaxLocks = 256;

    void setRetryIntervalMs(unsigned ms) { retryMs = ms; }
    std::vector<Devices> const& devices() const { return deviceList; }

private:
    struct Endpoint {
        std::string host;
        std::uint16_t port = 443;
        std::string token;
    };
    struct ListRead {
        PNewValue outcome; // Error::OK, false, or an error value
        std::vector<Devices> locks;
    };

    static ListRead readList(HTTPClientT& http, Endpoint const& endpoint);
    Endpoint endpoint() const;
    PNewValue lockAction(PNewValue& params, int action);
    void startReading(std::shared_ptr<HTTPClientT> const& http, bool retry);
    void stopReading();
    void publish();

    std::string token;
    bool listLoaded = false;
    bool newDeviceData = false;
    std::vector<Devices> deviceList;

    // Shared with the reading thread, which the driver never waits for: a
    // stopped reader finishes its request on its own and is forgotten.
    struct Reader {
        std::mutex lock;
        std::condition_variable signal;
        bool busy = true;
        bool stop = false;
        std::optional<std::vector<Devices>> result;
    };
    std::shared_ptr<Reader> reader;
    unsigned retryMs = 10000;
};

} // namespace qv2core
