// Requests per second of the engine's HTTP server calling a registered
// script function, beside nginx answering a constant, both measured with wrk
// on loopback in the same run.
//
//   bench_HttpServerRequests [seconds] [connections]
//
// The engine side runs in this process: its listener thread reads requests,
// and this thread plays the host's pump (server update and script slices),
// woken as the host's pump is when the server asks for an update, else at
// the host's pump period.
// The function is compiled script code, so every request goes through the
// script machine. Needs wrk and nginx (nginx-light) on the PATH.
#include "engine/io/HTTPServer2.h"
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace qv2core;

namespace {

// Runs a command and gives its standard output.
std::string runCommand(std::string const& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

std::string requestsPerSecond(std::string const& wrkOutput)
{
    std::size_t at = wrkOutput.find("Requests/sec:");
    if (at == std::string::npos)
        return "failed:\n" + wrkOutput;
    std::size_t end = wrkOutput.find('\n', at);
    return wrkOutput.substr(at + 13, end - at - 13);
}

std::string wrk(unsigned port, std::string const& path, int seconds, int connections)
{
    return runCommand("wrk -t2 -c" + std::to_string(connections) + " -d" + std::to_string(seconds) +
                      "s http://127.0.0.1:" + std::to_string(port) + path + " 2>&1");
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    int connections = argc > 2 ? std::atoi(argv[2]) : 8;

    qvtest::TestEngine engine;
    System::globalVals["answer"] = qvtest::compileScript("func(n) { return(n + 1) }");
    auto server = engine.addDriver<HTTPServer2>("web");
    unsigned enginePort = qvtest::freeLoopbackPort();
    PNewValue& me = *server;
    me["cfg"]["port"] = static_cast<long long>(enginePort);
    me["cfg"]["maxPending"] = 1024;
    PNewValue reg(V_MAP);
    reg["requestPath"] = "answer";
    reg["functionPath"] = "answer";
    server->registerRequest(reg);
    std::mutex wakeLock;
    std::condition_variable wakeSignal;
    bool woken = false;
    engine.system->onDriverUpdate = [&] {
        std::lock_guard guard(wakeLock);
        woken = true;
        wakeSignal.notify_one();
    };
    if (server->enable().Type() == V_ERROR || !qvtest::waitForListener(enginePort)) {
        std::cerr << "engine server did not start\n";
        return 1;
    }
    std::atomic<bool> done{false};
    std::string engineResult;
    std::thread load([&] {
        engineResult = requestsPerSecond(wrk(enginePort, "/answer?n=41", seconds, connections));
        done = true;
    });
    PNewValue none;
    while (!done) {
        {
            std::unique_lock guard(wakeLock);
            wakeSignal.wait_for(guard, std::chrono::milliseconds(5), [&] { return woken; });
            woken = false;
        }
        server->update(none);
        IExec::executeCode(nullptr);
    }
    load.join();
    server->disable();
    engine.system->onDriverUpdate = nullptr;

    qvtest::TempDir nginxDir;
    unsigned nginxPort = qvtest::freeLoopbackPort();
    {
        std::ofstream conf(nginxDir.file("nginx.conf"));
        conf << "daemon off; worker_processes 1; pid " << nginxDir.file("nginx.pid") << ";\n"
             << "error_log " << nginxDir.file("error.log") << ";\n"
             << "events { worker_connections 256; }\n"
             << "http { access_log off; client_body_temp_path " << nginxDir.path() << ";\n"
             << "  server { listen 127.0.0.1:" << nginxPort << "; location / { return 200 \"42\"; } } }\n";
    }
    pid_t nginx = ::fork();
    if (nginx == 0) {
        ::execlp("nginx", "nginx", "-p", nginxDir.path().c_str(), "-c", nginxDir.file("nginx.conf").c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string nginxResult = qvtest::waitForListener(nginxPort)
                                  ? requestsPerSecond(wrk(nginxPort, "/answer?n=41", seconds, connections))
                                  : std::string("nginx did not start");
    ::kill(nginx, SIGTERM);
    ::waitpid(nginx, nullptr, 0);

    std::cout << "wrk -t2 -c" << connections << " -d" << seconds << "s on 127.0.0.1\n"
              << "engine HTTP server, script function: " << engineResult << " requests/s\n"
              << "nginx, constant answer:              " << nginxResult << " requests/s\n";
    return 0;
}
