#include "designer/panes/Ctrl_Wifi.h"

#include "designer/catalogue/TreeWalk.h"
#include "designer/core/UIHelpers.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/panes/WifiPasswords.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopProgressWheel.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Graphics.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Ctrl_Master::PaneLayout wifiLayout()
{
    Ctrl_Master::PaneLayout layout;
    layout.listHeight = 78;
    layout.iconLeft = 224;
    return layout;
}

void wifiLock(ravik::DesktopUIControl& control, bool left, bool right)
{
    control.LockLeft(left);
    control.LockTop(false);
    control.LockRight(right);
    control.LockBottom(true);
}

} // namespace

Ctrl_Wifi::Ctrl_Wifi()
    : Ctrl_Master(wifiLayout())
{
    int const frameTop = GroupBox1()->Top();
    // The wheel stands over the middle of the list.
    btnWait_ = GroupBox1()->NewControl<ravik::DesktopProgressWheel>(QStringLiteral("btnWait"), 10 + 92, 36 + 53 - frameTop, 32, 32);
    wifiLock(*btnWait_, true, false);
    btnWait_->Visible(false);

    Label1_ = GroupBox1()->NewControl<ravik::DesktopLabel>(QStringLiteral("Label1"), 10, 121 - frameTop, 100, 20);
    wifiLock(*Label1_, true, false);
    Label1_->Text(QStringLiteral("Password"));

    fldPassword_ = GroupBox1()->NewControl<ravik::DesktopTextField>(QStringLiteral("fldPassword"), 71, 121 - frameTop, 134, 22);
    wifiLock(*fldPassword_, true, true);
    fldPassword_->Password(true);

    BoxData()->SelectionChanged.AddHandler([this](ravik::DesktopListBox&) { BoxData_SelectionChanged(); });
    BoxData()->PaintCellBackground.AddHandler(
        [this](ravik::DesktopListBox&, ravik::Graphics& g, int row, int column) {
            return BoxData_PaintCellBackground(g, row, column);
        });
    fldIcon()->MouseDown.AddHandler([this](ravik::DesktopCanvas&, int, int) { return fldIcon_MouseDown(); });
}

std::shared_ptr<CtrlControl> Ctrl_Wifi::Get_NewControl()
{
    return std::make_shared<Ctrl_Wifi>();
}

void Ctrl_Wifi::Event_Opening()
{
    Init();
    // One list of names and levels: no header, the names 100 pixels wide.
    BoxData()->HasHeader(false);
    BoxData()->ColumnWidths(QStringLiteral("100"));
    btnWait_->Visible(false);
}

void Ctrl_Wifi::Event_Update(std::shared_ptr<ravik::Dictionary> const& values)
{
    ShowFocus();
    if (TakesKeyboard())
        BoxData()->SetFocus();
    // The networks of a scan stay listed while the device's values come in
    // by themselves; opening the driver shows its values again.
    if (!values || (Refreshing() && listsNetworks_))
        return;
    listsNetworks_ = false;
    BoxData_Show(values);
}

void Ctrl_Wifi::BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values)
{
    ravik::DesktopListBox& list = *BoxData();
    Globals::Box_Show(&list, values);
    if (!values || list.RowCount() != values->KeyCount())
        return;
    // Sorted by the value column's text, as the list compares it (as text:
    // -45 before -67); rows of equal text keep their order.
    std::vector<ravik::Variant> const keys = values->Keys();
    std::vector<int> order(keys.size());
    for (int n = 0; n < int(order.size()); ++n)
        order[std::size_t(n)] = n;
    std::stable_sort(order.begin(), order.end(), [&list](int a, int b) {
        return list.CellTextAt(a, 1).compare(list.CellTextAt(b, 1), Qt::CaseInsensitive) < 0;
    });
    auto sorted = std::make_shared<ravik::Dictionary>();
    for (int n : order)
        sorted->Value(keys[std::size_t(n)], values->Value(keys[std::size_t(n)]));
    Globals::Box_Show(&list, sorted);
}

void Ctrl_Wifi::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    for (char const* entry : {"Connect", "Disconnect", "Scan", "-"})
        menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QString::fromLatin1(entry)));
    menu->AddMenu(CommandsEntry());
    btnFunctions()->Menu(menu);
}

bool Ctrl_Wifi::MenuFunctions_Own(ravik::DesktopMenuItem& item)
{
    QString const text = item.Text();
    if (ravik::same(text, QStringLiteral("Connect")))
        Cmd_Connect();
    else if (ravik::same(text, QStringLiteral("Disconnect")))
        Cmd_Disconnect();
    else if (ravik::same(text, QStringLiteral("Scan")))
        Cmd_Scan();
    else
        return false;
    return true;
}

