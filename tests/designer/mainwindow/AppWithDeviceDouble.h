#pragma once

// The application started offline with the device double linked on
// loopback (LinkedDouble), and the main window's lists at hand.

#include "designer/mainwindow/winQVDesigner.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/mainwindow/LinkedDouble.h"
#include "tests/support/DeviceDouble.h"

#include <QCryptographicHash>
#include <QFile>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Runs the event loop (the engine's pump among it) until the condition holds.
inline bool endToEndUntil(std::function<bool()> const& condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return appEventually(condition, limit);
}

// "<length> <SHA-256 hex>" of a file's bytes, as the double gives it for
// its image; "missing" when the file cannot be read.
inline std::string fileDigest(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    QByteArray const bytes = file.readAll();
    return std::to_string(bytes.size()) + " "
           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

class AppWithDeviceDouble : public StartedAppTest {
protected:
    ~AppWithDeviceDouble() override { winQVDesigner::AnswerTimeoutMs = 10000; }

    // Starts the double with the application's user, links the application's
    // engine to it and scans until the main window lists it.
    bool startDouble(qvtest::DoubleOptions options = {})
    {
        if (!linked.start(*main, std::move(options)))
            return false;
        device = linked.device.get();
        return true;
    }

    // Scans until the main window lists the double again, with no answer
    // left on its way afterwards.
    bool relist() { return linked.relist(*main); }
    int deviceRow() { return linked.rowOf(*main); }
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
    // Sends the double a ReadAll and waits for its answer. What the
    // application did with every answer that came before has run by then,
    // and what it sent before has reached the double: two round trips in a
    // row leave room for anything an answer on its way could set off.
    bool roundTrip()
    {
        struct Probe : MessageHandler {
            bool answered = false;
            bool MessageError(std::shared_ptr<RI20::Message>) override { return answered = true; }
            void MessageReceived(std::shared_ptr<RI20::Message>) override { answered = true; }
        };
        auto probe = std::make_shared<Probe>();
        Commands::Cmd_ReadAll(QString::fromStdString(device->deviceKey()), probe);
        return endToEndUntil([&] { return probe->answered; });
    }

    std::shared_ptr<winQVDesigner> main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    LinkedDouble linked;
    qvtest::DeviceDouble* device = nullptr;
};
