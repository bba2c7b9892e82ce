// The receiver pickers of the message composer: the popup of known devices
// and the cascade of the user, project, device and driver fields. Every
// read goes by plain keys (Commands::TreeValue, MirrorValue), so a typed
// name or a device key never adds an entry to the tree.

#include "designer/composer/winMessenger.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/core/ScriptText.h"
#include "ravik/core/TextCompare.h"

#include <algorithm>
#include <sstream>

namespace {

// A value's text as the engine prints it: a missing setting shows as "NIL".
QString printed(qv2core::PNewValue const& value)
{
    std::ostringstream out;
    out << value;
    return QString::fromStdString(out.str());
}

// The keys of a map in ascending order, as a copy of it lists them.
QStringList sortedKeys(qv2core::PNewValue const& map)
{
    QStringList keys = Commands::KeysOf(map);
    std::sort(keys.begin(), keys.end());
    return keys;
}

QStringList mirroredDevices()
{
    return sortedKeys(Commands::TreeValue({QStringLiteral("dev")}));
}

qv2core::PNewValue localSetting(QString const& name)
{
    return Commands::TreeValue({QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("cfg"), name});
}

qv2core::PNewValue mirroredSetting(QString const& device, QString const& name)
{
    return Commands::MirrorValue(device, {QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("cfg"), name});
}

// Empties a field: its rows, then its text.
void empty(ravik::DesktopComboBox& box)
{
    box.RemoveAllRows();
    box.Text(QString());
}

// Lists in `box` the `listed` setting of the local engine and of every
// mirrored device whose `filter` setting equals the text, each name once.
void listMatching(ravik::DesktopComboBox& box, QString const& filter, QString const& listed, QString const& text)
{
    if (ravik::same(printed(localSetting(filter)), text)) {
        QString const name = printed(localSetting(listed));
        if (!winMessenger::Field_CheckUnique(box, name))
            box.AddRow(name);
    }
    for (QString const& device : mirroredDevices()) {
        if (!ravik::same(Commands::TextOf(mirroredSetting(device, filter)), text))
            continue;
        QString const name = Commands::TextOf(mirroredSetting(device, listed));
        if (!winMessenger::Field_CheckUnique(box, name))
            box.AddRow(name);
    }
}

} // namespace

void winMessenger::PopDevices_Show()
{
    popDeviceOnline_->RemoveAllRows();
    popDeviceOnline_->AddRow(Globals::deviceDefault());
    for (QString const& device : mirroredDevices())
        popDeviceOnline_->AddRow(device);
}

void winMessenger::popDeviceOnline_SelectionChanged(ravik::DesktopPopupMenu& popup)
{
    int const row = popup.SelectedRowIndex();
    if (row < 0)
        return;
    QString const device = popup.RowTextAt(row);
    bool const local = ravik::same(device, Globals::deviceDefault());
    auto setting = [&](QString const& name) {
        return printed(local ? localSetting(name) : mirroredSetting(device, name));
    };
    fldUser_->Text(setting(QStringLiteral("user")));
    fldProject_->Text(setting(QStringLiteral("project")));
    fldDevice_->Text(setting(QStringLiteral("device")));
}

void winMessenger::fldUser_TextChanged(ravik::DesktopComboBox& box)
{
    PopProject_Show(box.Text());
}

void winMessenger::fldProject_TextChanged(ravik::DesktopComboBox& box)
{
    PopDevice_Show(box.Text());
}

void winMessenger::fldDevice_TextChanged(ravik::DesktopComboBox& box)
{
    PopDriver_Show(box.Text());
}

void winMessenger::PopProject_Show(QString const& user)
{
    if (user.isEmpty())
        return;
    empty(*fldProject_);
    empty(*fldDevice_);
    empty(*fldDriver_);
    listMatching(*fldProject_, QStringLiteral("user"), QStringLiteral("project"), user);
}

void winMessenger::PopDevice_Show(QString const& project)
{
    if (project.isEmpty())
        return;
    empty(*fldDevice_);
    empty(*fldDriver_);
    listMatching(*fldDevice_, QStringLiteral("project"), QStringLiteral("device"), project);
}

void winMessenger::PopDriver_Show(QString const& device)
{
    if (device.isEmpty())
        return;
    fldDriver_->RemoveAllRows();
    QString const key = fldProject_->Text() + QLatin1Char('_') + device;
    qv2core::PNewValue const drivers = ravik::same(key, Globals::deviceDefault())
                                           ? Commands::TreeValue({QStringLiteral("drv")})
                                           : Commands::MirrorValue(key, {QStringLiteral("drv")});
    // Driver names from a device become call text in the script areas.
    for (QString const& driver : sortedKeys(drivers)) {
        if (ScriptText::IsIdentifier(driver))
            fldDriver_->AddRow(driver);
    }
}

bool winMessenger::Field_CheckUnique(ravik::DesktopComboBox const& box, QString const& text)
{
    for (int row = 0; row < box.RowCount(); ++row) {
        if (ravik::same(box.RowTextAt(row), text))
            return true;
    }
    return false;
}
