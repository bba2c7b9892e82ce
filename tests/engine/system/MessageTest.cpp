#include "engine/assembly/RegisterLib.h"
#include "engine/script/IExec.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/IOCon.h"
#include "tests/support/ManualClock.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<Message> sampleMessage()
{
    auto message = std::make_shared<Message>();
    (*message)["cmd"] = "Hi";
    message->idWord = 0xC0000007;
    message->hops = 3;
    return message;
}

TEST(MessageRecord, BothFormsHaveTheirGoldenBytes)
{
    registerLib();
    std::shared_ptr<Message> message = sampleMessage();
    message->kind = 2;
    message->keepMem = false;
    std::string const body = "19 01 00 00 00 03 00 00 00 63 6D 64 16 02 00 00 00 48 69";

    // UID, value, id word, hop count; the stream form adds the keep byte.
    std::string buffer = objectBufferForm(message);
    EXPECT_EQ(hex(buffer), "10 00 00 00 " + body + " 07 00 00 C0 03");
    EXPECT_EQ(hex(objectStreamForm(message)), "10 00 00 00 " + body + " 07 00 00 C0 03 00");
    // Written three bytes or one byte at a time the object form is the
    // same, and read back one byte at a time it is the same message.
    EXPECT_EQ(objectBufferForm(message, 3), buffer);
    EXPECT_EQ(objectBufferForm(message, 1), buffer);
    std::vector<std::size_t> everyByte;
    for (std::size_t at = 1; at < buffer.size(); ++at)
        everyByte.push_back(at);
    std::shared_ptr<IOObject> byteByByte = objectFromBufferForm(buffer, everyByte);
    ASSERT_TRUE(byteByByte);
    EXPECT_EQ(objectBufferForm(byteByByte), buffer);

    // The in-memory state does not travel.
    auto back = std::dynamic_pointer_cast<Message>(objectFromBufferForm(buffer, {1, 2, 3, 21, 25}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->idWord, 0xC0000007u);
    EXPECT_EQ(back->hops, 3);
    EXPECT_EQ(back->kind, 0);
    EXPECT_TRUE(back->keepMem);
    EXPECT_EQ(text((*back)["cmd"]), "Hi");
}

// A message whose bytes lie whole in one buffer is read without its
// serialiser; cut anywhere (in its value, between the id word and the hop
// count) it must read alike, and a value that fails fails the message.
TEST(MessageRecord, ReadAlikeWhereverItsBytesAreCut)
{
    registerLib();
    std::shared_ptr<Message> message = sampleMessage();
    (*message)[":sender.user"] = "anna";
    (*message)[":sender.device"] = "desk";
    (*message)["list"] = listOf({PNewValue(1u), mapOf({{"k", PNewValue("v")}})});
    std::string const buffer = objectBufferForm(message);
    for (std::size_t cut = 0; cut <= buffer.size(); ++cut) {
        SCOPED_TRACE(cut);
        auto read = std::dynamic_pointer_cast<Message>(objectFromBufferForm(buffer, {cut}));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->idWord, 0xC0000007u);
        EXPECT_EQ(read->hops, 3);
        EXPECT_EQ(objectBufferForm(read), buffer);
    }

    // A text beyond the readers' limit, at the top of the value and inside
    // a map of it.
    std::string const tooLong = bytes("16 FF FF FF FF") + "x";
    for (std::string const& refused :
         {bytes("10 00 00 00") + tooLong, bytes("10 00 00 00 19 01 00 00 00 01 00 00 00 61") + tooLong}) {
        for (std::size_t cut = 0; cut <= refused.size(); ++cut) {
            SCOPED_TRACE(cut);
            std::shared_ptr<IOObject> target;
            std::vector<std::size_t> cuts;
            if (cut > 0 && cut < refused.size())
                cuts.push_back(cut);
            EXPECT_TRUE(readCut(BaseSerialize::createSerializer(target, true), refused, cuts).failed);
        }
    }
}

