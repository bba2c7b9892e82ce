#pragma once

#include "designer/panes/Ctrl_Master.h"

#include <QString>

#include <memory>

namespace ravik {
class Timer;
}

// The pane of the desktop engine's USB gate: the desktop's serial ports,
// disconnected ones plain and connected ones bold italic. Its menus rescan
// the ports, connect a port to the gate (a device on it then joins the
// mesh), also one the system does not list, by its path, or disconnect it,
// hand a port to the flasher to install the device OS or erase the board,
// and run the gate's own commands.
//
// The gate is worked in the desktop's own engine. The pane of another
// device's gate shows that device's lists as its mirror holds them and
// offers only the rescan of that mirror and the driver's commands.
class Ctrl_USB : public Ctrl_Master {
public:
    // How long a connect or disconnect lets the engine and the log window
    // run before the pane goes on; menu choices are ignored meanwhile.
    static constexpr int SettleMs = 1000;
    // The menu entry that asks for the path of a port to connect.
    static inline QString const ConnectPathEntry = QStringLiteral("Connect Port...");

    Ctrl_USB();
    ~Ctrl_USB() override;

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    // Asks the gate for the ports (the desktop's own engine) and lists them
    // with a new function menu; an error of the gate is shown and changes
    // nothing.
    void Cmd_Scan();
    // Adds the rows of the gate's list "connected" or "disconnected".
    void BoxData_Show(QString const& kind, bool clear);
    // Connects the port to the gate, or disconnects it; on success the log
    // window shows its Serial (connect) or API (disconnect) tab, the ports
    // are listed again and, after SettleMs, a disconnect asks the mesh for
    // its devices.
    void Cmd_Connect(QString const& port);
    void Cmd_Disconnect(QString const& port);
    // Asks for the path of a terminal device (a serial port the system may
    // not list, a pty) and connects it as Cmd_Connect does.
    void Cmd_ConnectPath();
    // A row is selected and names no Bluetooth or wireless port.
    bool Check_ValidPort() const;
    // Runs a command of the gate's command submenu on the desktop's engine,
    // its parameters asked for; an error result is shown.
    void SendMessage(QString const& text);

    void MenuFunctions_Show() override;
    bool BoxData_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool BoxData_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);

    // Whether the pane is within the SettleMs after a connect or disconnect.
    bool Settling() const { return settling_; }

    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

protected:
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;
    bool MenuFunctions_Own(ravik::DesktopMenuItem& item) override;

private:
    void Event_Opening() override;
    // Whether the pane works the desktop's own gate.
    bool IsOwnGate() const;
    QString SelectedPort() const;
    void ChangePort(char const* method, QString const& port, int logTab, bool scanDevicesAfter);
    void InstallOS(QString const& port);

    std::shared_ptr<ravik::Timer> settle_;
    bool settling_ = false;
    bool scanDevicesAfterSettle_ = false;
};
