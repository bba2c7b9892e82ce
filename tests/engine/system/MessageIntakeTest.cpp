/*
 * Checks what the engine does with objects that have arrived: they wait in the intake queue,
 * takeIncoming drains it, and the handler scripts it starts run on in later pumps. Tests put an
 * object in with queue, which names no gate, or with accept, which ties it to one. They then call
 * takeIncoming by hand to see the state between intake and script end, or settle to run past that
 * end. Results show in the globals scripts set, in the reported list and in takeQueued, which
 * hands over what is bound for the gates. The globals are static, so a test sets up those it
 * reads.
 */
#include "engine/script/IExec.h"
#include "engine/system/GateRecords.h"
#include "tests/engine/system/MessageFixture.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

class MessageIntake : public MessageFixture {
public:
    // A request from the engine "anna.home.lamp" to this one.
    std::shared_ptr<Message> request(unsigned int idWord, std::string const& onReceive)
    {
        // The id word carries flag bits beside the id, so a caller may pass 21 | NeedResponseBit
        // to ask for an answer to request 21.
        auto message = fromPeer("anna.home.lamp", "anna.home.desk", idWord);
        // An empty script leaves the key out altogether, which differs from a key holding
        // something that cannot run.
        if (!onReceive.empty())
            (*message)["onReceive"] = compiled(onReceive);
        return message;
    }

    // Goes past the gate side of the intake: no gate is named, so tests that look at the route of
    // an answer use accept instead.
    void queue(std::shared_ptr<IOObject> object) { engine.system->acceptObject(object); }

    // Runs the engine until nothing changes any more.
    void settle()
    {
        // A fixed number of passes with no test for quiet: a handler used with settle has to end,
        // and have its end noticed, within five pumps.
        for (int i = 0; i < 5; ++i)
            pump();
    }

    PNewValue global(std::string const& name) { return System::globalVals[name]; }
};

// Takes 1, 2 and 3 while 4 is queued from inside the callback. The run is bounded by what was
// there at its start, so a handler that keeps queueing objects cannot keep one run going for ever.
TEST_F(MessageIntake, ObjectsWaitInOrderAndARunTakesOnlyThoseQueuedWhenItStarts)
{
    for (unsigned int id : {1u, 2u, 3u})
        queue(request(id, ""));
    EXPECT_EQ(engine.system->messagesAvailable(), 3u);
    std::vector<unsigned int> order;
    engine.system->takeIncoming(
        [&](std::shared_ptr<Message> const& message) {
            order.push_back(message->getId());
            if (message->getId() == 1)
                queue(request(4, "")); // arrives meanwhile
        },
        [](auto const&) {});
    EXPECT_EQ(order, (std::vector<unsigned int>{1, 2, 3}));
    EXPECT_EQ(engine.system->messagesAvailable(), 1u);
    // The message queued during the run is still there for the next one; after that, asking an
    // empty queue yields null.
    EXPECT_EQ(takeIntake(), (std::vector<unsigned int>{4}));
    EXPECT_EQ(engine.system->nextObject(0), nullptr);
}

// Holds the queue's lock on a second thread, so that both putting in and taking out run into their
// timeouts. Message 2 is given up with an error text, while message 1, queued before, survives.
TEST_F(MessageIntake, ABusyQueueLosesNothingWithoutSayingSo)
{
    queue(request(1, ""));
    {
        ErrorCapture errors;
        std::promise<void> held;
        std::promise<void> release;
        std::thread holder([&] {
            std::lock_guard lock(engine.system->incomingLock);
            held.set_value();
            release.get_future().wait();
        });
        // Waits until the other thread really owns the lock; without this, message 2 could slip in
        // before it and no timeout would occur.
        held.get_future().wait();
        queue(request(2, ""));
        EXPECT_EQ(engine.system->nextObject(0), nullptr);
        // Must come before the join: the holder sleeps on this promise, and joining first would
        // wait for ever.
        release.set_value();
        holder.join();
        // Two calls met the held lock and two lines are expected; taking an object reports in the
        // same words as accepting one.
        EXPECT_EQ(errors.text(), "Timeout for acceptObject\nTimeout for acceptObject\n");
    }
    // What was taken in before waits for the next run.
    EXPECT_EQ(takeIntake(), (std::vector<unsigned int>{1}));
}

