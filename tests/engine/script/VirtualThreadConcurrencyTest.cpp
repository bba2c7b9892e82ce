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