namespace {

// The driver's call, or the empty text after telling the user that the
// driver's name cannot enter a script.
QString wifiCall(QString const& driver, char const* method, QStringList const& arguments = {})
{
    QString const call = PaneProtocol::Call(driver, QString::fromLatin1(method), arguments);
    if (call.isEmpty())
        ravik::MessageBox(QStringLiteral("Nothing is sent: \"%1\" is no valid driver name.").arg(driver));
    return call;
}

} // namespace

void Ctrl_Wifi::Cmd_Scan()
{
    QString const call = wifiCall(driverName, "scan", {PaneProtocol::BooleanArgument(false)});
    if (call.isEmpty())
        return;
    BoxData()->RemoveAllRows();
    btnWait_->Visible(true);
    PaneProtocol::Send(self(), deviceName, QStringLiteral("Scan"), call);
}

void Ctrl_Wifi::Cmd_Connect()
{
    int const row = BoxData()->SelectedRowIndex();
    if (row < 0)
        return;
    QString const network = BoxData()->CellTextAt(row, 0);
    QString const password = fldPassword_->Text();
    QString const call = wifiCall(driverName, "connect",
                                  {PaneProtocol::TextArgument(network), PaneProtocol::TextArgument(password)});
    if (call.isEmpty())
        return;
    WifiPasswords::Write(network, password);
    PaneProtocol::Send(self(), deviceName, QStringLiteral("Connect"), call);
}

void Ctrl_Wifi::Cmd_Disconnect()
{
    QString const call = wifiCall(driverName, "disconnect");
    if (!call.isEmpty())
        PaneProtocol::Send(self(), deviceName, QStringLiteral("Disconnect"), call);
}

bool Ctrl_Wifi::MessageError(std::shared_ptr<RI20::Message> reply)
{
    // A failed scan is answered all the same: the wheel stops.
    if (reply && IsCommand(*reply, "Scan"))
        btnWait_->Visible(false);
    return false;
}

void Ctrl_Wifi::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    std::shared_ptr<RI20::Value> const result =
        reply->Contains(rvk::Variant("result")) ? reply->Subscript(rvk::Variant("result")) : nullptr;
    if (IsCommand(*reply, "Connect")) {
        bool const refused = result && result->Type() == qv2core::V_BOOLEAN && !ravik::QtHost::fromPlugin(result->Val()).BooleanValue();
        ravik::MessageBox(refused ? QStringLiteral("Connection failed") : QStringLiteral("Connected"));
    } else if (IsCommand(*reply, "GetConfig")) {
        GetConfigArrived();
        BoxData()->ColumnWidths(QStringLiteral("100"));
    } else if (IsCommand(*reply, "Scan")) {
        BoxData()->ColumnWidths(QStringLiteral("130"));
        // The networks in the order the device gave them; anything but a
        // map lists none.
        bool const isMap = result && result->Type() == qv2core::V_MAP;
        Globals::Box_Show(BoxData().get(), isMap ? TreeWalk::mapOf(result) : nullptr);
        listsNetworks_ = true;
        btnWait_->Visible(false);
    }
}

void Ctrl_Wifi::BoxData_SelectionChanged()
{
    int const row = BoxData()->SelectedRowIndex();
    if (row < 0)
        return;
    fldPassword_->Text(WifiPasswords::Read(BoxData()->CellTextAt(row, 0)));
}

double Ctrl_Wifi::SignalBarWidth(QString const& text, int cellWidth)
{
    if (text.size() > 4)
        return -1;
    // The leading number of the text; none reads as 0.
    static QRegularExpression const leading(QStringLiteral("^\\s*[-+]?\\d+(\\.\\d*)?"));
    QRegularExpressionMatch const match = leading.match(text);
    double const level = match.hasMatch() ? std::fabs(match.captured().trimmed().toDouble()) : 0;
    if (level == 0)
        return -1;
    int const strength = int(127 - level);
    int const bar = int(strength * (cellWidth / 127.0));
    return bar > 0 ? bar * 1.5 : 0;
}

bool Ctrl_Wifi::BoxData_PaintCellBackground(ravik::Graphics& g, int row, int column)
{
    if (column != 1 || row < 0 || row >= BoxData()->RowCount())
        return false;
    double const bar = SignalBarWidth(BoxData()->CellTextAt(row, 1), int(g.Width()));
    if (bar < 0)
        return false;
    g.DrawingColor(ravik::Color::RGB(255, 255, 255));
    g.FillRectangle(0, 0, g.Width(), g.Height());
    if (bar > 0) {
        g.DrawingColor(ravik::Color::RGB(0, 255, 0));
        g.FillRectangle(1, 1, bar, g.Height() - 2);
    }
    g.DrawingColor(ravik::Color::RGB(0, 0, 0));
    return true;
}

bool Ctrl_Wifi::fldIcon_MouseDown()
{
    fldPassword_->Password(!fldPassword_->Password());
    return false;
}
