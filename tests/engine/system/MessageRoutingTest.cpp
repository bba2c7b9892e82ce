#include "engine/script/IExec.h"
#include "engine/system/GateRecords.h"
#include "engine/value/BaseSerialize.h"
#include "tests/engine/system/MessageFixture.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <future>
#include <set>
#include <thread>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

using Gates = std::vector<std::string>;

class MessageSending : public MessageFixture {
protected:
    std::shared_ptr<Message> request(std::string const& device = "panel")
    {
        std::shared_ptr<Message> message = Message::createMessage();
        (*message)[":receiver.device"] = device;
        message->erase("onSend");
        message->erase("onResponse");
        return message;
    }

    unsigned int send(std::shared_ptr<Message> message, std::shared_ptr<Gate> const& skip = nullptr)
    {
        return engine.system->sendMessage(message, skip, true, true);
    }

    // The one message queued since the last look.
    std::shared_ptr<Message> queuedOne()
    {
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        EXPECT_EQ(queued.size(), 2u); // one per gate: no route is known
        return queued.empty() ? nullptr : queued[0].message;
    }
};

TEST_F(MessageSending, TheSenderIsAlwaysThisEngineAndCompletesTheReceiver)
{
    std::shared_ptr<Message> message = request();
    setAddress(*message, "sender", "mallory.x.y");
    (*message)[":sender.via"] = "hub";
    (*message)[":receiver.user"] = "";
    (*message)[":receiver.project"] = "";
    unsigned int id = send(message);
    ASSERT_NE(id, 0u);
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->getSenderString(), "anna.home.desk");
    EXPECT_FALSE(out->contains(":sender.via")); // the whole sender is replaced
    EXPECT_EQ(out->getReceiverString(), "anna.home.panel");
    EXPECT_EQ(out->getId(), id);
    EXPECT_EQ(message->getSenderString(), "mallory.x.y"); // a copy was sent

    // An engine of the user "default" does not speak as the receiver's user.
    setIdentity("default", "home", "desk");
    message = request();
    (*message)[":receiver.user"] = "bob";
    send(message);
    out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(text((*out)[":sender.user"]), "default");
}

TEST_F(MessageSending, ACopyLeavesWithTheCallersEntriesAndLeavesTheCallersMessageAsItWas)
{
    // Keys before, around and after those a send treats apart, of several
    // kinds, and a receiver that holds more than its three parts.
    PNewValue elsewhere = "kept elsewhere";
    std::shared_ptr<Message> message = request();
    (*message)[":receiver.user"] = "";
    (*message)[":receiver.project"] = "";
    (*message)[":receiver.via"] = "hub";
    (*message)["a"] = "first";
    (*message)["count"] = 7;
    (*message)[":nested.depth"] = 2.5;
    (*message)[":nested.name"] = "inner";
    for (char const* key : {"s", "sende", "sendez", "senders", "zeta"})
        (*message)[key] = key;
    message->SMap()["linked"].adopt(PNewValue(&elsewhere).invalidate());
    std::string const before = printed(*message);

    ASSERT_NE(send(message), 0u);
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(printed(*message), before);
    EXPECT_EQ(out->getReceiverString(), "anna.home.panel");
    EXPECT_EQ(text((*out)[":receiver.via"]), "hub");
    EXPECT_EQ(printed((*out)["sender"]), printed((*fromPeer("x.y.z", "anna.home.desk", 1))["receiver"]));
    for (char const* key : {"a", "count", "nested", "s", "sende", "sendez", "senders", "zeta"})
        EXPECT_EQ(printed((*out)[key]), printed((*message)[key])) << key;
    EXPECT_EQ(keysOf(*out), (std::set<std::string>{"a", "count", "linked", "nested", "onReceive", "receiver", "s",
                                                    "sende", "sender", "sendez", "senders", "zeta"}));
    // What a reference designates goes, as it is when the copy is made.
    elsewhere = "changed";
    EXPECT_EQ(text((*out)["linked"]), "kept elsewhere");
}