// A message read from bytes takes the map of the message let go of before,
// its nodes and texts overwritten where the keys agree: whatever that map
// held, and wherever the bytes are cut, the message read is the one sent.
TEST(MessageRecord, ReadAlikeIntoTheMapOfAMessageLetGoOf)
{
    registerLib();
    auto messageOf = [](std::initializer_list<std::pair<std::string, PNewValue>> entries) {
        auto message = std::make_shared<Message>();
        for (auto const& [key, value] : entries)
            (*message)[key] = value;
        message->idWord = 9;
        return message;
    };
    auto address = [](char const* device) {
        return mapOf({{"device", PNewValue(device)}, {"project", PNewValue("p")}, {"user", PNewValue("u")}});
    };
    std::string const longText(300, 'x');
    std::vector<std::shared_ptr<Message>> const messages = {
        messageOf({{"data", PNewValue("abc")}, {"receiver", address("b")}, {"sender", address("a")}}),
        messageOf({{"data", PNewValue(longText)}, {"receiver", address("bb")}, {"sender", address("a")}}),
        // Fewer, more and other keys, at the front, between and behind.
        messageOf({{"receiver", address("b")}}),
        messageOf({{"a", PNewValue("1")}, {"data", PNewValue("")}, {"m", PNewValue("2")},
                   {"receiver", address("b")}, {"result", PNewValue(1u)}, {"sender", address("a")}, {"z", PNewValue("3")}}),
        // A map where a text was and the other way round; a map of other keys.
        messageOf({{"data", address("c")}, {"receiver", PNewValue("b")}, {"sender", mapOf({{"x", PNewValue("y")}})}}),
        // Entries of other kinds, which the map let go of does not keep.
        messageOf({{"data", listOf({PNewValue(1u), mapOf({{"k", PNewValue("v")}})})}, {"n", PNewValue(2.5)},
                   {"receiver", address("b")}}),
        messageOf({}),
    };
    std::vector<std::string> buffers;
    for (auto const& message : messages)
        buffers.push_back(objectBufferForm(message));
    for (std::size_t before = 0; before < messages.size(); ++before)
        for (std::size_t next = 0; next < messages.size(); ++next)
            for (std::size_t cut : {std::size_t{0}, std::size_t{20}, buffers[next].size() / 2}) {
                SCOPED_TRACE(testing::Message() << before << " then " << next << " cut at " << cut);
                objectFromBufferForm(buffers[before], {}).reset();
                std::shared_ptr<IOObject> read = objectFromBufferForm(buffers[next], {cut});
                ASSERT_TRUE(read);
                EXPECT_EQ(objectBufferForm(read), buffers[next]);
            }
}

TEST(MessageRecord, IdWordFlags)
{
    Message message;
    EXPECT_EQ(message.getId(), 0u);
    EXPECT_FALSE(message.isResponse());
    EXPECT_FALSE(message.needResponse());

    message.setId(0xC0000005);
    EXPECT_EQ(message.getId(), 5u);
    EXPECT_TRUE(message.isResponse());
    EXPECT_TRUE(message.needResponse());
    message.setId(message.getId());
    EXPECT_EQ(message.idWord, 5u);

    message.setNeedFlag();
    EXPECT_EQ(message.idWord, 0x40000005u);
    message.setResponseFlag();
    message.clearNeedFlag();
    EXPECT_EQ(message.idWord, 0x80000005u);

    message.hops = 255;
    ++message.hops;
    EXPECT_EQ(message.hops, 0);
}

TEST(MessageRecord, NewIdsAreInRangeWithFlagsClearAndVary)
{
    Message message;
    std::set<unsigned int> seen;
    for (int i = 0; i < 2000; ++i) {
        message.setId(0xC0000000);
        message.generateId();
        ASSERT_GE(message.idWord, 1u);
        ASSERT_LE(message.idWord, Message::IdMask);
        seen.insert(message.idWord);
    }
    EXPECT_GT(seen.size(), 1990u);

    // Scripts see the output of the engine's Mersenne Twister, from which
    // its state can be learned; ids do not come from it.
    System::generator.seed(42);
    std::mt19937_64 replay(42);
    std::uniform_int_distribution<unsigned int> spread(1, Message::IdMask);
    for (int i = 0; i < 4; ++i) {
        message.generateId();
        EXPECT_NE(message.getId(), spread(replay));
    }
}