TEST_F(MessageIntake, ARequestThatWantsAResponseIsAnsweredWhenItsScriptEnds)
{
    // Enters by gateA because the answer is expected to leave by the gate its request came in on.
    ASSERT_TRUE(accept(request(21 | Message::NeedResponseBit, ":{ me.result = 6 * 7; }"), gateA));
    engine.system->takeIncoming([this](auto const& message) { reported.push_back(message); }, [](auto const&) {});
    EXPECT_TRUE(reported.empty()); // reported once its script has ended
    ASSERT_EQ(engine.system->runningMessages.size(), 1u);
    // The map is keyed by the message itself. The pointer is kept here because the entry is gone
    // after settle, and the same object must then turn up in the reported list.
    std::shared_ptr<Message> running = engine.system->runningMessages.begin()->first;
    // Starting the script takes the handler out of the message, so what is reported later no
    // longer carries it.
    EXPECT_FALSE(running->contains("onReceive"));

    settle();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], running);
    EXPECT_TRUE(engine.system->runningMessages.empty());
    std::vector<QueuedObject> queued = engine.system->takeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].gate, gateA); // the route it came by
    std::shared_ptr<Message> response = queued[0].message;
    // The answer keeps id 21 but swaps the flags: the request for a response is gone and the
    // response mark is set. Sender and receiver change places as well.
    EXPECT_EQ(response->idWord, 21u | Message::ResponseBit);
    EXPECT_EQ(response->getReceiverString(), "anna.home.lamp");
    EXPECT_EQ(response->getSenderString(), "anna.home.desk");
    EXPECT_EQ(static_cast<int>((*response)["result"]), 42);
}

// Without a wish for a response there is no entry in runningMessages, and the message is reported
// in the same run that starts its script.
TEST_F(MessageIntake, AMessageThatWantsNoResponseIsReportedAtOnceAndNotAnswered)
{
    // Gives the global an entry before request compiles the script that names it.
    System::globalVals.SMap()["seen"];
    auto message = request(22, ":{ seen = me.cmd; }");
    (*message)["cmd"] = "Hello";
    queue(message);
    engine.system->takeIncoming([this](auto const& m) { reported.push_back(m); }, [](auto const&) {});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(engine.system->runningMessages.empty());
    settle();
    EXPECT_EQ(text(global("seen")), "Hello");
    // Still one: the end of the script does not report the message a second time.
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(engine.system->takeQueued().empty());

    // A message with nothing to run and no flags comes through unchanged.
    queue(fromPeer("anna.home.lamp", "anna.home.desk", 23));
    pump();
    ASSERT_EQ(reported.size(), 2u);
    // A request is reported with kind 0; the response test below expects 1 for a response whose
    // stored script ran and 2 for one without a script.
    EXPECT_EQ(reported[1]->kind, 0);
    EXPECT_EQ(reported[1]->idWord, 23u);
}

TEST_F(MessageIntake, ResponsesStartTheStoredScriptEachTimeTheyArrive)
{
    System::globalVals.SMap()["got"];
    std::shared_ptr<Message> sent = Message::createMessage();
    (*sent)[":receiver.device"] = "lamp";
    (*sent)["onResponse"] = PNewValue(":got = me.result");
    // The send keeps the onResponse script under the id it returns; the responses below are
    // matched to it by that id alone.
    unsigned int id = engine.system->sendMessage(sent, nullptr, true, true);
    engine.system->takeQueued();

    // Both responses bear the same id. The second must run the script again, so the first may not
    // use it up, and it must not be dropped as a repeat.
    for (int result : {5, 6}) {
        SCOPED_TRACE(result);
        auto response = fromPeer("anna.home.lamp", "anna.home.desk", id | Message::ResponseBit);
        (*response)["result"] = result;
        accept(response, gateB);
        std::size_t before = reported.size();
        engine.system->takeIncoming([this](auto const& m) { reported.push_back(m); }, [](auto const&) {});
        EXPECT_EQ(reported.size(), before); // reported when its script has ended
        settle();
        ASSERT_EQ(reported.size(), before + 1);
        EXPECT_EQ(reported.back()->kind, 1);
        EXPECT_EQ(static_cast<int>(global("got")), result);
    }

    // A response nobody waits for is reported at once.
    accept(fromPeer("anna.home.lamp", "anna.home.desk", (id + 1) | Message::ResponseBit), gateB);
    // No script is stored under id + 1, so there is no run to wait for and the report comes within
    // takeIncoming itself.
    std::size_t before = reported.size();
    engine.system->takeIncoming([this](auto const& m) { reported.push_back(m); }, [](auto const&) {});
    ASSERT_EQ(reported.size(), before + 1);
    EXPECT_EQ(reported.back()->kind, 2);
}

