/*
 * Checks the message templates that createSMSG returns, first as plain data and then by running
 * them through an engine. The running tests keep a set in the global home.smsg and play the other
 * engine by hand: sendToLamp sends a template and answerFromLamp builds the reply, while
 * answerAsDevice sends a template out, catches it and feeds it back in as a foreign request.
 * Handling is spread over pump() calls, so a test accepts a message, pumps, and then looks at the
 * queue, the reports or the globals.
 */
#include "engine/system/StandardMessages.h"
#include "tests/engine/system/MessageFixture.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

std::shared_ptr<Message> messageIn(PNewValue set, std::string const& name)
{
    return static_cast<std::shared_ptr<Message>>(set[name]);
}

TEST(StandardMessages, TheNineTemplates)
{
    // How a template carries onSend: the key is missing, present with an empty value, or present
    // with a script.
    enum class OnSend { Absent, Empty, Script };
    struct Case {
        char const* name;
        OnSend onSend;
        std::vector<std::pair<char const*, PNewValue>> fields;
    };
    std::vector<Case> const cases = {
        {"BackUp", OnSend::Absent, {{"count", PNewValue(8)}, {"sB", PNewValue(0)}}},
        {"GetConfig", OnSend::Empty, {{"driver", PNewValue("sys")}}},
        {"GetHomeMsg", OnSend::Absent, {}},
        {"Read", OnSend::Absent, {{"driver", PNewValue("sys")}}},
        {"ReadAll", OnSend::Absent, {{"driver", PNewValue("sys")}}},
        {"Restore",
         OnSend::Absent,
         {{"count", PNewValue(8)},
          {"data", PNewValue("varvar")},
          {"file", PNewValue("aFile.img")},
          {"sB", PNewValue(0)},
          {"lB", PNewValue(32)}}},
        {"ScanDevices", OnSend::Script, {{"isDefault", PNewValue(false)}}},
        {"DriverRemove", OnSend::Empty, {{"driver", PNewValue("")}}},
        {"DriverRename", OnSend::Empty, {{"driver", PNewValue("")}}},
    };
    PNewValue set = createSMSG();
    std::set<std::string> names;
    for (Case const& c : cases)
        names.insert(c.name);
    // Comparing the whole key set also catches a template that was added without a case here.
    EXPECT_EQ(keysOf(set), names);

    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Message> message = messageIn(set, c.name);
        ASSERT_TRUE(message);
        EXPECT_EQ(text((*message)["cmd"]), c.name);
        // ScanDevices goes to "*" in all three address parts; the others leave user and project
        // empty and name "newDevice".
        bool scan = std::string(c.name) == "ScanDevices";
        EXPECT_EQ(text((*message)[":receiver.user"]), scan ? "*" : "");
        EXPECT_EQ(text((*message)[":receiver.project"]), scan ? "*" : "");
        EXPECT_EQ(text((*message)[":receiver.device"]), scan ? "*" : "newDevice");
        for (auto const& [field, value] : c.fields) {
            // The type is compared as well as the value, so a number stored as text, such as "8"
            // for 8, is not accepted.
            EXPECT_EQ((*message)[field].Type(), value.Type()) << field;
            EXPECT_TRUE((*message)[field] == value) << field;
        }
        EXPECT_EQ(message->contains("onSend"), c.onSend != OnSend::Absent);
        // contains() above is true for an empty onSend too; V_NONE tells it apart from a script.
        if (c.onSend == OnSend::Empty) {
            EXPECT_EQ((*message)["onSend"].Type(), V_NONE);
        }
        // These fields must not be plain strings: V_STRING here would mean that the text was
        // stored and not a script.
        std::vector<char const*> scripts = {"onReceive", "onResponse"};
        if (c.onSend == OnSend::Script)
            scripts.push_back("onSend");
        for (char const* script : scripts)
            EXPECT_NE((*message)[script].Type(), V_STRING) << script;
    }
}

// A write through a path into one set must show in the message taken from that set and leave a
// second set alone.
TEST(StandardMessages, EachCallGivesAFreshSetWhoseEntriesAreTheMessages)
{
    PNewValue first = createSMSG();
    PNewValue second = createSMSG();
    first[":Read.receiver.device"] = "lamp";
    EXPECT_EQ(text(messageIn(first, "Read")->operator[](":receiver.device")), "lamp");
    EXPECT_EQ(text(second[":Read.receiver.device"]), "newDevice");
}