TEST_F(MessageSending, TheReceiverIsCompletedFromThisEngineHoweverItIsShaped)
{
    struct Case {
        char const* name;
        std::function<void(Message&)> shape;
        char const* address;
    };
    std::vector<Case> const cases = {
        {"empty user and project",
         [](Message& m) {
             m[":receiver.user"] = "";
             m[":receiver.project"] = "";
         },
         "anna.home.panel"},
        {"an empty project only", [](Message& m) {
             m[":receiver.user"] = "bob";
             m[":receiver.project"] = "";
         },
         "bob.home.panel"},
        {"complete", [](Message& m) { setAddress(m, "receiver", "bob.garden.lamp"); }, "bob.garden.lamp"},
        {"a further number beside the texts",
         [](Message& m) {
             m[":receiver.user"] = "";
             m[":receiver.project"] = "";
             m[":receiver.port"] = 7;
         },
         "anna.home.panel"},
        {"a part that is a number",
         [](Message& m) {
             m[":receiver.user"] = "";
             m[":receiver.project"] = "";
             m[":receiver.device"] = 5;
         },
         "anna.home.5"},
        {"a part referring to a global",
         [](Message& m) {
             m[":receiver.user"] = "";
             m[":receiver.project"] = "";
             Register& device = m.SMap().at("receiver").data.map->at("device");
             CleanReg(device);
             device.data.ref = &System::globalVals.SMap().at("where");
             device.setKind(K_REF);
         },
         "anna.home.hall"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        System::globalVals["where"] = "hall";
        std::shared_ptr<Message> message = request();
        c.shape(*message);
        std::string const before = printed(*message);
        ASSERT_NE(send(message), 0u);
        // The address the gates were given.
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_EQ(queued[0].address, c.address);
        EXPECT_EQ(queued[0].message->getSenderString(), "anna.home.desk");
        EXPECT_EQ(printed(*message), before);
        // What went holds its own receiver, not a reference into the globals.
        System::globalVals["where"] = "cellar";
        EXPECT_EQ(queued[0].message->getReceiverString(), c.address);
    }
    System::globalVals.erase("where");
}

TEST_F(MessageSending, AnOnResponseKeyAsksForAResponse)
{
    struct Case {
        char const* name;
        bool withKey;
        bool executable;
    };
    for (Case c : {Case{"script", true, true}, Case{"empty", true, false}, Case{"none", false, false}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Message> message = request();
        if (c.withKey)
            (*message)["onResponse"] = c.executable ? PNewValue(":got = me.result") : PNewValue();
        unsigned int id = send(message);
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->needResponse(), c.withKey);
        EXPECT_FALSE(out->isResponse());
        EXPECT_FALSE(out->contains("onResponse"));
        auto& pending = engine.system->pendingResponses;
        ASSERT_EQ(pending.count(id), c.executable ? 1u : 0u);
        if (c.executable) {
            EXPECT_EQ(pending.at(id).forRun().Type(), V_BINEXEC);
        }
    }
}

TEST_F(MessageSending, TheFirstResponseScriptStoredForAnIdStays)
{
    std::shared_ptr<Message> first = request();
    (*first)["onResponse"] = PNewValue(":first = 1");
    unsigned int id = send(first);
    auto storedCode = [&] {
        PNewValue const program = engine.system->pendingResponses.at(id).forRun();
        return dynamic_cast<IExec const&>(*program.Indirect(false).data.exec).getCode();
    };
    std::string const firstCode = storedCode();
    EXPECT_EQ(firstCode, dynamic_cast<IExec const&>(*compiled(":first = 1").Indirect(false).data.exec).getCode());

    std::shared_ptr<Message> second = request();
    (*second)["onResponse"] = PNewValue(":second = 1");
    second->setId(id);
    EXPECT_EQ(engine.system->sendMessage(second, nullptr, true, false), id);
    EXPECT_EQ(storedCode(), firstCode);
}

TEST_F(MessageSending, ResponseScriptsExpireAtTheFirstSendAfterFiveSeconds)
{
    std::shared_ptr<Message> message = request();
    (*message)["onResponse"] = PNewValue(":got = 1");
    unsigned int id = send(message);
    clock.advance(6s);
    EXPECT_EQ(engine.system->pendingResponses.count(id), 1u); // no send since
    send(request());
    EXPECT_EQ(engine.system->pendingResponses.count(id), 0u);
}

TEST_F(MessageSending, ResponseScriptsKeptAfterOnesExpiredAreTheirOwn)
{
    // Scripts are kept in the room expired ones left: each id keeps the
    // first script sent with it, and nothing of the one that was there.
    auto codeOf = [this](unsigned int id) {
        PNewValue const program = engine.system->pendingResponses.at(id).forRun();
        return dynamic_cast<IExec const&>(*program.Indirect(false).data.exec).getCode();
    };
    auto codeOfScript = [](char const* script) {
        return dynamic_cast<IExec const&>(*compiled(script).Indirect(false).data.exec).getCode();
    };
    auto sendWith = [this](char const* script, unsigned int id) {
        std::shared_ptr<Message> message = request();
        (*message)["onResponse"] = PNewValue(script);
        if (id == 0)
            return send(message);
        message->setId(id);
        return engine.system->sendMessage(message, nullptr, true, false);
    };
    unsigned int const first = sendWith(":first = 1", 0);
    clock.advance(3s);
    unsigned int const second = sendWith(":second = 2", 0);
    clock.advance(3s);
    // The first expires as the second's id is sent again: the second keeps
    // its script.
    EXPECT_EQ(sendWith(":other = 3", second), second);
    EXPECT_EQ(engine.system->pendingResponses.count(first), 0u);
    EXPECT_EQ(codeOf(second), codeOfScript(":second = 2"));
    unsigned int const third = sendWith(":third = 4", 0);
    EXPECT_EQ(codeOf(third), codeOfScript(":third = 4"));
    EXPECT_EQ(codeOf(second), codeOfScript(":second = 2"));
    clock.advance(3s);
    unsigned int const fourth = sendWith(":fourth = 5", 0);
    EXPECT_EQ(engine.system->pendingResponses.count(second), 0u);
    EXPECT_EQ(codeOf(fourth), codeOfScript(":fourth = 5"));
    EXPECT_EQ(codeOf(third), codeOfScript(":third = 4"));
}

TEST_F(MessageSending, OnReceiveTravelsCompiled)
{
    std::shared_ptr<Message> message = request();
    (*message)["onReceive"] = PNewValue(":me.result = 6 * 7");
    send(message);
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)["onReceive"].Type(), V_BINEXEC);

    // Data under the key is not code and goes as it is.
    message = request();
    (*message)["onReceive"] = "just text";
    send(message);
    out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(text((*out)["onReceive"]), "just text");
}

TEST_F(MessageSending, HandlersAreFoundAmongKeysThatSortBesideThem)
{
    // Keys that sort before, between and after the handler keys, sent as a
    // copy and as the message itself.
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "itself");
        std::shared_ptr<Message> message = request();
        for (char const* key : {"onRe", "onReceived", "onRf", "onS", "onSendLater", "onSenc"})
            (*message)[key] = key;
        (*message)["onReceive"] = PNewValue(":me.result = 6 * 7");
        (*message)["onResponse"] = PNewValue(":got = me.result");
        (*message)["onSend"] = "not code";
        unsigned int id = engine.system->sendMessage(message, nullptr, copy, true);
        ASSERT_NE(id, 0u);
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ((*out)["onReceive"].Type(), V_BINEXEC);
        EXPECT_FALSE(out->contains("onResponse"));
        EXPECT_FALSE(out->contains("onSend"));
        EXPECT_TRUE(out->needResponse());
        EXPECT_EQ(engine.system->pendingResponses.count(id), 1u);
        for (char const* key : {"onRe", "onReceived", "onRf", "onS", "onSendLater", "onSenc"})
            EXPECT_EQ(text((*out)[key]), key) << key;
    }
}

TEST_F(MessageSending, HandlersAreCompiledOnceForAMessageItsCopiesAndTheirOwnChangesOnly)
{
    auto codeOf = [](PNewValue const& program) -> std::string const& {
        return dynamic_cast<IExec const&>(*program.Indirect(false).data.exec).getCode();
    };
    // The programs a response would run, held so that their code stays.
    std::vector<PNewValue> responsePrograms;
    auto pendingCode = [&](unsigned int id) -> std::string const& {
        responsePrograms.push_back(engine.system->pendingResponses.at(id).forRun());
        return codeOf(responsePrograms.back());
    };
    std::shared_ptr<Message> kept = request();
    (*kept)["onResponse"] = PNewValue(":got = me.result");
    (*kept)["onReceive"] = PNewValue(":me.result = 6 * 7");
    std::string const receiveCode = codeOf(compiled(":me.result = 6 * 7"));

    unsigned int const first = send(kept);
    // The message sent keeps its trees.
    EXPECT_EQ((*kept)["onResponse"].Type(), V_FORMULA);
    EXPECT_EQ((*kept)["onReceive"].Type(), V_FORMULA);
    std::string const* const firstCode = &pendingCode(first);
    EXPECT_EQ(*firstCode, codeOf(compiled(":got = me.result")));
    EXPECT_EQ(codeOf((*queuedOne())["onReceive"]), receiveCode);
    // Sent again, and a copy of it: the code compiled the first time.
    auto copy = std::make_shared<Message>(*kept);
    for (std::shared_ptr<Message> const& again : {kept, copy}) {
        unsigned int const id = send(again);
        EXPECT_EQ(&pendingCode(id), firstCode);
        EXPECT_EQ(codeOf((*queuedOne())["onReceive"]), receiveCode);
    }

    // A handler changed in the copy is the copy's alone.
    (*copy)["onResponse"] = PNewValue(":got = 2");
    (*copy)["onReceive"] = PNewValue(":me.result = 6 * 8");
    unsigned int const changed = send(copy);
    EXPECT_EQ(pendingCode(changed), codeOf(compiled(":got = 2")));
    EXPECT_EQ(codeOf((*queuedOne())["onReceive"]), codeOf(compiled(":me.result = 6 * 8")));
    unsigned int const original = send(kept);
    EXPECT_EQ(&pendingCode(original), firstCode);
    EXPECT_EQ(codeOf((*queuedOne())["onReceive"]), receiveCode);
}