TEST_F(MessageIntake, AMessageForThisEngineItselfRunsHereAndItsAnswerComesBackHere)
{
    System::globalVals.SMap()["pinged"];
    System::globalVals.SMap()["answered"];
    struct Case {
        char const* name;
        char const* device; // the receiver's device; user and project are this engine's
        bool here;
    };
    Case const cases[] = {{"this engine", "desk", true}, {"another device", "lamp", false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counters start from zero in each case, so a run left over from the case before
        // cannot pass for one of this case.
        System::globalVals["pinged"] = 0;
        System::globalVals["answered"] = 0;
        std::shared_ptr<Message> sent = Message::createMessage();
        (*sent)[":receiver.device"] = c.device;
        (*sent)["onReceive"] = PNewValue(":{ pinged = pinged + 1; me.result = 41; }");
        (*sent)["onResponse"] = PNewValue(":answered = me.result + 1");
        unsigned int const id = engine.system->sendMessage(sent, nullptr, true, true);
        ASSERT_NE(id, 0u);
        // Looks at the gates' queue before any pump: a message for this engine must never have
        // been put there, not even for a moment.
        std::vector<QueuedObject> const gone = engine.system->takeQueued();
        settle();
        if (c.here) {
            EXPECT_TRUE(gone.empty());
            EXPECT_TRUE(engine.system->takeQueued().empty());
            // One request makes pinged go from 0 to 1 and sets result to 41; the response script
            // then adds 1, giving 42. Neither message passes a gate.
            EXPECT_EQ(static_cast<int>(global("pinged")), 1);
            EXPECT_EQ(static_cast<int>(global("answered")), 42);
        } else {
            EXPECT_EQ(gone.size(), 2u); // one per gate: no route is known
            EXPECT_EQ(static_cast<int>(global("pinged")), 0);
            EXPECT_EQ(static_cast<int>(global("answered")), 0);
        }
    }
}

TEST_F(MessageIntake, ARequestThatBringsNothingToRunIsAnsweredWithAnError)
{
    struct Case {
        char const* name;
        void (*prepare)(Message&);
        char const* answer;
    };
    // The first two entries hold nothing executable. The third is an executable value whose bytes
    // fail the check, hence its different error text.
    std::vector<Case> const cases = {
        {"no onReceive", [](Message&) {}, "ErrorCode:2(onReceive not executable)"},
        {"data", [](Message& m) { m["onReceive"] = "text"; }, "ErrorCode:2(onReceive not executable)"},
        {"bad byte code",
         [](Message& m) { m["onReceive"] = PNewValue(static_cast<Value2*>(new IExec(std::string("\x05\x01", 2)))); },
         "ErrorCode:2(onReceive refused)"},
    };
    unsigned int id = 40;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool wantsResponse : {false, true}) {
            // Ids run from 41 to 46. A new one is needed each time because a repeated request id
            // from the same sender is dropped at the intake.
            auto message = request(++id | (wantsResponse ? Message::NeedResponseBit : 0), "");
            c.prepare(*message);
            accept(message, gateA);
            pump();
            EXPECT_TRUE(engine.system->runningMessages.empty());
            std::vector<QueuedObject> queued = engine.system->takeQueued();
            // The error travels as an ordinary response, so a sender that asked for none hears
            // nothing of the failure.
            ASSERT_EQ(queued.size(), wantsResponse ? 1u : 0u);
            if (wantsResponse) {
                EXPECT_EQ(queued[0].message->idWord, id | Message::ResponseBit);
                EXPECT_EQ(printed((*queued[0].message)["result"]), c.answer);
            }
        }
    }
}

