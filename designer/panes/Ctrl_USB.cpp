#include "designer/panes/Ctrl_USB.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/CommandFailure.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/catalogue/CommandsMenu.h"
#include "designer/app/FirmwareVersion.h"
#include "designer/core/Globals.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/firmware/winUploadKelvra.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winLog.h"
#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/Dialogs.h"

namespace {

Ctrl_Master::PaneLayout usbLayout()
{
    Ctrl_Master::PaneLayout layout;
    layout.iconLeft = 224;
    return layout;
}

std::shared_ptr<ravik::DesktopMenuItem> usbEntry(QString const& text, bool enabled = true)
{
    auto item = std::make_shared<ravik::DesktopMenuItem>(text);
    item->Enabled(enabled);
    return item;
}

// The call, or the empty text after telling the user that the driver's
// name cannot enter a script.
QString usbCall(QString const& driver, QString const& method, QStringList const& arguments = {})
{
    QString const call = PaneProtocol::Call(driver, method, arguments);
    if (call.isEmpty())
        ravik::MessageBox(QStringLiteral("Nothing is run: \"%1.%2\" is no valid command.").arg(driver, method));
    return call;
}

bool usbIsError(std::shared_ptr<RI20::Value> const& result)
{
    return result && result->Type() == qv2core::V_ERROR;
}

} // namespace

Ctrl_USB::Ctrl_USB()
    : Ctrl_Master(usbLayout())
{
    BoxData()->SelectionChanged.AddHandler([this](ravik::DesktopListBox&) { MenuFunctions_Show(); });
    BoxData()->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& base, int, int) {
            return BoxData_ConstructContextualMenu(base);
        });
    BoxData()->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& item) { return BoxData_ContextualMenuItemSelected(item); });

    // The wait after a connect or disconnect belongs to the pane: a pane
    // discarded meanwhile takes its timer with it.
    settle_ = std::make_shared<ravik::Timer>();
    settle_->Period(SettleMs);
    settle_->RunMode(ravik::Timer::RunModes::Off);
    settle_->Action.AddHandler([this](ravik::Timer&) {
        settling_ = false;
        if (scanDevicesAfterSettle_)
            Commands::Cmd_ScanDevices(self());
    });
}

Ctrl_USB::~Ctrl_USB()
{
    settle_->RunMode(ravik::Timer::RunModes::Off);
}

std::shared_ptr<CtrlControl> Ctrl_USB::Get_NewControl()
{
    return std::make_shared<Ctrl_USB>();
}

bool Ctrl_USB::IsOwnGate() const
{
    return PaneProtocol::IsLocal(deviceName);
}

void Ctrl_USB::Event_Opening()
{
    Init();
    // One column of ports under its heading.
    BoxData()->ColumnCount(1);
    BoxData()->HeaderAt(0, QStringLiteral("USB Ports"));
    BoxData()->ColumnWidths(QString());
    Cmd_Scan();
}

void Ctrl_USB::Event_Update(std::shared_ptr<ravik::Dictionary> const&)
{
    // The ports change only through a scan.
    ShowFocus();
    if (TakesKeyboard())
        BoxData()->SetFocus();
}

void Ctrl_USB::Cmd_Scan()
{
    if (IsOwnGate()) {
        QString const call = usbCall(driverName, QStringLiteral("update"));
        if (call.isEmpty())
            return;
        std::shared_ptr<RI20::Value> const result = PaneProtocol::RunLocal(call);
        if (usbIsError(result)) {
            ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Scanning the ports of driver ") + driverName, deviceName,
                                                   result->value()));
            return;
        }
    }
    BoxData_Show(QStringLiteral("disconnected"), true);
    BoxData_Show(QStringLiteral("connected"), false);
    MenuFunctions_Show();
}