TEST_F(MessageSending, TheMessageCodeMarkStaysWithTheSendThatSetIt)
{
    std::shared_ptr<Message> kept = request();
    (*kept)["onResponse"] = PNewValue(":got = me.result");
    auto marked = [&](unsigned int id) { return IExec::isMessageCode(engine.system->pendingResponses.at(id).forRun()); };

    bool const outer = std::exchange(IExec::callerFromMessage, true);
    unsigned int const fromMessage = send(kept);
    IExec::callerFromMessage = outer;
    unsigned int const ownCode = send(kept);
    unsigned int const copied = send(std::make_shared<Message>(*kept));
    EXPECT_TRUE(marked(fromMessage));
    EXPECT_FALSE(marked(ownCode));
    EXPECT_FALSE(marked(copied));
    engine.system->takeQueued();
}

TEST_F(MessageSending, AnOnSendScriptRunsFirstAndTheMessageLeavesWithTheIdReturned)
{
    for (bool withOnReceive : {true, false}) {
        SCOPED_TRACE(withOnReceive);
        std::shared_ptr<Message> message = request();
        (*message)["onSend"] = PNewValue(":me.stamp = 5");
        if (withOnReceive)
            (*message)["onReceive"] = PNewValue(":me.result = 1");
        unsigned int id = send(message);
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(engine.system->takeQueued().empty());

        pump();
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->getId(), id);
        EXPECT_EQ(static_cast<int>((*out)["stamp"]), 5);
        EXPECT_FALSE(out->contains("onSend"));
        EXPECT_TRUE(engine.system->runningMessages.empty());
        EXPECT_TRUE(reported.empty());
    }
}

TEST_F(MessageSending, AnOnSendScriptSeesTheOtherHandlersAsTheMessageHeldThem)
{
    std::shared_ptr<Message> message = request();
    (*message)["onSend"] = PNewValue(":{me.receiveType = lib.val.type(me.onReceive); me.responseType = lib.val.type(me.onResponse);}");
    (*message)["onReceive"] = PNewValue(":me.result = 1");
    (*message)["onResponse"] = PNewValue(":got = me.result");
    unsigned int const id = send(message);
    ASSERT_NE(id, 0u);
    pump();
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(static_cast<int>((*out)["receiveType"]), V_FORMULA);
    EXPECT_EQ(static_cast<int>((*out)["responseType"]), V_FORMULA);
    EXPECT_EQ((*out)["onReceive"].Type(), V_BINEXEC);
    EXPECT_EQ(engine.system->pendingResponses.count(id), 1u);
}

TEST_F(MessageSending, NothingQueuedIsAFailure)
{
    engine.system->gateDisabled(gateA);
    engine.system->gateDisabled(gateB);
    std::shared_ptr<Message> message = request();
    (*message)["onResponse"] = PNewValue(":got = 1");
    EXPECT_EQ(send(message), 0u);
    EXPECT_TRUE(engine.system->pendingResponses.empty());

    engine.system->gateEnabled(gateA);
    engine.system->gatesTake = false; // the transfer refuses it
    EXPECT_EQ(send(request()), 0u);

    System::globalVals["m"] = request();
    PNewValue params;
    params["msg"] = System::globalVals["m"];
    EXPECT_EQ(printed(engine.system->sendMessage(params)), "ErrorCode:2(Message could not be sent)");
}

TEST_F(MessageSending, ScriptLevelSendingAndAnswering)
{
    PNewValue params;
    params["msg"] = 5;
    EXPECT_EQ(printed(engine.system->sendMessage(params)), "ErrorCode:2(msg is no Message)");
    EXPECT_EQ(printed(engine.system->sendResponse(params)), "ErrorCode:2(msg is no Message)");

    // sendMessageTo sets the receiver of the script's message; the script's
    // message keeps the new id.
    std::shared_ptr<Message> message = request();
    PNewValue to;
    to["msg"] = message;
    to["user"] = "bob";
    to["proj"] = "garden";
    to["device"] = "lamp";
    PNewValue id = engine.system->sendMessage(to);
    EXPECT_EQ(message->getReceiverString(), "bob.garden.lamp");
    EXPECT_EQ(message->idWord, static_cast<unsigned int>(id));
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->getReceiverString(), "bob.garden.lamp");

    // Answering: a request that wants no response is not answered.
    std::shared_ptr<Message> quiet = fromPeer("anna.home.lamp", "anna.home.desk", 77);
    PNewValue answer;
    answer["msg"] = quiet;
    EXPECT_EQ(engine.system->sendResponse(answer).Type(), V_OK);
    EXPECT_TRUE(engine.system->takeQueued().empty());

    // One that does goes back to its sender with its id and data.
    std::shared_ptr<Message> asked = fromPeer("anna.home.lamp", "anna.home.desk", 78 | Message::NeedResponseBit, 2);
    (*asked)["result"] = 42;
    answer["msg"] = asked;
    EXPECT_EQ(static_cast<unsigned int>(engine.system->sendResponse(answer)), 78u);
    out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->idWord, 78u | Message::ResponseBit);
    EXPECT_EQ(out->getReceiverString(), "anna.home.lamp");
    EXPECT_EQ(out->getSenderString(), "anna.home.desk");
    EXPECT_EQ(static_cast<int>((*out)["result"]), 42);
    EXPECT_EQ(out->hops, 2); // the hops the request came with
    std::shared_ptr<Message> fresh = request();
    fresh->hops = 7;
    send(fresh);
    out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->hops, 0); // a new message leaves with no hub forwards yet
}

