#include "engine/assembly/RegisterLib.h"
#include "engine/host/Putils.h"
#include "engine/host/RI20Classes.h"
#include "engine/script/IExec.h"
#include "engine/system/IOHandler.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "tests/support/Eventually.h"
#include "tests/support/MemoryGate.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// One way engine code writes a line to its log whatever the debug flag says,
// and the line it writes for a tag.
struct UnconditionalLogPath {
    void (*write)(std::string const& tag);
    std::string (*line)(std::string const& tag);
};

UnconditionalLogPath const unconditionalLogPaths[] = {
    {[](std::string const& tag) { logLine("line " + tag); },
     [](std::string const& tag) { return "line " + tag; }},
    {[](std::string const& tag) {
         bool const outer = std::exchange(IExec::callerFromMessage, true);
         putils::refusedInMessageCode("call " + tag);
         IExec::callerFromMessage = outer;
     },
     [](std::string const& tag) { return "Refused call " + tag + " to code that came in a message"; }},
    {[](std::string const& tag) {
         bool const outer = std::exchange(IExec::callerFromMessage, true);
         putils::MBox("box " + tag);
         IExec::callerFromMessage = outer;
     },
     [](std::string const& tag) { return "Message box from code of a message: box " + tag; }},
    {[](std::string const&) {
         // A map element that claims to share an object but holds none.
         RI20::Value map;
         map.Reset(V_MAP);
         Register broken;
         broken.data.shared = new SharedPtr();
         broken.tag = K_SHARED;
         map.value().SMap()["gone"] = broken;
         map.Subscript(rvk::Variant("gone"));
     },
     [](std::string const&) { return std::string("A 0 Pointer"); }},
};

// Threads write through every unconditional path while the log moves to a
// gate and back and is switched off and on. A write that misses the log lock
// races with the change of the stream's buffer and state (the thread
// sanitizer reports it) and may reach a gate buffer that was just deleted.
TEST(LogStream, LinesOfManyThreadsStayWholeWhileTheLogIsRedirectedAndSwitched)
{
    debugLog.store(false);
    registerLib();
    TestEngine engine;
    auto gate = engine.addDriver<MemoryGate>("gate");
    gate->enable();
    gate->up();

    std::stringbuf kept;
    std::streambuf* original;
    {
        std::lock_guard guard(logStreamLock());
        original = std::clog.rdbuf(&kept);
        std::clog.clear();
    }
    auto keepLog = [&kept] {
        std::lock_guard guard(logStreamLock());
        std::streambuf* installed = std::clog.rdbuf(&kept);
        if (installed != &kept)
            delete installed;
        std::clog.clear();
    };

    std::atomic<bool> redirecting{true};
    std::atomic<std::size_t> writing{0};
    std::vector<std::thread> writers;
    for (UnconditionalLogPath const& path : unconditionalLogPaths) {
        writers.emplace_back([&path, &redirecting, &writing] {
            path.write("0");
            ++writing;
            for (int i = 1; redirecting.load(); ++i)
                path.write(std::to_string(i));
        });
    }
    while (writing.load() < writers.size())
        std::this_thread::yield();
    for (int round = 0; round < 300; ++round) {
        EXPECT_EQ(callMethod(*gate, "logTo", {PNewValue("dev"), PNewValue(100)}), Error::OK);
        PNewValue on;
        on["boolVal"] = round % 2 == 0;
        engine.system->setLogging(on);
        on["boolVal"] = true;
        engine.system->setLogging(on);
        keepLog();
    }
    redirecting = false;
    for (std::thread& writer : writers)
        writer.join();

    // With the log kept and on, a last line of each path arrives whole.
    for (UnconditionalLogPath const& path : unconditionalLogPaths)
        path.write("last");
    std::string text;
    {
        std::lock_guard guard(logStreamLock());
        std::clog.rdbuf(original);
        text = kept.str();
    }

    // The texts of the lines hold no character a pattern reads specially.
    std::string pattern;
    for (UnconditionalLogPath const& path : unconditionalLogPaths)
        pattern += (pattern.empty() ? "" : "|") + path.line("(\\d+|last)");
    std::regex const whole(pattern);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
    for (UnconditionalLogPath const& path : unconditionalLogPaths)
        EXPECT_NE(text.find(path.line("last") + "\n"), std::string::npos) << path.line("last");
}

// A gate whose first packet for the peer "other" is sent while the handler,
// holding its lock, writes a log line: the line waits for the log stream
// until the writer that holds it has written.
class LoggingWhileSendingGate : public MemoryGate {
public:
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override
    {
        if (peer == "other" && !sending.exchange(true)) {
            while (!writerHoldsLog.load())
                std::this_thread::yield();
            logLine("sent a packet to other");
        }
        return MemoryGate::dataOut(peer, bytes);
    }
    std::atomic<bool> sending{false};
    std::atomic<bool> writerHoldsLog{false};
};

// The log is forwarded over a gate whose handler, sending another object,
// waits for the log stream while a writer holds it and forwards a line: the
// writer cannot wait for the handler, and its line still goes out, before
// what is forwarded after it.
TEST(LogStream, APieceWrittenWhileTheHandlerWaitsForTheLogIsForwarded)
{
    debugLog.store(false);
    registerLib();
    auto gate = std::make_shared<LoggingWhileSendingGate>();
    gate->init(nullptr);
    System::ioHandler.addGate(gate);
    ASSERT_NE(gate->registerStream("dev/Log", std::clog, 200), nullptr);

    ASSERT_TRUE(gate->sendObject("other", std::make_shared<StreamData>(std::string("other object"))));
    std::thread handler([] { System::ioHandler.pass(); });
    ASSERT_TRUE(eventually([&] { return gate->sending.load(); }));
    {
        std::lock_guard guard(logStreamLock());
        gate->writerHoldsLog = true;
        std::clog << "written while the handler waits\n";
    }
    handler.join();
    while (System::ioHandler.pass()) {
    }
    Gate::endStreamForwarding(std::clog);
    System::ioHandler.removeGate(gate);

    std::string forwarded;
    for (auto const& [peer, packet] : gate->takePackets()) {
        if (peer == "dev/Log")
            forwarded += packet;
    }
    // The handler's own line, written after the piece, follows it.
    std::size_t const piece = forwarded.find("written while the handler waits\n");
    std::size_t const handlers = forwarded.find("sent a packet to other\n");
    EXPECT_NE(piece, std::string::npos);
    EXPECT_NE(handlers, std::string::npos);
    EXPECT_LT(piece, handlers);
}

} // namespace
