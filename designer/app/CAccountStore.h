#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ravik {
class FolderItem;
}

// The cloud accounts known on this computer and which one is current.
// The list of user names and the current one live in "accounts.json" in the
// program folder; passwords and tokens live in the credential store, never
// in that file. Before any account exists the current user is the
// operating-system login name.
//
// A user name names a folder, so only plain names are taken: no "/" or
// "\", not "." or "..", no NUL, no leading ".".
class CAccountStore {
public:
    // Reads the store kept in `folder` (nothing there: no accounts yet).
    // A file that cannot be read as a store is set aside as
    // "accounts.json.unreadable" and the store starts empty.
    explicit CAccountStore(std::shared_ptr<ravik::FolderItem> folder);

    QString CurrentUser() const;
    QString LoginName() const { return loginName_; }
    QStringList UserNames() const { return users_; }

    // Adds the account (or replaces its password) and saves; false for a
    // name that cannot name a folder.
    bool AddAccount(QString const& user, QString const& password);
    // Makes the known account (or the login name) current and saves; false
    // for an unknown one.
    bool MakeCurrent(QString const& user);
    // Whether MakeCurrent would take the user.
    bool IsKnown(QString const& user) const { return knownAs(user).has_value(); }

    std::optional<QString> Password(QString const& user) const;
    std::optional<QString> Token(QString const& user) const;
    void SetToken(QString const& user, QString const& token);

    // The user signed in to the designer service: apart from CurrentUser,
    // which names the designer folder and changes only with a user switch.
    // Kept in the store's file; the password and the sign-in token are kept
    // under that user in the credential store. A sign-in adds no account.
    QString CloudUser() const { return cloudUser_; }
    void SignIn(QString const& user, QString const& password, QString const& token);
    std::optional<QString> CloudToken() const;
    // Empties the signed-in user's token (a refused sign-in).
    void ClearCloudToken();

    static bool IsUsableName(QString const& name);
    // The file the store is kept in.
    QString FilePath() const;

private:
    void load();
    void save() const;
    // The known account's own spelling of the user, the empty text for the
    // login name; nothing for an unknown user.
    std::optional<QString> knownAs(QString const& user) const;

    std::shared_ptr<ravik::FolderItem> folder_;
    QStringList users_;
    QString current_;
    QString cloudUser_;
    QString loginName_;
};
