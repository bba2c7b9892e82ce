#include "designer/monitor/CrashMailSettings.h"

#include "designer/core/Globals.h"

namespace CrashMailSettings {

std::shared_ptr<ravik::Dictionary> Read()
{
    if (!Globals::Prefs)
        return nullptr;
    PrefsStore& prefs = *Globals::Prefs;
    auto text = [&prefs](char const* key) { return prefs.GetString(KeyPrefix + QLatin1String(key), QString()); };
    auto settings = std::make_shared<ravik::Dictionary>();
    // The subject is put right after the time: a separator it brings stays.
    for (char const* key : {"Subject", "Sender"})
        settings->Value(QString::fromLatin1(key), text(key));
    for (char const* key : {"FromMail", "ToMail", "Server"})
        settings->Value(QString::fromLatin1(key), text(key).trimmed());
    settings->Value(QStringLiteral("Port"), prefs.GetInteger(KeyPrefix + QStringLiteral("Port"), 0));
    QString const password = prefs.GetString(KeyPrefix + QStringLiteral("Pass"), QString());
    settings->Value(QStringLiteral("Pass"), password);
    for (char const* needed : {"FromMail", "ToMail", "Server"}) {
        if (settings->Value(QString::fromLatin1(needed)).StringValue().isEmpty())
            return nullptr;
    }
    return password.isEmpty() ? nullptr : settings;
}

} // namespace CrashMailSettings
