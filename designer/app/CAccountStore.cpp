/*
 * Keeps the designer's account names, the current account and the cloud user in a JSON file, and
 * their passwords and tokens in the CredentialStore under keys made from the user name. The
 * constructor loads the file once; from then on the members are authoritative, and changes to them
 * rewrite the whole file through save(). Changing only a token leaves the file alone. File errors
 * surface as IOException, from the constructor as well as from the methods that save.
 */
#include "designer/app/CAccountStore.h"

#include "ravik/core/CredentialStore.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

QString const StoreFileName = QStringLiteral("accounts.json");

// User "user1" and kind "token" give "account/user1/token". Both arguments are put in by one arg()
// call, so a "%2" inside a user name stays as it is.
QString secretKey(QString const& user, char const* kind)
{
    return QStringLiteral("account/%1/%2").arg(user, QLatin1String(kind));
}

// Only an empty value moves on to the next source. A USER that is set but not usable leads
// straight to "designer", without trying LOGNAME.
QString systemLoginName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    if (name.isEmpty())
        name = QDir::home().dirName();
    return CAccountStore::IsUsableName(name) ? name : QStringLiteral("designer");
}

} // namespace

CAccountStore::CAccountStore(std::shared_ptr<ravik::FolderItem> folder)
    : folder_(std::move(folder)), loginName_(systemLoginName())
{
    load();
}

// Accepts 1 to 64 UTF-16 units. Names such as ".." and "a/b" are refused, as are control
// characters.
bool CAccountStore::IsUsableName(QString const& name)
{
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c == QChar(127))
            return false;
    }
    return true;
}

// An empty current_ stands for the login name, which need not be in the account list.
QString CAccountStore::CurrentUser() const
{
    return current_.isEmpty() ? loginName_ : current_;
}

// A name already listed gets no second entry, but the password is written and the file saved all
// the same.
bool CAccountStore::AddAccount(QString const& user, QString const& password)
{
    if (!IsUsableName(user))
        return false;
    bool known = false;
    for (QString const& u : users_)
        known = known || ravik::same(u, user);
    if (!known)
        users_.append(user);
    ravik::CredentialStore::Write(secretKey(user, "password"), password);
    save();
    return true;
}

// Has three outcomes: the listed spelling of the name, an empty string for the login name, or
// nullopt for an unknown user. The list is searched first, so a login name that is also listed
// gives its listed spelling.
std::optional<QString> CAccountStore::knownAs(QString const& user) const
{
    for (QString const& u : users_) {
        if (ravik::same(u, user))
            return u;
    }
    // The login name is the implicit account of the computer's user, the
    // current one of a fresh installation.
    if (user == loginName_)
        return QString();
    return std::nullopt;
}

bool CAccountStore::MakeCurrent(QString const& user)
{
    std::optional<QString> const known = knownAs(user);
    if (!known)
        return false;
    // Takes the listed spelling, not the caller's, because load() accepts the current name only on
    // an exact match with the list.
    current_ = *known;
    save();
    return true;
}

std::optional<QString> CAccountStore::Password(QString const& user) const
{
    return ravik::CredentialStore::Read(secretKey(user, "password"));
}

std::optional<QString> CAccountStore::Token(QString const& user) const
{
    return ravik::CredentialStore::Read(secretKey(user, "token"));
}

void CAccountStore::SetToken(QString const& user, QString const& token)
{
    ravik::CredentialStore::Write(secretKey(user, "token"), token);
}

// The secrets are written before the file names the cloud user, so an exception from either write
// leaves cloudUser_ unchanged. The account list and the current account are not touched.
void CAccountStore::SignIn(QString const& user, QString const& password, QString const& token)
{
    ravik::CredentialStore::Write(secretKey(user, "token"), token);
    ravik::CredentialStore::Write(secretKey(user, "password"), password);
    cloudUser_ = user;
    save();
}

std::optional<QString> CAccountStore::CloudToken() const
{
    return Token(cloudUser_);
}

// Overwrites the token with an empty one and keeps cloudUser_, so the file still names the user.
void CAccountStore::ClearCloudToken()
{
    SetToken(cloudUser_, QString());
}

QString CAccountStore::FilePath() const
{
    return folder_->Child(StoreFileName)->NativePath();
}

// A missing file leaves everything empty, as on a fresh installation. One that cannot be opened
// throws, while one that cannot be parsed is moved aside so that the next save() does not
// overwrite it.
void CAccountStore::load()
{
    QFile file(FilePath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw ravik::IOException(QStringLiteral("The account store cannot be read: ") + file.errorString());
    QJsonParseError error{};
    QJsonDocument const doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        QString const aside = file.fileName() + QStringLiteral(".unreadable");
        // QFile::rename() does not replace an existing file, so an earlier copy has to go first;
        // only the latest is kept.
        QFile::remove(aside);
        QFile::rename(file.fileName(), aside);
        return;
    }
    QJsonObject const root = doc.object();
    for (QJsonValue const& v : root.value(QStringLiteral("accounts")).toArray()) {
        // Entries that are not strings convert to an empty string and are dropped here as well.
        if (IsUsableName(v.toString()))
            users_.append(v.toString());
    }
    QString const current = root.value(QStringLiteral("current")).toString();
    if (users_.contains(current))
        current_ = current;
    cloudUser_ = root.value(QStringLiteral("cloudUser")).toString();
}

void CAccountStore::save() const
{
    QJsonObject root;
    root.insert(QStringLiteral("accounts"), QJsonArray::fromStringList(users_));
    root.insert(QStringLiteral("current"), current_);
    if (!cloudUser_.isEmpty())
        root.insert(QStringLiteral("cloudUser"), cloudUser_);
    // QSaveFile replaces the old file only in commit(), so a failed save leaves the previous
    // contents. commit() also reports earlier write errors, which is why the result of write() is
    // not checked.
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly))
        throw ravik::IOException(QStringLiteral("The account store cannot be written: ") + file.errorString());
    file.write(QJsonDocument(root).toJson());
    // Set before commit(), so the file is already limited to its owner when it takes its final
    // name.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit())
        throw ravik::IOException(QStringLiteral("The account store cannot be written: ") + file.errorString());
}
