#include "designer/catalogue/MapAddress.h"

#include "designer/catalogue/TreeWalk.h"
#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/host/QtHost.h"

#include <cmath>

namespace {

// The coordinate at the end of the walk as "0.0000" text. QString::number
// never uses the system's number format; the "," replacement only keeps
// that promise explicit.
QString mapCoordinate(std::shared_ptr<qv2core::RI20::Value> const& tree, QString const& device, QString const& driver,
                      QString const& name)
{
    std::shared_ptr<qv2core::RI20::Value> const entry = TreeWalk::child(
        tree, {QStringLiteral("dev"), device, QStringLiteral("drv"), driver, QStringLiteral("var"), name});
    ravik::Variant const value = ravik::QtHost::fromPlugin(TreeWalk::valOf(entry));
    double number = 0;
    if (value.IsNumeric())
        number = value.DoubleValue();
    else if (value.Type() == ravik::Variant::TypeString)
        number = value.StringValue().trimmed().toDouble();
    // No position is better than "nan" or "inf" in the address.
    if (!std::isfinite(number))
        number = 0;
    return QString::number(number, 'f', 4).replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

namespace Globals {

QString Get_MapURL(std::shared_ptr<qv2core::RI20::Value> const& tree, QString const& device, QString const& driver,
                   int width, int height)
{
    QString const latitude = mapCoordinate(tree, device, driver, QStringLiteral("latitude"));
    QString const longitude = mapCoordinate(tree, device, driver, QStringLiteral("longitude"));
    if (!Prefs)
        throw ravik::NilObjectException(QStringLiteral("the preferences are not loaded"));
    QString const key = Prefs->GetString(QStringLiteral("GoogleApiKey"), QString());
    QString base = Prefs->GetString(MapServicePreference, MapServiceDefault);
    if (!base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        base = MapServiceDefault;
    QString const position = latitude + QLatin1Char(',') + longitude;
    return base + QStringLiteral("/maps/api/staticmap?center=") + position + QStringLiteral("&zoom=15&size=") +
           QString::number(width) + QLatin1Char('x') + QString::number(height) +
           QStringLiteral("&markers=color:blue%7Clabel:A%7C") + position + QStringLiteral("&key=") + key;
}

} // namespace Globals