// Random words for Message::generateId, in the order given.
std::vector<std::uint32_t> scriptedWords;

bool nextScriptedWord(std::uint32_t& word)
{
    if (scriptedWords.empty())
        return false;
    word = scriptedWords.front();
    scriptedWords.erase(scriptedWords.begin());
    return true;
}

unsigned int drawnId(std::vector<std::uint32_t> words)
{
    scriptedWords = std::move(words);
    Message message;
    return message.generateId(&nextScriptedWord) ? message.idWord : 0;
}

TEST(MessageRecord, AnIdIsNotDrawnAgainWhileAReceiverMayHoldItAsSeen)
{
    ManualClock clock;
    EXPECT_EQ(drawnId({5}), 5u);
    // The same id bits again (the flag bits of a word do not count), then 0.
    EXPECT_EQ(drawnId({5 | 0xC0000000, 0, 9}), 9u);
    // A receiver finds an id for up to three periods after it came.
    clock.advance(35s);
    EXPECT_EQ(drawnId({5, 9, 11}), 11u);
    // After a long pause every id may come again.
    clock.advance(51s);
    EXPECT_EQ(drawnId({5}), 5u);
    // An id drawn lately and then a source that runs dry: no id.
    EXPECT_EQ(drawnId({5}), 0u);
    EXPECT_EQ(drawnId({}), 0u);
}

TEST(MessageRecord, ACopyKeepsIdOwnerAndContentButNotTheInMemoryState)
{
    std::uint32_t before = Message::messageCount.load();
    {
        TestEngine engine;
        auto owner = engine.addDriver("store");
        auto source = sampleMessage();
        source->kind = 2;
        source->keepMem = false;
        source->owner = owner;
        (*source)[":data.list"] = arrayOf({PNewValue(1), PNewValue(2)});
        EXPECT_EQ(Message::messageCount.load(), before + 1);

        Message copy(*source);
        EXPECT_EQ(Message::messageCount.load(), before + 2);
        EXPECT_EQ(copy.idWord, 0xC0000007u);
        EXPECT_EQ(copy.owner.lock(), owner);
        EXPECT_EQ(copy.hops, 0);
        EXPECT_EQ(copy.kind, 0);
        EXPECT_TRUE(copy.keepMem);
        (*source)[":data.list"][0] = 9; // deep: the copy keeps its own
        EXPECT_EQ(static_cast<int>(copy[":data.list"][0]), 1);
    }
    EXPECT_EQ(Message::messageCount.load(), before);
}

TEST(MessageRecord, TheWireFormCopiesWhatLivesElsewhereAndEndsWhereAMessageHoldsItself)
{
    // A message that holds itself, and another that holds it back, deep in
    // containers beside a reference: as a copy (wireCopy) and as a copy of
    // the message turned into its wire form itself (makeWireForm).
    std::uint32_t const before = Message::messageCount.load();
    {
        PNewValue elsewhere = "kept elsewhere";
        auto outer = sampleMessage();
        auto inner = std::make_shared<Message>();
        (*inner)["note"] = "inner";
        (*inner)["back"] = outer;
        (*outer)["self"] = outer;
        (*outer)["inner"] = inner;
        (*outer)[":deep.again"] = inner;
        (*outer)[":deep.list"] = arrayOf({PNewValue(1), PNewValue(inner)});
        (*outer)["deep"].SMap()["linked"].adopt(PNewValue(&elsewhere).invalidate());
        for (bool itself : {false, true}) {
            SCOPED_TRACE(itself ? "itself" : "copy");
            std::shared_ptr<Message> wire;
            if (itself) {
                wire = std::make_shared<Message>(*outer);
                wire->makeWireForm();
            } else {
                wire = outer->wireCopy();
            }
            EXPECT_EQ(wire->hops, itself ? 0 : 3);
            // Where the copy began, a message that holds itself stops.
            EXPECT_EQ((*wire)[itself ? ":self.self" : "self"].Type(), PNewValue().Type());
            for (char const* path : {":inner", ":deep.again", ":deep.list.1"}) {
                SCOPED_TRACE(path);
                EXPECT_NE(static_cast<std::shared_ptr<Message>>((*wire)[path]), inner);
                EXPECT_EQ(text((*wire)[std::string(path) + ".note"]), "inner");
                EXPECT_EQ((*wire)[std::string(path) + ".back"].Type(),
                          itself ? V_SHAREDPVAL : PNewValue().Type());
            }
            EXPECT_EQ(text((*wire)[":deep.linked"]), "kept elsewhere");
            EXPECT_EQ(static_cast<int>((*wire)[":deep.list.0"]), 1);
        }
        elsewhere = "changed";
        outer->erase("self");
        inner->erase("back");
    }
    EXPECT_EQ(Message::messageCount.load(), before);
}

