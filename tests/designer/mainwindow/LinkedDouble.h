#pragma once

#include "designer/app/Commands.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "engine/io/TCPClient.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/support/DeviceDouble.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/QtTest.h"

#include <arpa/inet.h>

#include <chrono>
#include <functional>
#include <memory>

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
class LinkedDouble {
public:
    LinkedDouble()
    {
        savedNetInfo = qv2core::System::netInfo;
        qv2core::System::netInfo = std::make_shared<LoopbackOnly>();
    }
    ~LinkedDouble()
    {
        if (link)
            link->disable();
        qv2core::System::netInfo = savedNetInfo;
    }
    LinkedDouble(LinkedDouble const&) = delete;
    LinkedDouble& operator=(LinkedDouble const&) = delete;

    // Starts the double with the application's user, links the
    // application's engine to it and scans until the main window lists it;
    // its journal is then emptied.
    bool start(winQVDesigner& main, qvtest::DoubleOptions options = {})
    {
        options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
        device = std::make_unique<qvtest::DeviceDouble>(options);
        if (!device->start())
            return false;
        link = std::make_shared<qv2core::TCPClient>();
        qv2core::StrMap& drivers = qv2core::System::globalVals["drv"].SMap();
        auto [entry, added] = drivers.try_emplace(linkName);
        qv2core::PNewValue(&entry->second) = link;
        link->setName(&entry->first);
        link->init(nullptr);
        link->member("cfg")["infoPort"] = static_cast<long long>(device->port());
        link->member("cfg")["autoScan"] = true;
        link->enable();
        // The first scan is given long enough for a loaded host: each scan
        // sent again is answered again, and an answer that comes late
        // refills the device list under a test that has moved on.
        for (int attempt = 0; attempt < 15; ++attempt) {
            main._FileScan_Action();
            if (appEventually([&] { return rowOf(main) >= 0; }, std::chrono::seconds(attempt == 0 ? 10 : 2)))
                return device->forget();
        }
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
