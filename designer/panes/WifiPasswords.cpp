#include "designer/panes/WifiPasswords.h"

#include "designer/core/Globals.h"
#include "designer/prefs/CiPrefs.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"

#include <optional>

namespace {

// Whether the preferences window describes the key (module, group, entry).
bool describedByPreferencesWindow(CiPrefs const& prefs, QString const& key)
{
    if (!prefs.dictModules)
        return false;
    for (ravik::Variant const& module : prefs.dictModules->Keys()) {
        ravik::Variant const groups = prefs.dictModules->Value(module);
        if (!groups.IsA<ravik::Dictionary>())
            continue;
        auto const groupMap = groups.ObjectValue<ravik::Dictionary>();
        for (ravik::Variant const& group : groupMap->Keys()) {
            ravik::Variant const entries = groupMap->Value(group);
            if (entries.IsA<ravik::Dictionary>() && entries.ObjectValue<ravik::Dictionary>()->HasKey(ravik::Variant(key)))
                return true;
        }
    }
    return false;
}

// A password of an older version, kept in the preferences under the
// network's name; moved to the credential store. Empty when there is none.
QString takeFromPreferences(QString const& network)
{
    auto const prefs = std::dynamic_pointer_cast<CPrefs>(Globals::Prefs);
    if (!prefs || network.isEmpty() || CPrefs::IsSecretKey(network))
        return {};
    if (auto const described = std::dynamic_pointer_cast<CiPrefs>(prefs);
        described && describedByPreferencesWindow(*described, network))
        return {};
    ravik::Variant const stored = prefs->Get(ravik::Variant(), {network});
    if (stored.Type() != ravik::Variant::TypeString || stored.StringValue().isEmpty())
        return {};
    QString const password = stored.StringValue();
    WifiPasswords::Write(network, password);
    prefs->SetString(network, QString());
    prefs->Write();
    return password;
}

} // namespace

namespace WifiPasswords {

QString Account(QString const& network)
{
    return QStringLiteral("WiFi/") + network;
}

QString Read(QString const& network)
{
    if (std::optional<QString> const stored = ravik::CredentialStore::Read(Account(network)))
        return *stored;
    return takeFromPreferences(network);
}

void Write(QString const& network, QString const& password)
{
    ravik::CredentialStore::Write(Account(network), password);
}

} // namespace WifiPasswords