TEST(MessageRecord, NewMessagesFromTheFactoryAndFromScripts)
{
    std::shared_ptr<Message> made = Message::createMessage();
    EXPECT_EQ(keysOf(*made), (std::set<std::string>{"onReceive", "onResponse", "onSend", "receiver"}));
    EXPECT_EQ(text((*made)[":receiver.device"]), "newDevice");
    EXPECT_EQ((*made)[":receiver.user"].Type(), V_STRING);
    EXPECT_EQ(text((*made)[":receiver.user"]), "");
    EXPECT_EQ(text((*made)[":receiver.project"]), "");
    EXPECT_EQ((*made)["onSend"].Type(), V_NONE);

    PNewValue none;
    PNewValue scripted = Message::createMessage(none);
    auto message = static_cast<std::shared_ptr<Message>>(scripted);
    ASSERT_TRUE(message);
    EXPECT_EQ(keysOf(*message), (std::set<std::string>{"receiver"}));
    EXPECT_EQ(message->idWord, 0u);
}

TEST(MessageRecord, AddressTexts)
{
    Message message;
    message[":sender.user"] = "anna";
    message[":sender.project"] = "home";
    message[":sender.device"] = "desk";
    message[":receiver.user"] = "";
    message[":receiver.project"] = "";
    message[":receiver.device"] = "panel";
    EXPECT_EQ(message.getSenderString(), "anna.home.desk");
    EXPECT_EQ(message.getReceiverString(), "anna.home.panel");
    EXPECT_EQ(text(message[":receiver.user"]), "anna"); // completed in place
    EXPECT_EQ(text(message[":receiver.project"]), "home");

    // A sender text that looks like script code is copied as text.
    Message odd;
    odd[":sender.user"] = plainText(":x");
    odd[":sender.project"] = "";
    odd[":receiver.user"] = "";
    odd[":receiver.project"] = "";
    odd[":receiver.device"] = "d";
    EXPECT_EQ(odd.getReceiverString(), ":x..d");
    EXPECT_EQ(odd[":receiver.user"].Type(), V_STRING);

    // Parts that are no texts print as their values print; a missing part
    // is made, empty.
    Message numbered;
    numbered[":sender.user"] = "anna";
    numbered[":sender.project"] = "home";
    numbered[":sender.device"] = 7;
    numbered[":receiver.user"] = "bob";
    numbered[":receiver.project"] = "shed";
    EXPECT_EQ(numbered.getSenderString(), "anna.home.7");
    EXPECT_EQ(numbered.getReceiverString(), "bob.shed.NIL");
    EXPECT_TRUE(numbered.contains(":receiver.device"));
}

