// The context menu of the composer's script areas: one entry per driver of
// the window's device, each with the commands of that driver on the device
// the receiver fields name; choosing one appends a call to it. "Get Config"
// comes last and refreshes the mirror of a driver.

#include "designer/composer/winMessenger.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/catalogue/BackgroundYield.h"
#include "designer/catalogue/GlobalPickers.h"
#include "designer/core/ScriptText.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <algorithm>

namespace {

QString const GetConfigItem = QStringLiteral("Get Config");

// Whether the device's tree holds the driver: the look-up of its commands
// would otherwise add it.
bool holdsDriver(QString const& device, QString const& driver)
{
    qv2core::PNewValue const node = Commands::IsLocalDevice(device)
                                        ? Commands::TreeValue({QStringLiteral("drv"), driver})
                                        : Commands::MirrorValue(device, {QStringLiteral("drv"), driver});
    return node.Type() != qv2core::V_NONE;
}

} // namespace

QStringList winMessenger::deviceDrivers() const
{
    qv2core::PNewValue const drivers = Commands::IsLocalDevice(deviceName)
                                           ? Commands::TreeValue({QStringLiteral("drv")})
                                           : Commands::MirrorValue(deviceName, {QStringLiteral("drv")});
    QStringList names = Commands::KeysOf(drivers);
    std::sort(names.begin(), names.end());
    // Driver names from a device become captions and call text.
    names.removeIf([](QString const& name) { return !ScriptText::IsIdentifier(name); });
    return names;
}

void winMessenger::PopContextual_Show(ravik::DesktopMenuItem& base)
{
    for (QString const& driver : deviceDrivers()) {
        auto item = std::make_shared<ravik::DesktopMenuItem>(driver);
        QString const device = fldProject_->Text() + QLatin1Char('_') + fldDevice_->Text();
        if (holdsDriver(device, driver))
            Globals::Menu_CommandsAvailable(item, device, driver);
        base.AddMenu(item);
        BackgroundYield();
    }
    if (base.Count() == 0)
        return;
    base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    auto getConfig = std::make_shared<ravik::DesktopMenuItem>(GetConfigItem);
    getConfig->Name(GetConfigItem);
    base.AddMenu(getConfig);
}

bool winMessenger::ScriptArea_ConstructContextualMenu(ravik::DesktopTextArea&, ravik::DesktopMenuItem& base)
{
    PopContextual_Show(base);
    return true;
}

bool winMessenger::ScriptArea_ContextualMenuItemSelected(ravik::DesktopTextArea& area, ravik::DesktopMenuItem& item)
{
    if (item.Name() == GetConfigItem) {
        Cmd_GetConfig(fldDriver_->Text().isEmpty() ? driverName : fldDriver_->Text());
        return false;
    }
    area.AddText(QStringLiteral("drv.") + fldDriver_->Text() + QLatin1Char('.') + item.Text() + QStringLiteral(";\n"));
    // The insertion point follows the call, ready for the next line.
    area.SelectionStart(int(area.Text().size()));
    return false;
}
