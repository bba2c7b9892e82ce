#include "designer/composer/MessagePaths.h"

#include "designer/core/ScriptText.h"
#include "ravik/core/TextCompare.h"

#include <QStringList>

namespace {

QString const SystemData = QStringLiteral(":home.smsg");
QString const DeviceMirror = QStringLiteral(":dev.");

bool startsWithIgnoringCase(QString const& text, QString const& prefix)
{
    return text.size() >= prefix.size() && ravik::same(text.left(prefix.size()), prefix);
}

// The parts of a ":" path; a closing "." adds no part.
QStringList pathParts(QString const& path)
{
    QString body = path.mid(1);
    if (body.endsWith(QLatin1Char('.')))
        body.chop(1);
    return body.split(QLatin1Char('.'));
}

QString localPlace(QString const& driver)
{
    return QStringLiteral(":drv.") + driver + QStringLiteral(".cfg");
}

} // namespace

namespace MessagePaths {

QString LastField(QString const& path)
{
    return path.section(QLatin1Char('.'), -1);
}

bool IsSystemDataPath(QString const& path)
{
    return startsWithIgnoringCase(path, SystemData);
}

QString SystemDataPath(QString const& path)
{
    return SystemData + path.mid(SystemData.size());
}

bool IsWholeSystemData(QString const& path)
{
    return ravik::same(path, SystemData) || ravik::same(path, SystemData + QLatin1Char('.'));
}

bool IsDevicePath(QString const& path)
{
    return startsWithIgnoringCase(path, DeviceMirror);
}

EventPlace LocalEvent(QString const& path, QString const& driver)
{
    QString const where = QStringLiteral("Path wrong! A message of the driver %1 is stored below %2, e.g.  %2.myMessage")
                              .arg(driver, localPlace(driver));
    if (!path.startsWith(QLatin1Char(':')))
        return {where, {}};
    QStringList const parts = pathParts(path);
    bool const below = parts.size() >= 4 && parts[0] == QLatin1String("drv") && parts[1] == driver &&
                       parts[2] == QLatin1String("cfg");
    if (!below || parts.contains(QString()))
        return {where, {}};
    return {{}, path};
}

EventPlace DeviceEvent(QString const& path, QString const& device, QString const& driver)
{
    QStringList const parts = pathParts(path);
    for (QString const& part : parts) {
        if (!ScriptText::IsIdentifier(part)) {
            return {QStringLiteral("Path wrong! \"%1\" is no plain name: every part of a device path must be one")
                        .arg(part),
                    {}};
        }
    }
    if (parts.size() >= 4 && parts[2] == QLatin1String("drv") && parts[3] != driver) {
        return {QStringLiteral("Path wrong! This window stores messages of the driver %1, not of %2").arg(driver, parts[3]),
                {}};
    }
    bool const below = parts.size() >= 6 && parts[2] == QLatin1String("drv") && parts[4] == QLatin1String("cfg");
    if (!below) {
        return {QStringLiteral("Path wrong! A message of the driver %1 is stored below :dev.%2.drv.%1.cfg, e.g.  "
                               ":dev.%2.drv.%1.cfg.myMessage")
                    .arg(driver, device),
                {}};
    }
    return {{}, parts.mid(2).join(QLatin1Char('.'))};
}

QString CarrierScript(QString const& devicePath, QString const& driver)
{
    return QStringLiteral(":{") + devicePath + QStringLiteral("= me.msg; drv.") + driver +
           QStringLiteral(".saveConfig(); }");
}

} // namespace MessagePaths
