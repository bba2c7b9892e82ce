#include "designer/prefs/CPrefs.h"

#include "designer/core/Function_Lib.h"
#include "designer/core/Globals_lib.h"
#include "designer/json/DictionaryHelpers.h"
#include "engine/system/ItemFiles.h"
#include "engine/value/DirHelper.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/Streams.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <optional>

using ravik::Dictionary;
using ravik::Variant;

namespace {

// Preferences whose values are secrets, by the name of their credential
// store entry.
QStringList const SecretKeys = {QStringLiteral("GoogleApiKey"), QStringLiteral("ErrorReporter_Pass")};

std::optional<QString> secretKey(QString const& name)
{
    for (QString const& secret : SecretKeys) {
        if (ravik::same(secret, name))
            return secret;
    }
    return std::nullopt;
}

bool isVersionOne(Variant const& version)
{
    try {
        return version.Int64Value() == 1;
    } catch (ravik::RuntimeException const&) {
        return false;
    }
}

// A typed read: a missing key stores the default; a stored value that does
// not convert (a hand-edited file, a dictionary under the key) answers it.
template <class T, class Convert>
T readOrStore(Dictionary& tree, QString const& name, T const& defaultValue, Convert convert)
{
    if (!tree.HasKey(name)) {
        tree.Value(name, defaultValue);
        return defaultValue;
    }
    try {
        return convert(tree.Value(name));
    } catch (ravik::RuntimeException const&) {
        return defaultValue;
    }
}

} // namespace

CPrefs::CPrefs(std::shared_ptr<ravik::FolderItem> file, bool isSecure, QString key)
    : dictPrefs(std::make_shared<Dictionary>())
    , isSecure(isSecure)
    , key(std::move(key))
    , filePrefs(std::move(file))
{
}

CPrefs::CPrefs(QString const& fileName, bool isSecure, QString key)
    : CPrefs(ravik::FolderItem(QDir::currentPath()).Child(fileName), isSecure, std::move(key))
{
}

bool CPrefs::IsSecretKey(QString const& name)
{
    return secretKey(name).has_value();
}

std::shared_ptr<Dictionary> const& CPrefs::tree() const
{
    if (!dictPrefs)
        throw ravik::NilObjectException(QStringLiteral("the preferences hold no tree"));
    return dictPrefs;
}

bool CPrefs::GetBoolean(QString const& name, bool defaultValue)
{
    return readOrStore(*tree(), name, defaultValue, [](Variant const& v) { return v.BooleanValue(); });
}

QString CPrefs::GetString(QString const& name, QString const& defaultValue)
{
    if (std::optional<QString> const secret = secretKey(name)) {
        try {
            std::optional<QString> const stored = ravik::CredentialStore::Read(*secret);
            return stored && !stored->isEmpty() ? *stored : defaultValue;
        } catch (ravik::IOException const& e) {
            qWarning().noquote() << e.Message();
            return defaultValue;
        }
    }
    return readOrStore(*tree(), name, defaultValue, [](Variant const& v) { return v.StringValue(); });
}

double CPrefs::GetDouble(QString const& name, double defaultValue)
{
    return readOrStore(*tree(), name, defaultValue, [](Variant const& v) { return v.DoubleValue(); });
}

std::shared_ptr<ravik::FolderItem> CPrefs::GetFolderItem(QString const& name,
                                                         std::shared_ptr<ravik::FolderItem> const& defaultValue)
{
    if (!tree()->HasKey(name))
        return defaultValue;
    return tree()->Value(name).ObjectValue<ravik::FolderItem>();
}

std::int64_t CPrefs::GetInteger(QString const& name, std::int64_t defaultValue)
{
    return readOrStore(*tree(), name, defaultValue, [](Variant const& v) { return v.Int64Value(); });
}

bool CPrefs::HasKey(QString const& name)
{
    return tree()->HasKey(name);
}

void CPrefs::SetBoolean(QString const& name, bool value)
{
    tree()->Value(name, value);
}

void CPrefs::SetDouble(QString const& name, double value)
{
    tree()->Value(name, value);
}

void CPrefs::SetFolderItem(QString const& name, std::shared_ptr<ravik::FolderItem> const& value)
{
    tree()->Value(name, Variant(value));
}

void CPrefs::SetInteger(QString const& name, std::int64_t value)
{
    tree()->Value(name, value);
}

void CPrefs::SetString(QString const& name, QString const& value)
{
    if (std::optional<QString> const secret = secretKey(name)) {
        // An empty key means that none is stored.
        if (value.isEmpty())
            ravik::CredentialStore::Remove(*secret);
        else
            ravik::CredentialStore::Write(*secret, value);
        return;
    }
    tree()->Value(name, value);
}

std::shared_ptr<Dictionary> CPrefs::GetDictionary(QString const& name, std::shared_ptr<Dictionary> const& defaultValue)
{
    Variant const value = tree()->Lookup(name, Variant());
    return value.IsNull() ? defaultValue : value.ObjectValue<Dictionary>();
}

void CPrefs::SetDictionary(QString const& name, std::shared_ptr<Dictionary> const& value)
{
    tree()->Value(name, Variant(value));
}

void CPrefs::Set(Variant const& value, QStringList const& keys)
{
    if (keys.isEmpty())
        throw ravik::OutOfBoundsException(QStringLiteral("a preference path needs at least one key"));
    Dictionary* current = tree().get();
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        Variant const next = current->Lookup(keys[i], Variant());
        if (next.IsA<Dictionary>()) {
            current = next.ObjectValue<Dictionary>().get();
        } else {
            auto made = std::make_shared<Dictionary>();
            current->Value(keys[i], Variant(made));
            current = made.get();
        }
    }
    current->Value(keys.last(), value);
}

