// One hub engine serving many client engines over TCP on loopback: each
// client engine (a process of its own, with a TCP client gate) sends
// requests to the hub engine (a TCP server gate) at a steady rate, and the hub's
// script answers each. Measured: the p50 and p99 of every client's round
// trips (and over all of them), the hub's CPU time per request (all its
// threads, from /proc), and the hub's memory (RSS) per connected client.
//
//   bench_HubRequests [clients] [requests per second in all] [seconds]
//
// Defaults: 50 clients, 1,000 requests/s, 10 s. A client sends its next
// request once the response to the last one came and no sooner than its
// share of the rate allows.
#include "bench/RoundTrips.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/FreePort.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t PayloadBytes = 64;

long long rssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return -1;
}

double percentile(std::vector<long long> ns, double share)
{
    if (ns.empty())
        return 0;
    std::sort(ns.begin(), ns.end());
    std::size_t at = std::min(ns.size() - 1, static_cast<std::size_t>(share * static_cast<double>(ns.size())));
    return static_cast<double>(ns[at]) / 1e3;
}

std::vector<long long> parseTimes(std::string const& line)
{
    std::vector<long long> ns;
    std::size_t start = line.find(' ', line.find(' ') + 1);
    std::istringstream items(start == std::string::npos ? "" : line.substr(start + 1));
    for (std::string item; std::getline(items, item, ',');)
        ns.push_back(std::atoll(item.c_str()));
    return ns;
}

} // namespace

int main(int argc, char** argv)
{
    int const clients = argc > 1 ? std::atoi(argv[1]) : 50;
    double const rate = argc > 2 ? std::atof(argv[2]) : 1000;
    int const seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    if (clients <= 0 || rate <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_HubRequests [clients] [requests/s in all] [seconds]\n");
        return 2;
    }
    unsigned const port = qvtest::freeLoopbackPort();

    qvtest::EngineNodes hubNodes;
    qvtest::NodeOptions hubOptions;
    hubOptions.tcpServerPort = port;
    hubNodes.add("h", hubOptions);
    if (!hubNodes.start()) {
        std::fprintf(stderr, "the hub engine did not start\n");
        return 1;
    }
    qvtest::EngineNode& hub = hubNodes["h"];
    hub.command("quiet on");
    // The hub's server gate may be up a moment after the node is.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long long const hubAlone = rssKb(hub.pid());

    qvtest::EngineNodes clientNodes;
    std::vector<std::string> names;
    for (int i = 0; i < clients; ++i) {
        names.push_back("c" + std::to_string(i));
        qvtest::NodeOptions options;
        options.tcpServer = "127.0.0.1:" + std::to_string(port);
        clientNodes.add(names.back(), options);
    }
    if (!clientNodes.start(std::chrono::seconds(60))) {
        std::fprintf(stderr, "the client engines did not start\n");
        return 1;
    }
    std::string const payload(PayloadBytes, 'x');
    std::string const script = "{m = lib.newMessage(); m.receiver.device = \"h\"; m.payload = \"" + payload +
                               "\"; m.onReceive = lib.val.toExec(\"me.result = 1\");"
                               " m.onResponse = lib.val.toExec(\"home.last = me.result\"); home.req = m; return(1);}";
    for (std::string const& name : names) {
        qvtest::EngineNode& client = clientNodes[name];
        bool ready = client.run(script) == "1";
        // Each client connects in its own time: a trip that comes back shows
        // its link is up.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             ready && std::chrono::steady_clock::now() < end;)
            if (client.trip("home.req", 1, std::chrono::seconds(2)))
                break;
        client.command("quiet on");
    }
    long long const hubServing = rssKb(hub.pid());

    auto const perClient = static_cast<unsigned long>(rate / clients * seconds);
    auto const spacingUs = static_cast<long long>(1e6 * clients / rate);
    qvbench::ProcessUse const before = qvbench::processUse({hub.pid()});
    auto const start = std::chrono::steady_clock::now();
    for (std::string const& name : names)
        clientNodes[name].command("trip hub home.req " + std::to_string(perClient) + " " +
                                  std::to_string(spacingUs));
    std::vector<long long> all;
    std::vector<double> p50s, p99s;
    int complete = 0;
    for (std::string const& name : names) {
        std::optional<std::string> line =
            clientNodes[name].waitFor("trips hub ", std::chrono::seconds(seconds * 4 + 30));
        std::vector<long long> ns = line ? parseTimes(*line) : std::vector<long long>{};
        if (ns.size() == perClient)
            ++complete;
        p50s.push_back(percentile(ns, 0.50));
        p99s.push_back(percentile(ns, 0.99));
        all.insert(all.end(), ns.begin(), ns.end());
    }
    double const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    qvbench::ProcessUse const after = qvbench::processUse({hub.pid()});

    std::sort(p50s.begin(), p50s.end());
    std::sort(p99s.begin(), p99s.end());
    std::printf("%d client engines, one hub engine, TCP on loopback, %zu payload bytes\n", clients, PayloadBytes);
    std::printf("  requests answered       %zu of %lu (%d clients complete) in %.1f s: %.0f requests/s\n", all.size(),
                perClient * static_cast<unsigned long>(clients), complete, took,
                static_cast<double>(all.size()) / took);
    std::printf("  round trip, all         p50 %8.1f us   p99 %8.1f us\n", percentile(all, 0.50),
                percentile(all, 0.99));
    if (!p50s.empty())
        std::printf("  per client p50          %8.1f .. %8.1f us; p99 %8.1f .. %8.1f us\n", p50s.front(),
                    p50s.back(), p99s.front(), p99s.back());
    if (!all.empty())
        std::printf("  hub CPU per request     %8.1f us\n",
                    static_cast<double>(after.cpuNs - before.cpuNs) / 1e3 / static_cast<double>(all.size()));
    std::printf("  hub RSS                 %lld kB alone, %lld kB serving: %.1f kB per connected client\n", hubAlone,
                hubServing, static_cast<double>(hubServing - hubAlone) / clients);
    return complete == clients ? 0 : 1;
}
