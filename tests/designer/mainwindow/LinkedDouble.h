#pragma once

#include "designer/app/Commands.h"
#include "designer/core/MessageHandler.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "engine/host/RI20Classes.h"
#include "engine/io/TCPClient.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"
#include "tests/support/DeviceDouble.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/QtTest.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Runs the event loop (the engine's pump among it) until the condition holds.
inline bool appEventually(std::function<bool()> const& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return qvtest::eventually(
        [&] {
            qvtest::flushEvents();
            return condition();
        },
        limit);
}

// The device double linked to the started application: the application's
// engine sees loopback only and finds the double by a TCP client gate that
// scans loopback; the main window's scan then lists it, which enters it in
// the device mirror. Made after the application started, gone before it
// closes.
// The texts of the message boxes shown so far, oldest first.
inline std::vector<QString> messageBoxTexts()
{
    std::vector<QString> texts;
    for (ravik::DialogRequest const& request : ravik::Dialogs::Requests()) {
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts.push_back(request.text);
    }
    return texts;
}

class LinkedDouble {
public:
    LinkedDouble()
    {
        savedNetInfo = qv2core::System::netInfo;
        qv2core::System::netInfo = std::make_shared<LoopbackOnly>();
        alive().insert(this);
    }
    ~LinkedDouble()
    {
        alive().erase(this);
        if (link)
            link->disable();
        qv2core::System::netInfo = savedNetInfo;
    }
    LinkedDouble(LinkedDouble const&) = delete;
    LinkedDouble& operator=(LinkedDouble const&) = delete;

    // Starts the double with the application's user, links the
    // application's engine to it and scans until the main window lists it;
    // its journal is then emptied. On return no answer to a scan of the
    // link is still on its way, so none can refill the device list or the
    // status line under the test later.
    bool start(winQVDesigner& main, qvtest::DoubleOptions options = {})
    {
        options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
        device = std::make_unique<qvtest::DeviceDouble>(options);
        if (!device->start()) {
            ADD_FAILURE() << "the device double did not start";
            return false;
        }
        // A scan the application sent at its start leaves once its send
        // script has run on the event loop; it must leave before the link
        // is up, or its answer may come after this returns.
        if (!appEventually([] { return !messageAboutToLeave(); })) {
            ADD_FAILURE() << "a message of the application's engine never left";
            return false;
        }
        link = std::make_shared<qv2core::TCPClient>();
        qv2core::StrMap& drivers = qv2core::System::globalVals["drv"].SMap();
        auto [entry, added] = drivers.try_emplace(linkName);
        qv2core::PNewValue(&entry->second) = link;
        link->setName(&entry->first);
        link->init(nullptr);
        link->member("cfg")["infoPort"] = static_cast<long long>(device->port());
        link->member("cfg")["autoScan"] = true;
        link->enable();
        if (!relist(main))
            return false;
        if (!device->forget()) {
            ADD_FAILURE() << "the double did not empty its journal";
            return false;
        }
        return true;
    }