Variant CPrefs::Get(Variant const& defaultValue, QStringList const& keys)
{
    if (keys.isEmpty())
        throw ravik::OutOfBoundsException(QStringLiteral("a preference path needs at least one key"));
    Dictionary const* current = tree().get();
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        Variant const next = current->Lookup(keys[i], Variant());
        if (!next.IsA<Dictionary>())
            return defaultValue;
        current = next.ObjectValue<Dictionary>().get();
    }
    if (!current->HasKey(keys.last()))
        return defaultValue;
    Variant const value = current->Value(keys.last());
    if (value.IsA<Dictionary>())
        return Variant(Globals::DictionaryCopy(value.ObjectValue<Dictionary>(), QString(), false));
    return value;
}

bool CPrefs::Run()
{
    if (!filePrefs)
        throw ravik::NilObjectException(QStringLiteral("the preferences have no file"));
    // Until the file has been loaded, nothing may replace it.
    loaded_ = false;
    loadError_.clear();
    if (isSecure && key.isEmpty()) {
        loadError_ = QStringLiteral("a secured store needs a key");
        return false;
    }
    if (!filePrefs->Exists()) {
        dictPrefs = std::make_shared<Dictionary>();
        loaded_ = true;
        Write();
        return true;
    }

    auto const refuse = [&](QString const& reason) {
        loadError_ = reason;
        qWarning().noquote() << QStringLiteral("The preferences file \"%1\" is not loaded: %2")
                                    .arg(filePrefs->NativePath(), reason);
        return false;
    };
    QString text;
    try {
        std::unique_ptr<ravik::TextInputStream> stream = ravik::TextInputStream::Open(filePrefs);
        text = stream->ReadAll();
        stream->Close();
    } catch (ravik::IOException const& e) {
        loadError_ = e.Message();
        throw;
    }

    std::shared_ptr<Dictionary> top;
    if (text.trimmed().isEmpty()) {
        top = std::make_shared<Dictionary>();
    } else {
        try {
            top = Globals::toDictionary(std::make_shared<ravik::JSONItem>(text));
        } catch (ravik::JSONException const& e) {
            return refuse(e.Message());
        }
    }
    if (!isVersionOne(top->Lookup(QStringLiteral("PrefsFileVersion"), Variant())))
        return refuse(QStringLiteral("its \"PrefsFileVersion\" is missing or not 1"));
    Variant const preferences = top->Lookup(QStringLiteral("Preferences"), Variant());
    if (!preferences.IsNull() && !preferences.IsA<Dictionary>())
        return refuse(QStringLiteral("its \"Preferences\" are not an object"));

    std::shared_ptr<Dictionary> const loaded =
        preferences.IsNull() ? std::make_shared<Dictionary>() : preferences.ObjectValue<Dictionary>();
    bool const hadSecrets = moveSecretsToStore(*loaded);
    dictPrefs = loaded;
    loaded_ = true;
    // The clear-text copy of a secret leaves the file at once.
    if (hadSecrets)
        Write();
    return true;
}

// Secrets found in a loaded tree move into the credential store (unless it
// holds one already) and out of the tree. A store that fails raises before
// anything is lost.
bool CPrefs::moveSecretsToStore(Dictionary& loaded)
{
    bool found = false;
    for (QString const& secret : SecretKeys) {
        if (!loaded.HasKey(secret))
            continue;
        Variant const value = loaded.Value(secret);
        QString const text = value.IsObject() || value.IsArray() ? QString() : value.StringValue();
        if (!text.isEmpty() && !ravik::CredentialStore::Read(secret))
            ravik::CredentialStore::Write(secret, text);
        loaded.Remove(secret);
        found = true;
    }
    return found;
}

std::optional<QString> CPrefs::SetAsideAndStartEmpty()
{
    if (!filePrefs)
        return std::nullopt;
    QFileInfo const file(filePrefs->NativePath());
    std::string const aside = qv2core::ItemFiles::setAside(qv2core::DirHelper(QFile::encodeName(file.absolutePath()).toStdString()),
                                                          QFile::encodeName(file.fileName()).toStdString());
    if (aside.empty())
        return std::nullopt;
    dictPrefs = std::make_shared<Dictionary>();
    loaded_ = true;
    loadError_.clear();
    Write();
    return file.absoluteDir().filePath(QFile::decodeName(QByteArray::fromStdString(aside)));
}

void CPrefs::Write()
{
    if (!loaded_ && filePrefs && filePrefs->Exists()) {
        qWarning().noquote() << QStringLiteral("The preferences are not written: \"%1\" was not loaded and is kept")
                                    .arg(filePrefs->NativePath());
        return;
    }
    try {
        auto file = std::make_shared<Dictionary>();
        file->Value(QStringLiteral("Application"), Globals_lib::progName + QLatin1Char(' ') + Globals_lib::progVersion);
        file->Value(QStringLiteral("PrefsFileVersion"), 1);
        file->Value(QStringLiteral("Preferences"), Variant(tree()));
        QString const text = Globals::toFormatted(Globals::toJSON(file, SecretKeys.join(QLatin1Char(','))));
        std::unique_ptr<ravik::TextOutputStream> stream = ravik::TextOutputStream::Create(filePrefs, true, true);
        stream->Write(text);
        stream->Close();
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(Function_Lib::CheckError(e, QStringLiteral("CPrefs.Write")));
    }
}

