// The camera driver against a SOAP camera fake that checks every request's
// WS-Security digest itself.
#include "engine/drivers/devices/Onvif.h"
#include "engine/drivers/devices/SHA12.h"
#include "engine/drivers/devices/XmlReader.h"
#include "engine/value/Base64.h"
#include "tests/engine/drivers/devices/DeviceFakes.h"
#include "tests/support/ResultText.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

// What the fake camera read from one request.
struct CameraCall {
    std::string operation;
    std::string user;
    std::string nonce;
    std::string created;
    std::string digest;
    bool digestOk = false;
    // The token and the three values below are filled for a ContinuousMove and stay empty for
    // other requests.
    std::string token;
    // Kept as text, so the tests also compare how the driver formats its numbers.
    std::string x, y, zoom;
};

std::string cameraText(XmlElement const* root, char const* name)
{
    XmlElement const* found = root ? root->find(name) : nullptr;
    return found ? found->text : "<none>";
}

class FakeCamera {
public:
    // password is what the fake expects in the digest, and profiles is its whole answer to
    // GetProfiles.
    explicit FakeCamera(std::string password, std::string profiles = defaultProfiles())
        : password(std::move(password)), profiles(std::move(profiles)),
          service([this](FakeRequest const& request) { return answer(request); })
    {
    }

    // Pan reaches 0.5, tilt 0.25 and zoom 0.75, so swapped axes show up, and so does a default of
    // 1 left in place. The second profile and the PTZConfiguration carry tokens too, which the
    // driver must not take for the first profile's.
    static std::string defaultProfiles()
    {
        return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
               "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
               "<env:Body><trt:GetProfilesResponse><trt:Profiles token=\"Profile_7\" fixed=\"true\">"
               "<tt:Name>main</tt:Name><tt:PTZConfiguration token=\"ptz0\"><tt:PanTiltLimits><tt:Range>"
               "<tt:URI>x</tt:URI><tt:XRange><tt:Min>-0.5</tt:Min><tt:Max>0.5</tt:Max></tt:XRange>"
               "<tt:YRange><tt:Min>-0.25</tt:Min><tt:Max>0.25</tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits>"
               "<tt:ZoomLimits><tt:Range><tt:URI>z</tt:URI><tt:XRange><tt:Min>0</tt:Min><tt:Max>0.75</tt:Max>"
               "</tt:XRange></tt:Range></tt:ZoomLimits></tt:PTZConfiguration></trt:Profiles>"
               "<trt:Profiles token=\"Profile_8\"/></trt:GetProfilesResponse></env:Body></env:Envelope>";
    }

    // Hands out a copy made under the lock, because answer appends to seen as requests come in.
    std::vector<CameraCall> calls() const
    {
        std::lock_guard guard(lock);
        return seen;
    }

    std::string password;
    std::string profiles;
    bool silent = false;
    FakeDeviceService service;

private:
    FakeReply answer(FakeRequest const& request)
    {
        if (silent)
            return {0, "", true};
        auto root = XmlReader::parse(request.body);
        CameraCall call;
        XmlElement const* body = root ? root->find("Body") : nullptr;
        call.operation = body && !body->children.empty() ? std::string(body->children[0]->localName()) : "<none>";
        call.user = cameraText(root.get(), "Username");
        call.nonce = cameraText(root.get(), "Nonce");
        call.created = cameraText(root.get(), "Created");
        call.digest = cameraText(root.get(), "Password");
        // Digest = Base64(SHA-1(nonce bytes + created + password)).
        SHA12 sha;
        // The nonce enters the hash as its decoded bytes, while created and the password enter as
        // the text they are.
        sha.update(base64_decode(call.nonce) + call.created + password);
        std::string hex = sha.final(), raw;
        // final gives 40 hex digits. Each pair becomes one byte, as "a9" becomes 0xa9, so raw ends
        // up with the 20 bytes that were encoded for the request.
        for (std::size_t i = 0; i < hex.size(); i += 2)
            raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        call.digestOk = base64_encode(raw) == call.digest;
        // The searches below start at the move element, so equally named elements elsewhere in the
        // envelope are not picked up. A missing attribute leaves an empty text.
        if (XmlElement const* move = root ? root->find("ContinuousMove") : nullptr) {
            call.token = cameraText(move, "ProfileToken");
            if (XmlElement const* panTilt = move->find("PanTilt")) {
                call.x = panTilt->attribute("x") ? *panTilt->attribute("x") : "";
                call.y = panTilt->attribute("y") ? *panTilt->attribute("y") : "";
            }
            if (XmlElement const* zoom = move->find("Zoom"))
                call.zoom = zoom->attribute("x") ? *zoom->attribute("x") : "";
        }
        {
            // Recording comes before the digest decides the reply, so tests can look at refused
            // calls as well.
            std::lock_guard guard(lock);
            seen.push_back(call);
        }
        if (!call.digestOk)
            return {400, "<env:Envelope><env:Body><env:Fault>NotAuthorized</env:Fault></env:Body></env:Envelope>"};
        if (call.operation == "GetProfiles")
            return {200, profiles};
        return {200, "<env:Envelope><env:Body><tptz:ContinuousMoveResponse/></env:Body></env:Envelope>"};
    }

