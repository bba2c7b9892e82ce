#include "designer/mainwindow/DeviceList.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/FirmwareVersion.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/UIHelpers.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QStringList>

namespace {

QString const DeviceListTagPrefix = QStringLiteral(":dev.");

// The third dotted field as a number: its leading digits, 0 when it has
// none or is missing.
long long deviceListThirdField(QString const& version)
{
    QStringList const fields = version.split(QLatin1Char('.'));
    if (fields.size() < 3)
        return 0;
    QString const field = fields[2].trimmed();
    qsizetype digits = 0;
    while (digits < field.size() && field[digits].isDigit())
        ++digits;
    return field.left(digits).toLongLong();
}

bool deviceListIsEsp32Class(QString const& env)
{
    return ravik::same(env, QStringLiteral("ESP32")) || ravik::same(env, QStringLiteral("ESP32S3"))
           || ravik::same(env, QStringLiteral("ESP32PS"));
}

} // namespace

namespace DeviceList {

void Init(ravik::DesktopListBox& list)
{
    list.ColumnCount(1);
    list.HeaderAt(0, QStringLiteral("Devices"));
}

bool IsOutdated(QString const& deviceVersion, QString const& imageVersion)
{
    return deviceListThirdField(deviceVersion) < deviceListThirdField(imageVersion);
}

std::shared_ptr<ravik::Picture> RowImage(QString const& env, bool outdated, std::optional<long long> starts)
{
    if (ravik::same(env, QStringLiteral("DESIGNER")))
        return desktop_x16();
    if (!deviceListIsEsp32Class(env))
        return cap_x16();
    auto picture = std::make_shared<ravik::Picture>(16, 16);
    ravik::Graphics& graphics = picture->Graphics();
    if (auto logo = qv_logo_plain_x16())
        graphics.DrawPicture(*logo, 0, 0);
    if (outdated) {
        ravik::Picture dot(5, 5);
        dot.Graphics().DrawingColor(ravik::Color::RGB(255, 0, 0));
        dot.Graphics().FillOval(0, 0, 5, 5);
        graphics.DrawPicture(dot, 11, 11);
    }
    if (starts) {
        graphics.FontSize(9);
        graphics.DrawText(QString::number(*starts), 5, 11);
    }
    return picture;
}

QString KeyOfTag(ravik::Variant const& rowTag)
{
    QString const tag = rowTag.IsNull() ? QString() : rowTag.StringValue();
    return tag.startsWith(DeviceListTagPrefix) ? tag.mid(DeviceListTagPrefix.size()) : QString();
}

void AddLocalRow(ravik::DesktopListBox& list)
{
    list.AddRow({Globals::deviceDefault()});
    int const row = list.LastAddedRowIndex();
    list.RowTagAt(row, ravik::Variant(QString()));
    list.RowImageAt(row, desktop_x16());
    list.CellTooltipAt(row, 0, Globals::deviceDefault());
}

bool Fill(ravik::DesktopListBox& list, bool& isSetControl)
{
    QString const imageVersion = Globals::Check_OSVersion();
    isSetControl = true;
    int const selected = list.SelectedRowIndex();
    QString const remembered = selected >= 0 ? list.CellTextAt(selected, 0) : QString();
    list.RemoveAllRows();
    AddLocalRow(list);

    try {
        qv2core::PNewValue const dev = Commands::TreeValue({QStringLiteral("dev")});
        if (dev.Type() == qv2core::V_NONE) {
            isSetControl = false;
            return false;
        }
        if (dev.Type() != qv2core::V_MAP)
            throw ravik::TypeMismatchException(QStringLiteral("The device mirror dev is not a map"));
        for (QString const& key : Commands::KeysOf(dev)) {
            list.AddRow({key});
            int const row = list.LastAddedRowIndex();
            list.RowTagAt(row, ravik::Variant(DeviceListTagPrefix + key));
            list.CellTooltipAt(row, 0, key);
            QString const version = Commands::TextOf(Commands::MirrorValue(key, {"drv", "sys", "version"}));
            QString const env = Commands::TextOf(Commands::MirrorValue(key, {"drv", "sys", "env"}));
            std::optional<long long> starts;
            if (deviceListIsEsp32Class(env) && Globals::Prefs
                && Globals::Prefs->GetBoolean(QStringLiteral("showRestarts"), false))
                starts = static_cast<long long>(Commands::MirrorValue(key, {"drv", "sys", "var", "starts"}));
            list.RowImageAt(row, RowImage(env, IsOutdated(version, imageVersion), starts));
        }
    } catch (ravik::RuntimeException const& error) {
        isSetControl = false;
        ravik::MessageBox(Function_Lib::CheckError(error, QStringLiteral("BoxDevices_Show")));
        return false;
    } catch (std::exception const& error) {
        isSetControl = false;
        ravik::MessageBox(Function_Lib::CheckError(ravik::RuntimeException(QString::fromUtf8(error.what())),
                                                   QStringLiteral("BoxDevices_Show")));
        return false;
    }

    int const found = remembered.isEmpty() ? -1 : FindRow(list, 0, remembered);
    if (found >= 0)
        list.SelectedRowIndex(found);
    isSetControl = false;
    return true;
}

std::optional<ravik::Color> TextColour(ravik::Variant const& rowTag)
{
    QString const key = KeyOfTag(rowTag);
    if (key.isEmpty())
        return std::nullopt;
    if (!Commands::MirrorValue(key, {"drv", "sys", "var"}).contains(std::string("protected")))
        return std::nullopt;
    RI20::Value level;
    level.value() = Commands::MirrorValue(key, {"drv", "sys", "var", "protected"});
    RI20::Value zero{rvk::Variant(std::int64_t(0))};
    return level.Compare(&zero) > 0 ? ravik::Color::RGB(255, 0, 0) : ravik::Color::RGB(0, 0, 0);
}

std::optional<ProgressBar> Progress(ravik::Variant const& cellTag, int listWidth, int rowHeight)
{
    if (cellTag.IsNull())
        return std::nullopt;
    long long percent = 0;
    try {
        percent = cellTag.Int64Value();
    } catch (ravik::RuntimeException const&) {
        return std::nullopt;
    }
    ravik::Color const colour = percent < 99 ? ravik::Color::RGB(255, 0, 0) : ravik::Color::RGB(255, 255, 255);
    return ProgressBar{QRectF(25, 15, double(percent) * (listWidth - 25) / 100.0, rowHeight - 15), colour};
}

QString NoDevicesHint(QString const& user)
{
    return QStringLiteral("No other device yet. Devices appear here when they use the same user name as this "
                          "desktop: \"%1\".")
        .arg(user);
}

} // namespace DeviceList