// The templates at work: this engine sends them and answers them as a device
// would, with the other engine's half played by hand.
class StandardMessageRuns : public MessageFixture {
public:
    StandardMessageRuns()
    {
        // The mirror of other engines starts as an empty map, and the templates lie at home.smsg,
        // where stored() finds them.
        System::globalVals["dev"] = PNewValue(V_MAP);
        System::globalVals[":home.smsg"] = createSMSG();
    }

    std::shared_ptr<Message> stored(std::string const& name)
    {
        return static_cast<std::shared_ptr<Message>>(System::globalVals[":home.smsg." + name]);
    }

    // Sends a template to the engine "anna.home.lamp"; its id.
    unsigned int sendToLamp(std::shared_ptr<Message> message)
    {
        (*message)[":receiver.device"] = "lamp";
        unsigned int id = engine.system->sendMessage(message, nullptr, true, true);
        // Taking the queue removes the request itself, so that a later takeQueued() gives just
        // what the handling of the answer has sent.
        engine.system->takeQueued();
        return id;
    }

    // The lamp's answer to request `id`, with the fields a device sets.
    std::shared_ptr<Message> answerFromLamp(unsigned int id, std::shared_ptr<Message> request)
    {
        // A copy of the request, so that fields like count and sB come back as sent. The scripts
        // are removed from the copy alone; the request keeps its own.
        auto response = std::make_shared<Message>(*request);
        response->erase("onReceive");
        response->erase("onResponse");
        response->erase("onSend");
        setAddress(*response, "sender", "anna.home.lamp");
        setAddress(*response, "receiver", "anna.home.desk");
        // The request's id with the response bit set is what ties the answer to the request that
        // waits for it.
        response->setId(id | Message::ResponseBit);
        return response;
    }

    // This engine answering a template as a device: the request as the
    // engine "anna.home.app" would send it; the response that goes back.
    std::shared_ptr<Message> answerAsDevice(std::shared_ptr<Message> request)
    {
        // Sent as to another engine, so that its wire form is caught on a
        // gate (one for this engine itself never leaves), then readdressed.
        (*request)[":receiver.device"] = "app";
        engine.system->sendMessage(request, nullptr, true, true);
        pump(); // a send script runs first
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        EXPECT_FALSE(queued.empty());
        if (queued.empty())
            return nullptr;
        // The caught message is turned round: sender and receiver are set anew, so this engine
        // takes it for a request from "anna.home.app" and answers it.
        std::shared_ptr<Message> incoming = queued[0].message;
        incoming->hops = 0;
        setAddress(*incoming, "sender", "anna.home.app");
        setAddress(*incoming, "receiver", "anna.home.desk");
        accept(incoming, gateA);
        // ScanDevices waits up to 900 ms before it answers.
        for (int i = 0; i < 200 && !engine.system->runningMessages.empty(); ++i) {
            // At most 200 rounds of 10 ms, about 2 s, which leaves room for the 900 ms wait and
            // still ends when a message hangs.
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pump();
        // One message is expected in the queue, the response; an empty queue gives null, which the
        // callers catch with ASSERT_TRUE.
        queued = engine.system->takeQueued();
        EXPECT_EQ(queued.size(), 1u);
        return queued.empty() ? nullptr : queued[0].message;
    }
};

TEST_F(StandardMessageRuns, ReadReturnsTheValuesOfADriver)
{
    auto driver = engine.addDriver("clock");
    (*driver)[":var.ticks"] = 4;
    std::shared_ptr<Message> read = stored("Read");
    (*read)["driver"] = "clock";
    std::shared_ptr<Message> response = answerAsDevice(read);
    ASSERT_TRUE(response);
    EXPECT_EQ(static_cast<int>((*response)[":result.ticks"]), 4);
}

TEST_F(StandardMessageRuns, ABackUpResponseAsksForTheNextBlocksUntilTheImageIsRead)
{
    std::shared_ptr<Message> backUp = stored("BackUp");
    unsigned int id = sendToLamp(backUp);
    // With count 8 and maxBlock 16, the first answer ends at block 0 + 8 = 8 and asks for more;
    // the second reaches 8 + 8 = 16 and finishes.
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        bool last = step == 1;
        std::shared_ptr<Message> response = answerFromLamp(id, backUp);
        (*response)[":result.maxBlock"] = 16;
        accept(response, gateA);
        for (int i = 0; i < 3; ++i)
            pump();
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(static_cast<bool>((*reported.back())["finished"]), last);
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        if (last) {
            EXPECT_TRUE(queued.empty());
            break;
        }
        // The next request goes back to the device that answered, and the
        // stored template itself now holds its receiver and first block.
        ASSERT_EQ(queued.size(), 1u);
        std::shared_ptr<Message> next = queued[0].message;
        EXPECT_EQ(text((*next)["cmd"]), "BackUp");
        EXPECT_EQ(next->getReceiverString(), "anna.home.lamp");
        EXPECT_EQ(static_cast<int>((*next)["sB"]), 8);
        EXPECT_EQ(static_cast<int>((*backUp)["sB"]), 8);
        EXPECT_EQ(text((*backUp)[":receiver.device"]), "lamp");
        // The follow-up request has its own id, which the next simulated answer must carry.
        id = next->getId();
    }
}