TEST_F(MessageSending, AResponseGoesToTheRequestsSenderWhateverItsSenderHolds)
{
    // The sender as read from the wire, with parts of other plain kinds, and
    // with a part that refers to a global (the response takes its value).
    struct Case {
        char const* name;
        std::function<void(Message&)> setSender;
        char const* receiver;
    };
    System::globalVals["who"] = "carl";
    Case const cases[] = {
        {"texts", [](Message&) {}, "anna.home.lamp"},
        {"a number and a truth beside them",
         [](Message& m) {
             m[":sender.port"] = 7;
             m[":sender.seen"] = true;
         },
         "anna.home.lamp"},
        {"a part referring to a global",
         [](Message& m) {
             Register& user = m.SMap().at("sender").data.map->at("user");
             CleanReg(user);
             user.data.ref = &System::globalVals.SMap().at("who");
             user.setKind(K_REF);
         },
         "carl.home.lamp"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Message> asked = fromPeer("anna.home.lamp", "anna.home.desk", 91 | Message::NeedResponseBit);
        c.setSender(*asked);
        PNewValue answer;
        answer["msg"] = asked;
        EXPECT_EQ(static_cast<unsigned int>(engine.system->sendResponse(answer)), 91u);
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->getReceiverString(), c.receiver);
        EXPECT_EQ(out->getSenderString(), "anna.home.desk");
        // The response's own receiver, not a reference into the globals.
        System::globalVals["who"] = "dora";
        EXPECT_EQ(asked->getReceiverString(), c.receiver);
        System::globalVals["who"] = "carl";
    }
    System::globalVals.erase("who");
}

TEST_F(MessageSending, AResponseGoesToItsRequestsSenderAsTheSenderWasShaped)
{
    struct Case {
        char const* name;
        std::function<void(Message&)> shape;
    };
    std::vector<Case> const cases = {
        {"texts", [](Message&) {}},
        {"a part that is a number", [](Message& m) { m[":sender.device"] = 5; }},
        {"a further text", [](Message& m) { m[":sender.room"] = "hall"; }},
        {"a further map", [](Message& m) { m[":sender.where.floor"] = 2; }},
        {"a receiver that is a text", [](Message& m) { m["receiver"] = "anna.home.desk"; }},
        {"no receiver", [](Message& m) { m.erase("receiver"); }},
    };
    unsigned int id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Message> asked = fromPeer("anna.home.lamp", "anna.home.desk", ++id | Message::NeedResponseBit);
        c.shape(*asked);
        std::string const sender = printed((*asked)["sender"]);
        PNewValue answer;
        answer["msg"] = asked;
        EXPECT_EQ(static_cast<unsigned int>(engine.system->sendResponse(answer)), id);
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ(printed((*out)["receiver"]), sender);
        EXPECT_EQ(out->getSenderString(), "anna.home.desk");
        // The answered message itself went: it holds the same.
        EXPECT_EQ(printed((*asked)["receiver"]), sender);
    }
}

TEST_F(MessageSending, AResponseSpeaksAsThisEngineWhateverItsRequestWasAddressedTo)
{
    struct Case {
        char const* name;
        std::function<void(Message&)> shape;
    };
    std::vector<Case> const cases = {
        {"this engine", [](Message&) {}},
        {"another engine", [](Message& m) { setAddress(m, "receiver", "bob.garden.lamp"); }},
        {"a further part", [](Message& m) { m[":receiver.room"] = "hall"; }},
        {"a part that is a number", [](Message& m) { m[":receiver.device"] = 5; }},
    };
    std::string const ownAddress = printed((*fromPeer("x.y.z", "anna.home.desk", 1))["receiver"]);
    std::shared_ptr<Message> inner = Message::createMessage();
    unsigned int id = 200;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Message> asked = fromPeer("anna.home.lamp", "anna.home.desk", ++id | Message::NeedResponseBit);
        c.shape(*asked);
        (*inner)["note"] = "before";
        (*asked)["inner"] = inner;
        PNewValue answer;
        answer["msg"] = asked;
        EXPECT_EQ(static_cast<unsigned int>(engine.system->sendResponse(answer)), id);
        (*inner)["note"] = "after";
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ(printed((*out)["sender"]), ownAddress);
        EXPECT_EQ(out->getReceiverString(), "anna.home.lamp");
        // Beside the addresses, the rest goes in its wire form all the same.
        EXPECT_EQ(text((*out)[":inner.note"]), "before");
    }

    // An onSend script the response holds sees it as it stands then: its
    // request's sender as its receiver, and no sender yet.
    std::shared_ptr<Message> asked = fromPeer("anna.home.lamp", "anna.home.desk", ++id | Message::NeedResponseBit);
    (*asked)["onSend"] = PNewValue(":{me.receiverSeen = me.receiver.device; me.senderSeen = me.sender;}");
    PNewValue answer;
    answer["msg"] = asked;
    EXPECT_EQ(static_cast<unsigned int>(engine.system->sendResponse(answer)), id);
    pump();
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(text((*out)["receiverSeen"]), "lamp");
    EXPECT_EQ((*out)["senderSeen"].Type(), PNewValue().Type());
    EXPECT_EQ(printed((*out)["sender"]), ownAddress);
}

TEST_F(MessageSending, AResponsesOnSendScriptIsFoundAmongKeysBeforeItsReceiver)
{
    // Keys that sort between "onSend" and "receiver", one to more than a
    // few (none between: the test above): the script still runs before the
    // sender moves, and an onSend entry that holds no script leaves the
    // response as any other.
    struct Case {
        std::vector<char const*> between;
        bool script;
    };
    std::vector<Case> const cases = {
        {{"onSendLater"}, true},
        {{"onSendLater", "p", "q", "query", "r", "ra"}, true},
        {{"p", "q"}, false},
    };
    std::string const ownAddress = printed((*fromPeer("x.y.z", "anna.home.desk", 1))["receiver"]);
    unsigned int id = 300;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.between.size()) + (c.script ? " keys, script" : " keys, no script"));
        std::shared_ptr<Message> asked = fromPeer("anna.home.lamp", "anna.home.desk", ++id | Message::NeedResponseBit);
        for (char const* key : c.between)
            (*asked)[key] = key;
        if (c.script)
            (*asked)["onSend"] = PNewValue(":{me.receiverSeen = me.receiver.device; me.senderSeen = me.sender;}");
        else
            (*asked)["onSend"] = "not code";
        PNewValue answer;
        answer["msg"] = asked;
        EXPECT_EQ(static_cast<unsigned int>(engine.system->sendResponse(answer)), id);
        pump();
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->contains("receiverSeen"), c.script);
        if (c.script) {
            EXPECT_EQ(text((*out)["receiverSeen"]), "lamp");
            EXPECT_EQ((*out)["senderSeen"].Type(), PNewValue().Type());
        }
        EXPECT_EQ(out->getReceiverString(), "anna.home.lamp");
        EXPECT_EQ(printed((*out)["sender"]), ownAddress);
        for (char const* key : c.between)
            EXPECT_EQ(text((*out)[key]), key) << key;
    }
}

