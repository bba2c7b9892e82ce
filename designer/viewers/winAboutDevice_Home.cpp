// The report of the desktop's own engine: its identity from the value tree,
// the computer's network interfaces, cores, system and user. Nothing is
// sent and nothing waits for an answer.

#include "designer/viewers/winAboutDevice.h"

#include "designer/app/Commands.h"
#include "designer/viewers/DeviceValues.h"
#include "designer/viewers/HostInterfaces.h"
#include "ravik/core/Dictionary.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>

namespace {

QString treeText(QStringList const& keys)
{
    return DeviceValues::Text(Commands::TreeValue(keys));
}

} // namespace

void winAboutDevice::InitHome(QString const& key)
{
    Title(QStringLiteral("About ") + key);
    QString const owner = treeText({"drv", "sys", "cfg", "user"}) + QLatin1Char('.')
                        + treeText({"drv", "sys", "cfg", "project"}) + QLatin1Char('.')
                        + treeText({"drv", "sys", "cfg", "device"});
    ravik::DesktopListBox& box = list();
    box.ColumnCount(2);

    addHeader(QStringLiteral("Device"));
    addValue(QStringLiteral("Device Name"), key);
    addValue(QStringLiteral("Owner"), owner);
    addSeparator();
    addHeader(QStringLiteral("Network"));

    auto macs = std::make_shared<ravik::Dictionary>();
    auto ips = std::make_shared<ravik::Dictionary>();
    std::vector<HostInterfaces::Interface> const interfaces = HostInterfaces::List();
    for (HostInterfaces::Interface const& network : interfaces) {
        macs->Value(ravik::Variant(std::int64_t(macs->KeyCount())), network.mac);
        ips->Value(ravik::Variant(std::int64_t(ips->KeyCount())), network.ip);
        // One turn of the event loop per interface, so the engine's pump
        // keeps running; no user input is taken while the window fills.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QString const count = QString::number(interfaces.size());
    box.AddExpandableRow(QStringLiteral("MAC Address"));
    box.CellTextAt(box.LastAddedRowIndex(), 1, count);
    box.RowTagAt(box.LastAddedRowIndex(), ravik::Variant(macs));
    box.AddExpandableRow(QStringLiteral("IP Address"));
    box.CellTextAt(box.LastAddedRowIndex(), 1, count);
    box.RowTagAt(box.LastAddedRowIndex(), ravik::Variant(ips));
    addSeparator();

    addHeader(QStringLiteral("Enviroment"));
    addValue(QStringLiteral("Cores"), QString::number(QThread::idealThreadCount()));
    addValue(QStringLiteral("PC OS"), QSysInfo::prettyProductName());
    addValue(QStringLiteral("QV Enviroment"), treeText({"drv", "sys", "env"}));
    addValue(QStringLiteral("API Version"), treeText({"drv", "sys", "version"}));
    addValue(QStringLiteral("Computeruser"), QString::fromLocal8Bit(qgetenv("USER")));
    addSeparator();
    fitColumns();
}