void Ctrl_USB::BoxData_Show(QString const& kind, bool clear)
{
    ravik::DesktopListBox& list = *BoxData();
    if (clear)
        list.RemoveAllRows();
    try {
        qv2core::PNewValue ports = PaneProtocol::DriverNode(deviceName, driverName, {QStringLiteral("var"), kind});
        qv2core::vtype const type = ports.Type();
        if (type != qv2core::V_ARRAY && type != qv2core::V_LIST)
            return;
        bool const connected = ravik::same(kind, QStringLiteral("connected"));
        for (int n = 0; n < static_cast<int>(ports.Size()); ++n) {
            list.AddRow({QString::fromStdString(static_cast<std::string>(ports[n]))});
            if (connected) {
                list.CellItalicAt(list.LastAddedRowIndex(), 0, true);
                list.CellBoldAt(list.LastAddedRowIndex(), 0, true);
            }
        }
    } catch (ravik::RuntimeException const& failure) {
        ravik::MessageBox(Function_Lib::CheckError(failure, QStringLiteral("BoxData_Show")));
    }
}

QString Ctrl_USB::SelectedPort() const
{
    int const row = BoxData()->SelectedRowIndex();
    return row < 0 ? QString() : BoxData()->CellTextAt(row, 0);
}

bool Ctrl_USB::Check_ValidPort() const
{
    if (BoxData()->SelectedRowIndex() < 0)
        return false;
    QString const port = SelectedPort();
    return !port.contains(QStringLiteral("bluetooth"), Qt::CaseInsensitive)
           && !port.contains(QStringLiteral("wlan"), Qt::CaseInsensitive);
}

void Ctrl_USB::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    menu->AddMenu(usbEntry(QStringLiteral("Scan USB Devices")));
    if (IsOwnGate())
        menu->AddMenu(usbEntry(ConnectPathEntry));
    if (IsOwnGate() && Check_ValidPort()) {
        for (char const* entry : {"-", "Install OS", "Erase Flash", "-", "Connect", "Disconnect"})
            menu->AddMenu(usbEntry(QString::fromLatin1(entry)));
    }
    menu->AddMenu(usbEntry(ravik::DesktopMenuItem::TextSeparator));
    auto commands = std::make_shared<ravik::DesktopMenuItem>(driverName);
    menu->AddMenu(Globals::Menu_CommandsAvailable(commands, Globals::qvGlobals, Globals::deviceDefault(), deviceName,
                                                  driverName));
    btnFunctions()->Menu(menu);
}

bool Ctrl_USB::MenuFunctions_Own(ravik::DesktopMenuItem& item)
{
    // Every entry is the pane's own: the submenu's entries are the gate's
    // commands. Nothing is done while a connect or disconnect settles.
    if (settling_)
        return true;
    QString const text = item.Text();
    QString const port = SelectedPort();
    if (ravik::same(text, QStringLiteral("Connect"))) {
        Cmd_Connect(port);
    } else if (ravik::same(text, QStringLiteral("Disconnect"))) {
        Cmd_Disconnect(port);
    } else if (ravik::same(text, QStringLiteral("Install OS"))) {
        ravik::DesktopWindow::Implicit<winQVDesigner>()->lblInfo()->Text(QStringLiteral("Opening upload window..."));
        InstallOS(port);
    } else if (ravik::same(text, QStringLiteral("Erase Flash"))) {
        if (IsOwnGate())
            ravik::DesktopWindow::Implicit<winUploadKelvra>()->Init_Erase(port, driverName);
    } else if (ravik::same(text, QStringLiteral("Scan USB Devices"))) {
        Cmd_Scan();
    } else if (ravik::same(text, ConnectPathEntry)) {
        Cmd_ConnectPath();
    } else {
        SendMessage(text);
    }
    return true;
}

void Ctrl_USB::Cmd_ConnectPath()
{
    if (!IsOwnGate())
        return;
    ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("Connect Port"),
                                                      QStringLiteral("Path of a serial port or pty, e.g. /dev/ttyS0"),
                                                      QString());
    QString path = Globals_lib::dState.trimmed();
    // A path typed as a script text is the same path.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (!path.isEmpty())
        Cmd_Connect(path);
}

void Ctrl_USB::InstallOS(QString const& port)
{
    if (IsOwnGate())
        ravik::DesktopWindow::Implicit<winUploadKelvra>()->Init_Upload(port, driverName, Globals::Check_OSVersion());
}

bool Ctrl_USB::BoxData_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    bool const selected = BoxData()->SelectedRowIndex() >= 0;
    bool const valid = IsOwnGate() && Check_ValidPort();
    if (!selected) {
        base.AddMenu(usbEntry(QStringLiteral("Scan USB Devices")));
        if (IsOwnGate())
            base.AddMenu(usbEntry(ConnectPathEntry));
    }
    base.AddMenu(usbEntry(QStringLiteral("Connect"), valid));
    base.AddMenu(usbEntry(ravik::DesktopMenuItem::TextSeparator));
    base.AddMenu(usbEntry(QStringLiteral("Install OS"), valid));
    return true;
}