TEST_F(MessageSending, WhatGoesToAGateIsFixedWhenItIsQueued)
{
    // Shared objects inside a message, and a response that is the request
    // object itself, may change on the engine's thread while the transfer
    // thread still writes them out.
    std::shared_ptr<Message> inner = Message::createMessage();
    (*inner)["note"] = "before";
    std::shared_ptr<Message> message = request();
    (*message)["inner"] = inner;
    send(message);
    (*inner)["note"] = "after";
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(text((*out)[":inner.note"]), "before");

    std::shared_ptr<Message> asked = fromPeer("anna.home.lamp", "anna.home.desk", 90 | Message::NeedResponseBit);
    (*asked)["result"] = 1;
    PNewValue answer;
    answer["msg"] = asked;
    engine.system->sendResponse(answer);
    (*asked)["result"] = 2;
    out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(static_cast<int>((*out)["result"]), 1);
}

TEST_F(MessageSending, AMessageNothingElseHoldsGoesItselfInItsWireForm)
{
    // Its payload is not copied again, and still nothing a script changes
    // later reaches it: an inner message goes as a copy of its own, a
    // reference as the value it designates.
    std::shared_ptr<Message> inner = Message::createMessage();
    (*inner)["note"] = "before";
    PNewValue elsewhere = "kept elsewhere";
    std::shared_ptr<Message> message = request();
    (*message)["inner"] = inner;
    message->SMap()["linked"].adopt(PNewValue(&elsewhere).invalidate());
    Message const* original = message.get();
    ASSERT_NE(engine.system->sendMessage(message, nullptr, false, true), 0u);
    EXPECT_FALSE(message); // handed over
    (*inner)["note"] = "after";
    elsewhere = "changed";
    std::shared_ptr<Message> out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(out.get(), original);
    EXPECT_EQ(text((*out)[":inner.note"]), "before");
    EXPECT_EQ(text((*out)["linked"]), "kept elsewhere");

    // One that something else holds as well goes as a copy.
    std::shared_ptr<Message> held = request();
    std::shared_ptr<Message> sending = held;
    ASSERT_NE(engine.system->sendMessage(sending, nullptr, false, true), 0u);
    out = queuedOne();
    ASSERT_TRUE(out);
    EXPECT_EQ(sending, held);
    EXPECT_NE(out.get(), held.get());
}

TEST_F(MessageSending, AMessageThatGoesItselfTakesWhatAReferenceDesignatesWhereverItStands)
{
    // An entry that refers elsewhere leaves as the value it designates, be
    // it an entry of its own, a handler's or the receiver: a change made to
    // that value after the send does not reach the message queued.
    struct Case {
        char const* name;
        char const* key;
        char const* path; // what the queued message must still hold
        char const* before;
    };
    std::vector<Case> const cases = {
        {"an entry", "linked", "linked", "kept elsewhere"},
        {"the onReceive entry", "onReceive", "onReceive", "kept elsewhere"},
        {"the receiver", "receiver", ":receiver.device", "panel"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PNewValue elsewhere = "kept elsewhere";
        if (std::string(c.key) == "receiver") {
            elsewhere = PNewValue(V_MAP);
            elsewhere["device"] = "panel";
            elsewhere["project"] = "home";
            elsewhere["user"] = "anna";
        }
        std::shared_ptr<Message> message = request();
        message->erase(c.key);
        message->SMap()[c.key].adopt(PNewValue(&elsewhere).invalidate());
        ASSERT_NE(engine.system->sendMessage(message, nullptr, false, true), 0u);
        if (elsewhere.Type() == V_MAP)
            elsewhere["device"] = "changed";
        else
            elsewhere = "changed";
        std::shared_ptr<Message> out = queuedOne();
        ASSERT_TRUE(out);
        EXPECT_EQ(text((*out)[c.path]), c.before);
    }
}

// The buffer form of a message as a gate writes it.
std::string wireBytes(Message& message)
{
    std::unique_ptr<BaseSerialize> writer(message.getSerializer(true));
    std::string bytes(1 << 16, '\0');
    unsigned long used = 0;
    EXPECT_FALSE(writer->toBuffer(bytes.data(), bytes.size(), used));
    bytes.resize(used);
    return bytes;
}

TEST_F(MessageSending, ACopyMadeInTheSpareOfAnotherGoesAsAFreshCopyWouldAndLeavesTheCallersMessage)
{
    // A send's copy is made in what the copy of the send before left, once
    // that one was let go of: whatever the shapes of both, the bytes must be
    // those of a copy made afresh, and the caller's message stays as it was.
    auto make = [this](int which) {
        std::shared_ptr<Message> message = request();
        message->setId(100 + static_cast<unsigned int>(which));
        switch (which) {
        case 0: // the benchmark's request: handlers, a payload, a receiver to complete
            (*message)["onReceive"] = PNewValue(":me.result = 1");
            (*message)["onResponse"] = PNewValue(":home.last = 1");
            (*message)["payload"] = std::string(64, 'p');
            (*message)[":receiver.user"] = "";
            break;
        case 1: // the same keys, other texts of other lengths
            (*message)["onReceive"] = PNewValue(":me.result = 2");
            (*message)["payload"] = "short";
            (*message)[":receiver.project"] = "";
            (*message)[":receiver.user"] = "carl";
            break;
        case 2: // kinds change under the same keys; a receiver with more than its parts
            (*message)["onReceive"] = "just text";
            (*message)[":payload.depth"] = 2.5;
            (*message)[":payload.inner.name"] = "nested";
            (*message)[":receiver.via"] = "hub";
            break;
        case 3: // keys around "sender", a sender to replace, onSend empty
            (*message)["onSend"] = PNewValue();
            (*message)["count"] = 7;
            for (char const* key : {"s", "sende", "sendez", "senders", "zeta"})
                (*message)[key] = key;
            setAddress(*message, "sender", "mallory.x.y");
            break;
        case 4: // a receiver that is no map of texts; an answer's data
            (*message)["receiver"] = "nowhere";
            (*message)["result"] = std::string(5000, 'r');
            (*message)[":list.items"] = arrayOf({PNewValue(1), PNewValue("two")});
            break;
        case 5: // the receiver keys of case 2, the last of them no text
            (*message)[":receiver.via"] = 3;
            break;
        case 6: // the receiver's three parts alone, one of them no text
            (*message)[":receiver.project"] = 4;
            break;
        default: // nothing but the receiver
            break;
        }
        return message;
    };
    constexpr int Cases = 8;
    auto sendOne = [this](std::shared_ptr<Message> sending) {
        EXPECT_NE(engine.system->sendMessage(sending, nullptr, true, false), 0u);
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        EXPECT_FALSE(queued.empty());
        return queued.empty() ? nullptr : queued[0].message;
    };
    // Copies held stay no spare: the first takes any an earlier test left.
    std::vector<std::shared_ptr<Message>> held{sendOne(make(Cases))};
    std::vector<std::string> fresh;
    for (int which = 0; which < Cases; ++which) {
        held.push_back(sendOne(make(which)));
        ASSERT_TRUE(held.back());
        fresh.push_back(wireBytes(*held.back()));
    }
    held.clear();
    for (int before = 0; before < Cases; ++before)
        for (int which = 0; which < Cases; ++which) {
            SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(which));
            Message const* spare = sendOne(make(before)).get();
            std::shared_ptr<Message> message = make(which);
            std::string const callers = printed(*message);
            std::string const callersBytes = wireBytes(*message);
            std::shared_ptr<Message> out = sendOne(message);
            ASSERT_TRUE(out);
            EXPECT_EQ(out.get(), spare);
            EXPECT_EQ(wireBytes(*out), fresh[static_cast<std::size_t>(which)]);
            EXPECT_EQ(printed(*message), callers);
            EXPECT_EQ(wireBytes(*message), callersBytes);
            // Sent again, the caller's message goes as it went the first time.
            out.reset();
            out = sendOne(message);
            ASSERT_TRUE(out);
            EXPECT_EQ(wireBytes(*out), fresh[static_cast<std::size_t>(which)]);
        }
}

