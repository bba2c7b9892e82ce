// Feeds arbitrary bytes to the I/O handler's receive path as one gate's
// chunks, and checks that every object it rebuilds is whole: its buffer form
// reads back without failure. Corrupt chains, oversized or over-nested
// objects and stray bytes must all end without a fault.
//
// Input: one byte n (taken modulo 8), then n bytes giving the lengths of the
// first n chunks, then the received bytes (the rest is one last chunk).
#include "engine/assembly/RegisterLib.h"
#include "engine/system/Gate.h"
#include "engine/system/IOHandler.h"
#include "engine/value/DebugLog.h"
#include "engine/value/ValueSerializer.h"

#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace qv2core;

namespace {

class FuzzGate : public Gate {
public:
    std::string Idf() const override { return "fuzzgate"; }
    void performSend(Entry&) override {}
    std::size_t dataOut(std::string const&, std::string_view bytes) override { return bytes.size(); }
    void dataIn(std::string const&, std::string_view) override {}
    bool getIncData(std::string& peer, std::string& bytes) override
    {
        if (chunks.empty())
            return false;
        peer = "peer";
        bytes = std::move(chunks.front());
        chunks.pop_front();
        return true;
    }
    bool notifyReceived(std::string const&, std::shared_ptr<IOObject>& object) override
    {
        checkWhole(object);
        return true;
    }
    void dataReceived(std::string const&, std::string_view bytes) override { stray += bytes.size(); }

    static void checkWhole(std::shared_ptr<IOObject>& object)
    {
        std::string bytes(1 << 16, '\0');
        std::unique_ptr<BaseSerialize> writer(BaseSerialize::createSerializer(object, true));
        std::string written;
        for (bool more = true; more;) {
            unsigned long used = 0;
            more = writer->toBuffer(bytes.data(), bytes.size(), used);
            written.append(bytes.data(), used);
        }
        std::shared_ptr<IOObject> again;
        std::unique_ptr<BaseSerialize> reader(BaseSerialize::createSerializer(again, true));
        unsigned long used = 0;
        if (reader->fromBuffer(written.data(), written.size(), used) || reader->hasFailed() || used != written.size())
            std::abort();
    }

    std::deque<std::string> chunks;
    std::size_t stray = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static bool ready = [] {
        registerLib();
        debugLog.store(false);
        std::cerr.rdbuf(nullptr); // the handler's reports of broken input
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    std::size_t cuts = data[0] % 8;
    if (size < 1 + cuts)
        return 0;
    std::string input(reinterpret_cast<char const*>(data + 1 + cuts), size - 1 - cuts);

    IOHandler handler;
    auto gate = std::make_shared<FuzzGate>();
    gate->TransferSize() = 1024;
    std::size_t start = 0;
    for (std::size_t i = 0; i < cuts && start < input.size(); ++i) {
        std::size_t length = std::min<std::size_t>(1 + data[1 + i], input.size() - start);
        gate->chunks.push_back(input.substr(start, length));
        start += length;
    }
    gate->chunks.push_back(input.substr(start));
    handler.addGate(gate);
    while (handler.pass()) {
    }
    handler.removeGate(gate);
    return 0;
}