bool Ctrl_USB::BoxData_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    if (settling_)
        return true;
    QString const text = item.Text();
    if (ravik::same(text, QStringLiteral("Connect")))
        Cmd_Connect(SelectedPort());
    else if (ravik::same(text, QStringLiteral("Install OS")))
        InstallOS(SelectedPort());
    else if (ravik::same(text, QStringLiteral("Scan USB Devices")))
        Cmd_Scan();
    else if (ravik::same(text, ConnectPathEntry))
        Cmd_ConnectPath();
    return true;
}

void Ctrl_USB::Cmd_Connect(QString const& port)
{
    ChangePort("connect", port, winLog::TabSerial, false);
}

void Ctrl_USB::Cmd_Disconnect(QString const& port)
{
    ChangePort("disconnect", port, winLog::TabAPI, true);
}

void Ctrl_USB::ChangePort(char const* method, QString const& port, int logTab, bool scanDevicesAfter)
{
    // Another device's gate is not worked from here.
    if (!IsOwnGate() || settling_)
        return;
    QString const call = usbCall(driverName, QString::fromLatin1(method), {PaneProtocol::TextArgument(port)});
    if (call.isEmpty())
        return;
    try {
        std::shared_ptr<RI20::Value> const result = PaneProtocol::RunLocal(call);
        if (!result)
            return;
        if (usbIsError(result)) {
            // The gate's own reason, "Connect failed: ..." among them; the
            // ports are not listed again.
            QString const work = qstrcmp(method, "connect") == 0 ? QStringLiteral("Connecting ") : QStringLiteral("Disconnecting ");
            ravik::MessageBox(DeviceErrors::Failed(work + port + QStringLiteral(" on driver ") + driverName, deviceName,
                                                   result->value()));
            return;
        }
        ravik::DesktopWindow::Implicit<winLog>()->TabPanel1()->SelectedPanelIndex(logTab);
    } catch (ravik::IOException const& failure) {
        if (failure.ErrorNumber() != 0) {
            ravik::MessageBox(failure.Message());
            return;
        }
    } catch (ravik::RuntimeException const&) {
        return;
    }
    Cmd_Scan();
    settling_ = true;
    scanDevicesAfterSettle_ = scanDevicesAfter;
    settle_->RunMode(ravik::Timer::RunModes::Single);
    settle_->Reset();
}

void Ctrl_USB::SendMessage(QString const& text)
{
    if (!IsOwnGate())
        return;
    qsizetype const open = text.indexOf(QLatin1Char('('));
    QString const method = open < 0 ? text : text.left(open);
    QString parameters = open < 0 ? QString() : text.mid(open + 1);
    parameters.remove(QLatin1Char(')'));
    if (!ScriptText::IsIdentifier(driverName) || !ScriptText::IsIdentifier(method)) {
        usbCall(driverName, method);
        return;
    }
    QStringList arguments;
    if (!parameters.trimmed().isEmpty() && parameters != QStringLiteral("\"\"")) {
        auto dialog = ravik::DesktopWindow::Implicit<winMessageParams>();
        dialog->Init(parameters);
        dialog->ShowModal();
        if (ravik::same(Globals_lib::dState, QStringLiteral("Cancel")))
            return;
        arguments = dialog->Values();
    }
    QString const call = PaneProtocol::Call(driverName, method, arguments);
    std::shared_ptr<RI20::Value> const result = PaneProtocol::RunLocal(call);
    if (!result) {
        QString const error = PaneProtocol::CompileError(call);
        QString const typed = method + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
        ravik::MessageBox(error.isEmpty() ? QStringLiteral("The command %1 could not be run.").arg(method)
                                          : CommandFailure::NotCompiled(method, typed, error));
    } else if (usbIsError(result))
        ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("The command ") + method + QStringLiteral(" of driver ") + driverName,
                                               deviceName, result->value()));
}

void Ctrl_USB::MessageReceived(std::shared_ptr<RI20::Message>)
{
    // Replies (the device scan's) change nothing in the list.
}
