// Engine threads queue, run, kill and collect while the pump runs slices.
#include "MachineFixture.h"

#include "tests/support/ValueBuilders.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;
using Op = UnitBuilder::Op;

namespace {

using VirtualThreadConcurrency = MachineTest;

// func(a) { delay(1); return a + 1 }
std::string addOneLater()
{
    UnitBuilder u;
    u.pushName("a").op(Op::PARAM).pushInt(1).op(Op::DELAY);
    u.var("a").pushInt(1).op(Op::ADD).op(Op::RET).op(Op::END);
    return u.build();
}

} // namespace

TEST_F(VirtualThreadConcurrency, QueueRunKillAndCollectFromManyThreads)
{
    PNewValue program(new IExec(addOneLater()));
    UnitBuilder waitForever;
    waitForever.pushName("never").pushInt(-1).op(Op::WAIT).op(Op::TAKE).op(Op::RET).op(Op::END);
    PNewValue waiter(new IExec(waitForever.build()));
    UnitBuilder ping;
    ping.pushName("ping").pushInt(1).op(Op::NOTIFY).op(Op::END);
    PNewValue pinger(new IExec(ping.build()));

    constexpr int Workers = 4;
    constexpr int Runs = 50;
    std::atomic<int> done{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        threads.emplace_back([&, w] {
            std::vector<std::pair<unsigned short, long long>> pending;
            for (int i = 0; i < Runs; ++i) {
                long long a = w * 1000 + i;
                PNewValue args = listOf({PNewValue(a)});
                PNewValue handle = PNewValue(&program).execute(false, PNewValue(), args);
                pending.emplace_back(static_cast<unsigned short>(handle), a + 1);
                if (i % 10 == 0) {
                    // A direct run of the same program on this thread.
                    PNewValue direct = PNewValue(&program)(true, PNewValue(), PNewValue(a));
                    if (static_cast<long long>(direct) != a + 1)
                        ++wrong;
                    PNewValue pingerReference(&pinger);
                    pingerReference(true, PNewValue());
                }
            }
            for (auto const& [handle, expected] : pending) {
                PNewValue out;
                unsigned short h = handle;
                while (!IExec::getResult(h, out))
                    std::this_thread::sleep_for(1ms);
                if (static_cast<long long>(out) != expected)
                    ++wrong;
            }
            ++done;
        });
    }
    threads.emplace_back([&] {
        IExec* target = dynamic_cast<IExec*>(waiter.Indirect(false).data.exec);
        for (int i = 0; i < 20; ++i) {
            PNewValue args(V_LIST);
            PNewValue(&waiter).execute(false, PNewValue(), args);
            std::this_thread::sleep_for(1ms);
            target->killCode();
        }
        ++done;
    });
    while (done.load() < Workers + 1) {
        IExec::executeCode(nullptr);
        std::this_thread::sleep_for(1ms);
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(VirtualThreadConcurrency, AKillThatComesAsARunEndsLeavesTheNextRunAlone)
{
    // The run tells it has begun, then ends within the same turn (the
    // critical block keeps the turn going) a little later.
    PNewValue source(
        std::string(":{notify(\"begun\", 1); critical { i = 0; while (i < 1000000) { i += 1 }; return(7) }}"));
    PNewValue program = source.toExecCode(nullptr, true);
    ASSERT_EQ(program.Type(), V_BINEXEC);
    auto* target = dynamic_cast<IExec*>(program.data.exec);
    ASSERT_NE(target, nullptr);
    auto begun = [] {
        std::lock_guard lock(IExec::notifyAccess);
        return IExec::notifyMap.erase("begun") != 0;
    };
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop.load()) {
            IExec::executeCode(nullptr);
            std::this_thread::sleep_for(1ms);
        }
    });
    auto const deadline = std::chrono::steady_clock::now() + 20s;
    auto waitFor = [&](auto done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };

    PNewValue noArguments(V_LIST);
    auto const first = static_cast<std::uint16_t>(PNewValue(&program).execute(false, PNewValue(), noArguments));
    bool const started = waitFor(begun);
    {
        // The run ends while the thread list is held here, so its machine
        // waits to take it off the list: the kill finds it ended but listed.
        std::lock_guard hold(IExec::execAccess);
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(target->killCode());
    }
    // The kill took the first run's result (or stopped the run).
    bool const firstGone = waitFor([&] { return !IExec::knowsRun(first); });

    PNewValue again(V_LIST);
    unsigned short second = static_cast<unsigned short>(PNewValue(&program).execute(false, PNewValue(), again));
    PNewValue out;
    bool const collected = waitFor([&] { return IExec::getResult(second, out); });
    stop.store(true);
    pump.join();
    ASSERT_TRUE(started);
    ASSERT_TRUE(firstGone);
    ASSERT_TRUE(collected) << "the next run's result was discarded";
    EXPECT_EQ(static_cast<long long>(out), 7) << static_cast<std::string>(out);
}

TEST_F(VirtualThreadConcurrency, AKillThatComesAsACallReturnsStopsTheRun)
{
    // The call tells it is about to return, and its return waits for the
    // thread list (held below) in the critical block of its caller.
    global("f") = PNewValue(std::string(":func() { notify(\"returning\", 1); i = 0; while (i < 2000000) { i += 1 }; return(5) }"))
                      .toExecCode(nullptr, true);
    PNewValue program =
        PNewValue(std::string(":{critical { r = f(); return(r + 1) }}")).toExecCode(nullptr, true);
    ASSERT_EQ(program.Type(), V_BINEXEC);
    auto* root = dynamic_cast<IExec*>(program.data.exec);
    ASSERT_NE(root, nullptr);
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop.load()) {
            IExec::executeCode(nullptr);
            std::this_thread::sleep_for(1ms);
        }
    });
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    auto waitFor = [&](auto done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };

    PNewValue noArguments(V_LIST);
    auto const handle = static_cast<std::uint16_t>(PNewValue(&program).execute(false, PNewValue(), noArguments));
    bool const returning = waitFor([] {
        std::lock_guard lock(IExec::notifyAccess);
        return IExec::notifyMap.erase("returning") != 0;
    });
    {
        std::lock_guard hold(IExec::execAccess);
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(root->killCode());
    }
    // Killed, the run leaves no result behind.
    bool const gone = waitFor([&] { return !IExec::knowsRun(handle); });
    stop.store(true);
    pump.join();
    ASSERT_TRUE(returning);
    EXPECT_TRUE(gone) << "the run went on after its kill";
}
