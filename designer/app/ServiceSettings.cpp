/*
 * Reads the service addresses, trust file, user name and waits from a JSON file, and passes two
 * secrets to and from the credential store. Current() builds a new object on each call and keeps
 * nothing, so an edited file counts from the next call on. Reading reports no failure: what can't
 * be had comes back as an empty text or the default wait.
 */
#include "designer/app/ServiceSettings.h"

#include "designer/core/Globals.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/FolderItem.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Reading and writing share these two names; a changed name no longer finds a secret stored under
// the old one.
QString const TokenAccount = QStringLiteral("service/updateToken");
QString const DownloadPasswordAccount = QStringLiteral("service/downloadPassword");

// A base address as set, without the slash that the paths bring.
QString baseAddress(QJsonObject const& root, char const* key)
{
    // A missing key or a value that is no string gives an empty address.
    QString address = root.value(QLatin1String(key)).toString().trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

int seconds(QJsonObject const& root, char const* key, int fallback)
{
    int const value = root.value(QLatin1String(key)).toInt(fallback);
    // A wait of 3600 is kept, while 0, -5 and 3601 give the fallback, as does a value that is no
    // number.
    return value > 0 && value <= 3600 ? value : fallback;
}

} // namespace

ServiceSettings ServiceSettings::Current()
{
    ServiceSettings settings;
    if (!Globals::folderAppFiles)
        return settings;
    QFile file(Globals::folderAppFiles->Child(FileName())->NativePath());
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    // At most 1 MiB is read. Text that does not parse gives an empty object, so each lookup below
    // ends at its default.
    QJsonObject const root = QJsonDocument::fromJson(file.read(1 << 20)).object();
    settings.designerService = baseAddress(root, "designerService");
    settings.fileHost = baseAddress(root, "fileHost");
    settings.trustFile = root.value(QLatin1String("trustFile")).toString();
    settings.downloadUserName = root.value(QLatin1String("downloadUserName")).toString();
    settings.requestTimeoutSeconds = seconds(root, "requestTimeoutSeconds", settings.requestTimeoutSeconds);
    settings.loginTimeoutSeconds = seconds(root, "loginTimeoutSeconds", settings.loginTimeoutSeconds);
    return settings;
}

QString ServiceSettings::UpdateToken()
{
    return ravik::CredentialStore::Read(TokenAccount).value_or(QString());
}

QString ServiceSettings::DownloadPassword()
{
    return ravik::CredentialStore::Read(DownloadPasswordAccount).value_or(QString());
}

void ServiceSettings::UpdateToken(QString const& token)
{
    ravik::CredentialStore::Write(TokenAccount, token);
}

void ServiceSettings::DownloadPassword(QString const& password)
{
    ravik::CredentialStore::Write(DownloadPasswordAccount, password);
}
