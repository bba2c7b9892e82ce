// The report of a remote device: its identity, connection, RAM, flash
// partitions and drivers, from the device's "DeviceInfo" reply, its mirror
// in the value tree and the engine's routing table.

#include "designer/viewers/winAboutDevice.h"

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/viewers/DeviceValues.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/host/QtHost.h"

using qv2core::PNewValue;

namespace {

// The routing table as the engine hands it out; nullptr without an engine.
std::shared_ptr<ravik::Dictionary> routingTable()
{
    // A null result is an ordinary outcome here: addConnection then leaves its section out.
    if (!Globals::qvSys)
        return nullptr;
    std::shared_ptr<rvk::Object> const table = Globals::qvSys->GetConnectionData();
    if (!table)
        return nullptr;
    // The engine hands out its own kind of object, so the framework object behind it is fetched
    // first; the cast gives null if that is not a Dictionary.
    return std::dynamic_pointer_cast<ravik::Dictionary>(ravik::QtHost::frameworkObject(*table));
}

// A partition's size by its label (letter case ignored); -1 when absent.
std::int64_t partitionSize(ravik::Dictionary const& partitions, QString const& label)
{
    return partitions.Lookup(label, ravik::Variant(std::int64_t(-1))).Int64Value();
}

} // namespace

std::shared_ptr<RI20::Message> winAboutDevice::DeviceInfoRequest(QString const& device)
{
    // Reading a path of an error value turns it into a map, so the pin map
    // is copied only from a result that holds one.
    return Commands::ScriptedQVM(device, RequestCommand, QStringLiteral(":me.result = drv.sys.deviceInfo()"),
                                 QStringLiteral(":if (lib.val.contains(me.result, \"pinMap\")) dev[")
                                     + ScriptText::Literal(device) + QStringLiteral("].pinMap = me.result.pinMap"));
}

// Fills the window from two sources: the "result" part of the reply and the device's mirror, which
// is found by the reply's sender. Rows are appended and nothing is cleared, so a second call would
// add a second report below the first. A null reply throws before the title or the list is
// touched.
void winAboutDevice::InitDevice(std::shared_ptr<RI20::Message> const& reply)
{
    if (!reply)
        throw ravik::NilObjectException(QStringLiteral("no device information reply"));
    QString const key = QString::fromStdString(reply->CombinedSender());
    Title(QStringLiteral("About ") + key);
    auto mirror = [&key](QStringList const& keys) { return Commands::MirrorValue(key, keys); };
    PNewValue result = Commands::ValueAt(reply->value(), {QStringLiteral("result")});
    // Holds the result by reference, so it may be used within this function but not kept for
    // later.
    auto reported = [&result](char const* field) { return Commands::ValueAt(result, {QLatin1String(field)}); };

    // User, project and device joined by points. Besides being shown, this text is the key
    // addConnection looks up in the routing table, so a change to its form would make the
    // Connection section disappear.
    QString const owner = DeviceValues::Text(mirror({"drv", "sys", "cfg", "user"})) + QLatin1Char('.')
                        + DeviceValues::Text(mirror({"drv", "sys", "cfg", "project"})) + QLatin1Char('.')
                        + DeviceValues::Text(mirror({"drv", "sys", "cfg", "device"}));
    list().ColumnCount(2);

    addHeader(QStringLiteral("Device"));
    addValue(QStringLiteral("Device Name"), key);
    addValue(QStringLiteral("Enviroment"), DeviceValues::Text(mirror({"drv", "sys", "env"})));
    addValue(QStringLiteral("Kelvra Version"), DeviceValues::Text(mirror({"drv", "sys", "version"})));
    addValue(QStringLiteral("Owner"), owner);
    addValue(QStringLiteral("MAC Address"), DeviceValues::Text(reported("macAddress")));
    addValue(QStringLiteral("IP Address"), DeviceValues::Text(mirror({"drv", "wifi", "var", "ip"})));
    addValue(QStringLiteral("Clock Speed"),
             DeviceValues::Text(mirror({"drv", "sys", "cfg", "clockSpeed"})) + QStringLiteral(" MHz"));
    addSeparator();

    addConnection(owner);

    addHeader(QStringLiteral("RAM"));
    std::int64_t const freeHeap = DeviceValues::Integer(mirror({"drv", "sys", "var", "heapSize"}));
    std::int64_t const internalRam = DeviceValues::Integer(reported("intMemory"));
    std::int64_t const spiRam = DeviceValues::Integer(reported("spiMemory"));
    addValue(QStringLiteral("Free RAM"), MemoryFormat(freeHeap));
    // Used RAM is not reported but worked out: internal plus external RAM, less the free heap.
    // With 320000 internal, none external and 200000 free, 120000 is left, shown as "117.19 KB".
    addValue(QStringLiteral("Used RAM"),
             MemoryFormat(DeviceValues::Subtract(DeviceValues::Add(internalRam, spiRam), freeHeap)));
    addValue(QStringLiteral("Installed RAM"), MemoryFormat(internalRam));
    addValue(QStringLiteral("External SPI RAM"), MemoryFormat(spiRam));
    addSeparator();

    addHeader(QStringLiteral("Flash"));
    PNewValue partitions = reported("partitions");
    // The report ends here without a partition map, so the driver section is left out too. The
    // columns are still fitted, as on the normal way out.
    if (!DeviceValues::IsMap(partitions)) {
        addMissing(QStringLiteral("Partition map"));
        fitColumns();
        return;
    }
    // The whole result goes along with the partitions because the free space lies beside the
    // partition map, not in it.
    addFlash(result, partitions);
    addSeparator();

    addDrivers(key);
    fitColumns();
}

