#include "designer/cloud/UpdateService.h"

#include "designer/app/FirmwareVersion.h"
#include "designer/app/ServiceSettings.h"
#include "designer/cloud/UpdateFolders.h"
#include "designer/core/Globals_lib.h"
#include "designer/json/DictionaryHelpers.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/URLConnection.h"
#include "ravik/ui/Dialogs.h"

#include <QRegularExpression>
#include <QUrl>

#include <array>

using ravik::Dictionary;
using ravik::Variant;

namespace Globals {

namespace {

std::array<long long, 3> versionFields(QString const& version)
{
    std::array<long long, 3> fields{0, 0, 0};
    QStringList const parts = version.split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        QString digits;
        for (QChar c : parts[i]) {
            if (!c.isDigit() || digits.size() >= 15)
                break;
            digits += c;
        }
        fields[std::size_t(i)] = digits.toLongLong();
    }
    return fields;
}

bool isChecksum(QString const& text)
{
    static QRegularExpression const hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(text).hasMatch();
}

QString sendTwice(ravik::URLConnection& request, QString const& method, QString const& url, int timeout)
{
    try {
        return request.SendSync(method, url, timeout);
    } catch (ravik::RuntimeException const& first) {
        QString const reply = request.SendSync(method, url, timeout); // a second failure ends the preparation
        if (first.ErrorNumber() != 0) {
            ravik::MessageBox(first.Message());
            throw;
        }
        return reply;
    }
}

} // namespace

bool VersionIsNewer(QString const& offered, QString const& installed)
{
    auto const a = versionFields(offered);
    auto const b = versionFields(installed);
    for (std::size_t i = 0; i < 3; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

QString DownloadAddress(QString const& fileHost, QString const& filePath)
{
    if (filePath.contains(QLatin1Char('\\')) || filePath.contains(QChar(0)))
        return {};
    QStringList steps;
    for (QString const& step : filePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String(".") || step == QLatin1String(".."))
            return {};
        steps << QString::fromLatin1(QUrl::toPercentEncoding(step));
    }
    if (steps.isEmpty())
        return {};
    return fileHost + QStringLiteral("/admin/") + steps.join(QLatin1Char('/'));
}

void Download_FilesPrepare(std::shared_ptr<Dictionary> const& files, QString const& kind, bool force)
{
    try {
        ServiceSettings const settings = ServiceSettings::Current();
        if (!AppSettings::askServices || settings.designerService.isEmpty() || !files)
            return;
        bool const os = kind.compare(QLatin1String("os"), Qt::CaseInsensitive) == 0;

        ravik::URLConnection request;
        request.TrustFile(settings.trustFile);
        request.RequestHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + ServiceSettings::UpdateToken());
        QString method = QStringLiteral("GET");
        QString url = settings.designerService + QStringLiteral("/designer/getlatestversion.php");
        if (os) {
            ravik::JSONItem body;
            body.Value(QStringLiteral("OS"), QStringLiteral("4MB"));
            request.SetRequestContent(body.ToString().toUtf8(), QStringLiteral("application/json"));
            method = QStringLiteral("POST");
            url = settings.designerService + QStringLiteral("/designer/getlatestosversion.php");
        }
        QString const reply = sendTwice(request, method, url, settings.requestTimeoutSeconds);

        auto const tree = toDictionary(std::make_shared<ravik::JSONItem>(reply));
        if (tree->HasKey(QStringLiteral("Error")))
            return;
        QString const firmware = Check_OSVersion();
        QString const installed = os ? firmware : Globals_lib::progVersion;
        if (!tree->HasKey(QStringLiteral("version_number")))
            return;
        QString const offered = tree->Value(QStringLiteral("version_number")).StringValue();
        if (!VersionIsNewer(offered, installed) && !force)
            return;

        auto const list = tree->Value(QStringLiteral("files")).ObjectValue<Dictionary>();
        if (!list)
            return;
        for (Variant const& value : list->Values()) {
            auto const entry = value.ObjectValue<Dictionary>();
            if (!entry)
                throw ravik::TypeMismatchException(QStringLiteral("A file of the update is not an object."));
            QString const name = entry->Value(QStringLiteral("file_name")).StringValue();
            QString const path = entry->Value(QStringLiteral("file_path")).StringValue();
            QString const address = DownloadAddress(settings.fileHost, path);
            // Only files that can be checked once they are here, and whose
            // name stays one file name in its folder.
            if (!UpdateFolders::IsPlainName(name) || address.isEmpty() || settings.fileHost.isEmpty()
                || !isChecksum(entry->Lookup(QStringLiteral("sha256"), QString()).StringValue()))
                continue;
            auto const folder = os ? UpdateFolders::PrivateTemporary() : UpdateFolders::Downloads();
            entry->Value(QStringLiteral("dlType"), kind);
            entry->Value(QStringLiteral("newVersion"), offered);
            entry->Value(QStringLiteral("oldVersion"), installed);
            entry->Value(QStringLiteral("url"), address);
            entry->Value(QStringLiteral("destFile"), Variant(folder->Child(name)));
            files->Value(name, Variant(entry));
        }
    } catch (ravik::RuntimeException const&) {
        // Quietly: the list keeps what was added before the failure.
    }
}

} // namespace Globals
