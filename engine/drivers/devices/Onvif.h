#pragma once

#include "engine/io/HTTPDriver.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv2core {

struct XmlElement;

// Pan, tilt and zoom of a network camera over ONVIF SOAP 1.2. The first
// GetProfiles request learns the profile token and the velocity limits;
// every script command is one ContinuousMove. Each request carries a fresh
// WS-Security UsernameToken with a password digest, so no nonce is sent
// twice. The password has no default: nothing is sent until it is set.
class Onvif : public HTTPDriver {
public:
    enum Direction : int { PanLeft = 0, PanRight, TiltUp, TiltDown, ZoomIn, ZoomOut, Stop };

    static constexpr char const* DefaultAddress = "192.168.1.108";
    static constexpr char const* ServicePath = "/onvif/device_service";
    static constexpr char const* FallbackToken = "MainStreamProfileToken";

    std::string Idf() const override { return "onvif"; }
    void init(IOCon* config) override;
    PNewValue enable() override;
    PNewValue disable() override;
    PNewValue update(PNewValue& params) override;

    // Script methods: Error::OK when the camera took the request, else the
    // reason as an error value.
    virtual PNewValue panLeft(PNewValue& params);
    virtual PNewValue panRight(PNewValue& params);
    virtual PNewValue tiltUp(PNewValue& params);
    virtual PNewValue tiltDown(PNewValue& params);
    virtual PNewValue zoomIn(PNewValue& params);
    virtual PNewValue zoomOut(PNewValue& params);
    virtual PNewValue stopMovement(PNewValue& params);

    // A fresh nonce, creation time and password digest.
    void encodePassword();
    // The whole envelope around `body` with the current UsernameToken.
    std::string envelope(std::string const& body) const;
    // The ContinuousMove envelope for `direction`.
    std::string getBodyXML(int direction) const;
    // Reads the token of the first profile and the limits from a
    // GetProfiles reply; true when it was one.
    bool sortOutXML(std::string_view text);

    // The UsernameToken digest: Base64(SHA-1(nonce bytes + created + password)).
    static std::string passwordDigestOf(std::string const& nonceBytes, std::string const& created,
                                        std::string const& password);

    std::string const& getProfileToken() const { return profileToken; }
    std::string const& getNonce() const { return nonce; }
    std::string const& getCreated() const { return created; }
    std::string const& getPasswordDigest() const { return passwordDigest; }
    float limit(int index) const { return limits[index]; }

private:
    // Learns the token when it is still unknown; an error value when the
    // request could not be sent for want of a password.
    PNewValue ensureProfile();
    // GetProfiles; Error::OK when the request went out.
    PNewValue getMetadata();
    PNewValue moveCamera(int direction);
    PNewValue cameraZoom(int direction);
    PNewValue post(std::string const& body, std::string* answer);
    void readLimits(XmlElement const& limitsElement, std::string_view range, int first, int count);

    std::string ipAddress;
    std::uint16_t port = 0;
    std::string userName;
    std::string password;
    std::string profileToken;
    std::string passwordDigest;
    std::string nonce;
    std::string created;
    std::string URL;
    // xMin, xMax, yMin, yMax, zoomMin, zoomMax
    float limits[6] = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
};

} // namespace qv2core