// Adds the section when the routing table has a Dictionary under the owner's key. The header comes
// after these checks, so without a route nothing is shown, not even a row marked as missing.
void winAboutDevice::addConnection(QString const& owner)
{
    std::shared_ptr<ravik::Dictionary> const routes = routingTable();
    if (!routes || !routes->HasKey(owner))
        return;
    ravik::Variant const found = routes->Value(owner);
    std::shared_ptr<ravik::Dictionary> const route =
        found.IsA<ravik::Dictionary>() ? found.ObjectValue<ravik::Dictionary>() : nullptr;
    if (!route)
        return;
    addHeader(QStringLiteral("Connection"));
    // A route without a gate still gets its row, with an empty text.
    ravik::Variant const gate = route->Lookup(QStringLiteral("Gate"), ravik::Variant());
    addValue(QStringLiteral("Gate"), gate.IsNull() ? QString() : gate.StringValue());
    addValue(QStringLiteral("Hops"), route->Lookup(QStringLiteral("Hops"), ravik::Variant()).StringValue());
    addSeparator();
}

void winAboutDevice::addFlash(PNewValue& result, PNewValue& partitionMap)
{
    std::shared_ptr<ravik::Dictionary> const partitions = DeviceValues::IntegerDictionary(partitionMap);
    auto size = [&partitions](char const* label) { return partitionSize(*partitions, QLatin1String(label)); };
    // An absent partition (-1) adds nothing to the total.
    std::int64_t total = 0;
    // Rows added through here count toward the total. The used and free rows further down go
    // through addValue instead, since they are parts of the user storage and would be counted
    // twice. Sizes of 1024000, -1 and 512000 make a total of 1536000, shown as "1.50 MB".
    auto partitionRow = [&](QString const& caption, std::int64_t bytes) {
        addValue(caption, MemoryFormat(bytes));
        if (bytes > 0)
            total = DeviceValues::Add(total, bytes);
    };

    // The plain labels decide the layout. With neither present, a single "App storage" row is read
    // from "qvapp(*)". With at least one, both rows A and B appear, and the one lacking its plain
    // label falls back to the marked one: a map with "qvapp_0" and "qvapp_1(*)" gives "App storage
    // A" and "App storage B(*)".
    bool const hasA = partitions->HasKey(QStringLiteral("qvapp_0"));
    bool const hasB = partitions->HasKey(QStringLiteral("qvapp_1"));
    if (!hasA && !hasB) {
        partitionRow(QStringLiteral("App storage"), size("qvapp(*)"));
    } else {
        // A label marked "(*)" stands in only for its plain label.
        partitionRow(hasA ? QStringLiteral("App storage A") : QStringLiteral("App storage A(*)"),
                     size(hasA ? "qvapp_0" : "qvapp_0(*)"));
        partitionRow(hasB ? QStringLiteral("App storage B") : QStringLiteral("App storage B(*)"),
                     size(hasB ? "qvapp_1" : "qvapp_1(*)"));
    }
    partitionRow(QStringLiteral("NVS"), size("nvs"));
    partitionRow(QStringLiteral("Physical Init"), size("phy_init"));
    // Kept in a variable because the used space below is worked out from it: 2048000 of storage
    // with 1024000 free shows "1.00 MB" used.
    std::int64_t const storage = size("storage");
    partitionRow(QStringLiteral("User storage"), storage);
    std::int64_t const freeSpace =
        DeviceValues::Integer(Commands::ValueAt(result, {QStringLiteral("freeSpace")}));
    addValue(QStringLiteral("User storage used"), MemoryFormat(DeviceValues::Subtract(storage, freeSpace)));
    addValue(QStringLiteral("User storage free"), MemoryFormat(freeSpace));
    // The sum of the partitions listed above, not a figure from the device, so a partition under
    // another label is not part of it.
    addValue(QStringLiteral("Total Flash Size"), MemoryFormat(total));
}

void winAboutDevice::addDrivers(QString const& key)
{
    addHeader(QStringLiteral("Driver"));
    PNewValue const drivers = Commands::MirrorValue(key, {QStringLiteral("drv")});
    // A mirror without a driver entry gets an empty count as well as the missing row; an entry
    // that is there but is no map gets the missing row alone.
    if (DeviceValues::IsNone(drivers)) {
        addValue(QStringLiteral("Caps installed"), QString());
        addMissing(QStringLiteral("Driver map"));
        return;
    }
    if (!DeviceValues::IsMap(drivers)) {
        addMissing(QStringLiteral("Driver map"));
        return;
    }
    addValue(QStringLiteral("Caps installed"), QString::number(DeviceValues::Count(drivers)));

    ravik::DesktopListBox& box = list();
    box.AddExpandableRow(QStringLiteral("Pins used"));
    // The index is kept because the count and the tag are set on this row after the pin map has
    // been read.
    int const row = box.LastAddedRowIndex();
    // Read from the mirror, where the second script of DeviceInfoRequest puts the map, not from
    // the reply. Without it the row stays, with no count and nothing to open.
    PNewValue pins = Commands::MirrorValue(key, {QStringLiteral("pinMap")});
    if (!DeviceValues::IsMap(pins))
        return;
    box.CellTextAt(row, 1, QString::number(DeviceValues::Count(pins)));
    // The tag has to be a Dictionary, the one kind BoxAbout_RowExpanded turns into detail rows.
    box.RowTagAt(row, ravik::Variant(DeviceValues::TextDictionary(pins)));
}
