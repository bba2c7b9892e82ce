#pragma once

// The application started offline with the device double on loopback: the
// double serves TCP on 127.0.0.75, the application's engine reaches it by a
// TCP client gate that scans loopback, and the main window lists it.

#include "designer/app/Commands.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "engine/io/TCPClient.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/DeviceDouble.h"
#include "tests/support/Eventually.h"

#include <arpa/inet.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The host as the engine sees it: loopback only, so a scan never reaches a
// real interface.
class EndToEndLoopbackOnly : public qv2core::NetInfo {
public:
    bool addresses(std::vector<qv2core::InterfaceAddress>& out) const override
    {
        out = {{htonl(INADDR_LOOPBACK), htonl(0xFF000000u)}};
        return true;
    }
};

// Runs the event loop (the engine's pump among it) until the condition holds.
inline bool endToEndUntil(std::function<bool()> const& condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return qvtest::eventually(
        [&] {
            qvtest::flushEvents();
            return condition();
        },
        limit);
}

class AppWithDeviceDouble : public StartedAppTest {
protected:
    AppWithDeviceDouble()
    {
        savedNetInfo = qv2core::System::netInfo;
        qv2core::System::netInfo = std::make_shared<EndToEndLoopbackOnly>();
    }
    ~AppWithDeviceDouble() override
    {
        winQVDesigner::AnswerTimeoutMs = 10000;
        if (link)
            link->disable();
        qv2core::System::netInfo = savedNetInfo;
    }

    // Starts the double with the application's user and links the
    // application's engine to it by a TCP client gate that finds it by
    // scanning loopback; then scans until the double's row is listed.
    bool startDouble(qvtest::DoubleOptions options = {})
    {
        options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
        device = std::make_unique<qvtest::DeviceDouble>(options);
        if (!device->start())
            return false;
        link = std::make_shared<qv2core::TCPClient>();
        qv2core::StrMap& drivers = qv2core::System::globalVals["drv"].SMap();
        auto [entry, added] = drivers.try_emplace("tcpLink");
        qv2core::PNewValue(&entry->second) = link;
        link->setName(&entry->first);
        link->init(nullptr);
        link->member("cfg")["infoPort"] = static_cast<long long>(device->port());
        link->member("cfg")["autoScan"] = true;
        link->enable();
        for (int attempt = 0; attempt < 15; ++attempt) {
            main->_FileScan_Action();
            if (endToEndUntil([&] { return deviceRow() >= 0; }, std::chrono::seconds(2)))
                return device->forget();
        }
        return false;
    }

    int deviceRow()
    {
        auto& list = devices();
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.CellTextAt(row, 0) == QString::fromStdString(device->deviceKey()))
                return row;
        }
        return -1;
    }
    template <class T>
    T& control(char const* name)
    {
        std::shared_ptr<T> found;
        main->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (!found && each.Name() == QLatin1String(name))
                found = std::dynamic_pointer_cast<T>(each.shared_from_this());
        });
        if (!found)
            throw std::runtime_error(std::string("no control ") + name);
        return *found;
    }
    ravik::DesktopListBox& devices() { return control<ravik::DesktopListBox>("BoxDevices"); }
    ravik::DesktopListBox& drivers() { return control<ravik::DesktopListBox>("BoxDriver"); }
    QStringList driverNames()
    {
        QStringList names;
        for (int row = 0; row < drivers().RowCount(); ++row)
            names.append(drivers().CellTextAt(row, 0));
        return names;
    }
    // Selects the double anew, so that its loading chain starts again.
    void reselect()
    {
        devices().SelectedRowIndex(0);
        device->forget();
        devices().SelectedRowIndex(deviceRow());
    }
    bool chainSeen(std::vector<std::string> const& chain)
    {
        return endToEndUntil([&] { return device->commands() == chain; });
    }

    std::shared_ptr<qv2core::NetInfo const> savedNetInfo;
    std::shared_ptr<winQVDesigner> main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    std::unique_ptr<qvtest::DeviceDouble> device;
    std::shared_ptr<qv2core::TCPClient> link;
};