// Which gates a message to the engine "anna.home.lamp" goes over, once that
// engine was heard on gate B.
TEST_F(MessageSending, TheLearnedRouteOrEveryGate)
{
    struct Case {
        char const* name;
        void (*change)(MessageSending&);
        Gates gates;
        bool routeKept;
    };
    std::vector<Case> const cases = {
        {"learned", [](MessageSending&) {}, {"gateB"}, true},
        {"disabled", [](MessageSending& t) { t.gateB->disable(); }, {"gateA"}, true}, // it goes down too
        {"not ready", [](MessageSending& t) { t.gateB->setReady(false); }, {"gateA"}, true},
        {"stale", [](MessageSending& t) { t.clock.advance(31s); }, {"gateA", "gateB"}, true},
        {"gone",
         [](MessageSending& t) {
             t.engine.system->gateDisabled(t.gateB);
             t.gateB.reset();
         },
         {"gateA"}, false},
    };
    unsigned int next = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (gateB)
            engine.system->gateDisabled(gateB);
        gateB = std::make_shared<InertGate>("gateB");
        gateB->up();
        ASSERT_TRUE(accept(fromPeer("anna.home.lamp", "anna.home.desk", ++next), gateB));
        takeIntake();
        c.change(*this);
        ASSERT_NE(send(request("lamp")), 0u);
        EXPECT_EQ(takeGates(), c.gates);
        EXPECT_EQ(engine.system->hasRouteTo("anna.home.lamp"), c.routeKept);
        clock.advance(31s); // the next case learns its route afresh
    }
}

TEST_F(MessageSending, EveryGateButTheOneToSkip)
{
    send(request());
    EXPECT_EQ(takeGates(), (Gates{"gateA", "gateB"}));
    send(request(), gateA);
    EXPECT_EQ(takeGates(), (Gates{"gateB"}));
}

class MessageAccepting : public MessageFixture {
protected:
    // A message of the engine anna.home.lamp, heard on `gate`.
    void heard(std::shared_ptr<InertGate> const& gate, unsigned char hops, unsigned int flags = 0)
    {
        accept(fromPeer("anna.home.lamp", "anna.home.desk", ++nextId | flags, hops), gate);
    }
    // The gates a new message to anna.home.lamp goes over.
    Gates routeGoesOver()
    {
        std::shared_ptr<Message> message = Message::createMessage();
        (*message)[":receiver.device"] = "lamp";
        engine.system->sendMessage(message, nullptr, true, true);
        return takeGates();
    }

    unsigned int nextId = 500;
};

// The critical-block limits follow the settings as they are read with each
// intake; a missing setting, or one that is no positive number, keeps the
// default, and a message's limit never passes its ceiling.
TEST_F(MessageSending, CriticalLimitsFollowTheSettingsAndKeepTheDefaultForBadValues)
{
    struct Case {
        char const* name;
        PNewValue criticalLimit;
        PNewValue msgCriticalLimit;
        std::chrono::milliseconds critical;
        std::chrono::milliseconds message;
    };
    std::vector<Case> const cases = {
        {"missing", PNewValue(), PNewValue(), IExec::DefaultCriticalLimit, IExec::DefaultMessageCriticalLimit},
        {"numbers", PNewValue(250), PNewValue(2.5), 250ms, 2ms},
        {"zero and negative", PNewValue(0), PNewValue(-40), IExec::DefaultCriticalLimit,
         IExec::DefaultMessageCriticalLimit},
        {"texts", PNewValue(std::string("300")), PNewValue(true), IExec::DefaultCriticalLimit,
         IExec::DefaultMessageCriticalLimit},
        {"too large", PNewValue(1e16), PNewValue(60000), IExec::DefaultCriticalLimit,
         IExec::MaxMessageCriticalLimit},
    };
    PNewValue cfg = (*engine.system)["cfg"];
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        cfg.erase("criticalLimit");
        cfg.erase("msgCriticalLimit");
        if (c.criticalLimit.Type() != V_NONE)
            cfg["criticalLimit"] = c.criticalLimit;
        if (c.msgCriticalLimit.Type() != V_NONE)
            cfg["msgCriticalLimit"] = c.msgCriticalLimit;
        refresh();
        EXPECT_EQ(IExec::criticalLimit.load(), c.critical);
        EXPECT_EQ(IExec::messageCriticalLimit.load(), c.message);
    }
    cfg.erase("criticalLimit");
    cfg.erase("msgCriticalLimit");
    refresh();
}

TEST_F(MessageAccepting, StrangersAreDroppedUnlessAllowed)
{
    struct Case {
        char const* ownUser;
        char const* senderUser;
        bool allowStranger;
        bool taken;
    };
    std::vector<Case> const cases = {
        {"anna", "anna", false, true},    {"anna", "bob", false, false},   {"anna", "bob", true, true},
        {"default", "bob", false, true},  {"default", "default", false, true},
    };
    unsigned int id = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.ownUser) + " from " + c.senderUser);
        setIdentity(c.ownUser, "home", "desk");
        setting("allowStranger", c.allowStranger);
        bool kept = accept(fromPeer(std::string(c.senderUser) + ".home.lamp", std::string(c.ownUser) + ".home.desk", ++id),
                           gateA);
        EXPECT_EQ(kept, c.taken);
        EXPECT_EQ(takeIntake().size(), c.taken ? 1u : 0u);
        EXPECT_EQ(engine.system->hasRouteTo(std::string(c.senderUser) + ".home.lamp"), c.taken);
    }
}