    // Scans until the main window lists the double, each scan only once
    // every answer to the ones before has come: a scan sent before the link
    // is up goes nowhere, one sent over it is answered by every linked
    // double. Fails with the reason when the link or an answer does not
    // come within the limit.
    bool relist(winQVDesigner& main, std::chrono::milliseconds limit = std::chrono::seconds(90))
    {
        auto const deadline = std::chrono::steady_clock::now() + limit;
        auto const left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        };
        if (!appEventually([&] { return link->isConnected(); }, left())) {
            ADD_FAILURE() << "the link never reached the double at " << device->linkAddress() << " within "
                          << limit.count() << " ms";
            return false;
        }
        if (!scans)
            scans = std::make_shared<CountedScans>(main);
        do {
            scans->send(answering());
            if (!appEventually([&] { return scans->allAnswered(); }, left())) {
                ADD_FAILURE() << "scan answers still missing after " << limit.count() << " ms: " << scans->missing();
                return false;
            }
            if (rowOf(main) >= 0)
                return true;
        } while (left().count() > 0);
        ADD_FAILURE() << "every scan was answered but the main window does not list " << device->deviceKey();
        return false;
    }

    // The double's row in the main window's device list, or -1.
    int rowOf(winQVDesigner& main) const
    {
        std::shared_ptr<ravik::DesktopListBox> list;
        main.ForEachControl([&](ravik::DesktopUIControl& each) {
            if (!list && each.Name() == QLatin1String("BoxDevices"))
                list = std::dynamic_pointer_cast<ravik::DesktopListBox>(each.shared_from_this());
        });
        for (int row = 0; list && row < list->RowCount(); ++row) {
            if (list->CellTextAt(row, 0) == QString::fromStdString(device->deviceKey()))
                return row;
        }
        return -1;
    }

    std::unique_ptr<qvtest::DeviceDouble> device;
    std::shared_ptr<qv2core::TCPClient> link;
    // The link's driver name in the application's engine; a second linked
    // double needs a name of its own.
    std::string linkName = "tcpLink";

private:
    // Scans sent as the main window's own and answered to it, counted per
    // device that is to answer them.
    class CountedScans : public MessageHandler, public std::enable_shared_from_this<CountedScans> {
    public:
        explicit CountedScans(winQVDesigner& main)
            : main(std::static_pointer_cast<winQVDesigner>(main.shared_from_this()))
        {
        }

        void send(std::set<std::string> const& answerers)
        {
            for (std::string const& key : answerers)
                ++outstanding[key];
            Commands::Cmd_ScanDevices(shared_from_this());
        }
        bool allAnswered() const
        {
            return std::all_of(outstanding.begin(), outstanding.end(), [](auto const& each) { return each.second <= 0; });
        }
        // "<device key> x<answers missing>" for each device still to answer.
        std::string missing() const
        {
            std::string text;
            for (auto const& [key, count] : outstanding) {
                if (count > 0)
                    text += key + " x" + std::to_string(count) + " ";
            }
            return text;
        }

        bool MessageError(std::shared_ptr<RI20::Message> msg) override
        {
            answered(*msg);
            auto window = main.lock();
            return window && window->MessageError(msg);
        }
        void MessageReceived(std::shared_ptr<RI20::Message> msg) override
        {
            answered(*msg);
            if (auto window = main.lock())
                window->MessageReceived(msg);
        }

    private:
        void answered(RI20::Message& msg)
        {
            auto const found = outstanding.find(msg.CombinedSender());
            if (found != outstanding.end() && found->second > 0)
                --found->second;
        }

        std::weak_ptr<winQVDesigner> main;
        std::map<std::string, int> outstanding;
    };

    // Whether a message of the application's engine still runs its send
    // script, after which it leaves over the gates that are up then.
    static bool messageAboutToLeave()
    {
        struct Runs : qv2core::System {
            static auto member() { return &Runs::runningMessages; }
        };
        return qv2core::System::sys && !((*qv2core::System::sys).*Runs::member()).empty();
    }

    // The doubles whose links are up: each answers a scan sent now.
    static std::set<std::string> answering()
    {
        std::set<std::string> keys;
        for (LinkedDouble const* each : alive()) {
            if (each->device && each->link && each->link->isConnected())
                keys.insert(each->device->deviceKey());
        }
        return keys;
    }
    static std::set<LinkedDouble const*>& alive()
    {
        static std::set<LinkedDouble const*> doubles;
        return doubles;
    }

    std::shared_ptr<CountedScans> scans;

    // The host as the engine sees it: loopback only, so a scan never
    // reaches a real interface.
    class LoopbackOnly : public qv2core::NetInfo {
    public:
        bool addresses(std::vector<qv2core::InterfaceAddress>& out) const override
        {
            out = {{htonl(INADDR_LOOPBACK), htonl(0xFF000000u)}};
            return true;
        }
    };

    std::shared_ptr<qv2core::NetInfo const> savedNetInfo;
};
