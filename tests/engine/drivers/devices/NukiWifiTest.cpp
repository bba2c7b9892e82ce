// The web lock driver against a fake of the lock service over HTTPS, with
// certificates of the test's own authority.
#include "engine/drivers/devices/NukiWifi.h"
#include "tests/engine/drivers/devices/DeviceFakes.h"
#include "tests/support/Eventually.h"
#include "tests/support/ResultText.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace qv2core;
using namespace qvtest;

namespace {

// Runs the lock driver against an HTTPS service inside the test process and checks the parsed
// list, the published var entries and the requests that arrive. LockWorld starts the fake with its
// own authority, makes that authority the trust file of IOSocket and points the driver's cfg at
// the fake. Reading the list is asynchronous: update may return before the list is there, so the
// tests repeat it through eventually until an entry shows. Locks are then addressed by the
// filtered name under which they were published.
std::string const lockList =
    "[{\"smartlockId\":17,\"accountId\":1,\"type\":0,\"name\":\"Front Door\",\"state\":{\"mode\":2,\"state\":1,"
    "\"trigger\":0,\"lastAction\":1,\"batteryCritical\":false,\"batteryCharge\":87}},"
    "{\"smartlockId\":\"18\",\"name\":\"Back-Door 2\",\"state\":{\"state\":3,\"batteryCritical\":true,"
    "\"batteryCharge\":12}},"
    "{\"smartlockId\":19,\"name\":\"enabled\",\"state\":{\"state\":1}},"
    "{\"smartlockId\":\"../x\",\"name\":\"Evil\"}]";

// The lock service: the list for the right token, 401 otherwise; actions
// on known locks answer 204.
class FakeLockService {
public:
    explicit FakeLockService(TestCA const& ca) : service([this](FakeRequest const& r) { return answer(r); }, &ca) {}

    // Tests flip these flags while the service may be answering, hence the atomics. They stand
    // before service, so they exist before it can call answer and are destroyed after it.
    std::atomic<bool> silent{false};
    std::atomic<bool> anyToken{false};
    FakeDeviceService service;

private:
    FakeReply answer(FakeRequest const& request)
    {
        // Checked first, so silence wins over a wrong token or an unknown path. The request is
        // recorded but stays unanswered.
        if (silent)
            return {0, "", true};
        if (!anyToken && request.header("Authorization") != "Bearer tok-1")
            return {401, "{\"detailMessage\":\"Your access token is not authorized\"}"};
        if (request.method == "GET" && request.target == "/smartlock")
            return {200, lockList};
        if (request.method == "POST" && (request.target == "/smartlock/17/action" ||
                                          request.target == "/smartlock/18/action"))
            return {204, ""};
        return {404, ""};
    }
};

struct LockWorld : DeviceWorld {
    explicit LockWorld(std::string const& token = "tok-1")
    {
        // The trust file is a static setting that outlives this object, so the old path is kept
        // for the destructor.
        previousTrust = IOSocket::trustFile();
        IOSocket::setTrustFile(ca.caFile());
        lock = engine.addDriver<NukiWifi>("nuki");
        PNewValue cfg = lock->member("cfg");
        cfg["host"] = "localhost";
        // fake is a member and so is complete before this constructor body runs, which is why its
        // port can be read here.
        cfg["port"] = static_cast<long long>(fake.service.port);
        cfg["token"] = token;
        // A short interval lets the bad-token test see several list reads without a long wait.
        lock->setRetryIntervalMs(50);
    }
    ~LockWorld()
    {
        // The driver stops while the fake and its authority still exist, and before the old trust
        // file comes back.
        lock->disable();
        IOSocket::setTrustFile(previousTrust);
    }
    std::size_t listReads() const
    {
        std::size_t count = 0;
        // Each comparison adds 1 or 0, so lock actions do not count.
        for (FakeRequest const& request : fake.service.requests())
            count += request.target == "/smartlock";
        return count;
    }

    std::string previousTrust;
    TestCA ca;
    // Has to follow ca, which its initializer uses.
    FakeLockService fake{ca};
    std::shared_ptr<NukiWifi> lock;
};

} // namespace