    mutable std::mutex lock;
    std::vector<CameraCall> seen;
};

struct CameraWorld : DeviceWorld {
    // Fills the cfg but leaves enable to the test, since enabling is what sends the profile
    // request.
    explicit CameraWorld(FakeCamera& camera, std::string const& password, std::string const& user = "admin")
    {
        onvif = engine.addDriver<Onvif>("camera");
        PNewValue cfg = onvif->member("cfg");
        cfg["ipAddress"] = "127.0.0.1";
        cfg["port"] = static_cast<long long>(camera.service.port);
        cfg["password"] = password;
        cfg["userName"] = user;
    }
    std::shared_ptr<Onvif> onvif;
};

} // namespace

// Each input passes through both update overloads of one SHA12 object, so anything left over after
// final would spoil the next digest. The 56-byte text is an edge case: with its padding and length
// it no longer fits one 64-byte block. The 1000 letters span many blocks.
TEST(SHA12, GivesTheStandardDigestsAndStartsAfreshAfterFinal)
{
    struct Case {
        std::string input;
        char const* digest;
    };
    Case const cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
    };
    SHA12 sha;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        sha.update(c.input);
        EXPECT_EQ(sha.final(), c.digest);
        std::istringstream stream(c.input);
        sha.update(stream);
        EXPECT_EQ(sha.final(), c.digest);
    }
}

TEST(Onvif, ANewDriverHoldsTheDefaultSettingsAndNoPassword)
{
    DeviceWorld world;
    auto onvif = world.engine.addDriver<Onvif>("camera");
    PNewValue port = deviceEntry(*onvif, "cfg", "port");
    // The port has to be stored as an integer, not as a text that merely converts to 8080. The
    // comparison relies on the integer types lying between these two in the enum.
    EXPECT_TRUE(port.Type() >= V_UINT8 && port.Type() <= V_INT64) << static_cast<int>(port.Type());
    EXPECT_EQ(static_cast<long long>(port), 8080);
    EXPECT_EQ(static_cast<std::string>(deviceEntry(*onvif, "cfg", "userName")), "admin");
    EXPECT_EQ(static_cast<std::string>(deviceEntry(*onvif, "cfg", "password")), "");
    EXPECT_EQ(static_cast<std::string>(deviceEntry(*onvif, "cfg", "ipAddress")), Onvif::DefaultAddress);
}