TEST(MessageRecord, AddressTextsAreReadWhereTheyStandOnlyFromThreePlainTexts)
{
    struct Case {
        char const* name;
        std::vector<std::pair<char const*, PNewValue>> parts;
        bool plain; // addressTexts gives the three texts
        char const* joined;
    };
    std::vector<Case> const cases = {
        {"three texts", {{"user", "anna"}, {"project", "home"}, {"device", "desk"}}, true, "anna.home.desk"},
        {"empty texts", {{"user", ""}, {"project", ""}, {"device", ""}}, true, ".."},
        {"a number first in key order", {{"user", "anna"}, {"project", "home"}, {"device", 7}}, false,
         "anna.home.7"},
        {"a number last in key order", {{"user", 7}, {"project", "home"}, {"device", "desk"}}, false,
         "7.home.desk"},
        {"a number between in key order", {{"user", "anna"}, {"project", 7}, {"device", "desk"}}, false,
         "anna.7.desk"},
        {"another key in place of one", {{"user", "anna"}, {"project", "home"}, {"name", "desk"}}, false,
         "anna.home.NIL"},
        {"a key before the parts", {{"user", "anna"}, {"project", "home"}, {"device", "desk"}, {"a", "x"}}, true,
         "anna.home.desk"},
        {"a key after the parts", {{"user", "anna"}, {"project", "home"}, {"device", "desk"}, {"zone", "x"}},
         true, "anna.home.desk"},
        {"two parts", {{"user", "anna"}, {"device", "desk"}}, false, "anna.NIL.desk"},
    };
    // Keys in order before, between and after the two addresses must not
    // disturb finding them together, nor must their absence.
    std::vector<std::vector<char const*>> const otherKeys = {
        {"payload", "result", "rx", "zone"}, {}, {"result"}, {"payload", "result"}, {"rx"}, {"result", "rx"},
        {"zone"},
    };
    for (auto const& others : otherKeys) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(others.begin(), others.end())));
            // The receiver holds the same parts.
            Message message;
            for (auto const& [key, value] : c.parts) {
                message[std::string(":sender.") + key] = value;
                message[std::string(":receiver.") + key] = value;
            }
            for (char const* other : others)
                message[other] = 1;
            MessageAddresses const both = message.addresses();
            for (char const* key : {"sender", "receiver"}) {
                SCOPED_TRACE(key);
                std::optional<Message::AddressTexts> const texts = message.addressTexts(key);
                std::optional<Message::AddressTexts> const& together = key[0] == 's' ? both.sender : both.receiver;
                ASSERT_EQ(texts.has_value(), c.plain);
                ASSERT_EQ(together.has_value(), c.plain);
                if (!c.plain)
                    continue;
                std::string const path = std::string(":") + key + ".";
                for (auto [part, name] : {std::pair{&Message::AddressTexts::user, "user"},
                                          {&Message::AddressTexts::project, "project"},
                                          {&Message::AddressTexts::device, "device"}}) {
                    EXPECT_EQ((*texts).*part, text(message[path + name]));
                    EXPECT_EQ((*together).*part, text(message[path + name]));
                }
            }
            EXPECT_EQ(message.getSenderString(both), c.joined);
            EXPECT_EQ(message.getSenderString(), c.joined);
        }
    }
    // One address alone is found as well, whatever stands before it.
    for (char const* only : {"sender", "receiver"}) {
        SCOPED_TRACE(only);
        Message message;
        for (char const* part : {"user", "project", "device"})
            message[std::string(":") + only + "." + part] = "x";
        message["result"] = 1;
        message["payload"] = 1;
        MessageAddresses const both = message.addresses();
        EXPECT_EQ(both.sender.has_value(), only[0] == 's');
        EXPECT_EQ(both.receiver.has_value(), only[0] == 'r');
    }
}