TEST_F(MessageAccepting, AddressPartsThatAreNoTextsCountAsTheirPrintedText)
{
    // Parts read where they stand when they are texts, and by path as
    // scripts read them otherwise: a number part matches its digits.
    struct Case {
        char const* name;
        std::function<void(Message&)> shape;
        bool taken;
    };
    std::vector<Case> const cases = {
        {"texts", [](Message&) {}, true},
        {"receiver device a number", [](Message& m) { m[":receiver.device"] = 7; }, true},
        {"receiver device another number", [](Message& m) { m[":receiver.device"] = 8; }, false},
        {"receiver with a further entry", [](Message& m) { m[":receiver.room"] = "hall"; }, true},
        {"sender user a number", [](Message& m) { m[":sender.user"] = 5; }, true},
        {"sender user another number", [](Message& m) { m[":sender.user"] = 6; }, false},
    };
    setIdentity("5", "home", "7");
    unsigned int id = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Message> message = fromPeer("5.home.lamp", "5.home.7", ++id);
        c.shape(*message);
        accept(message, gateA);
        EXPECT_EQ(takeIntake().size(), c.taken ? 1u : 0u);
    }
}

TEST_F(MessageAccepting, ItsOwnEchoIsDropped)
{
    EXPECT_FALSE(accept(fromPeer("anna.home.desk", "anna.home.desk", 5), gateA));
    EXPECT_TRUE(takeIntake().empty());
    EXPECT_FALSE(engine.system->hasRouteTo("anna.home.desk"));

    // The own address follows a new identity as soon as it is made, though a
    // message came in between: the old address is then a peer's.
    (*engine.system)[":cfg.device"] = "lamp";
    PNewValue none;
    engine.system->update(none);
    EXPECT_TRUE(accept(fromPeer("anna.home.hall", "anna.home.lamp", 6), gateA));
    engine.system->updateAddrHelper();
    EXPECT_FALSE(accept(fromPeer("anna.home.lamp", "anna.home.lamp", 7), gateA));
    EXPECT_TRUE(accept(fromPeer("anna.home.desk", "anna.home.lamp", 8), gateA));
    EXPECT_EQ(takeIntake(), (std::vector<unsigned int>{6, 8}));
}

TEST_F(MessageAccepting, RoutesPreferFewerHopsUntilThirtySecondsPass)
{
    heard(gateA, 2);
    EXPECT_EQ(routeGoesOver(), (Gates{"gateA"}));
    heard(gateB, 1);
    EXPECT_EQ(routeGoesOver(), (Gates{"gateB"}));
    clock.advance(10s);
    heard(gateA, 2);
    EXPECT_EQ(routeGoesOver(), (Gates{"gateB"}));
    clock.advance(21s);
    heard(gateA, 2);
    EXPECT_EQ(routeGoesOver(), (Gates{"gateA"}));
    // Responses teach routes too.
    heard(gateB, 0, Message::ResponseBit);
    EXPECT_EQ(routeGoesOver(), (Gates{"gateB"}));
}

TEST_F(MessageAccepting, ARouteStaysFreshWhileItsEngineIsHeardOnItsGate)
{
    heard(gateB, 1);
    clock.advance(20s);
    heard(gateB, 1);
    clock.advance(20s); // 40 s after it was learned, 20 s after it was last heard
    EXPECT_EQ(routeGoesOver(), (Gates{"gateB"}));
    heard(gateA, 2);
    EXPECT_EQ(routeGoesOver(), (Gates{"gateB"}));
    // Hearing it on another gate does not keep the route alive.
    clock.advance(20s);
    heard(gateA, 2);
    EXPECT_EQ(routeGoesOver(), (Gates{"gateA"}));
}

TEST_F(MessageAccepting, RepeatedRequestIdsAreDroppedForTwoPeriods)
{
    auto arrives = [this](unsigned int idWord) {
        accept(fromPeer("anna.home.lamp", "anna.home.desk", idWord), gateA);
        return takeIntake().size();
    };
    EXPECT_EQ(arrives(7), 1u);
    EXPECT_EQ(arrives(7), 0u);
    EXPECT_TRUE(engine.system->searchMsgID(7));
    EXPECT_EQ(arrives(7 | Message::ResponseBit), 1u); // responses are not checked
    EXPECT_EQ(arrives(7 | Message::ResponseBit), 1u);

    clock.advance(15s); // first switch: 7 is in the previous period
    EXPECT_EQ(arrives(8), 1u);
    EXPECT_EQ(arrives(7), 0u);
    clock.advance(11s); // second switch: 7 is forgotten
    EXPECT_EQ(arrives(9), 1u);
    EXPECT_EQ(arrives(7), 1u);
    clock.advance(21s); // a long pause clears both periods
    EXPECT_EQ(arrives(10), 1u);
    EXPECT_FALSE(engine.system->searchMsgID(9));
}

TEST_F(MessageAccepting, RequestIdsAreRememberedPerSender)
{
    // Ids are drawn at random by each engine: two engines may draw the same
    // one, and neither request is a copy of the other.
    EXPECT_TRUE(accept(fromPeer("anna.home.lamp", "anna.home.desk", 77), gateA));
    EXPECT_TRUE(accept(fromPeer("anna.home.pump", "anna.home.desk", 77), gateA));
    EXPECT_TRUE(accept(fromPeer("anna.garden.lamp", "anna.home.desk", 77), gateB));
    EXPECT_EQ(takeIntake(), (std::vector<unsigned int>{77, 77, 77}));
    // A copy from the same sender, over either gate, is still dropped.
    accept(fromPeer("anna.home.pump", "anna.home.desk", 77), gateB);
    EXPECT_TRUE(takeIntake().empty());
    EXPECT_EQ(engine.system->droppedCount(System::Dropped::RepeatedRequest), 1u);
    EXPECT_TRUE(engine.system->searchMsgID(77));
    EXPECT_FALSE(engine.system->searchMsgID(76));
    EXPECT_FALSE(engine.system->searchMsgID(78));
}

TEST_F(MessageAccepting, EveryDropIsCountedByItsReason)
{
    using Why = System::Dropped;
    struct Case {
        char const* what;
        bool hub;
        std::function<void()> arrives;
        Why why;
    };
    std::vector<Case> const cases = {
        {"stranger", false, [&] { accept(fromPeer("bob.home.lamp", "anna.home.desk", 11), gateA); }, Why::Stranger},
        {"own echo", false, [&] { accept(fromPeer("anna.home.desk", "anna.home.desk", 12), gateA); }, Why::OwnEcho},
        {"repeated request", false,
         [&] {
             accept(fromPeer("anna.home.lamp", "anna.home.desk", 13), gateA);
             accept(fromPeer("anna.home.lamp", "anna.home.desk", 13), gateB);
         },
         Why::RepeatedRequest},
        {"not for me", false, [&] { accept(fromPeer("anna.home.lamp", "anna.home.pump", 14), gateA); }, Why::NotForMe},
        {"response forwarded before", true,
         [&] {
             accept(fromPeer("anna.home.lamp", "anna.home.pump", 15 | Message::ResponseBit), gateA);
             accept(fromPeer("anna.home.lamp", "anna.home.pump", 15 | Message::ResponseBit), gateA);
         },
         Why::ForwardedResponse},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        setting("qvHub", c.hub);
        std::array<std::uint64_t, System::DroppedKinds> before{};
        for (std::size_t kind = 0; kind < System::DroppedKinds; ++kind)
            before[kind] = engine.system->droppedCount(Why(kind));
        c.arrives();
        for (std::size_t kind = 0; kind < System::DroppedKinds; ++kind)
            EXPECT_EQ(engine.system->droppedCount(Why(kind)) - before[kind], Why(kind) == c.why ? 1u : 0u)
                << "reason " << kind;
        takeIntake();
        takeGates();
    }
}