TEST(Onvif, MovesCarryTheLearnedTokenLimitsAndAFreshDigest)
{
    FakeCamera camera("s3cret");
    ASSERT_TRUE(camera.service.ready);
    // User names are written as XML text: markup in them stays text.
    CameraWorld world(camera, "s3cret", "ad<m>&\"in");
    ASSERT_EQ(world.onvif->enable(), Error::OK);
    // enable has asked for the profiles by now, and the first one gives the token.
    EXPECT_EQ(world.onvif->getProfileToken(), "Profile_7");

    struct Case {
        char const* method;
        char const* x;
        char const* y;
        char const* zoom;
    };
    // Each move sets one axis to a learned limit and the others to 0: panLeft takes the pan
    // minimum -0.5, tiltUp the tilt maximum 0.25. zoomOut takes the zoom minimum, which is 0 here,
    // so its request looks like that of stopMovement.
    Case const cases[] = {
        {"panLeft", "-0.500000", "0.000000", "0.000000"},  {"panRight", "0.500000", "0.000000", "0.000000"},
        {"tiltUp", "0.000000", "0.250000", "0.000000"},    {"tiltDown", "0.000000", "-0.250000", "0.000000"},
        {"zoomIn", "0.000000", "0.000000", "0.750000"},    {"zoomOut", "0.000000", "0.000000", "0.000000"},
        {"stopMovement", "0.000000", "0.000000", "0.000000"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(resultText(deviceCall(world.onvif, c.method)), "OK") << c.method;

    std::vector<CameraCall> calls = camera.calls();
    // One call more than there are moves, for the GetProfiles of enable. The loop pairs call i
    // with case i - 1, so a wrong count must stop the test here.
    ASSERT_EQ(calls.size(), 1u + std::size(cases));
    EXPECT_EQ(calls[0].operation, "GetProfiles");
    std::set<std::string> nonces;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        CameraCall const& call = calls[i];
        EXPECT_TRUE(call.digestOk);
        // Parsing turns the escapes back into characters, so the name has to arrive just as it was
        // set.
        EXPECT_EQ(call.user, "ad<m>&\"in");
        EXPECT_EQ(call.nonce.size(), 24u);
        // Base64 turns the 20 bytes of a SHA-1 digest into 28 characters, padding included.
        EXPECT_EQ(call.digest.size(), 28u);
        EXPECT_EQ(call.created.size(), 24u);
        EXPECT_EQ(call.created.back(), 'Z');
        nonces.insert(call.nonce);
        if (i == 0)
            continue;
        Case const& c = cases[i - 1];
        EXPECT_EQ(call.operation, "ContinuousMove");
        EXPECT_EQ(call.token, "Profile_7");
        EXPECT_EQ(call.x, c.x) << c.method;
        EXPECT_EQ(call.y, c.y) << c.method;
        EXPECT_EQ(call.zoom, c.zoom) << c.method;
    }
    // The set drops duplicates, so equal sizes mean that no nonce was used twice.
    EXPECT_EQ(nonces.size(), calls.size());
}

TEST(Onvif, ARefusedLoginIsAnErrorAndFixesTheFallbackToken)
{
    FakeCamera camera("right");
    CameraWorld world(camera, "wrong");
    // A refused profile request does not make enable fail; the driver goes on with the fallback
    // token.
    EXPECT_EQ(world.onvif->enable(), Error::OK);
    EXPECT_EQ(world.onvif->getProfileToken(), Onvif::FallbackToken);
    EXPECT_EQ(resultText(deviceCall(world.onvif, "panLeft")), "E:Device answered status 400");
    std::vector<CameraCall> calls = camera.calls();
    // The profile request and the move, each sent once. The move goes out although the login was
    // refused before.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].digestOk);
    EXPECT_EQ(calls[1].token, Onvif::FallbackToken);
    // The defaults stay: -1 for a pan left.
    EXPECT_EQ(calls[1].x, "-1.000000");
}

TEST(Onvif, ASilentCameraGivesAnError)
{
    FakeCamera camera("pw");
    camera.silent = true;
    CameraWorld world(camera, "pw");
    // The camera never answers, so each request lasts until this timeout; a short one keeps the
    // test quick.
    world.clientTimeout(300);
    world.onvif->enable();
    EXPECT_EQ(resultText(deviceCall(world.onvif, "zoomIn")).substr(0, 2), "E:");
    // One request from enable and one from zoomIn: a request that timed out is not repeated.
    EXPECT_EQ(camera.service.requests().size(), 2u);
}

TEST(Onvif, NothingIsSentWithoutAPasswordAndTheTokenIsLearnedOnceItIsSet)
{
    FakeCamera camera("pw");
    CameraWorld world(camera, "");
    EXPECT_EQ(world.onvif->enable(), Error::OK);
    EXPECT_EQ(resultText(deviceCall(world.onvif, "panLeft")), "E:Camera password not set");
    EXPECT_EQ(resultText(deviceCall(world.onvif, "zoomIn")), "E:Camera password not set");
    EXPECT_TRUE(camera.service.requests().empty());
    // Without a password the token stays empty instead of becoming the fallback, as no profile
    // request was made.
    EXPECT_EQ(world.onvif->getProfileToken(), "");

    world.onvif->member("cfg")["password"] = "pw";
    // Enabling again is enough to learn the token; the driver needs no disable in between.
    world.onvif->enable();
    EXPECT_EQ(world.onvif->getProfileToken(), "Profile_7");
}

TEST(Onvif, ProfileRepliesThatAreNotUsableLeaveTheLimits)
{
    struct Case {
        std::string reply;
        bool isProfiles;
        char const* token;
        float xMin;
        float zoomMax;
    };
    std::string const good = FakeCamera::defaultProfiles();
    // Swaps the first occurrence of from, which must be present: otherwise find gives npos and
    // replace throws std::out_of_range.
    auto replaced = [&](std::string const& from, std::string const& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Texts that are not a profile reply give false, even if they mention GetProfilesResponse. In
    // a real reply each value stands alone: the limit "left" keeps xMin at its default -1 while
    // zoomMax still becomes 0.75, and a missing token leaves the limits in force.
    Case const cases[] = {
        {good, true, "Profile_7", -0.5f, 0.75f},
        {"<html>401</html>", false, "", -1.0f, 1.0f},
        {"not xml GetProfilesResponse token=\"x\"", false, "", -1.0f, 1.0f},
        {replaced("<tt:Min>-0.5</tt:Min>", "<tt:Min>left</tt:Min>"), true, "Profile_7", -1.0f, 0.75f},
        {replaced("token=\"Profile_7\" ", ""), true, "", -0.5f, 0.75f},
        {replaced("<tt:Max>0.75</tt:Max>", ""), true, "Profile_7", -0.5f, 1.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 80));
        DeviceWorld world;
        // A new driver for each case, so limits learned from one reply cannot hide a failure with
        // the next.
        auto onvif = world.engine.addDriver<Onvif>("camera");
        EXPECT_EQ(onvif->sortOutXML(c.reply), c.isProfiles);
        EXPECT_EQ(onvif->getProfileToken(), c.token);
        // Index 0 is the pan minimum and index 5 the zoom maximum.
        EXPECT_FLOAT_EQ(onvif->limit(0), c.xMin);
        EXPECT_FLOAT_EQ(onvif->limit(5), c.zoomMax);
    }
}
