// The live state of links in the main window: the driver list's rows and
// the Control page's panes show each link as connecting, connected, lost or
// off, and the log records links of the desktop's engine lost and found
// again.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/DriverList.h"
#include "designer/monitor/winLog.h"
#include "designer/panes/PaneProtocol.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Graphics.h"

#include <QStringList>

namespace {

// The column whose cells keep their link's state, as their tag, for
// painting: the name's.
constexpr int LinkColumn = 0;

// Matches the exact texts that LinkStates::Text gives, letter case included. A state renamed or
// added there needs its branch here, or it falls through to the last colour.
ravik::Color linkColour(QString const& state)
{
    if (state == QLatin1String("connected"))
        return ravik::Color::RGB(0, 130, 0);
    if (state == QLatin1String("lost"))
        return ravik::Color::RGB(200, 0, 0);
    if (state == QLatin1String("connecting"))
        return ravik::Color::RGB(170, 110, 0);
    // Grey serves "off" and any text not matched above.
    return ravik::Color::RGB(110, 110, 110);
}

// The peers whose route goes over the gate of that name, as the engine's
// routing table holds them.
QStringList devicesOver(QString const& gate)
{
    // Stays empty when there is no engine, no table or no matching row, so callers can treat
    // "nothing known" and "no device" alike.
    QStringList devices;
    if (!Globals::qvSys)
        return devices;
    std::shared_ptr<rvk::Object> const table = Globals::qvSys->GetConnectionData();
    // The table comes as an engine object wrapping a framework one. The cast gives null when the
    // wrapped object is no dictionary, and that ends in an empty list.
    auto const routes = table ? std::dynamic_pointer_cast<ravik::Dictionary>(ravik::QtHost::frameworkObject(*table)) : nullptr;
    if (!routes)
        return devices;
    for (ravik::Variant const& address : routes->Keys()) {
        ravik::Variant const row = routes->Value(address);
        if (!row.IsA<ravik::Dictionary>())
            continue;
        // The Gate entry of a row names the driver that carries the route; the row's key is the
        // address of the peer. Gate names are compared without regard to letter case.
        QString const over = row.ObjectValue<ravik::Dictionary>()->Lookup(QStringLiteral("Gate"), ravik::Variant()).StringValue();
        if (ravik::same(over, gate))
            devices << address.StringValue();
    }
    return devices;
}

} // namespace

// Gives the text for one driver's link, or an empty text when its variables hold no "connected"
// flag. The remembered state is only read here; LocalDriverUpdated is what moves it on.
QString winQVDesigner::linkStateOf(QString const& device, QString const& driver) const
{
    bool const local = Commands::IsLocalDevice(device);
    qv2core::PNewValue const var = local ? Commands::TreeValue({QStringLiteral("drv"), driver, QStringLiteral("var")})
                                         : Commands::MirrorValue(device, {QStringLiteral("drv"), driver, QStringLiteral("var")});
    // A device's links are shown as its mirror holds them, without a past.
    LinkStates::State const before = local ? linkStates_.Of(driver) : LinkStates::State::NotALink;
    // Feeding a remembered state through Next again with the same variables gives the same state,
    // so repeated calls do no harm. For a remote device the state before is NotALink, so a link
    // that is down reads "connecting" there and never "lost".
    return LinkStates::Text(LinkStates::Next(before, var));
}

// Works out the state of each listed driver and hands it on three ways: as the cell's tag, as its
// tooltip and to the Control page. Without a selected device nothing is touched.
void winQVDesigner::ShowLinkStates()
{
    int const selected = BoxDevices()->SelectedRowIndex();
    if (selected < 0)
        return;
    QString const device = BoxDevices()->CellTextAt(selected, 0);
    ravik::DesktopListBox& drivers = *BoxDriver();
    for (int row = 0; row < drivers.RowCount(); ++row) {
        QString const driver = drivers.CellTextAt(row, 0);
        QString const state = linkStateOf(device, driver);
        // BoxDriver_PaintCellText reads this tag back when it draws the cell. An empty text is
        // stored too, so that a driver that stopped being a link loses its old mark.
        drivers.CellTagAt(row, LinkColumn, ravik::Variant(state));
        drivers.CellTooltipAt(row, LinkColumn, state.isEmpty() ? QString() : driver + QStringLiteral(": ") + state);
        CtrlControls()->ShowLink(device, driver, state);
    }
    // The tags show only through painting, so the list is redrawn once all rows have theirs.
    drivers.Refresh();
}