TEST_F(StandardMessageRuns, ARestoreStepSendsNoDataBack)
{
    // The desktop engine has no image to write; whatever the write gave, the
    // blocks sent are not sent back.
    std::shared_ptr<Message> restore = stored("Restore");
    (*restore)["sB"] = 24; // the last step: 24 + 8 is lB
    std::shared_ptr<Message> response = answerAsDevice(restore);
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->contains("data"));
    EXPECT_EQ(text((*response)["file"]), "aFile.img");
    EXPECT_TRUE(response->contains("result"));
}

TEST_F(StandardMessageRuns, GetConfigAnswersWithTheDriverButHidesItsSecrets)
{
    auto driver = engine.addDriver("mailer");
    (*driver)[":cfg.host"] = "mail.example";
    (*driver)[":cfg.password"] = "hunter2";
    (*driver)[":cfg.apiKey"] = "k-123";
    std::shared_ptr<Message> getConfig = stored("GetConfig");
    (*getConfig)["driver"] = "mailer";
    std::shared_ptr<Message> response = answerAsDevice(getConfig);
    ASSERT_TRUE(response);
    EXPECT_EQ(text((*response)[":drv.mailer.cfg.host"]), "mail.example");
    EXPECT_EQ(text((*response)[":drv.mailer.cfg.password"]), "***");
    EXPECT_EQ(text((*response)[":drv.mailer.cfg.apiKey"]), "***");
    // The driver itself keeps them.
    EXPECT_EQ(driver->secretSetting("password"), "hunter2");
    EXPECT_EQ(driver->secretSetting("apiKey"), "k-123");
}

TEST_F(StandardMessageRuns, AGetConfigErrorReplyLeavesTheMirrorEntryAndAnAnswerReplacesIt)
{
    // The mirror files the engine "anna.home.lamp" under home_lamp, project and device joined by
    // "_".
    System::globalVals[":dev.home_lamp.drv.sys.cfg.user"] = "anna";
    System::globalVals[":dev.home_lamp.drv.sys.cfg.project"] = "home";
    System::globalVals[":dev.home_lamp.drv.sys.cfg.device"] = "lamp";
    std::shared_ptr<Message> getConfig = stored("GetConfig");

    // The device's error: no drivers come back, and the names that requests
    // are addressed by stay in the mirror.
    std::shared_ptr<Message> failed = answerFromLamp(sendToLamp(getConfig), getConfig);
    (*failed)["result"] = errorValue("no configuration", 7);
    accept(failed, gateA);
    for (int i = 0; i < 3; ++i)
        pump();
    EXPECT_EQ(text(System::globalVals[":dev.home_lamp.drv.sys.cfg.user"]), "anna");
    EXPECT_EQ(text(System::globalVals[":dev.home_lamp.drv.sys.cfg.device"]), "lamp");
    // The error answer must not leave a driver list behind either, since drvList is filled from an
    // answer's `dl`.
    EXPECT_FALSE(System::globalVals[":dev.home_lamp"].contains("drvList"));

    // An answer replaces the entry with what the device sent.
    std::shared_ptr<Message> answered = answerFromLamp(sendToLamp(getConfig), getConfig);
    (*answered)[":drv.sys.cfg.user"] = "anna";
    (*answered)[":drv.sys.cfg.device"] = "lamp2";
    (*answered)[":drv.sys.driverID"] = 1;
    (*answered)[":dl.dio"] = 8194;
    accept(answered, gateA);
    for (int i = 0; i < 3; ++i)
        pump();
    EXPECT_EQ(text(System::globalVals[":dev.home_lamp.drv.sys.cfg.device"]), "lamp2");
    // The new answer carried no project, so the old "home" must be gone: the entry is replaced,
    // not merged.
    EXPECT_FALSE(System::globalVals[":dev.home_lamp.drv.sys.cfg"].contains("project"));
    EXPECT_EQ(static_cast<int>(System::globalVals[":dev.home_lamp.drvList.dio"]), 8194);
}

} // namespace