// A handler runs with the message as "me" and no arguments: parameters it
// names stay unset, and a rest parameter holds an empty list.
TEST_F(MessageIntake, AHandlerThatNamesParametersGetsNoArguments)
{
    struct Case {
        char const* onReceive;
        char const* result;
    };
    std::vector<Case> const cases = {
        {":{ func(a) { me.result = a; } }", "NIL"},
        {":{ func(a, rest...) { me.result = rest; } }", "()"},
    };
    unsigned int id = 50;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.onReceive);
        accept(request(++id | Message::NeedResponseBit, c.onReceive), gateA);
        settle();
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(printed((*queued[0].message)["result"]), c.result);
    }
}

// The end of a handler is all the engine waits for: once it is taken (or
// when nobody waits, as it ends), nothing of the run is left to collect and
// its handle is free again.
TEST_F(MessageIntake, AnEndedHandlerLeavesNothingToCollect)
{
    unsigned int id = 70;
    for (bool wantsResponse : {false, true}) {
        SCOPED_TRACE(wantsResponse);
        accept(request(++id | (wantsResponse ? Message::NeedResponseBit : 0), ":{ me.result = 1; }"), gateA);
        engine.system->takeIncoming([](auto const&) {}, [](auto const&) {});
        ASSERT_EQ(engine.system->runningMessages.size(), wantsResponse ? 1u : 0u);
        std::optional<std::uint16_t> handle;
        // Copied now because settle removes the entry, and the handle is needed afterwards to ask
        // whether the run is still known.
        if (wantsResponse)
            handle = engine.system->runningMessages.begin()->second.handle;
        settle();
        EXPECT_EQ(engine.system->takeQueued().size(), wantsResponse ? 1u : 0u);
        EXPECT_TRUE(engine.system->runningMessages.empty());
        if (handle) {
            EXPECT_FALSE(IExec::knowsRun(*handle));
        }
        // The results are shared by all runs, so they are read under their lock. An unclaimed
        // result from either kind of request would show up here.
        std::lock_guard lock(IExec::resultAccess);
        EXPECT_TRUE(IExec::results.empty());
    }
}

// The run of a handler holds its message only while it runs: once the engine
// is done with it, nothing keeps the message, whatever object the next
// handler runs on.
TEST_F(MessageIntake, AHandlersMessageIsLetGoWhenItsRunEnds)
{
    unsigned int id = 90;
    // The last pass repeats the first, so a handler without a response also runs after one with a
    // response.
    for (bool wantsResponse : {false, true, false}) {
        SCOPED_TRACE(wantsResponse);
        auto message = request(++id | (wantsResponse ? Message::NeedResponseBit : 0), ":{ me.result = 1; }");
        std::weak_ptr<Message> const watched = message;
        // Moved, so that the test itself keeps no owner; from here on the weak pointer alone
        // watches the message.
        accept(std::move(message), gateA);
        settle();
        // The vector is a temporary and dies with this statement. That matters, as a response may
        // be the request object itself and would keep it alive.
        EXPECT_EQ(engine.system->takeQueued().size(), wantsResponse ? 1u : 0u);
        // Pumping adds handled messages to this list, which would otherwise be an owner too.
        reported.clear();
        EXPECT_TRUE(watched.expired());
    }
}

