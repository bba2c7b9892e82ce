#include "engine/drivers/devices/Onvif.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/devices/DeviceLink.h"
#include "engine/drivers/devices/SHA12.h"
#include "engine/drivers/devices/XmlReader.h"
#include "engine/system/SecureRandom.h"
#include "engine/value/Base64.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace qv2core {

namespace {

std::string onvifCreatedNow()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return text;
}

std::string onvifNumber(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// The element's text as a number, when all of it reads as one.
bool onvifReadFloat(XmlElement const* element, float& out)
{
    if (!element || element->text.empty())
        return false;
    try {
        std::size_t used = 0;
        float value = std::stof(element->text, &used);
        while (used < element->text.size() && (element->text[used] == ' ' || element->text[used] == '\n' ||
                                                element->text[used] == '\r' || element->text[used] == '\t'))
            ++used;
        if (used != element->text.size())
            return false;
        out = value;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void Onvif::init(IOCon* config)
{
    bool first = !initDone;
    HTTPDriver::init(config);
    if (!first)
        return;
    if (!config) {
        PNewValue cfg = member("cfg");
        cfg["ipAddress"] = DefaultAddress;
        cfg["port"] = 8080;
        cfg["userName"] = "admin";
        cfg["password"] = "";
    }
    auto me = std::dynamic_pointer_cast<Onvif>(self());
    using F = ObjFunction2<Onvif>;
    F::Create(&Onvif::panLeft, me, "", "panLeft");
    F::Create(&Onvif::panRight, me, "", "panRight");
    F::Create(&Onvif::tiltUp, me, "", "tiltUp");
    F::Create(&Onvif::tiltDown, me, "", "tiltDown");
    F::Create(&Onvif::zoomIn, me, "", "zoomIn");
    F::Create(&Onvif::zoomOut, me, "", "zoomOut");
    F::Create(&Onvif::stopMovement, me, "", "stopMovement");
}

PNewValue Onvif::enable()
{
    PNewValue cfg = member("cfg");
    port = devicelink::portSetting(cfg["port"], 8080);
    userName = static_cast<std::string>(cfg["userName"]);
    password = secretSetting("password");
    ipAddress = static_cast<std::string>(cfg["ipAddress"]);
    HTTPDriver::enable();
    URL = ipAddress + ServicePath;
    ensureProfile();
    return Error::OK;
}

PNewValue Onvif::disable()
{
    return HTTPDriver::disable();
}

PNewValue Onvif::update(PNewValue& params)
{
    return Driver::update(params);
}

std::string Onvif::passwordDigestOf(std::string const& nonceBytes, std::string const& created,
                                    std::string const& password)
{
    SHA12 sha;
    sha.update(nonceBytes + created + password);
    std::string hex = sha.final();
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return base64_encode(bytes);
}

void Onvif::encodePassword()
{
    unsigned char raw[16];
    SecureRandom::fill(raw, sizeof raw);
    std::string nonceBytes(reinterpret_cast<char const*>(raw), sizeof raw);
    nonce = base64_encode(nonceBytes);
    created = onvifCreatedNow();
    passwordDigest = passwordDigestOf(nonceBytes, created, password);
}

std::string Onvif::envelope(std::string const& body) const
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>"
           "<Security s:mustUnderstand=\"1\" "
           "xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">"
           "<UsernameToken><Username>" +
           xmlEscape(userName) +
           "</Username><Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           xmlEscape(passwordDigest) +
           "</Password><Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
           xmlEscape(nonce) +
           "</Nonce><Created "
           "xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">" +
           xmlEscape(created) +
           "</Created></UsernameToken></Security></s:Header><s:Body "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">" +
           body + "</s:Body></s:Envelope>";
}

std::string Onvif::getBodyXML(int direction) const
{
    float x = 0, y = 0, zoom = 0;
    switch (direction) {
    case PanLeft: x = limits[0]; break;
    case PanRight: x = limits[1]; break;
    case TiltUp: y = limits[3]; break;
    case TiltDown: y = limits[2]; break;
    case ZoomIn: zoom = limits[5]; break;
    case ZoomOut: zoom = limits[4]; break;
    default: break;
    }
    return envelope("<ContinuousMove xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>" +
                    xmlEscape(profileToken) +
                    "</ProfileToken><Velocity><PanTilt x=\"" + onvifNumber(x) + "\" y=\"" + onvifNumber(y) +
                    "\" xmlns=\"http://www.onvif.org/ver10/schema\"/><Zoom x=\"" + onvifNumber(zoom) +
                    "\" xmlns=\"http://www.onvif.org/ver10/schema\"/></Velocity></ContinuousMove>");
}

PNewValue Onvif::post(std::string const& body, std::string* answer)
{
    if (password.empty())
        return errorValue("Camera password not set");
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http)
        return errorValue("HTTPClient not found");
    devicelink::Reply reply =
        devicelink::exchange(*http, HTTPClientT::Post, URL, port, PNewValue(), body, "text/xml");
    debugLine(reply.body);
    if (answer)
        *answer = std::move(reply.body);
    return reply.outcome;
}

PNewValue Onvif::getMetadata()
{
    encodePassword();
    std::string answer;
    PNewValue sent = post(envelope("<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>"), &answer);
    // A refused request (a SOAP fault) still went out; its reply is no
    // GetProfiles answer and leaves the limits as they are.
    sortOutXML(answer);
    return sent;
}

PNewValue Onvif::ensureProfile()
{
    if (!profileToken.empty())
        return Error::OK;
    // Without a password no attempt is made, so the token is learned once
    // the password is set.
    if (password.empty())
        return errorValue("Camera password not set");
    getMetadata();
    if (profileToken.empty())
        profileToken = FallbackToken;
    return Error::OK;
}

void Onvif::readLimits(XmlElement const& limitsElement, std::string_view range, int first, int count)
{
    XmlElement const* outer = limitsElement.child("Range");
    XmlElement const* axes = outer ? outer : &limitsElement;
    static constexpr std::string_view yAxis = "YRange";
    float read[4];
    for (int axis = 0; axis * 2 < count; ++axis) {
        XmlElement const* bounds = axes->child(axis == 0 ? range : yAxis);
        if (!bounds || !onvifReadFloat(bounds->child("Min"), read[axis * 2]) ||
            !onvifReadFloat(bounds->child("Max"), read[axis * 2 + 1]))
            return;
    }
    for (int i = 0; i < count; ++i)
        limits[first + i] = read[i];
}

bool Onvif::sortOutXML(std::string_view text)
{
    std::unique_ptr<XmlElement> root = XmlReader::parse(text);
    XmlElement const* response = root ? root->find("GetProfilesResponse") : nullptr;
    if (!response)
        return false;
    if (XmlElement const* profile = response->child("Profiles"))
        if (std::string const* token = profile->attribute("token"); token && !token->empty() && token->size() <= 64)
            profileToken = *token;
    if (XmlElement const* panTilt = response->find("PanTiltLimits"))
        readLimits(*panTilt, "XRange", 0, 4);
    if (XmlElement const* zoom = response->find("ZoomLimits"))
        readLimits(*zoom, "XRange", 4, 2);
    return true;
}

PNewValue Onvif::moveCamera(int direction)
{
    PNewValue profile = ensureProfile();
    if (profile != Error::OK)
        return profile;
    return cameraZoom(direction);
}

PNewValue Onvif::cameraZoom(int direction)
{
    if (password.empty())
        return errorValue("Camera password not set");
    encodePassword();
    return post(getBodyXML(direction), nullptr);
}

PNewValue Onvif::panLeft(PNewValue&) { return moveCamera(PanLeft); }
PNewValue Onvif::panRight(PNewValue&) { return moveCamera(PanRight); }
PNewValue Onvif::tiltUp(PNewValue&) { return moveCamera(TiltUp); }
PNewValue Onvif::tiltDown(PNewValue&) { return moveCamera(TiltDown); }
PNewValue Onvif::zoomIn(PNewValue&) { return cameraZoom(ZoomIn); }
PNewValue Onvif::zoomOut(PNewValue&) { return cameraZoom(ZoomOut); }
PNewValue Onvif::stopMovement(PNewValue&) { return moveCamera(Stop); }

} // namespace qv2core
