#pragma once

#include <QString>

#include <optional>

namespace ravik {

// The platform's store of secrets: a text kept under an account name in an
// entry of the application's own (its service is the application's name).
// Secrets kept here never reach a file of ours. A store that cannot be
// reached or refuses a request raises IOException.
class CredentialStore {
public:
    // The text kept under the account; nullopt when there is none.
    static std::optional<QString> Read(QString const& account);
    // Keeps the text under the account, replacing an earlier one.
    static void Write(QString const& account, QString const& secret);
    // Forgets the account's text; nothing happens when there is none.
    static void Remove(QString const& account);

    // From now on secrets live in this process's memory only and are gone
    // when it ends; tests use it so that they never reach the user's store.
    static void UseMemoryStore();
};

} // namespace ravik