TEST_F(MessageIntake, HandlerBytesThatPassedBeforeRunAgainAndAnyChangedByteIsCheckedAgain)
{
    System::globalVals["runs"] = 0;
    PNewValue const sound = compiled(":{ runs = runs + 1; }");
    std::string const code = dynamic_cast<IExec const*>(sound.Indirect(false).data.exec)->getCode();
    ASSERT_GE(code.size(), 2u);
    // The same length as the code that passed, without its end mark.
    std::string broken = code;
    // Differs from the sound code in its last byte only, so a comparison by length or by leading
    // bytes would wrongly take it for code that passed.
    broken.back() = code.front();
    // Builds a new object per message, so code seen before can be recognised by its bytes but not
    // by its address.
    auto withCode = [](std::string const& bytes) { return PNewValue(static_cast<Value2*>(new IExec(bytes))); };

    unsigned int id = 60;
    // Pointers rather than copies, so that comparing addresses below tells which text was sent.
    // The sound code comes once more after the broken one, to show that a refusal does not spoil
    // it.
    for (std::string const* bytes : std::vector<std::string const*>{&code, &code, &broken, &code}) {
        auto message = request(++id | Message::NeedResponseBit, "");
        (*message)["onReceive"] = withCode(*bytes);
        accept(message, gateA);
        settle();
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        ASSERT_EQ(queued.size(), 1u);
        // Compares two truths: the answer is a refusal exactly when the broken bytes were sent.
        EXPECT_EQ(printed((*queued[0].message)["result"]) == "ErrorCode:2(onReceive refused)", bytes == &broken);
    }
    EXPECT_EQ(static_cast<int>(global("runs")), 3);
}

// The same for handlers as a gate rebuilds them, read from their bytes: a
// text read is matched against the code verified lately as a whole.
TEST_F(MessageIntake, HandlerCodeReadFromBytesIsCheckedAsCodeMadeHere)
{
    System::globalVals["runs"] = 0;
    PNewValue const sound = compiled(":{ runs = runs + 1; }");
    std::string const code = dynamic_cast<IExec const*>(sound.Indirect(false).data.exec)->getCode();
    std::string broken = code;
    // Changes one byte in the middle and keeps the length, where the test above changes the end.
    broken[broken.size() / 2] = static_cast<char>(0xFF);
    auto readFrom = [](std::string const& bytes) {
        return fromBufferForm(bufferForm(PNewValue(static_cast<Value2*>(new IExec(bytes)))));
    };

    unsigned int id = 80;
    // The broken code comes twice, so that being refused once does not make it count as verified
    // the next time.
    for (std::string const* bytes : std::vector<std::string const*>{&code, &code, &broken, &code, &broken}) {
        auto message = request(++id | Message::NeedResponseBit, "");
        (*message)["onReceive"] = readFrom(*bytes);
        // The value must still be code after the round trip; otherwise the answer would be "not
        // executable" and the byte check would go untested.
        ASSERT_EQ((*message)["onReceive"].Type(), V_BINEXEC);
        accept(message, gateA);
        settle();
        std::vector<QueuedObject> queued = engine.system->takeQueued();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(printed((*queued[0].message)["result"]) == "ErrorCode:2(onReceive refused)", bytes == &broken);
    }
    // Three of the five messages carried the sound code, and each of those ran once.
    EXPECT_EQ(static_cast<int>(global("runs")), 3);
}

// Queues one call with sound code, one with refused code and one with no function. All three reach
// the second callback of takeIncoming, whether or not they could run, but only the first changes
// the global.
TEST_F(MessageIntake, SystemCallsRunTheirFunctionOnceVerified)
{
    System::globalVals.SMap()["ran"];
    engine.system->getCodeExecuted();
    auto call = std::make_shared<SysCall>();
    call->function = compiled(":{ ran = 1; }");
    queue(call);
    auto refused = std::make_shared<SysCall>();
    refused->function = PNewValue(static_cast<Value2*>(new IExec(std::string("\x05\x01", 2))));
    queue(refused);
    auto nothing = std::make_shared<SysCall>();
    queue(nothing);

    std::vector<std::shared_ptr<IOObject>> others;
    // Objects that are not messages go to the second callback; the first one is for messages.
    engine.system->takeIncoming([](auto const&) {}, [&](auto const& object) { others.push_back(object); });
    EXPECT_EQ(others.size(), 3u);
    EXPECT_TRUE(engine.system->getCodeExecuted());
    settle();
    EXPECT_EQ(static_cast<int>(global("ran")), 1);
}

} // namespace