// Each path returns false, including the one that has drawn the state, because the name has still
// to be drawn in the same cell.
bool winQVDesigner::BoxDriver_PaintCellText(ravik::DesktopListBox& list, ravik::Graphics& g, int row, int column, int,
                                            int y)
{
    if (column != LinkColumn || row < 0 || row >= list.RowCount())
        return false;
    QString const state = list.CellTagAt(row, column).StringValue();
    if (state.isEmpty())
        return false;
    // The state at the cell's right end; the name is drawn as always.
    ravik::Color const text = g.DrawingColor();
    // Colour and font size are put back at the end, since the name is drawn with the same graphics
    // object afterwards.
    double const size = g.FontSize();
    g.FontSize(10);
    g.DrawingColor(linkColour(state));
    // The width is measured after the font size is set, so it fits the small text. In a cell 145
    // wide a state 50 wide starts at 145 - 50 - 4 = 91.
    g.DrawText(state, g.Width() - g.TextWidth(state) - 4, y);
    g.FontSize(size);
    g.DrawingColor(text);
    return false;
}

void winQVDesigner::LocalDriverUpdated(QString const& driver)
{
    qv2core::PNewValue const var = Commands::TreeValue({QStringLiteral("drv"), driver, QStringLiteral("var")});
    // Comes before any look at the selection, so that a link of this desktop is followed and
    // logged even while another device is selected or none is.
    if (std::optional<LinkStates::Change> const change = linkStates_.Update(driver, var))
        logLinkChange(driver, *change);
    int const selected = BoxDevices()->SelectedRowIndex();
    if (selected < 0)
        return;
    QString const device = BoxDevices()->CellTextAt(selected, 0);
    if (!Commands::IsLocalDevice(device))
        return;
    ravik::DesktopListBox& drivers = *BoxDriver();
    for (int row = 0; row < drivers.RowCount(); ++row)
        if (ravik::same(drivers.CellTextAt(row, 0), driver))
            DriverList::ShowRow(drivers, row, device);
    ShowLinkStates();
    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant(QStringLiteral("driver")), ravik::Variant(driver));
    values->Value(ravik::Variant(QStringLiteral("var")), ravik::Variant(PaneProtocol::DictionaryOf(var)));
    CtrlControls()->Update(device, QString(), values);
    // The Config page is refreshed only when it shows this very driver of this desktop; a remote
    // device may have a driver of the same name.
    if (ravik::same(CtrlConfig()->driverName(), driver) && Commands::IsLocalDevice(CtrlConfig()->deviceName()))
        CtrlConfig()->ShowVariables();
}

void winQVDesigner::logLinkChange(QString const& driver, LinkStates::Change change)
{
    bool const lost = change.now == LinkStates::State::Lost;
    bool const found = change.now == LinkStates::State::Connected;
    // Going off, starting to connect or ceasing to be a link is not logged.
    if (!lost && !found)
        return;
    QString const server = Commands::TextOf(Commands::TreeValue({QStringLiteral("drv"), driver, QStringLiteral("cfg"), QStringLiteral("server")}));
    QString const link = QStringLiteral("link ") + driver + (server.isEmpty() ? QString() : QStringLiteral(" to ") + server);
    // Only a link that had been lost is "found again"; a first connection is reported as
    // "connected".
    bool const again = found && change.before == LinkStates::State::Lost;
    QStringList lines;
    QStringList const devices = devicesOver(driver);
    if (lost)
        for (QString const& each : devices)
            lines << QStringLiteral("Device ") + each + QStringLiteral(" lost: its ") + link + QStringLiteral(" went down");
    if (again)
        for (QString const& each : devices)
            lines << QStringLiteral("Device ") + each + QStringLiteral(" found again: its ") + link + QStringLiteral(" is back");
    // Reached with no lines when no device is routed over the link, and also on a first
    // connection, for which neither loop runs. A driver "mqtt" without a server then logs "The
    // link mqtt connected".
    if (lines.isEmpty()) {
        QString const event = lost ? QStringLiteral(" lost") : again ? QStringLiteral(" found again") : QStringLiteral(" connected");
        lines << QStringLiteral("The ") + link + event;
    }
    auto log = ravik::DesktopWindow::Implicit<winLog>();
    for (QString const& line : lines)
        log->Add_AppLog(line + QLatin1Char('\n'));
}