TEST(NukiWifi, LockListsAreReadAsJsonWithFilteredNames)
{
    // Four entries go in and two come out. The identifier 18 is accepted although it is a text;
    // "enabled" falls out by its name and "../x" by its identifier.
    auto locks = NukiWifi::parseLockList(lockList);
    ASSERT_TRUE(locks);
    ASSERT_EQ(locks->size(), 2u);
    NukiWifi::Devices const& front = (*locks)[0];
    // Spaces and hyphens are dropped: "Front Door" gives FrontDoor and "Back-Door 2" gives
    // BackDoor2.
    EXPECT_EQ(front.name, "FrontDoor");
    EXPECT_EQ(front.nukiId, "17");
    EXPECT_EQ(front.state, 1);
    EXPECT_EQ(front.batteryChargeState, 87);
    EXPECT_FALSE(front.batteryCritical);
    NukiWifi::Devices const& back = (*locks)[1];
    EXPECT_EQ(back.name, "BackDoor2");
    EXPECT_EQ(back.nukiId, "18");
    EXPECT_EQ(back.state, 3);
    EXPECT_TRUE(back.batteryCritical);

    // A text that is no JSON array gives a false result. That differs from an array without usable
    // locks, which gives an empty list.
    for (char const* text : {"", "{}", "\"smartlockId\":1,", "[1,2", "{\"smartlockId\":1}"})
        EXPECT_FALSE(NukiWifi::parseLockList(text)) << text;
    // Locks whose identifier or name cannot be used are left out.
    for (char const* text : {"[{\"smartlockId\":1.5,\"name\":\"a\"}]", "[{\"smartlockId\":-3,\"name\":\"a\"}]",
                             "[{\"smartlockId\":4,\"name\":\"!!\"}]", "[{\"smartlockId\":4}]",
                             "[{\"smartlockId\":\"4/../5\",\"name\":\"a\"}]", "[{\"name\":\"a\"}]", "[7]"}) {
        auto none = NukiWifi::parseLockList(text);
        ASSERT_TRUE(none) << text;
        EXPECT_TRUE(none->empty()) << text;
    }
}

TEST(NukiWeb, ReadsAndPublishesTheListAndLocksByFilteredName)
{
    LockWorld world;
    ASSERT_TRUE(world.ca.ok());
    ASSERT_EQ(world.lock->enable(), Error::OK);
    EXPECT_EQ(resultText(deviceCall(world.lock, "lock", {PNewValue("FrontDoor")})), "E:Device not found");
    // Publishing rebuilds the var entries but keeps the timer's period.
    world.lock->member("var")["updTimer"] = 1234;
    // An entry that the service's list does not hold, so it has to vanish when var is rebuilt.
    world.lock->member("var")["OldLock"] = 1;
    PNewValue none;
    // The list is read off the pump; a later update publishes it.
    EXPECT_TRUE(eventually([&] {
        world.lock->update(none);
        return deviceEntry(*world.lock, "var", "FrontDoor").Type() == V_MAP;
    }));
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "var", "FrontDoor", "nukiId")), "17");
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "var", "FrontDoor", "batteryChargeState")), "87");
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "var", "BackDoor2", "state")), "3");
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "var", "BackDoor2", "batteryCritical")), "true");
    // The driver has a var entry of its own called enabled; the lock with that name must not take
    // its place.
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "var", "enabled")), "true");
    EXPECT_EQ(deviceEntry(*world.lock, "var", "Evil").Type(), V_NONE);
    EXPECT_EQ(deviceEntry(*world.lock, "var", "OldLock").Type(), V_NONE);
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "var", "updTimer")), "1234");

    EXPECT_EQ(resultText(deviceCall(world.lock, "lock", {PNewValue("FrontDoor")})), "true");
    EXPECT_EQ(resultText(deviceCall(world.lock, "unlock", {PNewValue("BackDoor2")})), "true");
    EXPECT_EQ(resultText(deviceCall(world.lock, "lock", {PNewValue("Front Door")})), "E:Device not found");
    // The refused name sent nothing, so the last request is the unlock (action 3) and the one
    // before it the lock (action 2).
    std::vector<FakeRequest> requests = world.fake.service.requests();
    ASSERT_GE(requests.size(), 3u);
    FakeRequest const& unlock = requests.back();
    EXPECT_EQ(unlock.target, "/smartlock/18/action");
    EXPECT_EQ(unlock.body, "{\"action\": 3}");
    EXPECT_EQ(unlock.header("Content-Type"), "application/json");
    EXPECT_EQ(requests[requests.size() - 2].body, "{\"action\": 2}");
    EXPECT_EQ(resultText(deviceCall(world.lock, "getLockState")), "OK");
}