// A peer's address stands for the sender's joined texts only when it is
// exactly their join.
TEST(MessageRecord, AddressTextsJoinToTheirJoinedTextAlone)
{
    Message::AddressTexts const plain{"anna", "home", "desk"};
    Message::AddressTexts const dotted{"an.na", "", "de.sk"};
    Message::AddressTexts const empty{"", "", ""};
    struct Case {
        Message::AddressTexts const& texts;
        char const* address;
        bool joins;
    };
    std::vector<Case> const cases = {
        {plain, "anna.home.desk", true},   {plain, "anna.home.des", false},   {plain, "anna.home.deskx", false},
        {plain, "anna.homedesk", false},   {plain, "anna.home.dusk", false},  {plain, "anna.hone.desk", false},
        {plain, "bnna.home.desk", false},  {plain, "anna-home.desk", false},  {plain, "anna.home-desk", false},
        {plain, "anna.ho.medesk", false},  {plain, "", false},                {dotted, "an.na..de.sk", true},
        {dotted, "an.na.de.sk", false},    {empty, "..", true},               {empty, ".", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(c.texts.joinsTo(c.address), c.joins);
    }
}

TEST(MessageRecord, AddressTextsWhateverElseTheAddressHolds)
{
    // Parts found in address maps of a few entries and of many; the texts
    // read in place are those read by path.
    struct Case {
        char const* name;
        std::size_t extraEntries;
        bool deviceIsText;
        char const* sender;
    };
    for (Case const& c : {Case{"the three parts alone", 0, true, "anna.home.desk"},
                          Case{"a few entries beside them", 3, true, "anna.home.desk"},
                          Case{"many entries beside them", 40, true, "anna.home.desk"},
                          Case{"a few entries and a number part", 3, false, "anna.home.7"},
                          Case{"many entries and a number part", 40, false, "anna.home.7"}}) {
        SCOPED_TRACE(c.name);
        Message message;
        for (std::size_t i = 0; i < c.extraEntries; ++i) {
            // Keys before, between and after the parts' names.
            std::string const key = std::string(1, "aeqz"[i % 4]) + std::to_string(i);
            message[":sender." + key] = "x";
            message[":receiver." + key] = "x";
        }
        message[":sender.user"] = "anna";
        message[":sender.project"] = "home";
        if (c.deviceIsText)
            message[":sender.device"] = "desk";
        else
            message[":sender.device"] = 7;
        message[":receiver.user"] = "";
        message[":receiver.project"] = "";
        message[":receiver.device"] = "panel";
        EXPECT_EQ(message.getSenderString(), c.sender);
        EXPECT_EQ(message.getReceiverString(), "anna.home.panel");
        std::optional<Message::AddressTexts> const receiver = message.addressTexts("receiver");
        ASSERT_TRUE(receiver);
        EXPECT_EQ(receiver->user, "anna");
        EXPECT_EQ(receiver->device, "panel");
        std::optional<Message::AddressTexts> const sender = message.addressTexts("sender");
        EXPECT_EQ(sender.has_value(), c.deviceIsText);
        if (sender) {
            EXPECT_EQ(sender->project, "home");
        }
    }
}

TEST(MessageRecord, TheReaderLimitCheckJudgesEachMessageOnItsOwn)
{
    // The check writes every message through the same connection of its
    // thread: a refused message must leave no failure behind for the next.
    PNewValue deep;
    for (unsigned level = 0; level <= MaxSerialDepth; ++level)
        deep = arrayOf({deep});
    std::shared_ptr<Message> tooDeep = sampleMessage();
    (*tooDeep)["payload"] = deep;
    std::shared_ptr<Message> plain = sampleMessage();
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(tooDeep->withinReaderLimits());
        EXPECT_TRUE(plain->withinReaderLimits());
    }
    // Another thread checks on a connection of its own.
    bool otherThreadTakesPlain = false;
    std::thread([&] { otherThreadTakesPlain = plain->withinReaderLimits(); }).join();
    EXPECT_TRUE(otherThreadTakesPlain);
}

// A message sent by calling it, in an engine whose one gate keeps what it
// is given.
class MessageCall : public ::testing::Test {
protected:
    void SetUp() override { gate->up(); }

    std::shared_ptr<Message> addressed()
    {
        std::shared_ptr<Message> message = Message::createMessage();
        (*message)[":receiver.user"] = "u0";
        (*message)[":receiver.project"] = "p0";
        (*message)[":receiver.device"] = "d0";
        return message;
    }

    TestEngine engine;
    std::shared_ptr<InertGate> gate = std::make_shared<InertGate>();
};

