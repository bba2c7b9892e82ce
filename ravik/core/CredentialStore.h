#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace ravik {

// The platform's store of secrets: a text kept under an account name in an
// entry of the application's own (its service is the application's name).
//
// Where the platform has no store that answers (no keyring, as on many
// servers), secrets are kept instead in a file that only the user can read
// or write, "credentials.json" in the application's folder of the
// configuration home, and a warning says so once; a secret written while
// the platform's store answers leaves that file. A file that cannot be read
// or written raises IOException.
class CredentialStore {
public:
    using NoticeListener = std::function<void(QString const& notice)>;
    // The text kept under the account; nullopt when there is none.
    static std::optional<QString> Read(QString const& account);
    // Keeps the text under the account, replacing an earlier one.
    static void Write(QString const& account, QString const& secret);
    // Forgets the account's text; nothing happens when there is none.
    static void Remove(QString const& account);

    // From now on secrets live in this process's memory only and are gone
    // when it ends; tests use it so that they never reach the user's store.
    static void UseMemoryStore();
    // Forgets every secret of the memory store, so that a test starts from
    // an empty one whatever ran before it in the process; nothing happens
    // while the platform's store is in use.
    static void ClearMemoryStore();
    // Back to the platform's store (and its fallback file), as at start.
    static void UseSystemStore();

    // The folder of the fallback file.
    static QString FallbackFolder();

    // The application's listener for the notice that secrets are kept in the
    // fallback file: told once per process, when the platform's store first
    // fails to answer, or at once when that happened before it was set.
    static void OnFallback(NoticeListener listener);
};

} // namespace ravik
