#pragma once

// Fakes of the devices and services the device drivers talk to: one HTTP or
// HTTPS service on 127.0.0.1 and a free port whose answers a handler of the
// test decides, and a small engine with an HTTP client driver.

#include "engine/drivers/MQTTGate2.h"
#include "engine/io/HTTPClientT.h"
#include "engine/io/IOSocket.h"
#include "engine/io/ListenerSocket.h"
#include "engine/value/Error.h"
#include "tests/support/Eventually.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

struct FakeRequest {
    std::string method;
    std::string target;
    std::string head;
    std::string body;

    // The value of a header line (first match, name compared exactly).
    std::string header(std::string const& name) const
    {
        std::size_t at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return {};
        at += name.size() + 4;
        return head.substr(at, head.find("\r\n", at) - at);
    }
};

struct FakeReply {
    int status = 200;
    std::string body;
    // Says nothing and keeps the connection until the client gives up.
    bool silent = false;
};

// One connection at a time, each answered by the handler and closed.
class FakeDeviceService {
public:
    using Handler = std::function<FakeReply(FakeRequest const&)>;

    explicit FakeDeviceService(Handler handler, TestCA const* ca = nullptr) : handler(std::move(handler))
    {
        listener.bindAddress = "127.0.0.1";
        if (ca) {
            tls = true;
            listener.certFile = ca->certFile();
            listener.keyFile = ca->keyFile();
        }
        port = freeLoopbackPort();
        thread = std::thread([this] { serve(); });
        ready = waitForListener(port);
    }
    ~FakeDeviceService()
    {
        stop = true;
        thread.join();
        listener.close(0);
    }

    std::vector<FakeRequest> requests() const
    {
        std::lock_guard guard(lock);
        return received;
    }

    unsigned port = 0;
    bool ready = false;
    // Requests whose answer has been written (or given up for a silent one).
    std::atomic<int> answered{0};

private:
    void serve()
    {
        while (!stop) {
            qv2core::IOSocket connection;
            bool got = tls ? listener.listenSSL(connection, port) : listener.listenTCP(connection, port);
            if (!got) {
                if (!tls)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            answer(connection);
        }
    }

    void answer(qv2core::IOSocket& connection)
    {
        FakeRequest request;
        if (!connection.read(request.head, "\r\n\r\n", 5000))
            return; // a probe that only connected
        request.head = "\r\n" + request.head + "\r\n";
        std::size_t space = request.head.find(' ', 2);
        request.method = request.head.substr(2, space - 2);
        request.target = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
        std::string length = request.header("Content-Length");
        if (!length.empty())
            connection.read(request.body, std::stoull(length), 5000);
        {
            std::lock_guard guard(lock);
            received.push_back(request);
        }
        FakeReply reply = handler(request);
        if (reply.silent) {
            // Until the client closes (or the fake stops).
            std::string ignored;
            while (!stop && connection.fd() >= 0)
                connection.readMs(ignored, 50);
            ++answered;
            return;
        }
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\nContent-Length: " +
                           std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        connection.write(text, 5000);
        ++answered;
        connection.close(false);
    }

    Handler handler;
    qv2core::ListenerSocket listener;
    bool tls = false;
    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex lock;
    std::vector<FakeRequest> received;
};

// A test engine with the HTTP client driver "httpclient", enabled.
struct DeviceWorld {
    DeviceWorld()
    {
        http = engine.addDriver<qv2core::HTTPClientT>("httpclient");
        http->enable();
    }
    void clientTimeout(long long ms)
    {
        qv2core::PNewValue p(qv2core::V_MAP);
        p["timeout(ms)"] = ms;
        http->changeTimeout(p);
    }

    TestEngine engine;
    std::shared_ptr<qv2core::HTTPClientT> http;
};

// The MQTT gate "mqtt" of the engine at the broker, not enabled yet.
inline std::shared_ptr<qv2core::MQTTGate2> deviceGate(TestEngine& engine, MosquittoBroker const& broker)
{
    auto gate = engine.addDriver<qv2core::MQTTGate2>("mqtt");
    gate->member("cfg")["port"] = broker.port();
    gate->setRetryIntervalMs(200);
    return gate;
}

// Enables the gate and waits until it is connected.
inline bool connectDeviceGate(qv2core::MQTTGate2& gate)
{
    return gate.enable() == qv2core::Error::OK && eventually([&] { return gate.connectionState() == 2; });
}

// The device's side: publishes one message at the broker.
inline void publishAsDevice(MosquittoBroker const& broker, std::string const& topic, std::string const& payload)
{
    ChildProcess pub({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-q", "1", "-t", topic,
                      "-m", payload});
    pub.waitExit(10000);
}

// The device's side: what arrives on the topic filter, as "topic payload" lines.
inline std::vector<std::string> deviceListenerArguments(MosquittoBroker const& broker, std::string const& filter)
{
    return {"mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-v", "-t", filter};
}

// A driver's entry group.key, or group.key.sub; none when missing.
inline qv2core::PNewValue deviceEntry(qv2core::Driver& driver, std::string const& group, std::string const& key,
                                      std::string const& sub = "")
{
    qv2core::PNewValue entries = driver.member(group);
    if (entries.Type() != qv2core::V_MAP || !entries.contains(key))
        return qv2core::PNewValue();
    qv2core::PNewValue entry = entries[key];
    if (sub.empty())
        return entry;
    if (entry.Type() != qv2core::V_MAP || !entry.contains(sub))
        return qv2core::PNewValue();
    return entry[sub];
}

// The driver as the engine loads it again from its saved configuration
// (the way drivers that copy their settings when initialised take changed
// settings), entered under its name in place of the old one.
template <class D>
std::shared_ptr<D> reloadedDriver(std::shared_ptr<D> const& driver)
{
    qv2core::PNewValue none;
    if (driver->saveConfig(none) != qv2core::Error::OK)
        return nullptr;
    std::string name = driver->getName();
    auto loaded = std::dynamic_pointer_cast<D>(qv2core::Driver::loadFromFile(name + ".drv", 0));
    if (!loaded)
        return nullptr;
    driver->disable();
    qv2core::StrMap& drivers = qv2core::System::globalVals["drv"].SMap();
    auto entry = drivers.find(name);
    driver->setName(nullptr);
    qv2core::PNewValue slot(&entry->second);
    slot = loaded;
    loaded->setName(&entry->first);
    return loaded;
}

// Calls a script method of a driver with named parameters.
inline qv2core::PNewValue deviceCall(std::shared_ptr<qv2core::Driver> const& driver, std::string const& method,
                                     std::vector<qv2core::PNewValue> const& arguments = {})
{
    return callMethod(*driver, method, arguments);
}

} // namespace qvtest
