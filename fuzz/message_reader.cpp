// Reads arbitrary bytes as an object arriving on a gate (class UID, then the
// buffer form), once from one buffer and once cut into pieces where the input
// says, and checks that both readers agree and that a message read back
// writes the same bytes each further round. A message is then taken in as
// the engine takes in what a gate receives: the switch's filters, routes and
// duplicate check, and the intake, which verifies received byte code and
// compiles received statements before it queues them. Queued runs are
// stopped before they get a slice, and the machine is left empty.
//
// Input: one byte n (taken modulo 8), then n bytes giving the lengths of the
// first n pieces, then the object bytes.
#include "engine/system/Message.h"
#include "engine/system/RegisterLib.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/ValueSerializer.h"

#include "tests/support/MachineReset.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace qv2core;

namespace {

// An engine without drivers whose gates take nothing.
class FuzzSystem : public System {
public:
    void initStdSystem() override {}

    // Forgets the message runs and response scripts an input left.
    void forgetRuns()
    {
        runningMessages.clear();
        pendingResponses.clear();
    }

protected:
    bool queueOnGate(std::shared_ptr<Gate> const&, std::string const&, std::shared_ptr<IOObject> const&) override
    {
        return true;
    }
};

struct Read {
    std::shared_ptr<IOObject> object;
    long long consumed = -1;
    bool failed = false;
};

Read readPieces(std::string const& input, std::vector<std::size_t> const& lengths)
{
    Read result;
    std::unique_ptr<BaseSerialize> reader(BaseSerialize::createSerializer(result.object, true));
    std::size_t start = 0;
    std::vector<std::size_t> pieces = lengths;
    pieces.push_back(input.size());
    for (std::size_t length : pieces) {
        std::size_t size = std::min(length, input.size() - start);
        std::string piece = input.substr(start, size);
        unsigned long used = 0;
        if (!reader->fromBuffer(piece.data(), piece.size(), used)) {
            result.consumed = static_cast<long long>(start + used);
            result.failed = reader->hasFailed();
            return result;
        }
        if (used != piece.size())
            std::abort();
        start += size;
    }
    return result;
}

std::string written(std::shared_ptr<IOObject> object)
{
    std::unique_ptr<BaseSerialize> writer(BaseSerialize::createSerializer(object, true));
    std::string out;
    char buffer[61];
    for (;;) {
        unsigned long used = 0;
        bool more = writer->toBuffer(buffer, sizeof buffer, used);
        out.append(buffer, used);
        if (!more)
            return out;
        if (used != sizeof buffer)
            std::abort();
    }
}

std::shared_ptr<FuzzSystem> engine;

void takeIn(std::shared_ptr<Message> message)
{
    message->getSenderString();
    message->getReceiverString();
    message->wireCopy();
    engine->acceptMessage(message, nullptr, "peer");
    while (engine->messagesAvailable() > 0)
        engine->getObject(0);
    qvtest::stopAllRuns();
    qvtest::forgetNotificationsAndResults();
    engine->forgetRuns();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    debugLog.store(false);
    std::cerr.setstate(std::ios::failbit);
    engine = std::make_shared<FuzzSystem>();
    System::sys = engine;
    engine->init(nullptr);
    PNewValue cfg = (*engine)["cfg"];
    cfg["user"] = "anna";
    cfg["project"] = "home";
    cfg["device"] = "desk";
    cfg["allowStranger"] = true;
    cfg["qvHub"] = true;
    PNewValue none;
    engine->update(none);
    engine->updateAddrHelper();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t cuts = data[0] % 8;
    if (size < 1 + cuts)
        return 0;
    std::vector<std::size_t> lengths(data + 1, data + 1 + cuts);
    std::string input(reinterpret_cast<char const*>(data) + 1 + cuts, size - 1 - cuts);

    Read whole = readPieces(input, {});
    Read cut = readPieces(input, lengths);
    if (whole.consumed != cut.consumed || whole.failed != cut.failed)
        std::abort();
    if (whole.consumed < 0 || whole.failed)
        return 0;
    std::string once = written(whole.object);
    if (written(cut.object) != once)
        std::abort();
    Read again = readPieces(once, {});
    if (again.consumed != static_cast<long long>(once.size()) || again.failed || written(again.object) != once)
        std::abort();

    if (auto message = std::dynamic_pointer_cast<Message>(whole.object))
        takeIn(message);
    return 0;
}
