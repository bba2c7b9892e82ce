#pragma once

// A test engine whose gates keep what they are given, with hand-made
// messages "received" from other engines.

#include "engine/system/Message.h"
#include "engine/value/Error.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class MessageFixture : public ::testing::Test {
public:
    MessageFixture()
    {
        setIdentity("anna", "home", "desk");
        gateA->up();
        gateB->up();
    }

    void setIdentity(std::string const& user, std::string const& project, std::string const& device)
    {
        qv2core::PNewValue cfg = (*engine.system)["cfg"];
        cfg["user"] = user;
        cfg["project"] = project;
        cfg["device"] = device;
        refresh();
    }

    void setting(std::string const& key, bool value)
    {
        (*engine.system)["cfg"][key] = value;
        refresh();
    }

    void refresh()
    {
        qv2core::PNewValue none;
        engine.system->update(none);
        engine.system->updateAddrHelper();
    }

    // A message as a gate hands it over: from `sender` to `receiver` (both
    // "user.project.device"), with the given id word and hop count.
    static std::shared_ptr<qv2core::Message> fromPeer(std::string const& sender, std::string const& receiver,
                                                      unsigned int idWord, unsigned char hops = 0)
    {
        auto message = std::make_shared<qv2core::Message>();
        setAddress(*message, "sender", sender);
        setAddress(*message, "receiver", receiver);
        message->idWord = idWord;
        message->hops = hops;
        return message;
    }

    static void setAddress(qv2core::Message& message, std::string const& which, std::string const& address)
    {
        std::size_t first = address.find('.');
        std::size_t second = address.find('.', first + 1);
        message[":" + which + ".user"] = address.substr(0, first);
        message[":" + which + ".project"] = address.substr(first + 1, second - first - 1);
        message[":" + which + ".device"] = address.substr(second + 1);
    }

    // Compiled byte code of a script text.
    static qv2core::PNewValue compiled(std::string const& source)
    {
        return qv2core::PNewValue(source).toExecCode(nullptr, false);
    }

    // Hands the message to the system as gate `gate` received it; whether
    // the caller's pointer still holds a message afterwards.
    bool accept(std::shared_ptr<qv2core::Message> message, std::shared_ptr<InertGate> const& gate)
    {
        engine.system->acceptMessage(message, gate, "peer");
        return message != nullptr;
    }

    // The ids of the messages waiting in the intake queue, taken out.
    std::vector<unsigned int> takeIntake()
    {
        std::vector<unsigned int> ids;
        while (auto object = engine.system->nextObject(0))
            if (auto message = std::dynamic_pointer_cast<qv2core::Message>(object))
                ids.push_back(message->getId());
        return ids;
    }

    // The names of the gates the queued objects went to, sorted, taken out.
    std::vector<std::string> takeGates()
    {
        std::vector<std::string> names;
        for (QueuedObject const& entry : engine.system->takeQueued())
            names.push_back(entry.gate->Idf());
        std::sort(names.begin(), names.end());
        return names;
    }

    // One run of the engine's thread: intake, schedule and script slice,
    // completion of message runs. Reported messages are collected.
    void pump()
    {
        engine.system->takeIncoming([this](auto const& message) { reported.push_back(message); }, [](auto const&) {});
        engine.system->mainTask();
        engine.system->completeMessageRuns([this](auto const& message) { reported.push_back(message); });
    }

    ManualClock clock;
    TestEngine engine;
    std::shared_ptr<InertGate> gateA = std::make_shared<InertGate>("gateA");
    std::shared_ptr<InertGate> gateB = std::make_shared<InertGate>("gateB");
    std::vector<std::shared_ptr<qv2core::Message>> reported;
};

} // namespace qvtest