TEST(NukiWeb, ABadTokenGivesFalseAndTheListIsTriedAgainUntilItComes)
{
    LockWorld world("tok-bad");
    ASSERT_EQ(world.lock->enable(), Error::OK);
    EXPECT_EQ(resultText(deviceCall(world.lock, "getLockState")), "false");
    PNewValue none;
    EXPECT_EQ(world.lock->update(none), Error::OK);
    // This wait does not call update, so the further reads have to come from the driver's own
    // retries.
    EXPECT_TRUE(eventually([&] { return world.listReads() >= 4; }));
    world.lock->update(none);
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "var", "status")), "401");
    EXPECT_EQ(deviceEntry(*world.lock, "var", "FrontDoor").Type(), V_NONE);
    // The same driver, neither enabled anew nor given another token, has to get the list from here
    // on.
    world.fake.anyToken = true;
    EXPECT_TRUE(eventually([&] {
        world.lock->update(none);
        return deviceEntry(*world.lock, "var", "FrontDoor").Type() == V_MAP;
    }));
    // Publishing rebuilds the var entries.
    EXPECT_EQ(deviceEntry(*world.lock, "var", "status").Type(), V_NONE);
}

TEST(NukiWeb, ASilentServiceNeverHoldsThePump)
{
    LockWorld world;
    world.fake.silent = true;
    // Three seconds keep the first request open while the checks below run; the later 300 ms let
    // getLockState, which waits for its answer, give up soon.
    world.clientTimeout(3000);
    ASSERT_EQ(world.lock->enable(), Error::OK);
    PNewValue none;
    EXPECT_EQ(world.lock->update(none), Error::OK);
    // update came back while the service still holds the request.
    EXPECT_TRUE(eventually([&] { return world.listReads() == 1; }));
    EXPECT_EQ(world.fake.service.answered, 0);
    world.clientTimeout(300);
    EXPECT_EQ(resultText(deviceCall(world.lock, "getLockState")), "false");
}

TEST(NukiWeb, WithoutATokenNothingIsSent)
{
    LockWorld world("");
    // Before enable the missing client is reported, even though the token is missing too.
    EXPECT_EQ(resultText(deviceCall(world.lock, "getLockState")), "E:HTTPClient not found");
    ASSERT_EQ(world.lock->enable(), Error::OK);
    EXPECT_EQ(resultText(deviceCall(world.lock, "getLockState")), "E:Token not set");
    PNewValue none;
    world.lock->update(none);
    EXPECT_TRUE(world.fake.service.requests().empty());
    EXPECT_EQ(resultText(deviceEntry(*world.lock, "cfg", "token")), "");
}

TEST(NukiWeb, AnUntrustedServiceIsNotTalkedTo)
{
    LockWorld world;
    // The service keeps the certificate of the first authority, so trusting the other one makes
    // the driver's check fail. The destructor still restores the path from before the test.
    IOSocket::setTrustFile(world.ca.otherCaFile());
    ASSERT_EQ(world.lock->enable(), Error::OK);
    EXPECT_EQ(resultText(deviceCall(world.lock, "getLockState")), "false");
    // The connection ends at the certificate check, before a request with the token could go out.
    EXPECT_TRUE(world.fake.service.requests().empty());
}
