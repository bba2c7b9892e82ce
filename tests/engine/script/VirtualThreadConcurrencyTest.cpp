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

// Runs slices on an engine thread of its own while it lives.
class SlicePump {
public:
    SlicePump()
        : thread_([this] {
              while (!stop_.load()) {
                  IExec::executeCode(nullptr);
                  std::this_thread::sleep_for(1ms);
              }
          })
    {
    }
    ~SlicePump()
    {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits until `done` holds, for 10 s at most.
template <class Done> bool waitUpToTenSeconds(Done done)
{
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool takeNotificationNamed(char const* name)
{
    std::lock_guard lock(IExec::notifyAccess);
    return IExec::notifyMap.erase(name) != 0;
}

class VirtualThreadConcurrency : public MachineTest {
protected:
    // Queues `program` and kills `target` while the run ends: the run tells
    // `signal` and then ends within its turn a little later, while the thread
    // list is held here, so its machine waits to take it off the list. False
    // when a loaded host let the run end and leave the list before the hold.
    static bool killAsTheRunEnds(PNewValue& program, IExec* target, char const* signal, std::uint16_t& handle)
    {
        handle = queue(program);
        if (!waitUpToTenSeconds([&] { return takeNotificationNamed(signal); }))
            return false;
        std::lock_guard hold(IExec::execAccess);
        if (IExec::virtThreads.empty())
            return false;
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(target->killCode());
        return true;
    }

    // killAsTheRunEnds, tried up to five times: a run that ended before the
    // kill has its result collected before the next try.
    static bool killAsSomeRunEnds(PNewValue& program, IExec* target, char const* signal, std::uint16_t& handle)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (killAsTheRunEnds(program, target, signal, handle))
                return true;
            PNewValue left;
            unsigned short h = handle;
            if (!waitUpToTenSeconds([&] { return result(h, left); }))
                return false;
        }
        return false;
    }
};

// func(a) { delay(1); return a + 1 }
std::string addOneLater()
{
    UnitBuilder u;
    u.pushName("a").op(Op::PARAM).pushInt(1).op(Op::DELAY);
    u.var("a").pushInt(1).op(Op::ADD).op(Op::RET).op(Op::END);
    return u.build();
}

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
    PNewValue program =
        PNewValue(std::string(":{notify(\"begun\", 1); critical { wait(\"never\", 200); return(7) }}")).toExecCode(nullptr, true);
    IExec* target = programOf(program);
    ASSERT_NE(target, nullptr);
    SlicePump pump;
    std::uint16_t first = 0;
    ASSERT_TRUE(killAsSomeRunEnds(program, target, "begun", first));
    // The kill took the run's result (or stopped the run).
    ASSERT_TRUE(waitUpToTenSeconds([&] { return !IExec::knowsRun(first); }));

    unsigned short second = queue(program);
    PNewValue out;
    ASSERT_TRUE(waitUpToTenSeconds([&] { return result(second, out); })) << "the next run's result was discarded";
    EXPECT_EQ(static_cast<long long>(out), 7) << static_cast<std::string>(out);
}

TEST_F(VirtualThreadConcurrency, AKillThatComesAsACallReturnsStopsTheRun)
{
    // The call tells it is about to return, and its return waits for the
    // thread list in the critical block of its caller.
    global("f") = PNewValue(std::string(":func() { notify(\"returning\", 1); wait(\"never\", 200); return(5) }"))
                      .toExecCode(nullptr, true);
    PNewValue program = PNewValue(std::string(":{critical { r = f(); return(r + 1) }}")).toExecCode(nullptr, true);
    IExec* root = programOf(program);
    ASSERT_NE(root, nullptr);
    SlicePump pump;
    std::uint16_t handle = 0;
    ASSERT_TRUE(killAsSomeRunEnds(program, root, "returning", handle));
    // Killed, the run leaves no result behind.
    EXPECT_TRUE(waitUpToTenSeconds([&] { return !IExec::knowsRun(handle); })) << "the run went on after its kill";
}

} // namespace