TEST_F(MessageCall, ArgumentsChooseTheReceiverForThisSendOnly)
{
    struct Case {
        std::vector<PNewValue> arguments;
        std::string receiver;
    };
    std::vector<Case> const cases = {
        {{}, "u0.p0.d0"},
        {{PNewValue("lamp")}, "default.morvi.lamp"},
        {{PNewValue("garden"), PNewValue("lamp")}, "default.garden.lamp"},
        {{PNewValue("anna"), PNewValue("garden"), PNewValue("lamp")}, "anna.garden.lamp"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.receiver);
        std::shared_ptr<Message> message = addressed();
        PNewValue args = listOf({});
        for (PNewValue const& argument : c.arguments)
            args.push_back(argument);
        PNewValue id = message->execute(false, PNewValue(), args);

        std::vector<QueuedObject> queued = engine.system->takeQueued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].address, c.receiver);
        EXPECT_EQ(queued[0].message->getReceiverString(), c.receiver);
        EXPECT_EQ(queued[0].message->getId(), static_cast<unsigned int>(id));
        EXPECT_EQ(message->idWord, static_cast<unsigned int>(id)); // the new id, flags clear
        EXPECT_EQ(message->getReceiverString(), "u0.p0.d0");
    }

    std::shared_ptr<Message> message = addressed();
    PNewValue four = listOf({PNewValue("a"), PNewValue("b"), PNewValue("c"), PNewValue("d")});
    EXPECT_EQ(printed(message->execute(false, PNewValue(), four)), "ErrorCode:2(max 3 params for message)");
    EXPECT_TRUE(engine.system->takeQueued().empty());
}

TEST_F(MessageCall, ScriptsSendAMessageByCallingIt)
{
    System::globalVals["m"] = addressed();
    System::globalVals.SMap()["out"];
    PNewValue code(":{ out = m(\"lamp\"); }");
    PNewValue args(V_LIST);
    code.execute(true, PNewValue(), args);
    std::vector<QueuedObject> queued = engine.system->takeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].address, "default.morvi.lamp");
    EXPECT_EQ(static_cast<unsigned int>(System::globalVals["out"]), queued[0].message->getId());
}

TEST_F(MessageCall, AStoredMessageKeptOnFileIsLoadedForTheSend)
{
    auto store = engine.addDriver("store");
    std::shared_ptr<Message> stored = addressed();
    (*stored)["cmd"] = "fromFile";
    ASSERT_TRUE(System::getDirHelper().createDir("store.drv", 0700));
    {
        std::ofstream file(engine.saveFolder.file("store.drv/note.bms"), std::ios::binary);
        IOCon connection(file);
        stored->toIOCon(connection);
    }

    auto unloaded = std::make_shared<Message>();
    static_cast<PNewValue&>(*unloaded) = plainText("note");
    unloaded->owner = store;
    PNewValue args = listOf({PNewValue("lamp")});
    PNewValue id = unloaded->execute(false, PNewValue(), args);
    std::vector<QueuedObject> queued = engine.system->takeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(text((*queued[0].message)["cmd"]), "fromFile");
    EXPECT_EQ(queued[0].address, "default.morvi.lamp");
    EXPECT_EQ(static_cast<unsigned int>(id), queued[0].message->getId());
    EXPECT_EQ(unloaded->Type(), V_STRING);
    EXPECT_EQ(text(*unloaded), "note");

    static_cast<PNewValue&>(*unloaded) = plainText("missing");
    EXPECT_EQ(printed(unloaded->execute(false, PNewValue(), args)), "ErrorCode:2(failed to load message)");
    static_cast<PNewValue&>(*unloaded) = plainText("../store.drv/note");
    EXPECT_EQ(printed(unloaded->execute(false, PNewValue(), args)), "ErrorCode:2(failed to load message)");
    unloaded->owner.reset();
    EXPECT_EQ(printed(unloaded->execute(false, PNewValue(), args)),
              "ErrorCode:2(no driver for this unloaded message)");
    EXPECT_TRUE(engine.system->takeQueued().empty());
}

} // namespace
