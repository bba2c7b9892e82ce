#include "designer/mainwindow/DriverList.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/BackgroundYield.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopListBox.h"

namespace {

// The driver's map of the device: the local engine's "drv" or the
// device's mirror, walked by plain keys.
qv2core::PNewValue driverListValue(QString const& device, QStringList const& keys)
{
    if (Commands::IsLocalDevice(device))
        return Commands::TreeValue(QStringList{QStringLiteral("drv")} + keys);
    return Commands::MirrorValue(device, QStringList{QStringLiteral("drv")} + keys);
}

// Whether the node holds a map. The local engine's drivers are driver
// objects whose own map has constant keys: no map by their value type, but
// read by key like the mirror's maps.
bool driverListIsMap(qv2core::PNewValue const& node)
{
    qv2core::Register const& reg = node.Indirect(true);
    return reg.kind() == qv2core::K_MAP || reg.kind() == qv2core::K_CMAP;
}

// Type name to type id, for the names of a map; `idOf` reads one id.
template <class IdOf>
std::shared_ptr<ravik::Dictionary> driverListTypes(qv2core::PNewValue const& map, IdOf idOf)
{
    auto types = std::make_shared<ravik::Dictionary>();
    for (QString const& name : Commands::KeysOf(map))
        types->Value(ravik::Variant(name), ravik::Variant(std::int64_t(static_cast<long long>(idOf(name)))));
    return types;
}

} // namespace

namespace DriverList {

void Init(ravik::DesktopListBox& list)
{
    list.ColumnCount(2);
    list.ColumnWidths(QStringLiteral("144"));
    list.HeaderAt(0, QStringLiteral("Driver installed"));
    list.HeaderAt(1, QStringLiteral("En"));
}

void Fill(ravik::DesktopListBox& devices, ravik::DesktopListBox& drivers, bool keepSelection, bool& isSetControl)
{
    int const deviceRow = devices.SelectedRowIndex();
    if (deviceRow < 0)
        return;
    QString const device = devices.CellTextAt(deviceRow, 0);
    if (driverListValue(device, {}).Type() != qv2core::V_MAP)
        return;

    int const remembered = keepSelection ? drivers.SelectedRowIndex() : -1;
    drivers.RemoveAllRows();
    // The map is read anew on every pass: the yield lets replies change it.
    for (int index = 0;; ++index) {
        QStringList const names = Commands::KeysOf(driverListValue(device, {}));
        if (index >= names.size())
            break;
        QString const& name = names[index];
        drivers.AddRow({name, QString()});
        int const row = drivers.LastAddedRowIndex();
        drivers.CellCheckBoxValueAt(row, 1, true);
        RowShown const shown = ShowRow(drivers, row, device);
        if (shown == RowShown::Incomplete)
            return;
        if (shown == RowShown::Shown)
            BackgroundYield();
    }

    if (remembered >= 0 && remembered < drivers.RowCount()) {
        isSetControl = true;
        drivers.SelectedRowIndex(remembered);
        isSetControl = false;
    }
}

RowShown ShowRow(ravik::DesktopListBox& drivers, int row, QString const& device)
{
    QString const name = drivers.CellTextAt(row, 0);
    qv2core::PNewValue const entry = driverListValue(device, {name});
    if (!driverListIsMap(entry))
        return RowShown::NoEntry;
    if (!entry.contains(std::string("driverID")))
        return RowShown::Incomplete;
    auto const typeId = static_cast<long long>(driverListValue(device, {name, QStringLiteral("driverID")}));
    qv2core::PNewValue const cfg = driverListValue(device, {name, QStringLiteral("cfg")});
    if (!driverListIsMap(cfg))
        return RowShown::Incomplete;
    // A "startEnabled" that holds no value counts as absent, so as true.
    qv2core::PNewValue const startEnabled =
        driverListValue(device, {name, QStringLiteral("cfg"), QStringLiteral("startEnabled")});
    bool const startsDisabled = startEnabled.Type() != qv2core::V_NONE && !static_cast<bool>(startEnabled);
    drivers.RowImageAt(row, startsDisabled ? led_red_x10() : Globals::Driver_GetIcon(typeId, 16));
    qv2core::PNewValue const enabled = driverListValue(device, {name, QStringLiteral("var"), QStringLiteral("enabled")});
    drivers.CellCheckBoxValueAt(row, 1, enabled.Type() != qv2core::V_NONE && static_cast<bool>(enabled));
    return RowShown::Shown;
}

bool Available(QString const& device, std::shared_ptr<ravik::Dictionary>& dictDriverList)
{
    if (Commands::IsLocalDevice(device)) {
        std::shared_ptr<RI20::Value> result = Commands::RunAt(QStringLiteral(":drv.sys.driverList"), {});
        if (result->Type() == qv2core::V_ERROR)
            return false;
        dictDriverList = driverListTypes(result->value(), [&](QString const& name) {
            return result->value()[name.toStdString()];
        });
        return true;
    }
    qv2core::PNewValue const offered = Commands::MirrorValue(device, {QStringLiteral("drvList")});
    if (offered.Type() != qv2core::V_MAP) {
        dictDriverList = nullptr;
        return false;
    }
    dictDriverList = driverListTypes(offered, [&](QString const& name) {
        return Commands::MirrorValue(device, {QStringLiteral("drvList"), name});
    });
    return true;
}

QString ShortName(QString const& name)
{
    return name.left(10);
}

} // namespace DriverList
