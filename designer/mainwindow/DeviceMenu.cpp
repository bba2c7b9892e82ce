// The device list's context menu: built anew at each opening from the
// selected row and the device mirror, and dispatched by caption.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals_lib.h"
#include "designer/firmware/winUserSwitch.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"

namespace {

std::shared_ptr<ravik::DesktopMenuItem> deviceMenuItem(QString const& caption)
{
    return std::make_shared<ravik::DesktopMenuItem>(caption);
}

std::shared_ptr<ravik::DesktopMenuItem> deviceMenuOf(QString const& caption, QStringList const& entries)
{
    auto menu = deviceMenuItem(caption);
    for (QString const& entry : entries)
        menu->AddMenu(deviceMenuItem(entry));
    return menu;
}

} // namespace

bool winQVDesigner::BoxDevices_ConstructContextualMenu(ravik::DesktopListBox& list, ravik::DesktopMenuItem& base, int,
                                                       int)
{
    int const row = list.SelectedRowIndex();
    if (row < 0)
        return true;
    QString const sep = ravik::DesktopMenuItem::TextSeparator;
    base.AddMenu(deviceMenuItem(QStringLiteral("About")));
    base.AddMenu(deviceMenuItem(QStringLiteral("ReadAll")));
    base.AddMenu(deviceMenuItem(sep));
    QString const device = list.CellTextAt(row, 0);
    if (Commands::IsLocalDevice(device)) {
        base.AddMenu(deviceMenuOf(QStringLiteral("PlugIn Log"), {QStringLiteral("On"), QStringLiteral("Off")}));
        base.AddMenu(deviceMenuItem(sep));
        base.AddMenu(deviceMenuItem(QStringLiteral("Factory Reset")));
        return true;
    }
    base.AddMenu(deviceMenuItem(QStringLiteral("Change User Data")));
    base.AddMenu(deviceMenuItem(sep));
    base.AddMenu(deviceMenuOf(QStringLiteral("Energy Saver"),
                              {QStringLiteral("Deep Sleep"), QStringLiteral("Light Sleep"), QStringLiteral("80MHz"),
                               QStringLiteral("160MHz"), QStringLiteral("240MHz")}));
    base.AddMenu(deviceMenuItem(sep));
    for (char const* caption : {"Reset", "Reset Restart Count", "Factory Reset"})
        base.AddMenu(deviceMenuItem(QString::fromLatin1(caption)));
    base.AddMenu(deviceMenuItem(sep));
    QStringList configuration{QStringLiteral("Restore")};
    if (!device.contains(QStringLiteral("default_"), Qt::CaseInsensitive))
        configuration << sep << QStringLiteral("BackUp") << QStringLiteral("BackUpAll") << sep
                      << QStringLiteral("Driver Config");
    base.AddMenu(deviceMenuOf(QStringLiteral("Configuration"), configuration));

    // The mirror is read by plain keys: the key came from the network.
    qv2core::PNewValue const ota = Commands::MirrorValue(device, {"drv", "sys", "ota"});
    if (ota.Type() == qv2core::V_BOOLEAN && static_cast<bool>(ota)) {
        auto upload = deviceMenuItem(QStringLiteral("OTA Upload"));
        upload->Tag(ravik::Variant(Commands::TextOf(Commands::MirrorValue(device, {"drv", "sys", "env"}))));
        base.AddMenu(upload);
    }
    return true;
}

bool winQVDesigner::BoxDevices_ContextualMenuItemSelected(ravik::DesktopListBox& list, ravik::DesktopMenuItem& item)
{
    int const row = list.SelectedRowIndex();
    if (row < 0)
        return true;
    QString const device = list.CellTextAt(row, 0);
    QString const caption = item.Text();
    auto is = [&caption](char const* name) { return ravik::same(caption, QLatin1String(name)); };

    if (is("About"))
        Cmd_DeviceInfo(device);
    else if (is("ReadAll"))
        Commands::Cmd_ReadAll(device, self());
    else if (is("On"))
        isPluginLog = true;
    else if (is("Off"))
        isPluginLog = false;
    else if (is("Reset"))
        Cmd_ResetDevice(device);
    else if (is("Reset Restart Count"))
        Cmd_ResetRestartCount(device);
    else if (is("Factory Reset"))
        Cmd_ResetFactory();
    else if (is("Change User Data"))
        changeUserData(device, caption);
    else if (is("Deep Sleep"))
        Cmd_SleepDeep(device);
    else if (is("Light Sleep"))
        Cmd_SleepLight(device);
    else if (is("80MHz") || is("160MHz") || is("240MHz"))
        Cmd_Speed(device, caption);
    else if (is("Restore"))
        Cmd_ConfigRestore(device);
    else if (is("BackUp"))
        Cmd_ConfigBackUp(device);
    else if (is("BackUpAll"))
        backUpAll();
    else if (is("Driver Config"))
        Cmd_DriverConfig(device);
    else if (is("OTA Upload"))
        Cmd_OTAUpload(device, item.Tag().StringValue(), -1, 4096);
    return true;
}

void winQVDesigner::changeUserData(QString const& device, QString const& title)
{
    auto dialog = ravik::DesktopWindow::Implicit<winUserSwitch>();
    dialog->Title(title);
    dialog->Init(device, false);
    dialog->ShowModal();
    if (!ravik::same(Globals_lib::dState, QStringLiteral("Ok")))
        return;
    Show_PresentUser();
    Cmd_Scan();
}
