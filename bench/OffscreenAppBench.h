#pragma once

// What the benchmarks that run the desktop application offscreen beside a
// device double share: a home of their own, an engine that sees loopback
// only, and dialogs answered from a script.

#include "designer/app/AppSettings.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "engine/host/pmain.h"
#include "engine/io/TCPClient.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/Dialogs.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>

#include <functional>
#include <memory>
#include <vector>

namespace qvbench {

class LoopbackOnly : public qv2core::NetInfo {
public:
    bool addresses(std::vector<qv2core::InterfaceAddress>& out) const override
    {
        out = {{htonl(INADDR_LOOPBACK), htonl(0xFF000000u)}};
        return true;
    }
};

// Before the application object is made: offscreen, in `home`.
inline void useOffscreenHome(QTemporaryDir const& home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qunsetenv("XDG_DOCUMENTS_DIR");
}

// After the application object is made: the engine's host, loopback only,
// no network at start, credentials in memory and scripted dialogs.
inline void startBenchHost()
{
    ravik::CredentialStore::UseMemoryStore();
    static ravik::QtHost host;
    RVKPluginMain(&host);
    AppSettings::networkAtStart = false;
    qv2core::System::netInfo = std::make_shared<LoopbackOnly>();
    ravik::Dialogs::BeginScript();
}

// Runs the application's events until `done` holds; false when `seconds`
// passed first.
inline bool pumpUntil(std::function<bool()> const& done, int seconds = 120)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the application's events until `done` holds, sleeping in the event
// loop until something is due as the application's own loop does; false
// when `seconds` passed first. pumpUntil spins instead, which keeps the one
// CPU the double shares with the application busy in a pinned run: the
// double's answer then waits out the rest of the spinning loop's time
// slice. A timer the caller runs wakes the loop to look at the time limit.
inline bool waitUntil(std::function<bool()> const& done, int seconds = 120)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Scans from the main window until `found` holds, again and again as a user
// would when a scan missed the device (up to 15 scans).
inline bool scanUntil(winQVDesigner& main, std::function<bool()> const& found)
{
    for (int attempt = 0; attempt < 15; ++attempt) {
        if (found())
            return true;
        main._FileScan_Action();
        if (pumpUntil(found, attempt == 0 ? 10 : 2))
            return true;
    }
    return found();
}

// The row of `list` whose first column is `key`, or -1.
inline int rowOf(ravik::DesktopListBox& list, QString const& key)
{
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.CellTextAt(row, 0) == key)
            return row;
    }
    return -1;
}

// A TCP client gate of the application's engine ("tcpLink") that finds the
// device double listening on `port` of loopback by its scans.
inline std::shared_ptr<qv2core::TCPClient> linkToDouble(unsigned port)
{
    auto link = std::make_shared<qv2core::TCPClient>();
    qv2core::StrMap& drivers = qv2core::System::globalVals["drv"].SMap();
    auto [entry, added] = drivers.try_emplace("tcpLink");
    qv2core::PNewValue(&entry->second) = link;
    link->setName(&entry->first);
    link->init(nullptr);
    link->member("cfg")["infoPort"] = static_cast<long long>(port);
    link->member("cfg")["autoScan"] = true;
    link->enable();
    return link;
}

// The LED designer opened from the main window's bar, as a user opens it;
// nullptr when it did not open.
inline std::shared_ptr<winDesignerPixel> openLedDesigner()
{
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    std::shared_ptr<ravik::DesktopMenuItem> const item = main->MenuBar()->FindItem(QStringLiteral("DesignerPixel"));
    if (!item || !ravik::DesktopMenuBar::Choose(*item, main.get()))
        return nullptr;
    for (auto const& window : ravik::DesktopWindow::Windows())
        if (auto led = std::dynamic_pointer_cast<winDesignerPixel>(window); led && !led->IsClosed())
            return led;
    return nullptr;
}

} // namespace qvbench