TEST_F(MessageAccepting, AMessageWaitsForABusyIdentityLockInsteadOfBeingLost)
{
    // The lock is held longer than a message used to wait for it.
    std::promise<void> held;
    std::thread holder([&] {
        std::lock_guard lock(engine.system->accessMutex);
        held.set_value();
        std::this_thread::sleep_for(700ms);
    });
    held.get_future().wait();
    bool const kept = accept(fromPeer("anna.home.lamp", "anna.home.desk", 21), gateA);
    holder.join();
    EXPECT_TRUE(kept);
    EXPECT_EQ(takeIntake(), (std::vector<unsigned int>{21}));
}

TEST_F(MessageAccepting, WildcardsAndHubForwarding)
{
    struct Case {
        char const* receiver;
        bool hub;
        bool taken;
        Gates forwardedOver;
    };
    std::vector<Case> const cases = {
        {"anna.home.desk", false, true, {}},
        {"anna.home.desk", true, true, {}},
        {"anna.home.*", false, true, {}},
        {"*.*.*", false, true, {}},
        {"anna.home.*", true, true, {"gateB"}},
        {"*.home.desk", true, true, {"gateB"}},
        {"anna.home.lamp", false, false, {}},
        {"anna.home.lamp", true, false, {"gateB"}},
        {"anna.garden.*", true, false, {"gateB"}},
    };
    unsigned int id = 300;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + (c.hub ? " hub" : ""));
        setting("qvHub", c.hub);
        auto message = fromPeer("anna.home.pump", c.receiver, ++id | Message::NeedResponseBit, 4);
        engine.system->acceptMessage(message, gateA, "peer");
        EXPECT_EQ(takeIntake().size(), c.taken ? 1u : 0u);
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        Gates over;
        for (QueuedObject const& entry : queued) {
            over.push_back(entry.gate->Idf());
            EXPECT_EQ(entry.message->hops, 5);
            EXPECT_EQ(entry.message->getId(), id);
            // A copy of a message also taken here asks for no response.
            EXPECT_EQ(entry.message->needResponse(), !c.taken);
        }
        EXPECT_EQ(over, c.forwardedOver);
    }
}

TEST_F(MessageAccepting, AHubForwardsOverTheLearnedRouteAndCountsHopsModulo256)
{
    setting("qvHub", true);
    accept(fromPeer("anna.home.lamp", "anna.home.desk", 1), gateB);
    takeIntake();

    auto message = fromPeer("anna.home.pump", "anna.home.lamp", 2, 255);
    engine.system->acceptMessage(message, gateA, "peer");
    std::vector<QueuedObject> queued = engine.system->takeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].gate, gateB);
    EXPECT_EQ(queued[0].message->hops, 0);
    EXPECT_EQ(queued[0].address, "anna.home.lamp");
}

TEST_F(MessageAccepting, AHubForwardsEachResponseOnce)
{
    setting("qvHub", true);
    auto response = [] { return fromPeer("anna.home.pump", "anna.home.lamp", 9 | Message::ResponseBit); };
    accept(response(), gateA);
    EXPECT_EQ(takeGates(), (Gates{"gateB"}));
    accept(response(), gateA);
    EXPECT_TRUE(takeGates().empty());
    clock.advance(21s);
    accept(response(), gateA);
    EXPECT_EQ(takeGates(), (Gates{"gateB"}));
}

TEST_F(MessageAccepting, StreamDataOverALinkWithoutAPeerNameIsNamedByTheEngineAtItsFarEnd)
{
    // Heard over gateA: its far end itself, and an engine behind it; over
    // gateB another far end.
    accept(fromPeer("anna.home.lamp", "anna.home.desk", 1, 0), gateA);
    accept(fromPeer("anna.home.pump", "anna.home.desk", 2, 1), gateA);
    accept(fromPeer("anna.home.hall", "anna.home.desk", 3, 0), gateB);
    takeIntake();
    auto const silent = std::make_shared<InertGate>("gateC");
    struct Case {
        std::shared_ptr<InertGate> gate;
        char const* peer;
        char const* source;
    };
    for (Case const& c : {Case{gateA, "", "anna.home.lamp"}, Case{gateB, "", "anna.home.hall"},
                          Case{gateA, "anna.home.pump", "anna.home.pump"}, Case{silent, "", ""}}) {
        SCOPED_TRACE(c.gate->Idf() + " " + c.peer);
        std::shared_ptr<qv2core::IOObject> line = std::make_shared<qv2core::StreamData>("ping-1\n");
        ASSERT_TRUE(c.gate->notifyReceived(c.peer, line));
        auto const taken = std::dynamic_pointer_cast<qv2core::StreamData>(engine.system->nextObject(0));
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->idf, c.source);
    }
}

TEST_F(MessageAccepting, RemovingARouteNeedsItsGate)
{
    accept(fromPeer("anna.home.lamp", "anna.home.desk", 1), gateB);
    engine.system->removeRoute("anna.home.lamp", gateA);
    EXPECT_TRUE(engine.system->hasRouteTo("anna.home.lamp"));
    engine.system->removeRoute("anna.home.lamp", gateB);
    EXPECT_FALSE(engine.system->hasRouteTo("anna.home.lamp"));

    // Learned again beside another, each is removed on its own, whichever
    // was found last.
    accept(fromPeer("anna.home.hall", "anna.home.desk", 2), gateB);
    accept(fromPeer("anna.home.lamp", "anna.home.desk", 3), gateA);
    engine.system->removeRoute("anna.home.lamp", gateA);
    EXPECT_FALSE(engine.system->hasRouteTo("anna.home.lamp"));
    EXPECT_TRUE(engine.system->hasRouteTo("anna.home.hall"));
    accept(fromPeer("anna.home.lamp", "anna.home.desk", 4), gateB);
    engine.system->removeRoute("anna.home.hall", gateB);
    EXPECT_FALSE(engine.system->hasRouteTo("anna.home.hall"));
    EXPECT_TRUE(engine.system->hasRouteTo("anna.home.lamp"));
}

} // namespace
